#include "platform/HttpGet.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

namespace HttpGet {
namespace {

Limits& CurrentLimits()
{
    static Limits limits;
    return limits;
}

QList<QSslCertificate>& ExtraCaCertificates()
{
    static QList<QSslCertificate> certificates;
    return certificates;
}

QNetworkRequest MakeRequest(const QUrl& url, const QByteArray& userAgent)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    // Always from the server, never a cached copy, and say so to caches on the way.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    // The body as sent, so that the size limit counts the bytes that came.
    request.setRawHeader("Accept-Encoding", "identity");
    if (!ExtraCaCertificates().isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + ExtraCaCertificates());
        request.setSslConfiguration(tls);
    }
    return request;
}

} // namespace

Limits DefaultLimits()
{
    return CurrentLimits();
}

void SetDefaultLimits(const Limits& limits)
{
    CurrentLimits() = limits;
}

void SetExtraCaCertificates(const QList<QSslCertificate>& certificates)
{
    ExtraCaCertificates() = certificates;
}

bool Get(const QUrl& url, const QByteArray& userAgent, QByteArray& body, const Limits& limits)
{
    body.clear();
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        return false;

    QNetworkProxyFactory::setUseSystemConfiguration(true);
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(MakeRequest(url, userAgent));

    bool overLimit = false;
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    bound.setTimerType(Qt::PreciseTimer); // a coarse timer may end the download early
    QObject::connect(&bound, &QTimer::timeout, &loop, [&] {
        if (reply->isFinished())
            return; // the answer came in full; the loop is on its way out
        overLimit = true;
        reply->abort();
    });
    const auto take = [&] {
        body += reply->readAll();
        if (body.size() > limits.bodyBytes && !overLimit) {
            overLimit = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    bound.start(limits.totalMs);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    bound.stop();

    if (!overLimit)
        take();
    const QNetworkReply::NetworkError error = reply->error();
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    delete reply;

    // A status line means the server answered: its body counts whatever the status, and
    // a connection broken in the middle of the body keeps what came. A redirect that was
    // refused or never ended, or a certificate that did not verify, is no answer.
    const bool ok = !overLimit && answered
                    && error != QNetworkReply::InsecureRedirectError
                    && error != QNetworkReply::TooManyRedirectsError
                    && error != QNetworkReply::SslHandshakeFailedError
                    && error != QNetworkReply::OperationCanceledError;
    if (!ok)
        body.clear();
    return ok;
}

} // namespace HttpGet

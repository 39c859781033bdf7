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

// The state of one download. The manager owns the reply; both go with the download, which
// aborts a transfer still under way.
struct Download::Private {
    QNetworkAccessManager manager;
    QNetworkReply* reply = nullptr;
    QTimer bound;
    QByteArray body;
    bool overLimit = false;
    Limits limits;
    Done done;

    void Take()
    {
        body += reply->readAll();
        if (body.size() > limits.bodyBytes && !overLimit) {
            overLimit = true;
            reply->abort();
        }
    }

    // Runs from the event loop after the reply has finished, never inside one of its
    // signals, so that done may destroy the download.
    void Finish()
    {
        bound.stop();
        bool ok = false;
        if (reply) {
            if (!overLimit)
                Take();
            const QNetworkReply::NetworkError error = reply->error();
            const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
            delete reply;
            reply = nullptr;
            // A status line means the server answered: its body counts whatever the
            // status, and a connection broken in the middle of the body keeps what came.
            // A redirect that was refused or never ended, or a certificate that did not
            // verify, is no answer.
            ok = !overLimit && answered && error != QNetworkReply::InsecureRedirectError
                 && error != QNetworkReply::TooManyRedirectsError && error != QNetworkReply::SslHandshakeFailedError
                 && error != QNetworkReply::OperationCanceledError;
        }
        const QByteArray answer = ok ? body : QByteArray();
        const Done call = std::move(done);
        if (call)
            call(ok, answer); // last: it may destroy this download
    }
};

Download::Download(std::unique_ptr<Private> d)
    : d(std::move(d))
{
}

Download::~Download()
{
    if (d->reply) {
        d->done = nullptr;
        d->reply->abort();
    }
}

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

std::unique_ptr<Download> Start(const QUrl& url, const QByteArray& userAgent, Done done, const Limits& limits)
{
    auto d = std::make_unique<Download::Private>();
    Download::Private* state = d.get();
    state->limits = limits;
    state->done = std::move(done);
    // Finished signals are taken from the event loop, so that the answer never comes
    // from inside Start or inside the reply's own signal.
    if (!url.isValid() || url.scheme() != QLatin1String("https")) {
        QTimer::singleShot(0, &state->manager, [state] { state->Finish(); });
        return std::unique_ptr<Download>(new Download(std::move(d)));
    }

    QNetworkProxyFactory::setUseSystemConfiguration(true);
    state->reply = state->manager.get(MakeRequest(url, userAgent));
    state->bound.setSingleShot(true);
    state->bound.setTimerType(Qt::PreciseTimer); // a coarse timer may end the download early
    QObject::connect(&state->bound, &QTimer::timeout, &state->manager, [state] {
        if (state->reply->isFinished())
            return; // the answer came in full; Finish is on its way
        state->overLimit = true;
        state->reply->abort();
    });
    QObject::connect(state->reply, &QNetworkReply::readyRead, &state->manager, [state] { state->Take(); });
    QObject::connect(state->reply, &QNetworkReply::finished, &state->manager, [state] { state->Finish(); },
                     Qt::QueuedConnection);
    state->bound.start(limits.totalMs);
    return std::unique_ptr<Download>(new Download(std::move(d)));
}

bool Get(const QUrl& url, const QByteArray& userAgent, QByteArray& body, const Limits& limits)
{
    body.clear();
    bool ok = false;
    bool answered = false;
    QEventLoop loop;
    const auto download = Start(
        url, userAgent,
        [&](bool fetched, const QByteArray& answer) {
            ok = fetched;
            body = answer;
            answered = true;
            loop.quit();
        },
        limits);
    if (!answered)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return ok;
}

} // namespace HttpGet

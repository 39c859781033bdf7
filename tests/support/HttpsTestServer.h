#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

// Keys and certificates made with the openssl tool for one test run: a certificate
// authority and, for the address 127.0.0.1, a certificate it signed, one it signed for
// another host, and one signed by nobody.
class TestCertificates
{
public:
    bool Make(); // false with error set when openssl fails

    QSslCertificate authority;
    QSslKey key;                 // the key of the three server certificates
    QSslCertificate trusted;     // 127.0.0.1, signed by authority
    QSslCertificate otherHost;   // other.example and 127.0.0.2, signed by authority
    QSslCertificate selfSigned;  // 127.0.0.1, signed by its own key
    QString error;

private:
    bool Run(const QStringList& arguments);
    QSslCertificate Certificate(const QString& name) const;

    QTemporaryDir m_dir;
};

// An HTTPS server on 127.0.0.1 that answers each path as the test sets it, and keeps the
// head of every request it reads.
class HttpsTestServer : public QObject
{
    Q_OBJECT

public:
    enum class Behaviour {
        Answer,   // status, headers and the whole body, then the connection is closed
        Silent,   // reads the request and never answers
        Dribble,  // the head and the body, then one byte every 50 ms for ever
        CutShort, // announces more body than it sends, then closes the connection
        Held,     // reads the request, then answers as Answer once Release() is called
    };

    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray headers; // further header lines, each ending in CR LF
        Behaviour behaviour = Behaviour::Answer;
    };

    HttpsTestServer(const QSslCertificate& certificate, const QSslKey& key);

    bool Listen();
    QUrl Url(const QString& path = QStringLiteral("/list.csv")) const;
    // A path without a response set answers 404 with an empty body.
    void SetResponse(const QString& path, const Response& response) { m_responses.insert(path, response); }

    // Answers the requests held so far.
    void Release();

    QList<QByteArray> requests; // each request head as read, request line included
    int disconnections = 0;     // connections that ended, by either side

private:
    void Accept();
    void Answer(QSslSocket* socket, const QByteArray& head);
    void Send(QSslSocket* socket, const Response& response);

    QSslServer m_server;
    QHash<QString, Response> m_responses;
    QList<QPair<QPointer<QSslSocket>, Response>> m_held;
};

// An https address on 127.0.0.1 at a port where nothing listens: connections are refused.
QUrl RefusingUrl();

// Clears the proxy variables of the environment, so that requests to the local servers
// go straight to them.
void UseNoProxy();

#include "HttpsTestServer.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <memory>

// File names in arguments are relative to the temporary folder. A tool that cannot be started
// takes the failure branch too, since waitForFinished then returns false.
bool TestCertificates::Run(const QStringList& arguments)
{
    QProcess openssl;
    openssl.setWorkingDirectory(m_dir.path());
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        error = QStringLiteral("openssl %1: %2").arg(arguments.join(' '), QString::fromLocal8Bit(openssl.readAll()));
        return false;
    }
    return true;
}

QSslCertificate TestCertificates::Certificate(const QString& name) const
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return QSslCertificate();
    return QSslCertificate(file.readAll(), QSsl::Pem);
}

bool TestCertificates::Make()
{
    if (!m_dir.isValid()) {
        error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString curve = QStringLiteral("ec_paramgen_curve:P-256");
    QFile server(m_dir.filePath("server.ext"));
    QFile other(m_dir.filePath("other.ext"));
    if (!server.open(QIODevice::WriteOnly) || !other.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot write the extension files");
        return false;
    }
    const QByteArray common = "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n";
    server.write(common + "subjectAltName=IP:127.0.0.1\n");
    other.write(common + "subjectAltName=DNS:other.example,IP:127.0.0.2\n");
    // Closing writes the buffered text out, so the x509 commands below read whole extension files.
    server.close();
    other.close();

    // The steps feed one another: the authority and server.key come before the requests, and the
    // requests before the signing. The chain stops at the first failed step, whose message stays
    // in error. All three server certificates are made over server.key, so one key serves them.
    const bool made =
        Run({"req", "-x509", "-newkey", "ec", "-pkeyopt", curve, "-nodes", "-keyout", "ca.key", "-out", "ca.crt",
             "-days", "2", "-subj", "/CN=Marrowgate test authority", "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign"})
        && Run({"genpkey", "-algorithm", "EC", "-pkeyopt", curve, "-out", "server.key"})
        // Names only in the common name of the requests: the address must match the
        // certificate's alternative names.
        && Run({"req", "-new", "-key", "server.key", "-subj", "/CN=Marrowgate test server", "-out", "server.csr"})
        && Run({"req", "-new", "-key", "server.key", "-subj", "/CN=other.example", "-out", "other.csr"})
        && Run({"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-set_serial", "2",
                "-days", "2", "-extfile", "server.ext", "-out", "trusted.crt"})
        && Run({"x509", "-req", "-in", "other.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-set_serial", "3",
                "-days", "2", "-extfile", "other.ext", "-out", "other.crt"})
        && Run({"req", "-x509", "-key", "server.key", "-subj", "/CN=Marrowgate test server", "-days", "2", "-addext",
                "subjectAltName=IP:127.0.0.1", "-out", "self.crt"});
    if (!made)
        return false;

    QFile keyFile(m_dir.filePath("server.key"));
    if (keyFile.open(QIODevice::ReadOnly))
        key = QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
    authority = Certificate("ca.crt");
    trusted = Certificate("trusted.crt");
    otherHost = Certificate("other.crt");
    selfSigned = Certificate("self.crt");
    if (key.isNull() || authority.isNull() || trusted.isNull() || otherHost.isNull() || selfSigned.isNull()) {
        error = QStringLiteral("the keys or certificates made by openssl do not load");
        return false;
    }
    return true;
}

HttpsTestServer::HttpsTestServer(const QSslCertificate& certificate, const QSslKey& key)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificate);
    tls.setPrivateKey(key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(tls);
    connect(&m_server, &QSslServer::pendingConnectionAvailable, this, &HttpsTestServer::Accept);
}

bool HttpsTestServer::Listen()
{
    // Port 0 lets the system pick a free port, which Url reads back.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl HttpsTestServer::Url(const QString& path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void HttpsTestServer::Accept()
{
    while (m_server.hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(m_server.nextPendingConnection());
        if (!socket)
            continue;
        socket->setParent(this);
        // Freed with the connection below, whether the socket or the server goes first.
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QAbstractSocket::disconnected, this, [this] { ++disconnections; });
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QIODevice::readyRead, this, [this, socket, received] {
            // Checked before the new bytes are added, so Answer runs once per connection. For a
            // head split over two reads this is false both times, and end is found only on the
            // second.
            const bool headRead = received->contains("\r\n\r\n");
            *received += socket->readAll();
            const qsizetype end = received->indexOf("\r\n\r\n");
            // end + 2 keeps the CR LF of the last header line and drops the blank line.
            if (!headRead && end >= 0)
                Answer(socket, received->left(end + 2));
        });
    }
}

void HttpsTestServer::Answer(QSslSocket* socket, const QByteArray& head)
{
    requests.append(head);
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    // From "GET /list.csv HTTP/1.1" this takes "/list.csv"; a request line without a space gives
    // an empty path.
    const QString path = QString::fromLatin1(requestLine.value(1));
    const auto found = m_responses.constFind(path);
    const Response response = found != m_responses.constEnd() ? *found : Response{404, {}, {}, Behaviour::Answer};
    if (response.behaviour == Behaviour::Silent)
        return;
    if (response.behaviour == Behaviour::Held) {
        // The client may leave before Release; the QPointer is null once the socket is deleted,
        // and the entry is skipped there.
        m_held.append({QPointer<QSslSocket>(socket), response});
        return;
    }
    Send(socket, response);
}

void HttpsTestServer::Release()
{
    // The list is emptied before the first reply, so a second Release answers nobody twice.
    for (auto& [socket, response] : std::exchange(m_held, {})) {
        if (socket)
            Send(socket, {response.status, response.body, response.headers, Behaviour::Answer});
    }
}

void HttpsTestServer::Send(QSslSocket* socket, const Response& response)
{
    // Content-Length can exceed the body: a 20-byte body cut short announces 120, so the close
    // comes 100 bytes early. A dribbled one lacks 1000000 bytes, which at one per 50 ms take about
    // 14 hours.
    qint64 announced = response.body.size();
    if (response.behaviour == Behaviour::CutShort)
        announced += 100;
    else if (response.behaviour == Behaviour::Dribble)
        announced += 1000000;
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status) + " Test\r\n";
    reply += "Content-Type: text/csv\r\nContent-Length: " + QByteArray::number(announced) + "\r\n";
    reply += "Connection: close\r\n" + response.headers + "\r\n" + response.body;
    socket->write(reply);

    if (response.behaviour == Behaviour::Dribble) {
        // A child of the socket, so the dribbling ends when the socket is deleted.
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->write("x"); });
        timer->start(50);
        return;
    }
    socket->disconnectFromHost(); // once everything written has gone out
}

QUrl RefusingUrl()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return QUrl();
    // Read before close, after which serverPort gives 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("https://127.0.0.1:%1/list.csv").arg(port));
}

void UseNoProxy()
{
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
        qunsetenv(name);
}

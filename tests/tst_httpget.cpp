/*
 * Starts a local HTTPS server for a test, fetches from it and checks the outcome, the body and
 * often what the server recorded. Most tests go through get(), which takes the blocking or the
 * background path according to a global data row, so one set of checks covers both. The
 * certificates are made once, before the first test, and shared. The list of extra authorities
 * belongs to HttpGet as a whole, so get() sets it before a fetch and cleanup() empties it after
 * each test.
 */
#include "HttpsTestServer.h"

#include "platform/HttpGet.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>

// The one GET of the internet layer, against servers started by the test on 127.0.0.1.
// Every test runs twice: waited for (Get) and in the background (Start).
class TestHttpGet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows added here are global data: Qt Test runs each test function once per row, and
    // QFETCH_GLOBAL reads the current one.
    void initTestCase_data();
    void initTestCase();
    void cleanup();

    void requestHead();
    void bodyTakenWhateverTheStatus_data();
    void bodyTakenWhateverTheStatus();
    void bodyCutShortIsKept();
    void bodyUpToTheLimit();
    void redirectOnTheSameServer();
    void failures_data();
    void failures();
    void testAuthorityIsTrustedOnlyWhenAdded();
    void backgroundAnswerComesFromTheEventLoop();
    void destroyedDownloadNeverAnswers();

private:
    bool get(const QUrl& url, QByteArray& body, qint64* elapsed = nullptr);

    TestCertificates m_certificates;
    // The time limit comes first, in milliseconds, then the body limit in bytes. Both are small so
    // that the failure cases end quickly and a body at the limit is cheap to build.
    const HttpGet::Limits m_limits{500, 1000};
    const QByteArray m_agent = QByteArrayLiteral("MRGT_CSV_Downloader");
};

void TestHttpGet::initTestCase_data()
{
    QTest::addColumn<bool>("background");
    QTest::newRow("waited for") << false;
    QTest::newRow("in the background") << true;
}

void TestHttpGet::initTestCase()
{
    UseNoProxy();
    QVERIFY2(m_certificates.Make(), qPrintable(m_certificates.error));
}

// Runs even after a test that stopped at a failed check, so an authority added by one test cannot
// make the next one pass.
void TestHttpGet::cleanup()
{
    HttpGet::SetExtraCaCertificates({});
}

// Fetches url by the path of the current global row and returns whether it succeeded. In the
// background case the callback writes to locals by reference; the download handle is declared
// inside the branch, so it is destroyed before those locals go out of scope.
bool TestHttpGet::get(const QUrl& url, QByteArray& body, qint64* elapsed)
{
    HttpGet::SetExtraCaCertificates({m_certificates.authority});
    QFETCH_GLOBAL(bool, background);
    QElapsedTimer clock;
    clock.start();
    bool ok = false;
    if (background) {
        int answers = 0;
        // A marker that the callback has to overwrite. If no answer comes, the early return leaves
        // it in place, and a test that expects an empty body after a failure still notices.
        body = "left over";
        const auto download = HttpGet::Start(url, m_agent, [&](bool fetched, const QByteArray& answer) {
            ++answers;
            ok = fetched;
            body = answer;
        }, m_limits);
        // The wait runs the event loop, which the callback needs. Its 40 seconds lie far beyond
        // the half-second limit, so running out means that no answer came at all.
        if (!QTest::qWaitFor([&] { return answers > 0; }, 40000))
            return false;
        QTest::qWait(50); // one answer only
        if (answers != 1)
            return false;
    } else {
        ok = HttpGet::Get(url, m_agent, body, m_limits);
    }
    // For a background fetch this includes the extra 50 ms of waiting above, which is small beside
    // the 5000 ms that failures() allows.
    if (elapsed)
        *elapsed = clock.elapsed();
    return ok;
}

void TestHttpGet::requestHead()
{
    HttpsTestServer server(m_certificates.trusted, m_certificates.key);
    QVERIFY(server.Listen());
    server.SetResponse("/list.csv", {200, "Sale,https://shop.example/\r\n", {}, HttpsTestServer::Behaviour::Answer});

    QByteArray body;
    QVERIFY(get(server.Url(), body));
    QCOMPARE(body, QByteArray("Sale,https://shop.example/\r\n"));
    QCOMPARE(server.requests.size(), 1);

    // Lines end in CR LF. Splitting at LF leaves the CR behind, which trimmed() removes before the
    // comparisons.
    const QList<QByteArray> lines = server.requests.first().split('\n');
    QCOMPARE(lines.first().trimmed(), QByteArray("GET /list.csv HTTP/1.1"));
    // A multi-hash keeps repeated headers, so one sent twice gives a list of two values and fails
    // the comparison with a list of one. Names are stored in lower case because HTTP header names
    // ignore case.
    QMultiHash<QByteArray, QByteArray> headers;
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        // Skips the blank line that ends the head, where indexOf gives -1.
        if (colon > 0)
            headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    QCOMPARE(headers.values("user-agent"), QList<QByteArray>{"MRGT_CSV_Downloader"});
    QCOMPARE(headers.values("cache-control"), QList<QByteArray>{"no-cache"});
    QCOMPARE(headers.values("pragma"), QList<QByteArray>{"no-cache"});
    QCOMPARE(headers.values("accept-encoding"), QList<QByteArray>{"identity"}); // the size limit counts what came
    QVERIFY(!headers.contains("if-modified-since") && !headers.contains("if-none-match"));
}

void TestHttpGet::bodyTakenWhateverTheStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("200") << 200;
    QTest::newRow("203") << 203;
    QTest::newRow("400") << 400;
    QTest::newRow("403") << 403;
    QTest::newRow("404") << 404;
    QTest::newRow("500") << 500;
    QTest::newRow("503") << 503;
}

void TestHttpGet::bodyTakenWhateverTheStatus()
{
    QFETCH(int, status);
    HttpsTestServer server(m_certificates.trusted, m_certificates.key);
    QVERIFY(server.Listen());
    server.SetResponse("/list.csv", {status, "Error page,https://shop.example/", {}, HttpsTestServer::Behaviour::Answer});

    QByteArray body;
    // An error status still counts as a successful fetch: the caller gets true and the page's
    // body, for 503 just as for 200.
    QVERIFY(get(server.Url(), body));
    QCOMPARE(body, QByteArray("Error page,https://shop.example/"));
}

void TestHttpGet::bodyCutShortIsKept()
{
    HttpsTestServer server(m_certificates.trusted, m_certificates.key);
    QVERIFY(server.Listen());
    server.SetResponse("/list.csv", {200, "A,a\nB,b\n", {}, HttpsTestServer::Behaviour::CutShort});

    QByteArray body;
    QVERIFY(get(server.Url(), body));
    QCOMPARE(body, QByteArray("A,a\nB,b\n"));
}

void TestHttpGet::bodyUpToTheLimit()
{
    HttpsTestServer server(m_certificates.trusted, m_certificates.key);
    QVERIFY(server.Listen());
    // Exactly 1000 bytes must be accepted and 1001 refused, which pins the limit as inclusive.
    const QByteArray full(m_limits.bodyBytes, 'a');
    server.SetResponse("/full.csv", {200, full, {}, HttpsTestServer::Behaviour::Answer});
    server.SetResponse("/over.csv", {200, full + 'a', {}, HttpsTestServer::Behaviour::Answer});

    QByteArray body;
    QVERIFY(get(server.Url("/full.csv"), body));
    QCOMPARE(body, full);
    QVERIFY(!get(server.Url("/over.csv"), body));
    // An oversized body is dropped whole, not cut to its first 1000 bytes.
    QVERIFY(body.isEmpty());
}

void TestHttpGet::redirectOnTheSameServer()
{
    HttpsTestServer server(m_certificates.trusted, m_certificates.key);
    QVERIFY(server.Listen());
    server.SetResponse("/old.csv", {302, "moved", "Location: /list.csv\r\n", HttpsTestServer::Behaviour::Answer});
    server.SetResponse("/list.csv", {200, "A,a", {}, HttpsTestServer::Behaviour::Answer});

    QByteArray body;
    QVERIFY(get(server.Url("/old.csv"), body));
    QCOMPARE(body, QByteArray("A,a"));
    // One request for the old address and one for the new. The body "moved" of the redirect itself
    // must not reach the caller.
    QCOMPARE(server.requests.size(), 2);
}

void TestHttpGet::failures_data()
{
    QTest::addColumn<QString>("certificate"); // the server's: trusted, self-signed or other host
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<QString>("where");       // "" for the server's list, else an address

    using B = HttpsTestServer::Behaviour;
    QTest::newRow("self-signed certificate") << "self-signed" << int(B::Answer) << "";
    QTest::newRow("certificate for another host") << "other host" << int(B::Answer) << "";
    QTest::newRow("refused") << "trusted" << int(B::Answer) << "refused";
    QTest::newRow("no TLS answer") << "trusted" << int(B::Answer) << "silent port";
    QTest::newRow("no HTTP answer") << "trusted" << int(B::Silent) << "";
    QTest::newRow("endless body, byte by byte") << "trusted" << int(B::Dribble) << "";
    QTest::newRow("redirect to plain http") << "trusted" << int(B::Answer) << "/to-http.csv";
    QTest::newRow("endless redirects") << "trusted" << int(B::Answer) << "/loop.csv";
    QTest::newRow("plain http address") << "trusted" << int(B::Answer) << "http";
    QTest::newRow("file address") << "trusted" << int(B::Answer) << "file";
    // Names under .invalid are reserved and do not resolve, so this row tests a failed name
    // lookup.
    QTest::newRow("unknown name") << "trusted" << int(B::Answer) << "https://marrowgate.invalid/list.csv";
}

void TestHttpGet::failures()
{
    QFETCH(QString, certificate);
    QFETCH(int, behaviour);
    QFETCH(QString, where);

    // Both other certificates are served with the same key as the trusted one, so the rows differ
    // in the certificate alone.
    const QSslCertificate& served = certificate == "self-signed" ? m_certificates.selfSigned
                                    : certificate == "other host" ? m_certificates.otherHost
                                                                  : m_certificates.trusted;
    HttpsTestServer server(served, m_certificates.key);
    QVERIFY(server.Listen());
    server.SetResponse("/list.csv", {200, "A,a", {}, HttpsTestServer::Behaviour(behaviour)});
    QTcpServer silent; // accepts connections (the system does) and never says a word
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    // The server's port is known only after Listen(), so the plain http addresses are put together
    // here and not in the data function.
    const QString local = QStringLiteral("127.0.0.1:%1").arg(server.Url().port());
    server.SetResponse("/to-http.csv", {302, "A,a", "Location: http://" + local.toLatin1() + "/list.csv\r\n",
                                        HttpsTestServer::Behaviour::Answer});
    server.SetResponse("/loop.csv", {302, "A,a", "Location: /loop.csv\r\n", HttpsTestServer::Behaviour::Answer});

    // The special words are tested before the leading slash and the general case; any other
    // non-empty text is taken as a complete address.
    QUrl url = server.Url();
    if (where == "refused")
        url = RefusingUrl();
    else if (where == "silent port")
        url = QUrl(QStringLiteral("https://127.0.0.1:%1/list.csv").arg(silent.serverPort()));
    else if (where == "http")
        url = QUrl("http://" + local + "/list.csv");
    else if (where == "file")
        url = QUrl::fromLocalFile(QFINDTESTDATA("tst_httpget.cpp"));
    else if (where.startsWith('/'))
        url = server.Url(where);
    else if (!where.isEmpty())
        url = QUrl(where);

    // Starts non-empty so that the check below proves that a failed fetch clears the body.
    QByteArray body = "left over";
    qint64 elapsed = 0;
    QVERIFY(!get(url, body, &elapsed));
    QVERIFY(body.isEmpty());
    // The bound is half a second; a wait for the system's own time-outs would be far longer.
    QVERIFY2(elapsed < 5000, qPrintable(QStringLiteral("gave up after %1 ms").arg(elapsed)));
}

void TestHttpGet::testAuthorityIsTrustedOnlyWhenAdded()
{
    HttpsTestServer server(m_certificates.trusted, m_certificates.key);
    QVERIFY(server.Listen());
    server.SetResponse("/list.csv", {200, "A,a", {}, HttpsTestServer::Behaviour::Answer});

    QByteArray body;
    QVERIFY(get(server.Url(), body));
    HttpGet::SetExtraCaCertificates({});
    // Calls HttpGet::Get directly because get() would add the authority again. Server, address and
    // limits are those of the fetch that just succeeded, so the missing authority is what makes
    // this one fail.
    QVERIFY(!HttpGet::Get(server.Url(), m_agent, body, m_limits));
}

void TestHttpGet::backgroundAnswerComesFromTheEventLoop()
{
    QFETCH_GLOBAL(bool, background);
    if (!background)
        QSKIP("a background download only");
    HttpsTestServer server(m_certificates.trusted, m_certificates.key);
    QVERIFY(server.Listen());
    server.SetResponse("/list.csv", {200, "A,a", {}, HttpsTestServer::Behaviour::Held});
    HttpGet::SetExtraCaCertificates({m_certificates.authority});

    // The first address is refused for its scheme, the second needs a network exchange; both must
    // report through the event loop.
    for (const QUrl& url : {QUrl("http://127.0.0.1/list.csv"), server.Url()}) {
        bool answered = false;
        QByteArray body;
        const auto download = HttpGet::Start(url, m_agent, [&](bool, const QByteArray& answer) {
            answered = true;
            body = answer;
        }, m_limits);
        QVERIFY(!answered); // never from inside Start, not even for an address refused at once
        if (url.scheme() == "https") {
            // Waiting for the request shows that the event loop has run and the server has been
            // reached, yet the held response keeps the callback from firing. Release() must follow
            // within the half-second limit.
            QTRY_COMPARE(server.requests.size(), 1);
            QVERIFY(!answered);
            server.Release();
        }
        QTRY_VERIFY(answered);
        QCOMPARE(body, url.scheme() == "https" ? QByteArray("A,a") : QByteArray());
    }
}

void TestHttpGet::destroyedDownloadNeverAnswers()
{
    QFETCH_GLOBAL(bool, background);
    if (!background)
        QSKIP("a background download only");
    HttpsTestServer server(m_certificates.trusted, m_certificates.key);
    QVERIFY(server.Listen());
    server.SetResponse("/list.csv", {200, "A,a", {}, HttpsTestServer::Behaviour::Held});
    HttpGet::SetExtraCaCertificates({m_certificates.authority});

    bool answered = false;
    auto download = HttpGet::Start(server.Url(), m_agent, [&](bool, const QByteArray&) { answered = true; }, m_limits);
    // The download is destroyed only once its request has arrived, so the test covers a transfer
    // under way and not one that never began.
    QTRY_COMPARE(server.requests.size(), 1);
    download.reset();
    // The connection is dropped at once, and the answer released later finds nobody.
    QTRY_COMPARE_WITH_TIMEOUT(server.disconnections, 1, 5000);
    server.Release();
    // Waits 600 ms, past the download's own time limit, so that a late time-out report would show
    // up as well as a late response.
    QTest::qWait(m_limits.totalMs + 100);
    QVERIFY(!answered);
}

QTEST_GUILESS_MAIN(TestHttpGet)
#include "tst_httpget.moc"

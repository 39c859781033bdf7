/*
 * Checks the banner of the main window against a local HTTPS server. A test sets the list address
 * as a string override, shows the window, which starts the download, and waits on
 * Sponsor().Loading() or on the label. The banner then holds either the downloaded text and link
 * or the default pair from the resources. Clicks go through Shell's replaced handler, which
 * records the addresses in m_opened instead of opening them. The address has to be overridden
 * before the window is shown, and the test's authority has to be trusted before a request is made.
 */
#include "HttpsTestServer.h"
#include "WindowFixture.h"

#include "core/ResourceStrings.h"
#include "platform/HttpGet.h"
#include "platform/Shell.h"

#include <QElapsedTimer>
#include <QEnterEvent>
#include <QLabel>
#include <QtTest>

namespace {

// The label goes by the control name RichEdit1. It is looked up anew at each call, so no pointer
// outlives its window.
QLabel* Banner(const TForm1& form)
{
    return Control<QLabel>(form, "RichEdit1");
}

} // namespace

// The banner at the foot of the window, filled from a list served over HTTPS by the test
// on 127.0.0.1, and what a click on it opens.
class TestSponsoredLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The certificates and the handler are set up once for the whole run; init and cleanup
    // surround each test function and each data row.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void bannerShowsDownloadedLine();
    void requestCarriesAgentAndNoCache();
    void errorStatusBodyIsUsed_data();
    void errorStatusBodyIsUsed();
    void defaultBanner_data();
    void defaultBanner();
    void listOfTheLargestSizeIsUsed();
    void endlessDownloadIsGivenUpAfterTenSeconds();
    void defaultBannerComesFromTheLanguageModule();
    void builtInListAddressGivesTheDefault();
    void windowAppearsBeforeASlowServerAnswers();
    void clickBeforeTheLineArrivesOpensTheDefault();
    void closingDuringADownloadDoesNotWait_data();
    void closingDuringADownloadDoesNotWait();

    void click_data();
    void click();
    void clickOpensTheLinkShown();
    void onlyALeftClickOnTheBannerOpens();
    void hoverColours();

private:
    // Shows a window whose list address is url, and waits until its download has ended;
    // false when it did not end. The time from the showing to the end in *elapsed.
    bool showWindow(TForm1& form, const QUrl& url, qint64* elapsed = nullptr);

    TestCertificates m_certificates;
    // The addresses that clicks asked to open, in order. Emptied before each test and data row.
    QList<QUrl> m_opened;
};

void TestSponsoredLink::initTestCase()
{
    UseNoProxy();
    QVERIFY2(m_certificates.Make(), qPrintable(m_certificates.error));
    // Answers true, as if the address had been opened, so no browser starts during the tests. It
    // captures this object and is therefore taken out again in cleanupTestCase.
    Shell::SetOpenUrlHandler([this](const QUrl& url) {
        m_opened.append(url);
        return true;
    });
}

void TestSponsoredLink::init()
{
    // The servers' trusted certificate comes from an authority made for this run, which no system
    // knows. Without this line every download would end in the default banner.
    HttpGet::SetExtraCaCertificates({m_certificates.authority});
    m_opened.clear();
}

void TestSponsoredLink::cleanup()
{
    HttpGet::SetExtraCaCertificates({});
    // A test may have loaded a language module; releasing it keeps its texts out of the next test.
    FreeResourceModule();
}

void TestSponsoredLink::cleanupTestCase()
{
    Shell::SetOpenUrlHandler({});
}

bool TestSponsoredLink::showWindow(TForm1& form, const QUrl& url, qint64* elapsed)
{
    // Has to come before show, which starts the download from this address.
    SetStringOverride(sSponsorListUrl, url.toString());
    QElapsedTimer clock;
    clock.start();
    form.show(); // the banner is filled in the background
    // Keeps the event loop running, which the download needs to progress. 40 s leaves ample room
    // above the download's own limit of 10 s.
    const bool ended = QTest::qWaitFor([&] { return !form.Sponsor().Loading(); }, 40000);
    // Written even when the wait failed, so a caller can report how long it took.
    if (elapsed)
        *elapsed = clock.elapsed();
    return ended;
}

void TestSponsoredLink::bannerShowsDownloadedLine()
{
    HttpsTestServer server(m_certificates.trusted, m_certificates.key);
    QVERIFY(server.Listen());
    // The line begins with a UTF-8 byte order mark, has a blank before the comma, a second comma
    // within the link and a line end. Splitting at the first comma and trimming gives the text
    // "[PR] 日本の店" and a link that still ends in id=1,2.
    server.SetResponse("/list.csv", {200, "\xEF\xBB\xBF[PR] \xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE5\xBA\x97 , https://shop.example/item?id=1,2\r\n",
                                     {}, HttpsTestServer::Behaviour::Answer});
    WindowFixture f;
    TForm1& form = f.create();
    SetStringOverride(sSponsorListUrl, server.Url().toString());
    form.show();

    // Compares the decoded text, so the mark, the blank or wrongly read UTF-8 would each show
    // here.
    QTRY_COMPARE_WITH_TIMEOUT(Banner(form)->text(), QStringLiteral("[PR] 日本の店"), 20000);
    QCOMPARE(Banner(form)->toolTip(), QStringLiteral("[PR] 日本の店"));
    QCOMPARE(form.Sponsor().Url(), QStringLiteral("https://shop.example/item?id=1,2"));
    // Showing the window once asks for the list once.
    QCOMPARE(server.requests.size(), 1);
    QVERIFY(f.dialogs.boxes.isEmpty());
}

void TestSponsoredLink::requestCarriesAgentAndNoCache()
{
    HttpsTestServer server(m_certificates.trusted, m_certificates.key);
    QVERIFY(server.Listen());
    server.SetResponse("/list.csv", {200, "A,https://a.example/", {}, HttpsTestServer::Behaviour::Answer});
    WindowFixture f;
    TForm1& form = f.create();
    QVERIFY(showWindow(form, server.Url()));

    QCOMPARE(server.requests.size(), 1);
    // Header names may be written in either case, so the whole request is lowered and compared
    // with lower-case text.
    const QByteArray head = server.requests.first().toLower();
    QVERIFY2(head.startsWith("get /list.csv http/1.1\r\n"), head.constData());
    QVERIFY2(head.contains("\r\nuser-agent: mrgt_csv_downloader\r\n"), head.constData());
    QVERIFY2(head.contains("\r\ncache-control: no-cache\r\n"), head.constData());
    QVERIFY2(head.contains("\r\npragma: no-cache\r\n"), head.constData());
    // Qt names Mozilla in a request that sets no agent, so this shows that its default has been
    // replaced and not added to.
    QVERIFY(!head.contains("mozilla"));
}

void TestSponsoredLink::errorStatusBodyIsUsed_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("404") << 404;
    QTest::newRow("500") << 500;
}

void TestSponsoredLink::errorStatusBodyIsUsed()
{
    QFETCH(int, status);
    HttpsTestServer server(m_certificates.trusted, m_certificates.key);
    QVERIFY(server.Listen());
    // The error page has the form of a list line. The status is not looked at, so its text and
    // link are taken as they would be from a 200 answer.
    server.SetResponse("/list.csv", {status, "Error page,https://error.example/", {}, HttpsTestServer::Behaviour::Answer});
    WindowFixture f;
    TForm1& form = f.create();
    QVERIFY(showWindow(form, server.Url()));

    QCOMPARE(Banner(form)->text(), QStringLiteral("Error page"));
    QCOMPARE(form.Sponsor().Url(), QStringLiteral("https://error.example/"));
}

void TestSponsoredLink::defaultBanner_data()
{
    QTest::addColumn<QString>("certificate"); // "trusted" or "self-signed"
    // Kept as a plain int, which needs no meta type of its own, and turned back into the enum in
    // the test.
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("refused");

    using B = HttpsTestServer::Behaviour;
    const QByteArray list = "A,https://a.example/";
    // Lines of a valid list just past the size limit of the downloads (1 MiB).
    QByteArray large;
    // Each line has 22 bytes. The loop stops after 47663 of them, at 1048586 bytes, just 10 over
    // the limit, so the size and not the content is what rules the list out.
    while (large.size() <= 1024 * 1024)
        large += list + "\r\n";

    // Certificate, server behaviour and body are as in a good download except for the one thing
    // the row is named after.
    QTest::newRow("untrusted certificate") << "self-signed" << int(B::Answer) << list << false;
    // A server runs in this row too, but the window is given an address that refuses connections.
    QTest::newRow("refused connection") << "trusted" << int(B::Answer) << list << true;
    QTest::newRow("server never answers") << "trusted" << int(B::Silent) << list << false;
    QTest::newRow("body never ends") << "trusted" << int(B::Dribble) << list << false;
    QTest::newRow("body over 1 MiB") << "trusted" << int(B::Answer) << large << false;
    // The bad byte is at the very end, after a usable text and link. The list is still dropped as
    // a whole.
    QTest::newRow("invalid UTF-8") << "trusted" << int(B::Answer) << QByteArray("A,https://a.example/\xFF") << false;
    QTest::newRow("empty body") << "trusted" << int(B::Answer) << QByteArray() << false;
    // Once the byte order mark is removed, nothing is left to show.
    QTest::newRow("mark only") << "trusted" << int(B::Answer) << QByteArray("\xEF\xBB\xBF") << false;
    QTest::newRow("line without a comma") << "trusted" << int(B::Answer) << QByteArray("Sale\r\n") << false;
}

void TestSponsoredLink::defaultBanner()
{
    QFETCH(QString, certificate);
    QFETCH(int, behaviour);
    QFETCH(QByteArray, body);
    QFETCH(bool, refused);

    // The silent and the endless server would otherwise hold each row for the full 10 s. The size
    // limit is passed on as it stands, because the row over 1 MiB depends on it.
    HttpLimitsOverride limits({500, HttpGet::Limits().bodyBytes}); // a short bound on time only
    HttpsTestServer server(certificate == "trusted" ? m_certificates.trusted : m_certificates.selfSigned,
                           m_certificates.key);
    QVERIFY(server.Listen());
    server.SetResponse("/list.csv", {200, body, {}, HttpsTestServer::Behaviour(behaviour)});
    const QUrl url = refused ? RefusingUrl() : server.Url();

    WindowFixture f;
    TForm1& form = f.create();
    const QString text = QStringLiteral("[PR] 今爆売れしてるのは何？楽天市場の売れ筋ランキングをチェックしよう！");
    // Done by hand and not through showWindow, which would return only after the download and so
    // miss what the banner shows at first.
    SetStringOverride(sSponsorListUrl, url.toString());
    form.show();
    QVERIFY(form.isVisible());
    // Read before the event loop runs again, so no answer can have arrived: the window sets the
    // default itself.
    QCOMPARE(Banner(form)->text(), text); // from the start
    QCOMPARE(form.Sponsor().Url(), LoadStr(sSponsorDefaultUrl));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(QTest::qWaitFor([&] { return !form.Sponsor().Loading(); }, 40000));
    const qint64 elapsed = clock.elapsed();

    // The download has ended: the default stays.
    QCOMPARE(Banner(form)->text(), text);
    QCOMPARE(Banner(form)->toolTip(), text);
    QCOMPARE(form.Sponsor().Url(), LoadStr(sSponsorDefaultUrl));
    QVERIFY(form.Sponsor().Url().startsWith("https://"));
    QVERIFY(f.dialogs.boxes.isEmpty()); // a failed load is silent
    // Ten times the 500 ms limit, which allows for a slow machine and still tells the shortened
    // limit from the usual 10 s.
    QVERIFY2(elapsed < 5000, qPrintable(QStringLiteral("the download took %1 ms").arg(elapsed)));
}

void TestSponsoredLink::listOfTheLargestSizeIsUsed()
{
    // One line of exactly 1 MiB: the largest list that is still taken.
    QByteArray line = "Sale,https://shop.example/?";
    // The start has 27 bytes and the closing z one, so 1048548 letters fill the line up to 1048576
    // bytes.
    const qsizetype padding = 1024 * 1024 - line.size() - 1;
    line += QByteArray(padding, 'a') + 'z';
    QCOMPARE(line.size(), 1024 * 1024);
    HttpsTestServer server(m_certificates.trusted, m_certificates.key);
    QVERIFY(server.Listen());
    server.SetResponse("/list.csv", {200, line, {}, HttpsTestServer::Behaviour::Answer});

    WindowFixture f;
    TForm1& form = f.create();
    QVERIFY(showWindow(form, server.Url()));
    QCOMPARE(Banner(form)->text(), QStringLiteral("Sale"));
    // The text and its comma, "Sale,", take 5 bytes; the rest is the link.
    QCOMPARE(form.Sponsor().Url().size(), line.size() - 5);
    // The z stands only at the very end, so a link cut short would not pass.
    QVERIFY(form.Sponsor().Url().endsWith("az"));
}

void TestSponsoredLink::endlessDownloadIsGivenUpAfterTenSeconds()
{
    HttpsTestServer server(m_certificates.trusted, m_certificates.key);
    QVERIFY(server.Listen());
    // What has arrived reads like a usable line, but the body does not end, so it must not be
    // shown.
    server.SetResponse("/list.csv", {200, "A,a", {}, HttpsTestServer::Behaviour::Dribble});
    WindowFixture f;
    TForm1& form = f.create();
    qint64 elapsed = 0;
    // No shorter limit is set here, so the built-in one is measured.
    QVERIFY(showWindow(form, server.Url(), &elapsed));

    QCOMPARE(form.Sponsor().Url(), LoadStr(sSponsorDefaultUrl));
    // The lower bound leaves 100 ms for the inexactness of timers. The upper one is the limit of
    // the wait itself.
    QVERIFY2(elapsed >= 9900 && elapsed < 40000, qPrintable(QStringLiteral("given up after %1 ms").arg(elapsed)));
}

void TestSponsoredLink::defaultBannerComesFromTheLanguageModule()
{
    WindowFixture f;
    // The module is in place before the window is made, so that the window can take its texts from
    // it.
    QVERIFY(QFile::copy(BuiltEnglishModule(), f.program.file("MRGT.ENU")));
    TForm1& form = f.create();
    // A refused connection ends the download quickly and leaves the default, the text under test.
    QVERIFY(showWindow(form, RefusingUrl()));

    const QString text = QStringLiteral("[PR] What is selling fast right now? Check the Rakuten Ichiba best-seller ranking!");
    QCOMPARE(Banner(form)->text(), text);
    QCOMPARE(Banner(form)->toolTip(), text);
    QCOMPARE(form.Sponsor().Url(), QStringLiteral("https://ranking.rakuten.co.jp/"));
}

void TestSponsoredLink::builtInListAddressGivesTheDefault()
{
    // The maker's list is not published yet: its address is a reserved name that no
    // resolver knows, online or offline.
    WindowFixture f;
    SetStringOverride(sSponsorListUrl, QString()); // the built-in address
    // Makes sure that the override is gone and the address built in is itself an HTTPS one.
    QVERIFY(QUrl(LoadStr(sSponsorListUrl)).scheme() == "https");
    TForm1& form = f.create();
    form.show();
    QVERIFY(QTest::qWaitFor([&] { return !form.Sponsor().Loading(); }, 40000));
    QCOMPARE(Banner(form)->text(), LoadStr(sSponsorDefaultText));
    QCOMPARE(form.Sponsor().Url(), LoadStr(sSponsorDefaultUrl));
}

void TestSponsoredLink::windowAppearsBeforeASlowServerAnswers()
{
    HttpsTestServer server(m_certificates.trusted, m_certificates.key);
    QVERIFY(server.Listen());
    // Held lets the server accept the request and keep its answer until Release is called.
    server.SetResponse("/list.csv", {200, "Sale,https://shop.example/sale", {}, HttpsTestServer::Behaviour::Held});
    WindowFixture f;
    TForm1& form = f.create();
    SetStringOverride(sSponsorListUrl, server.Url().toString());
    form.show();

    // Shown, with the default banner, while the server holds its answer back.
    QVERIFY(form.isVisible());
    // Once the request is there, the download is known to be under way. The checks that follow
    // would prove little if it had not begun.
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 1, 20000);
    QCOMPARE(Banner(form)->text(), LoadStr(sSponsorDefaultText));
    QCOMPARE(Banner(form)->toolTip(), LoadStr(sSponsorDefaultText));
    QCOMPARE(form.Sponsor().Url(), LoadStr(sSponsorDefaultUrl));
    QVERIFY(form.Sponsor().Loading());

    server.Release();
    // The shown window is updated in place; no second showing is needed.
    QTRY_COMPARE_WITH_TIMEOUT(Banner(form)->text(), QStringLiteral("Sale"), 20000);
    QCOMPARE(Banner(form)->toolTip(), QStringLiteral("Sale"));
    QCOMPARE(form.Sponsor().Url(), QStringLiteral("https://shop.example/sale"));
    // Not waited for: when the text has changed, the download must already count as ended.
    QVERIFY(!form.Sponsor().Loading());
    QVERIFY(f.dialogs.boxes.isEmpty());
}

void TestSponsoredLink::clickBeforeTheLineArrivesOpensTheDefault()
{
    HttpsTestServer server(m_certificates.trusted, m_certificates.key);
    QVERIFY(server.Listen());
    server.SetResponse("/list.csv", {200, "Sale,https://shop.example/sale", {}, HttpsTestServer::Behaviour::Held});
    WindowFixture f;
    TForm1& form = f.create();
    SetStringOverride(sSponsorListUrl, server.Url().toString());
    form.show();
    // The click has to fall in the time between the request and the answer.
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 1, 20000);

    QTest::mouseClick(Banner(form), Qt::LeftButton);
    // Text and link of the default belong together from the start, so an early click has somewhere
    // to go.
    QCOMPARE(m_opened, QList<QUrl>{QUrl(LoadStr(sSponsorDefaultUrl))});
    server.Release();
    QTRY_COMPARE_WITH_TIMEOUT(form.Sponsor().Url(), QStringLiteral("https://shop.example/sale"), 20000);
    QTest::mouseClick(Banner(form), Qt::LeftButton);
    // The list keeps both clicks in order: the link is looked up at each click and not fixed when
    // the window is shown.
    QCOMPARE(m_opened, (QList<QUrl>{QUrl(LoadStr(sSponsorDefaultUrl)), QUrl("https://shop.example/sale")}));
}

void TestSponsoredLink::closingDuringADownloadDoesNotWait_data()
{
    QTest::addColumn<bool>("destroyed"); // the window destroyed without a close first
    QTest::newRow("closed") << false;
    QTest::newRow("destroyed") << true;
}

void TestSponsoredLink::closingDuringADownloadDoesNotWait()
{
    QFETCH(bool, destroyed);
    HttpsTestServer server(m_certificates.trusted, m_certificates.key);
    QVERIFY(server.Listen());
    // The server takes the request and stays silent, so only the closing can end the download
    // within the times checked below.
    server.SetResponse("/list.csv", {200, "Sale,https://shop.example/sale", {}, HttpsTestServer::Behaviour::Silent});
    WindowFixture f;
    TForm1& form = f.create();
    SetStringOverride(sSponsorListUrl, server.Url().toString());
    form.show();
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 1, 20000);
    QVERIFY(form.Sponsor().Loading());

    QElapsedTimer clock;
    clock.start();
    if (destroyed) {
        // From here on form refers to a destroyed window, which is why the later checks on it are
        // kept to the other row.
        f.form.reset();
    } else {
        QVERIFY(form.close());
        // Checked without a wait in between: closing ends the download by itself, before the event
        // loop runs again.
        QVERIFY(!form.Sponsor().Loading());
    }
    // Taken before the wait for the disconnection, so that it measures the close or the
    // destruction alone.
    const qint64 elapsed = clock.elapsed();
    // The connection is dropped at once, long before the download's 10 s bound.
    QTRY_COMPARE_WITH_TIMEOUT(server.disconnections, 1, 5000);
    QVERIFY2(elapsed < 2000, qPrintable(QStringLiteral("the close took %1 ms").arg(elapsed)));
    if (!destroyed) {
        QTest::qWait(200); // nothing comes later either
        QCOMPARE(Banner(form)->text(), LoadStr(sSponsorDefaultText));
    }
}

// Links to open have the scheme http or https and a host. The others must lead nowhere, whatever a
// downloaded list says.
void TestSponsoredLink::click_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");

    QTest::newRow("https") << "https://shop.example/item?id=1,2" << true;
    QTest::newRow("http") << "http://shop.example/" << true;
    // QUrl lowers scheme and host, so the test compares the opened address as a QUrl, while
    // Sponsor().Url() keeps the spelling of the list.
    QTest::newRow("upper-case scheme") << "HTTPS://Shop.Example/" << true;
    // The line is then "Sale," with nothing after the comma: a text to show, but no link to
    // follow.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("program path") << "/usr/bin/xterm" << false;
    QTest::newRow("Windows program path") << "C:\\Windows\\System32\\cmd.exe" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("mailto") << "mailto:someone@shop.example" << false;
    QTest::newRow("ftp") << "ftp://shop.example/file" << false;
    // With three slashes the host is empty and the rest is a path, so a check of the scheme alone
    // would let it pass.
    QTest::newRow("https without a host") << "https:///etc/passwd" << false;
    // A blank is not allowed in a host name, so QUrl finds the address invalid.
    QTest::newRow("not an address") << "https://shop example/" << false;
}

void TestSponsoredLink::click()
{
    QFETCH(QString, link);
    QFETCH(bool, opened);

    HttpsTestServer server(m_certificates.trusted, m_certificates.key);
    QVERIFY(server.Listen());
    server.SetResponse("/list.csv", {200, "Sale," + link.toUtf8(), {}, HttpsTestServer::Behaviour::Answer});
    WindowFixture f;
    TForm1& form = f.create();
    QVERIFY(showWindow(form, server.Url()));
    // The link is kept as it came even when it is not one to open. The choice is made at the
    // click.
    QCOMPARE(form.Sponsor().Url(), link);
    m_opened.clear();
    QTest::mouseClick(Banner(form), Qt::LeftButton);

    if (opened) {
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first(), QUrl(link));
    } else {
        // A refused link opens nothing at all, not even the default address.
        QCOMPARE(m_opened, QList<QUrl>());
    }
}

void TestSponsoredLink::clickOpensTheLinkShown()
{
    HttpsTestServer server(m_certificates.trusted, m_certificates.key);
    QVERIFY(server.Listen());
    server.SetResponse("/list.csv", {200, "Sale,https://shop.example/sale", {}, HttpsTestServer::Behaviour::Answer});
    WindowFixture f;
    TForm1& downloaded = f.create();
    QVERIFY(showWindow(downloaded, server.Url()));
    QTest::mouseClick(Banner(downloaded), Qt::LeftButton);
    QCOMPARE(m_opened, QList<QUrl>{QUrl("https://shop.example/sale")});

    m_opened.clear();
    // A second window beside the first, which stays open: each has to open its own link. It is
    // local to the test and is destroyed before the fixture.
    TForm1 fallback;
    QVERIFY(showWindow(fallback, RefusingUrl()));
    QTest::mouseClick(Banner(fallback), Qt::LeftButton);
    QCOMPARE(m_opened, QList<QUrl>{QUrl(LoadStr(sSponsorDefaultUrl))});
}

void TestSponsoredLink::onlyALeftClickOnTheBannerOpens()
{
    WindowFixture f;
    TForm1& form = f.create();
    QVERIFY(showWindow(form, RefusingUrl()));
    const QPoint inside = Banner(form)->rect().center();

    QTest::mouseClick(Banner(form), Qt::RightButton, {}, inside);
    QTest::mouseClick(Banner(form), Qt::MiddleButton, {}, inside);
    // Pressed on the banner, released beside it: no click.
    QTest::mousePress(Banner(form), Qt::LeftButton, {}, inside);
    // Ten pixels left of the label's edge. The button was pressed on the banner, so the release
    // still goes to it, but at a point outside.
    QTest::mouseRelease(Banner(form), Qt::LeftButton, {}, QPoint(-10, inside.y()));
    QCOMPARE(m_opened, QList<QUrl>());

    // The same point with the left button does open the link, so the silence before was not due to
    // the place.
    QTest::mouseClick(Banner(form), Qt::LeftButton, {}, inside);
    QCOMPARE(m_opened.size(), 1);
}

void TestSponsoredLink::hoverColours()
{
    WindowFixture f;
    TForm1& form = f.create();
    QVERIFY(showWindow(form, RefusingUrl()));
    // Reads the palette at each call, since the label gets a new one when the colour changes.
    const auto colour = [&] { return Banner(form)->palette().color(QPalette::WindowText); };
    QCOMPARE(colour(), QColor(Qt::blue));

    const QPointF inside = Banner(form)->rect().center();
    // The second round shows that entering works again after a leave, and not only from the first
    // state.
    for (int round = 0; round < 2; ++round) {
        // The event is built by hand with the point in the label's, the window's and the screen's
        // coordinates, so the real pointer plays no part.
        QEnterEvent enter(inside, Banner(form)->mapTo(&form, inside), Banner(form)->mapToGlobal(inside));
        // sendEvent returns after the event has been handled, so the colour can be checked at
        // once.
        QCoreApplication::sendEvent(Banner(form), &enter);
        QCOMPARE(colour(), QColor(Qt::red));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(Banner(form), &leave);
        QCOMPARE(colour(), QColor(Qt::blue));
    }
}

// Widgets need a QApplication, which this main function creates.
QTEST_MAIN(TestSponsoredLink)
#include "tst_sponsoredlink.moc"

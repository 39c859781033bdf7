#include "HttpsTestServer.h"
#include "TestSupport.h"

#include "app/Application.h"
#include "app/ResourceStrings.h"
#include "app/Unit1.h"
#include "platform/HttpGet.h"
#include "platform/Shell.h"

#include <QElapsedTimer>
#include <QEnterEvent>
#include <QLabel>
#include <QtTest>

// The banner at the foot of the window, filled from a list served over HTTPS by the test
// on 127.0.0.1, and what a click on it opens.
class TestSponsoredLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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

    void click_data();
    void click();
    void clickOpensTheLinkShown();
    void onlyALeftClickOnTheBannerOpens();
    void hoverColours();

private:
    // Shows a window whose list address is url; the time the showing took in *elapsed.
    void showWindow(TForm1& form, const QUrl& url, qint64* elapsed = nullptr);

    TestCertificates m_certificates;
    QList<QUrl> m_opened;
};

void TestSponsoredLink::initTestCase()
{
    UseNoProxy();
    QVERIFY2(m_certificates.Make(), qPrintable(m_certificates.error));
    Shell::SetOpenUrlHandler([this](const QUrl& url) {
        m_opened.append(url);
        return true;
    });
}

void TestSponsoredLink::init()
{
    HttpGet::SetExtraCaCertificates({m_certificates.authority});
    m_opened.clear();
}

void TestSponsoredLink::cleanup()
{
    HttpGet::SetExtraCaCertificates({});
    HttpGet::SetDefaultLimits(HttpGet::Limits());
    SetStringOverride(sSponsorListUrl, QString());
    FreeResourceModule();
}

void TestSponsoredLink::cleanupTestCase()
{
    Shell::SetOpenUrlHandler({});
}

void TestSponsoredLink::showWindow(TForm1& form, const QUrl& url, qint64* elapsed)
{
    SetStringOverride(sSponsorListUrl, url.toString());
    QElapsedTimer clock;
    clock.start();
    form.show(); // the banner is filled before the window appears
    if (elapsed)
        *elapsed = clock.elapsed();
}

void TestSponsoredLink::bannerShowsDownloadedLine()
{
    HttpsTestServer server(m_certificates.trusted, m_certificates.key);
    QVERIFY(server.Listen());
    server.SetResponse("/list.csv", {200, "\xEF\xBB\xBF[PR] \xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE5\xBA\x97 , https://shop.example/item?id=1,2\r\n",
                                     {}, HttpsTestServer::Behaviour::Answer});
    TempProgramFolder folder;
    DialogRecorder dialogs;
    TForm1 form;
    showWindow(form, server.Url());

    QCOMPARE(form.RichEdit1->text(), QStringLiteral("[PR] 日本の店"));
    QCOMPARE(form.RichEdit1->toolTip(), QStringLiteral("[PR] 日本の店"));
    QCOMPARE(form.SponsoredLinkUrl, QStringLiteral("https://shop.example/item?id=1,2"));
    QCOMPARE(server.requests.size(), 1);
    QVERIFY(dialogs.boxes.isEmpty());
}

void TestSponsoredLink::requestCarriesAgentAndNoCache()
{
    HttpsTestServer server(m_certificates.trusted, m_certificates.key);
    QVERIFY(server.Listen());
    server.SetResponse("/list.csv", {200, "A,https://a.example/", {}, HttpsTestServer::Behaviour::Answer});
    TempProgramFolder folder;
    TForm1 form;
    showWindow(form, server.Url());

    QCOMPARE(server.requests.size(), 1);
    const QByteArray head = server.requests.first().toLower();
    QVERIFY2(head.startsWith("get /list.csv http/1.1\r\n"), head.constData());
    QVERIFY2(head.contains("\r\nuser-agent: mrgt_csv_downloader\r\n"), head.constData());
    QVERIFY2(head.contains("\r\ncache-control: no-cache\r\n"), head.constData());
    QVERIFY2(head.contains("\r\npragma: no-cache\r\n"), head.constData());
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
    server.SetResponse("/list.csv", {status, "Error page,https://error.example/", {}, HttpsTestServer::Behaviour::Answer});
    TempProgramFolder folder;
    TForm1 form;
    showWindow(form, server.Url());

    QCOMPARE(form.RichEdit1->text(), QStringLiteral("Error page"));
    QCOMPARE(form.SponsoredLinkUrl, QStringLiteral("https://error.example/"));
}

void TestSponsoredLink::defaultBanner_data()
{
    QTest::addColumn<QString>("certificate"); // "trusted" or "self-signed"
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("refused");

    using B = HttpsTestServer::Behaviour;
    const QByteArray list = "A,https://a.example/";
    // Lines of a valid list just past the size limit of the downloads (1 MiB).
    QByteArray large;
    while (large.size() <= 1024 * 1024)
        large += list + "\r\n";

    QTest::newRow("untrusted certificate") << "self-signed" << int(B::Answer) << list << false;
    QTest::newRow("refused connection") << "trusted" << int(B::Answer) << list << true;
    QTest::newRow("server never answers") << "trusted" << int(B::Silent) << list << false;
    QTest::newRow("body never ends") << "trusted" << int(B::Dribble) << list << false;
    QTest::newRow("body over 1 MiB") << "trusted" << int(B::Answer) << large << false;
    QTest::newRow("invalid UTF-8") << "trusted" << int(B::Answer) << QByteArray("A,https://a.example/\xFF") << false;
    QTest::newRow("empty body") << "trusted" << int(B::Answer) << QByteArray() << false;
    QTest::newRow("mark only") << "trusted" << int(B::Answer) << QByteArray("\xEF\xBB\xBF") << false;
    QTest::newRow("line without a comma") << "trusted" << int(B::Answer) << QByteArray("Sale\r\n") << false;
}

void TestSponsoredLink::defaultBanner()
{
    QFETCH(QString, certificate);
    QFETCH(int, behaviour);
    QFETCH(QByteArray, body);
    QFETCH(bool, refused);

    HttpGet::SetDefaultLimits({500, HttpGet::Limits().bodyBytes}); // a short bound on time only
    HttpsTestServer server(certificate == "trusted" ? m_certificates.trusted : m_certificates.selfSigned,
                           m_certificates.key);
    QVERIFY(server.Listen());
    server.SetResponse("/list.csv", {200, body, {}, HttpsTestServer::Behaviour(behaviour)});
    const QUrl url = refused ? RefusingUrl() : server.Url();

    TempProgramFolder folder;
    DialogRecorder dialogs;
    TForm1 form;
    qint64 elapsed = 0;
    showWindow(form, url, &elapsed);

    const QString text = QStringLiteral("[PR] 今爆売れしてるのは何？楽天市場の売れ筋ランキングをチェックしよう！");
    QCOMPARE(form.RichEdit1->text(), text);
    QCOMPARE(form.RichEdit1->toolTip(), text);
    QCOMPARE(form.SponsoredLinkUrl, LoadStr(sSponsorDefaultUrl));
    QVERIFY(form.SponsoredLinkUrl.startsWith("https://"));
    QVERIFY(dialogs.boxes.isEmpty()); // a failed load is silent
    QVERIFY2(elapsed < 5000, qPrintable(QStringLiteral("the window waited %1 ms").arg(elapsed)));
}

void TestSponsoredLink::listOfTheLargestSizeIsUsed()
{
    // One line of exactly 1 MiB: the largest list that is still taken.
    QByteArray line = "Sale,https://shop.example/?";
    const qsizetype padding = 1024 * 1024 - line.size() - 1;
    line += QByteArray(padding, 'a') + 'z';
    QCOMPARE(line.size(), 1024 * 1024);
    HttpsTestServer server(m_certificates.trusted, m_certificates.key);
    QVERIFY(server.Listen());
    server.SetResponse("/list.csv", {200, line, {}, HttpsTestServer::Behaviour::Answer});

    TempProgramFolder folder;
    TForm1 form;
    showWindow(form, server.Url());
    QCOMPARE(form.RichEdit1->text(), QStringLiteral("Sale"));
    QCOMPARE(form.SponsoredLinkUrl.size(), line.size() - 5);
    QVERIFY(form.SponsoredLinkUrl.endsWith("az"));
}

void TestSponsoredLink::endlessDownloadIsGivenUpAfterTenSeconds()
{
    HttpsTestServer server(m_certificates.trusted, m_certificates.key);
    QVERIFY(server.Listen());
    server.SetResponse("/list.csv", {200, "A,a", {}, HttpsTestServer::Behaviour::Dribble});
    TempProgramFolder folder;
    TForm1 form;
    qint64 elapsed = 0;
    showWindow(form, server.Url(), &elapsed);

    QCOMPARE(form.SponsoredLinkUrl, LoadStr(sSponsorDefaultUrl));
    QVERIFY2(elapsed >= 9900 && elapsed < 40000, qPrintable(QStringLiteral("given up after %1 ms").arg(elapsed)));
}

void TestSponsoredLink::defaultBannerComesFromTheLanguageModule()
{
    TempProgramFolder folder;
    QVERIFY(QFile::copy(BuiltEnglishModule(), folder.file("MRGT.ENU")));
    TForm1 form;
    showWindow(form, RefusingUrl());

    const QString text = QStringLiteral("[PR] What is selling fast right now? Check the Rakuten Ichiba best-seller ranking!");
    QCOMPARE(form.RichEdit1->text(), text);
    QCOMPARE(form.RichEdit1->toolTip(), text);
    QCOMPARE(form.SponsoredLinkUrl, QStringLiteral("https://ranking.rakuten.co.jp/"));
}

void TestSponsoredLink::builtInListAddressGivesTheDefault()
{
    // The maker's list is not published yet: its address is a reserved name that no
    // resolver knows, online or offline.
    QVERIFY(QUrl(LoadStr(sSponsorListUrl)).scheme() == "https");
    TempProgramFolder folder;
    TForm1 form;
    form.show();
    QCOMPARE(form.RichEdit1->text(), LoadStr(sSponsorDefaultText));
    QCOMPARE(form.SponsoredLinkUrl, LoadStr(sSponsorDefaultUrl));
}

void TestSponsoredLink::click_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");

    QTest::newRow("https") << "https://shop.example/item?id=1,2" << true;
    QTest::newRow("http") << "http://shop.example/" << true;
    QTest::newRow("upper-case scheme") << "HTTPS://Shop.Example/" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("program path") << "/usr/bin/xterm" << false;
    QTest::newRow("Windows program path") << "C:\\Windows\\System32\\cmd.exe" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("mailto") << "mailto:someone@shop.example" << false;
    QTest::newRow("ftp") << "ftp://shop.example/file" << false;
    QTest::newRow("https without a host") << "https:///etc/passwd" << false;
    QTest::newRow("not an address") << "https://shop example/" << false;
}

void TestSponsoredLink::click()
{
    QFETCH(QString, link);
    QFETCH(bool, opened);

    TempProgramFolder folder;
    TForm1 form;
    showWindow(form, RefusingUrl());
    m_opened.clear();
    form.SponsoredLinkUrl = link;
    QTest::mouseClick(form.RichEdit1, Qt::LeftButton);

    if (opened) {
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first(), QUrl(link));
    } else {
        QCOMPARE(m_opened, QList<QUrl>());
    }
}

void TestSponsoredLink::clickOpensTheLinkShown()
{
    HttpsTestServer server(m_certificates.trusted, m_certificates.key);
    QVERIFY(server.Listen());
    server.SetResponse("/list.csv", {200, "Sale,https://shop.example/sale", {}, HttpsTestServer::Behaviour::Answer});
    TempProgramFolder folder;
    TForm1 downloaded;
    showWindow(downloaded, server.Url());
    QTest::mouseClick(downloaded.RichEdit1, Qt::LeftButton);
    QCOMPARE(m_opened, QList<QUrl>{QUrl("https://shop.example/sale")});

    m_opened.clear();
    TForm1 fallback;
    showWindow(fallback, RefusingUrl());
    QTest::mouseClick(fallback.RichEdit1, Qt::LeftButton);
    QCOMPARE(m_opened, QList<QUrl>{QUrl(LoadStr(sSponsorDefaultUrl))});
}

void TestSponsoredLink::onlyALeftClickOnTheBannerOpens()
{
    TempProgramFolder folder;
    TForm1 form;
    showWindow(form, RefusingUrl());
    const QPoint inside = form.RichEdit1->rect().center();

    QTest::mouseClick(form.RichEdit1, Qt::RightButton, {}, inside);
    QTest::mouseClick(form.RichEdit1, Qt::MiddleButton, {}, inside);
    // Pressed on the banner, released beside it: no click.
    QTest::mousePress(form.RichEdit1, Qt::LeftButton, {}, inside);
    QTest::mouseRelease(form.RichEdit1, Qt::LeftButton, {}, QPoint(-10, inside.y()));
    QCOMPARE(m_opened, QList<QUrl>());

    QTest::mouseClick(form.RichEdit1, Qt::LeftButton, {}, inside);
    QCOMPARE(m_opened.size(), 1);
}

void TestSponsoredLink::hoverColours()
{
    TempProgramFolder folder;
    TForm1 form;
    showWindow(form, RefusingUrl());
    const auto colour = [&] { return form.RichEdit1->palette().color(QPalette::WindowText); };
    QCOMPARE(colour(), QColor(Qt::blue));

    const QPointF inside = form.RichEdit1->rect().center();
    for (int round = 0; round < 2; ++round) {
        QEnterEvent enter(inside, form.RichEdit1->mapTo(&form, inside), form.RichEdit1->mapToGlobal(inside));
        QCoreApplication::sendEvent(form.RichEdit1, &enter);
        QCOMPARE(colour(), QColor(Qt::red));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(form.RichEdit1, &leave);
        QCOMPARE(colour(), QColor(Qt::blue));
    }
}

QTEST_MAIN(TestSponsoredLink)
#include "tst_sponsoredlink.moc"

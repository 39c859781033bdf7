#include "app/Unit1.h"

#include "app/ResourceStrings.h"
#include "platform/HttpGet.h"
#include "platform/Shell.h"
#include "sponsor/SponsorList.h"

#include <QDateTime>
#include <QLabel>
#include <QRandomGenerator>
#include <QUrl>

namespace {

// The link comes from the network: only a web address may be opened, never a local
// file, a program or a script.
bool IsWebAddress(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
           && !url.host().isEmpty();
}

void SetBannerColour(QLabel* banner, Qt::GlobalColor colour)
{
    QPalette palette = banner->palette();
    palette.setColor(QPalette::WindowText, colour);
    banner->setPalette(palette);
}

} // namespace

void TForm1::FormShow()
{
    if (LoadSponsoredLink())
        return;
    RichEdit1->setText(LoadStr(sSponsorDefaultText));
    RichEdit1->setToolTip(RichEdit1->text());
    SponsoredLinkUrl = LoadStr(sSponsorDefaultUrl);
}

// Runs before the window first appears: the download is bounded (HttpGet::Limits), so a
// slow or silent server delays the window by seconds at most.
bool TForm1::LoadSponsoredLink()
{
    SponsoredLinkUrl.clear();
    QByteArray body;
    if (!HttpGet::Get(QUrl(LoadStr(sSponsorListUrl)), QByteArrayLiteral("MRGT_CSV_Downloader"), body))
        return false;

    // Seeded from the clock at each start; one draw from 0 to 32767.
    QRandomGenerator generator(quint32(QDateTime::currentSecsSinceEpoch()));
    const quint32 draw = generator.bounded(32768u);
    QString text;
    QString link;
    if (!ChooseSponsorLine(body, draw, text, link))
        return false;
    RichEdit1->setText(text);
    RichEdit1->setToolTip(text);
    SponsoredLinkUrl = link;
    return true;
}

void TForm1::RichEdit1MouseEnter()
{
    SetBannerColour(RichEdit1, Qt::red);
}

void TForm1::RichEdit1MouseLeave()
{
    SetBannerColour(RichEdit1, Qt::blue);
}

void TForm1::RichEdit1Click()
{
    const QUrl url(SponsoredLinkUrl);
    if (IsWebAddress(url))
        Shell::OpenUrl(url);
}

#include "sponsor/SponsoredLink.h"

#include "core/ResourceStrings.h"
#include "platform/HttpGet.h"
#include "platform/Shell.h"
#include "sponsor/SponsorList.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QUrl>

namespace {

bool IsWebAddress(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
           && !url.host().isEmpty();
}

} // namespace

SponsoredLink::SponsoredLink() = default;

SponsoredLink::~SponsoredLink() = default;

// The download is bounded (HttpGet::Limits): a slow or silent server is given up after
// seconds, and the window shows the default meanwhile.
void SponsoredLink::LoadSponsoredLink(std::function<void()> chosen)
{
    const auto loaded = [this, chosen = std::move(chosen)](bool ok, const QByteArray& body) {
        // Destroys the download, whose answer this is: nothing of it is used after.
        m_download.reset();
        if (!ok)
            return;
        // Seeded from the clock at each start; one draw from 0 to 32767.
        QRandomGenerator generator(quint32(QDateTime::currentSecsSinceEpoch()));
        const quint32 draw = generator.bounded(32768u);
        QString text;
        QString link;
        if (!ChooseSponsorLine(body, draw, text, link))
            return;
        m_text = text;
        m_url = link;
        if (chosen)
            chosen();
    };
    m_download = HttpGet::Start(QUrl(LoadStr(sSponsorListUrl)), QByteArrayLiteral("MRGT_CSV_Downloader"), loaded);
}

void SponsoredLink::Abort()
{
    m_download.reset();
}

void SponsoredLink::UseDefault()
{
    m_text = LoadStr(sSponsorDefaultText);
    m_url = LoadStr(sSponsorDefaultUrl);
}

void SponsoredLink::Open() const
{
    const QUrl url(m_url);
    if (IsWebAddress(url))
        Shell::OpenUrl(url);
}

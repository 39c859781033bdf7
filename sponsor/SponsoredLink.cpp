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

// The download is bounded (HttpGet::Limits), so a slow or silent server costs seconds at
// most.
bool SponsoredLink::LoadSponsoredLink()
{
    m_url.clear();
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
    m_text = text;
    m_url = link;
    return true;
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

#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace HttpGet {
class Download;
}

// The sponsored link at the foot of the window: one line of a small list downloaded from
// the maker's server, or the built-in default; the window shows Text() and a click opens
// Url(). The list is downloaded in the background, so the window never waits for it.
class SponsoredLink
{
public:
    SponsoredLink();
    ~SponsoredLink();

    // Starts downloading the list (string 1010). When a line can be chosen from it, Text()
    // and Url() become that line's and chosen is called, from the event loop; when none
    // can, nothing changes and nothing is called. A download still under way is dropped.
    void LoadSponsoredLink(std::function<void()> chosen);
    // Whether a download is under way.
    bool Loading() const { return m_download != nullptr; }
    // Drops a download under way at once: its line never comes.
    void Abort();

    // The built-in default: text 1011, link 1012.
    void UseDefault();

    const QString& Text() const { return m_text; }
    const QString& Url() const { return m_url; } // SponsoredLinkUrl

    // Opens Url() with the user's browser, but only a web address (http or https, with a
    // host): the link comes from the network and must never start a program or a file.
    void Open() const;

private:
    QString m_text;
    QString m_url;
    std::unique_ptr<HttpGet::Download> m_download;
};

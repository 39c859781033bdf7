#pragma once

#include <QString>

// The sponsored link at the foot of the window: one line of a small list downloaded from
// the maker's server, or the built-in default; the window shows Text() and a click opens
// Url().
class SponsoredLink
{
public:
    // Downloads the list (string 1010) and draws one line. True when a line was chosen:
    // Text() and Url() are then that line's. False when nothing could be chosen: Url() is
    // then empty and Text() unchanged.
    bool LoadSponsoredLink();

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
};

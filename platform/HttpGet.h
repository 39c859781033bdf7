#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QUrl>

// One HTTPS GET, waited for in a local event loop: what the program needs of an internet
// client. The request always goes to the network (no cached copy), through the system's
// proxy settings, with the server's certificate verified against the system's
// certificate authorities.
namespace HttpGet {

struct Limits {
    int totalMs = 10000;              // the whole download, from the request to the last byte
    qint64 bodyBytes = 1024 * 1024;   // the most body accepted
};

// Fetches url with the given User-Agent. True with the body whenever the server
// answered, whatever the HTTP status; a body cut short by a broken connection is kept
// as far as it came. False when url is not https, when no answer could be had (no
// route, name unknown, refused, a certificate that does not verify, a refused or
// endless redirect), or when the answer goes past either limit. Input to the window is
// held back while it waits.
bool Get(const QUrl& url, const QByteArray& userAgent, QByteArray& body, const Limits& limits);

// The limits Get uses when the caller names none: Limits() unless a test replaced them.
Limits DefaultLimits();
void SetDefaultLimits(const Limits& limits);

inline bool Get(const QUrl& url, const QByteArray& userAgent, QByteArray& body)
{
    return Get(url, userAgent, body, DefaultLimits());
}

// Lets tests trust their own certificate authority in addition to the system's ones
// (an empty list trusts the system's ones only).
void SetExtraCaCertificates(const QList<QSslCertificate>& certificates);

} // namespace HttpGet

#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QUrl>

#include <functional>
#include <memory>

// One HTTPS GET: what the program needs of an internet client. The request always goes
// to the network (no cached copy), through the system's proxy settings, with the
// server's certificate verified against the system's certificate authorities. It comes
// in two forms: Start() downloads in the background and answers on the event loop; Get()
// waits for the same answer in a local event loop.
namespace HttpGet {

struct Limits {
    int totalMs = 10000;              // the whole download, from the request to the last byte
    qint64 bodyBytes = 1024 * 1024;   // the most body accepted
};

// The limits used when the caller names none: Limits() unless a test replaced them.
Limits DefaultLimits();
void SetDefaultLimits(const Limits& limits);

// The answer: ok with the body whenever the server answered, whatever the HTTP status; a
// body cut short by a broken connection is kept as far as it came. Not ok (and no body)
// when url is not https, when no answer could be had (no route, name unknown, refused, a
// certificate that does not verify, a refused or endless redirect), or when the answer
// goes past either limit.
using Done = std::function<void(bool ok, const QByteArray& body)>;

// A download under way. Destroying it aborts the download at once; done is then never
// called.
class Download
{
public:
    ~Download();
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;

    struct Private;

private:
    explicit Download(std::unique_ptr<Private> d);
    friend std::unique_ptr<Download> Start(const QUrl&, const QByteArray&, Done, const Limits&);
    std::unique_ptr<Private> d;
};

// Starts fetching url with the given User-Agent; done is called once, from the event
// loop (never from inside Start), unless the download is destroyed first. done may
// destroy the download.
std::unique_ptr<Download> Start(const QUrl& url, const QByteArray& userAgent, Done done, const Limits& limits);

inline std::unique_ptr<Download> Start(const QUrl& url, const QByteArray& userAgent, Done done)
{
    return Start(url, userAgent, std::move(done), DefaultLimits());
}

// The same GET, waited for: true with the body as above. Input to the window is held
// back while it waits.
bool Get(const QUrl& url, const QByteArray& userAgent, QByteArray& body, const Limits& limits);

inline bool Get(const QUrl& url, const QByteArray& userAgent, QByteArray& body)
{
    return Get(url, userAgent, body, DefaultLimits());
}

// Lets tests trust their own certificate authority in addition to the system's ones
// (an empty list trusts the system's ones only).
void SetExtraCaCertificates(const QList<QSslCertificate>& certificates);

} // namespace HttpGet

#pragma once

#include <QUrl>

#include <functional>

// Opens an address with the user's handler for it (the browser for a web address), with
// one replaceable handler so that tests can record what would be opened.
namespace Shell {

bool OpenUrl(const QUrl& url);

using OpenUrlHandler = std::function<bool(const QUrl& url)>;

// An empty handler restores the real opener.
void SetOpenUrlHandler(OpenUrlHandler handler);

} // namespace Shell

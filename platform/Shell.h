#pragma once

#include <QUrl>

#include <functional>

// Opens an address with the user's handler for it (the browser for a web address), with
// one replaceable handler so that tests can record what would be opened.
namespace Shell {

bool OpenUrl(const QUrl& url);

// Shows a file in the user's file manager: selected in its folder where the file manager
// offers that (org.freedesktop.FileManager1), else its folder opened; when no program
// opens folders, the file itself opened with its default application. False when nothing
// could show it. Through the same handler as OpenUrl when one is set (it is given the
// folder, then the file when it answers false).
bool ShowFile(const QString& path);

using OpenUrlHandler = std::function<bool(const QUrl& url)>;

// An empty handler restores the real opener.
void SetOpenUrlHandler(OpenUrlHandler handler);

} // namespace Shell

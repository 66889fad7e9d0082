#pragma once

#include <QUrl>
#include <functional>

namespace zorvik {

// Opens a file or address with the desktop's default program (the shell's
// "open"). Tests replace the opener.
bool openWithDesktop(const QUrl& url);

// Whether the desktop has a program for a local file (a browser for a page).
bool desktopCanOpen(const QString& path);

using DesktopOpener = std::function<bool(const QUrl&)>;
void setDesktopOpener(DesktopOpener opener); // empty: the desktop again

} // namespace zorvik

#pragma once

#include <QImage>
#include <QString>
#include <functional>

namespace zorvik {

// What other windows change on the main window at once (the settings window:
// the caption, the library name and the background picture). The main window installs these.
struct MainWindowLink {
    inline static std::function<void(const QString&)> setCaption;
    inline static std::function<void(const QString&)> setLibraryName;
    inline static std::function<void(const QImage&)> setBackground;
};

} // namespace zorvik

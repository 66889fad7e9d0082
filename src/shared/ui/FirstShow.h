#pragma once

#include <QWidget>

namespace zorvik {

// True the first time a window is shown: its show-time work (filling lists,
// reading the settings) runs once, not again when the window is raised or
// restored.
inline bool firstShow(QWidget* window)
{
    if (window->property("zv_shown").toBool())
        return false;
    window->setProperty("zv_shown", true);
    return true;
}

} // namespace zorvik

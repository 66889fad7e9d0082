#pragma once

#include <QApplication>
#include <QWindow>
#include <gtest/gtest.h>

namespace zorvik_test {

// What X leaves when a window closes with no window manager to pass the
// focus on (a kiosk session): no window of the program active at all, so no
// focus-in comes when the focus is set, and keys reach the window under the
// pointer without its shortcuts.
inline void leaveNoWindowActive()
{
    {
        QWindow other;
        other.show();
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    ASSERT_EQ(QGuiApplication::focusWindow(), nullptr);
}

} // namespace zorvik_test

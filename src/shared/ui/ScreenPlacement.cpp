/*
 * Places a window so that its frame, not just its contents, lies within one screen's available
 * area. moveInsideScreen picks the screen, grows the window's size by the frame margins, lets
 * frameInside fit that rectangle, and takes the margins off again before resizing.
 */
#include "shared/ui/ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace zorvik {

namespace {

// A title bar and thin borders, as the usual window managers draw them.
constexpr QMargins kUsualFrame(6, 32, 6, 6);

bool framed(const QWidget* w, QMargins* margins)
{
    const QWindow* handle = w ? w->windowHandle() : nullptr;
    if (!handle || !handle->isVisible())
        return false;
    *margins = handle->frameMargins();
    return true;
}

} // namespace

// Cuts the size first, so the position limits can't cross. In an area from 0, 1920 wide, a frame
// 400 wide at 1800 moves to 1520.
QRect frameInside(const QRect& frame, const QRect& area)
{
    const int width = std::min(frame.width(), area.width());
    const int height = std::min(frame.height(), area.height());
    const int x = std::max(area.left(), std::min(frame.left(), area.left() + area.width() - width));
    const int y = std::max(area.top(), std::min(frame.top(), area.top() + area.height() - height));
    return {x, y, width, height};
}

QMargins windowFrameMargins(const QWidget* window)
{
    QMargins m;
    if (framed(window, &m))
        return m;
    // A window not yet visible has no margins to read, so its opener's stand in.
    const QWidget* opener = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (framed(opener, &m))
        return m;
    return kUsualFrame;
}

void moveInsideScreen(QWidget* window, QPoint wanted)
{
    // Null when the point lies on no screen.
    QScreen* screen = QGuiApplication::screenAt(wanted);
    if (!screen && window->parentWidget())
        screen = window->parentWidget()->screen();
    if (!screen)
        screen = window->screen();
    if (!screen) {
        window->move(wanted);
        return;
    }
    // A window not sized yet takes its layout's size when shown.
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QMargins m = windowFrameMargins(window);
    const QRect frame(wanted, window->size().grownBy(m));
    const QRect inside = frameInside(frame, screen->availableGeometry());
    if (inside.size() != frame.size())
        window->resize(inside.size().shrunkBy(m));
    // move() places the frame's corner, whereas resize() excludes the frame.
    window->move(inside.topLeft());
}

} // namespace zorvik

#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>

class QWidget;

namespace zorvik {

// The frame rectangle moved wholly inside area: left and up as far as needed,
// never past the area's left or top edge, and made smaller where it is larger
// than the area.
QRect frameInside(const QRect& frame, const QRect& area);

// The frame a top-level window has around its client area: the window
// manager's once it is shown; before that, the one its opener's window has, or
// a title bar and border of a usual size when nothing is shown yet. Without a
// window manager a shown window has none.
QMargins windowFrameMargins(const QWidget* window);

// Moves a top-level window to a computed place (the top-left corner of its
// frame, as QWidget::move takes it) and then wholly inside the available area
// of the screen at that place, frame included; a window larger than that area
// is made smaller. Every window opened at a computed place goes through here,
// so that none opens partly off the screen.
void moveInsideScreen(QWidget* window, QPoint wanted);

} // namespace zorvik

#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>

class QMdiArea;

namespace zorvik {

// Alt keys while a child window of the area has the focus. A child's button
// mnemonics are shortcuts of the main window too, where they clash with the
// menu bar's (Alt+S would open 系统管理 and the next Enter lock the screen).
// So while the focus is inside the active child, an Alt+letter or Alt+digit
// that the child carries belongs to that child alone: it presses the child's
// visible, enabled button with that mnemonic or focuses the buddy of a label
// with it. A letter the child carries nowhere (Alt+V, Alt+O, Alt+M at a desk)
// opens the menu bar's menu, as with no child active.
class ChildMnemonics : public QObject {
public:
    // Watches the application's key events for the area's children.
    explicit ChildMnemonics(QMdiArea* area);
    ~ChildMnemonics() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMdiArea* area_;
};

// Where a child window of the given size opens in an area: at wanted when it
// fits whole, else moved up and left until it does; in an area smaller than
// the window, at the area's top-left corner.
QPoint fittedChildPosition(QPoint wanted, QSize window, QSize area);

} // namespace zorvik

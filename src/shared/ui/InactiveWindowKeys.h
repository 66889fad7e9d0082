#pragma once

#include <QObject>

namespace zorvik {

// The keys of a window that gets them without being active. Without a window
// manager (a kiosk session) X hands the keys to the window under the pointer
// while no window is active, and Qt offers them to no shortcut: Esc on a
// desk, F2 … F7 and the menu bar's Alt keys would do nothing until a click.
// A key that no control of such a window took reaches the window itself;
// there it runs the one enabled action or shortcut of that window that takes
// it where the window's focus is, or opens the menu of that mnemonic, as Qt
// does for an active window. Active windows are left to Qt alone.
class InactiveWindowKeys : public QObject {
public:
    // Watches the application's key presses for as long as it lives.
    explicit InactiveWindowKeys(QObject* parent);
    ~InactiveWindowKeys() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace zorvik

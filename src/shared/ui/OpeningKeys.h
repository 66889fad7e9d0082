#pragma once

#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;
class QWindow;

namespace zorvik {

class WindowSystemKeys;

// Keys typed or scanned right after the command that opens a window (a menu
// letter, a toolbar button). They are handled only once the command has
// built the window: until the window is up they would reach the window the
// command came from, which the new modal window blocks (Qt drops its keys
// unseen), or a window whose lookup is not ready yet. So the first
// characters of a scan were lost and a row whose number is the rest of it
// was found. From the command on they are held, and given in their order to
// the new window's focus once it is shown; keys that still reach the old
// window while the new one is open go on to it too. On X the keys are held
// before Qt sees them: X names the window that had the keyboard, which the
// new modal window blocks, and Qt drops them there without a trace until
// the new window's focus-in has come.
class OpeningKeys : public QObject {
public:
    // Holds, from now on, the keys that reach the window of `from`.
    explicit OpeningKeys(QWidget* from);
    ~OpeningKeys() override;

    // The window the keys belong to. Without one (the command opened
    // nothing) held keys are refused with a beep when this ends.
    void openedIn(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct HeldKey {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool autoRepeat;
        quint64 stamp;
    };
    // The widget in the new window that keys go to now.
    QWidget* target() const;
    void giveHeld();
    void give(const HeldKey& k);
    void focusMoved(QWindow* window);

    QPointer<QWidget> from_;
    QPointer<QWidget> to_;
    bool holding_ = true;
    QList<HeldKey> held_;
    WindowSystemKeys* windowSystemKeys_ = nullptr;
};

} // namespace zorvik

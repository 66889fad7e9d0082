#include "shared/ui/OpeningKeys.h"

#include "shared/ui/Messages.h"
#include "shared/ui/ScanKeys.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

namespace zorvik {

// The key events of the X connection, held before Qt handles them and sent
// again, in their order, to the window that has the keyboard by then. Those
// that come after them while they are on their way are sent after them.
class WindowSystemKeys : public QAbstractNativeEventFilter {
public:
    // Holding from now on; null where Qt does not run on X.
    static WindowSystemKeys* start()
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        return x11 && x11->connection() ? new WindowSystemKeys(x11->connection()) : nullptr;
    }
    ~WindowSystemKeys() override { qApp->removeNativeEventFilter(this); }

    bool holding() const { return holding_; }
    void release(xcb_window_t to)
    {
        if (!holding_)
            return;
        holding_ = false;
        to_ = to;
        sendHeld();
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        auto* e = static_cast<xcb_generic_event_t*>(message);
        const uint8_t kind = e->response_type & 0x7f;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE)
            return false;
        if ((e->response_type & 0x80) && resent_ > 0) {
            --resent_; // one of ours, back in its turn
            return false;
        }
        if (!holding_ && resent_ == 0)
            return false;
        held_ << *reinterpret_cast<xcb_key_press_event_t*>(e);
        if (!holding_)
            sendHeld();
        return true;
    }

private:
    explicit WindowSystemKeys(xcb_connection_t* c) : c_(c) { qApp->installNativeEventFilter(this); }

    void sendHeld()
    {
        for (xcb_key_press_event_t k : std::as_const(held_)) {
            k.event = to_; // the window Qt takes the key's source to be
            xcb_send_event(c_, false, to_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&k));
            ++resent_;
        }
        held_.clear();
        xcb_flush(c_);
    }

    xcb_connection_t* c_;
    bool holding_ = true;
    xcb_window_t to_ = 0;
    int resent_ = 0;
    QList<xcb_key_press_event_t> held_;
};

OpeningKeys::OpeningKeys(QWidget* from)
    : from_(from ? from->window() : nullptr), windowSystemKeys_(WindowSystemKeys::start())
{
    qApp->installEventFilter(this);
    if (windowSystemKeys_)
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &OpeningKeys::focusMoved);
}

OpeningKeys::~OpeningKeys()
{
    qApp->removeEventFilter(this);
    if (windowSystemKeys_) {
        // Nothing took the keyboard: the window the keys came to has it back.
        QWindow* focus = QGuiApplication::focusWindow();
        if (!focus && from_)
            focus = from_->windowHandle();
        if (focus)
            windowSystemKeys_->release(xcb_window_t(focus->winId()));
        delete windowSystemKeys_;
    }
    if (holding_ && !held_.isEmpty())
        beep(); // nothing opened to take them
}

void OpeningKeys::focusMoved(QWindow* window)
{
    // The new window (or a box the opening showed) has the keyboard now:
    // Qt gives it the keys X sends from here on.
    if (!windowSystemKeys_ || !window || (from_ && window == from_->windowHandle()))
        return;
    windowSystemKeys_->release(xcb_window_t(window->winId()));
}

void OpeningKeys::openedIn(QWidget* window)
{
    to_ = window;
    if (window->isVisible())
        QTimer::singleShot(0, this, &OpeningKeys::giveHeld);
}

QWidget* OpeningKeys::target() const
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != to_)
        return modal->focusWidget() ? modal->focusWidget() : modal; // a box the keys opened
    return to_->focusWidget() ? to_->focusWidget() : to_.data();
}

void OpeningKeys::give(const HeldKey& k)
{
    if (!to_ || !to_->isVisible())
        return;
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent e(type, k.key, k.modifiers, k.text, k.autoRepeat);
        e.setTimestamp(k.stamp);
        QApplication::sendEvent(target(), &e);
    }
}

void OpeningKeys::giveHeld()
{
    if (!holding_ || !to_)
        return;
    holding_ = false;
    // Not active yet, the window has not chosen its focus: the widget it
    // will take, the first the Tab key reaches, gets the keys.
    if (!to_->focusWidget())
        for (QWidget* w = to_->nextInFocusChain(); w && w != to_; w = w->nextInFocusChain())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && to_->isAncestorOf(w)) {
                w->setFocus(Qt::ActiveWindowFocusReason);
                break;
            }
    // A key given may open a box and wait in it: the rest follow it there.
    while (!held_.isEmpty())
        give(held_.takeFirst());
    if (windowSystemKeys_ && windowSystemKeys_->holding()) {
        // Without a window manager nothing else gives it the keyboard.
        to_->activateWindow();
        QTimer::singleShot(1000, this, [this] {
            if (to_ && windowSystemKeys_)
                windowSystemKeys_->release(xcb_window_t(to_->winId()));
        });
    }
}

bool OpeningKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Show && watched == to_ && holding_) {
        // Once the window has placed its focus and read its rows.
        QTimer::singleShot(0, this, &OpeningKeys::giveHeld);
        return false;
    }
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        || !watched->isWidgetType())
        return false;
    auto* k = static_cast<QKeyEvent*>(event);
    QWidget* window = static_cast<QWidget*>(watched)->window();
    if (isBareModifier(k))
        return false;
    const bool toOld = window == from_;
    const bool toNew = to_ && window == to_;
    if (!(toOld || (toNew && holding_)))
        return false; // a window of its own: a box the opening showed
    // Once the new window is up, keys reach the old one only while the new
    // one has not got the keyboard from the window system yet.
    QWidget* modal = QApplication::activeModalWidget();
    if (!holding_ && (!to_ || !to_->isVisible() || (modal && modal != to_)))
        return false;
    // A modal window keeps the key from the window it blocks after this.
    const bool dropped = type == QEvent::ShortcutOverride && toOld && modal && modal != from_;
    if (type == QEvent::ShortcutOverride)
        event->accept();
    if (type == QEvent::KeyPress || dropped) {
        const HeldKey held{k->key(), k->modifiers(), k->text(), k->isAutoRepeat(), k->timestamp()};
        if (holding_)
            held_ << held;
        else
            give(held);
    }
    return true;
}

} // namespace zorvik

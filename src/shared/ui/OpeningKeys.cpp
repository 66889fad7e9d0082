#include "shared/ui/OpeningKeys.h"

#include "shared/ui/Messages.h"
#include "shared/ui/ScanKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

namespace zorvik {

OpeningKeys::OpeningKeys(QWidget* from) : from_(from ? from->window() : nullptr) { qApp->installEventFilter(this); }

OpeningKeys::~OpeningKeys()
{
    qApp->removeEventFilter(this);
    if (holding_ && !held_.isEmpty())
        beep(); // nothing opened to take them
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
        const HeldKey held{QEvent::KeyPress, k->key(), k->modifiers(), k->text(), k->isAutoRepeat(), k->timestamp()};
        if (holding_)
            held_ << held;
        else
            give(held);
    }
    return true;
}

} // namespace zorvik

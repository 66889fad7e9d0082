#include "app/ui/ChildMnemonics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace zorvik {

namespace {

bool isMnemonicKey(const QKeyEvent* k)
{
    const int key = k->key();
    return k->modifiers() == Qt::AltModifier
        && ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9));
}

bool hasMnemonic(const QString& text, int key)
{
    return QKeySequence::mnemonic(text) == QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(key)));
}

bool usable(const QWidget* w) { return w->isVisible() && w->isEnabled(); }

// The child's own control of that mnemonic: a visible, enabled button, or a
// label whose buddy takes the focus; null when it has none.
QWidget* childMnemonic(QWidget* child, int key)
{
    for (QAbstractButton* b : child->findChildren<QAbstractButton*>())
        if (usable(b) && hasMnemonic(b->text(), key))
            return b;
    for (QLabel* l : child->findChildren<QLabel*>()) {
        QWidget* buddy = l->buddy();
        if (buddy && usable(l) && usable(buddy) && hasMnemonic(l->text(), key))
            return l;
    }
    return nullptr;
}

void runChildMnemonic(QWidget* control)
{
    if (auto* b = qobject_cast<QAbstractButton*>(control)) {
        // As Qt's own mnemonic: a button that takes no focus gets none,
        // so the focus stays where the next scan goes.
        if (b->focusPolicy() != Qt::NoFocus)
            b->setFocus(Qt::ShortcutFocusReason);
        b->click();
    } else if (auto* l = qobject_cast<QLabel*>(control)) {
        l->buddy()->setFocus(Qt::ShortcutFocusReason);
    }
}

} // namespace

ChildMnemonics::ChildMnemonics(QMdiArea* area) : QObject(area), area_(area) { qApp->installEventFilter(this); }

ChildMnemonics::~ChildMnemonics() { qApp->removeEventFilter(this); }

bool ChildMnemonics::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || !isMnemonicKey(key))
        return false;
    QMdiSubWindow* child = area_->activeSubWindow();
    if (!child || !child->widget() || !(child == target || child->isAncestorOf(target)))
        return false;
    // A letter the child carries on none of its controls is the menu bar's.
    QWidget* control = childMnemonic(child->widget(), key->key());
    if (!control) {
        if (event->type() == QEvent::ShortcutOverride || target == target->window())
            return false;
        // No shortcut took it (no menu has the letter, or the window is not
        // active, as in a session without a window manager): it is never
        // typed into the desk's field, and the window itself gets it, where
        // an inactive window opens the menu of that letter.
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), ushort(key->count()));
        QApplication::sendEvent(target->window(), &copy);
        event->accept();
        return true;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // Claimed here, the key skips the shortcuts (the menu bar's among
        // them) and comes back as a key press.
        event->accept();
        return true;
    }
    runChildMnemonic(control);
    event->accept();
    return true;
}

QPoint fittedChildPosition(QPoint wanted, QSize window, QSize area)
{
    const int x = qMax(0, qMin(wanted.x(), area.width() - window.width()));
    const int y = qMax(0, qMin(wanted.y(), area.height() - window.height()));
    return {x, y};
}

} // namespace zorvik

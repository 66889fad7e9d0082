/*
 * Locks a window for as long as a lookup request runs. The constructor walks the child widgets
 * once, disables buttons and combo boxes, makes text fields read-only and remembers which ones it
 * changed; the destructor reverses just those. In between, the event filter swallows Close and Esc
 * on the window, and the property zv_lookupBusy marks it as busy.
 */
#include "catalogue/lookup/ui/LookupBusy.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace zorvik {

namespace {

bool readOnly(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->isReadOnly();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        return e->isReadOnly();
    if (auto* e = qobject_cast<QTextEdit*>(w))
        return e->isReadOnly();
    // Callers pass only widgets that textField accepts, so after the three casts above this one
    // must be a spin box.
    return qobject_cast<QAbstractSpinBox*>(w)->isReadOnly();
}

void setReadOnly(QWidget* w, bool on)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setReadOnly(on);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        e->setReadOnly(on);
    else if (auto* e = qobject_cast<QTextEdit*>(w))
        e->setReadOnly(on);
    else if (auto* e = qobject_cast<QAbstractSpinBox*>(w))
        e->setReadOnly(on);
}

bool textField(QWidget* w)
{
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)
        || qobject_cast<QAbstractSpinBox*>(w);
}

} // namespace

LookupBusy::LookupBusy(QWidget* window) : window_(window)
{
    window->setProperty("zv_lookupBusy", true);
    window->installEventFilter(this);
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // findChildren also returns widgets inside dialogs parented to this window; those belong
        // to another window and stay usable.
        if (w->window() != window)
            continue;
        // A combo box's choice would change its text as typing does.
        if ((qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)) && w->isEnabled()) {
            // A widget that was already disabled is not recorded, so the destructor does not
            // switch it on by mistake.
            w->setEnabled(false);
            disabled_ << w;
        } else if (textField(w) && !readOnly(w)) {
            setReadOnly(w, true);
            readOnly_ << w;
        }
    }
}

LookupBusy::~LookupBusy()
{
    // The guarded pointers turn null when a widget is deleted meanwhile; such entries are skipped.
    for (const auto& w : disabled_)
        if (w)
            w->setEnabled(true);
    for (const auto& w : readOnly_)
        if (w)
            setReadOnly(w, false);
    if (window_) {
        window_->removeEventFilter(this);
        window_->setProperty("zv_lookupBusy", false);
    }
}

bool LookupBusy::eventFilter(QObject* o, QEvent* e)
{
    if (o == window_) {
        if (e->type() == QEvent::Close) {
            // The ignored event tells Qt that the window stays open.
            e->ignore();
            return true;
        }
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
            return true;
    }
    return QObject::eventFilter(o, e);
}

} // namespace zorvik

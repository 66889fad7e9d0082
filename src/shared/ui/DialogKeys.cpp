/*
 * Gives dialogs shared handling of Esc and Enter, and sets up edits and buttons to go with it. The
 * two key functions report whether they used the key, so a caller can pass on to Qt just what they
 * left.
 */
#include "shared/ui/DialogKeys.h"

#include <QPushButton>

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <limits>

namespace zorvik {

bool handleDialogKey(QDialog* dialog, QKeyEvent* e, bool enterMoves)
{
    if (e->key() == Qt::Key_Escape) {
        dialog->reject();
        return true;
    }
    if (enterMoves && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        && qobject_cast<QLineEdit*>(dialog->focusWidget())) {
        // The next control that takes the Tab key.
        QWidget* w = dialog->focusWidget()->nextInFocusChain();
        // Labels, hidden controls and disabled ones are skipped. The focus chain is a ring, so the
        // walk ends at the starting field when nothing else qualifies, and Enter still counts as
        // used.
        while (w && w != dialog->focusWidget() && !(w->focusPolicy() & Qt::TabFocus && w->isVisible() && w->isEnabled()))
            w = w->nextInFocusChain();
        if (w)
            w->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

bool pickListKey(QKeyEvent* e, const std::function<void()>& choose)
{
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
        return false;
    choose();
    return true;
}

void noSilentCut(QLineEdit* edit) { edit->setMaxLength(std::numeric_limits<int>::max()); }

QPushButton* dialogButton(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace zorvik

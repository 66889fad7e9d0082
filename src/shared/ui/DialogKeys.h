#pragma once

#include <functional>

class QDialog;
class QKeyEvent;
class QPushButton;
class QString;
class QWidget;
class QLineEdit;

namespace zorvik {

// The keys of the dialogs: Esc closes; with enterMoves, Enter in a text field
// moves to the next control. True when the key was used.
bool handleDialogKey(QDialog* dialog, QKeyEvent* e, bool enterMoves);

// The key of a pick list: Enter chooses; the rest, Esc among them, is left to
// QDialog::keyPressEvent. True when the key was used.
bool pickListKey(QKeyEvent* e, const std::function<void()>& choose);

// A dialog's push button with its control name; Enter elsewhere does not press it.
QPushButton* dialogButton(QWidget* parent, const QString& name, const QString& text);

// Qt cuts a line edit's text at 32767 characters by default: a long value
// from an import or an outside tool would be shortened by saving it
// unchanged. Edits of stored values take any length.
void noSilentCut(QLineEdit* edit);

} // namespace zorvik

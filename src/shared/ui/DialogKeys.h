#pragma once

class QDialog;
class QKeyEvent;
class QLineEdit;

namespace zorvik {

// The keys of the dialogs: Esc closes; with enterMoves, Enter in a text field
// moves to the next control. True when the key was used.
bool handleDialogKey(QDialog* dialog, QKeyEvent* e, bool enterMoves);

// Qt cuts a line edit's text at 32767 characters by default: a long value
// from an import or an outside tool would be shortened by saving it
// unchanged. Edits of stored values take any length.
void noSilentCut(QLineEdit* edit);

} // namespace zorvik

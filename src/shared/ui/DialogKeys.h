#pragma once

class QDialog;
class QKeyEvent;

namespace zorvik {

// The keys of the dialogs: Esc closes; with enterMoves, Enter in a text field
// moves to the next control. True when the key was used.
bool handleDialogKey(QDialog* dialog, QKeyEvent* e, bool enterMoves);

} // namespace zorvik

#pragma once

#include <functional>

class QDialog;
class QWidget;

namespace zorvik {

// Shows a dialog modally and returns its result. Every modal window of the
// program is shown through here, so that a test can act on the dialog and
// close it instead of blocking.
int runModal(QDialog* dialog);

// Activates, once a modal window or message box has closed, the modal window
// still open below it or else the top-level window of its opener. A window
// manager does that itself; without one (a kiosk session) the keyboard would
// go nowhere, and the window's shortcuts and focus-in would not work until a
// click. Hidden or minimised windows are left alone.
void activateOpener(QWidget* opener);

// The hook receives the dialog already shown; when it returns, the dialog's
// result() is returned (the hook typically clicks a button or calls done()).
using ModalHook = std::function<void(QDialog*)>;
void setModalHook(ModalHook hook);

} // namespace zorvik

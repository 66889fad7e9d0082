#pragma once

#include <functional>

class QDialog;

namespace zorvik {

// Shows a dialog modally and returns its result. Every modal window of the
// program is shown through here, so that a test can act on the dialog and
// close it instead of blocking.
int runModal(QDialog* dialog);

// The hook receives the dialog already shown; when it returns, the dialog's
// result() is returned (the hook typically clicks a button or calls done()).
using ModalHook = std::function<void(QDialog*)>;
void setModalHook(ModalHook hook);

} // namespace zorvik

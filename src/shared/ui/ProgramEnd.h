#pragma once

#include <functional>

namespace zorvik {

// Ends the program: every event loop returns, the start-up code then clears
// the shared texts and closes the data module. Used by the login's cancel,
// the lock screen's close and the main window's close. Tests install a hook
// that records the request instead.
void endProgram(int exitCode = 0);

using ProgramEndHook = std::function<void(int)>;
void setProgramEndHook(ProgramEndHook hook);

} // namespace zorvik

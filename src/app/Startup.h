#pragma once

class QApplication;

namespace zorvik {

// The program's entry after the application object exists: settings, data
// module, main window, message loop. Returns the exit code.
int runProgram(QApplication& app);

} // namespace zorvik

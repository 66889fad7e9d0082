#pragma once

class QApplication;

namespace zorvik {

// Keeps the program out of core files: a crash must not write the database
// password, the pass phrase and decrypted rows to the disk. Called first
// thing in main(). False when the system refused either setting.
bool turnOffCoreDumps();

// The program's entry after the application object exists: settings, data
// module, main window, message loop. Returns the exit code.
int runProgram(QApplication& app);

} // namespace zorvik

#pragma once

#include "shared/ui/Messages.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

class QDialog;

namespace zorvik_test {

// Installs the message, modal-dialog and program-end hooks for one test and
// records what they saw. Questions get the queued answers, then Yes.
class UiRecorder {
public:
    UiRecorder();
    ~UiRecorder();

    std::vector<zorvik::MessageRecord> messages;
    std::deque<QMessageBox::StandardButton> answers;
    QStringList dialogs;     // class names of the dialogs shown modally
    int programEnds = 0;     // requests to end the program
    // Acts on each modal dialog (fill it, click a button); empty: it is closed.
    std::function<void(QDialog*)> onDialog;

    QStringList texts() const;
};

} // namespace zorvik_test

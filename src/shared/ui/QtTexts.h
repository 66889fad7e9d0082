#pragma once

class QApplication;
class QString;

namespace zorvik {

// Loads Qt's own Chinese texts (standard buttons, file dialogs) from the
// installed translations. False, with the reason, when they cannot be loaded.
bool loadQtTexts(QApplication& app, QString* err);

// Enter on a focused push button presses it, in every window: several
// dialogs turn auto-default off so that Enter in a field does not press the
// first button, which leaves a focused button deaf to Enter otherwise.
void installButtonEnter(QApplication& app);

} // namespace zorvik

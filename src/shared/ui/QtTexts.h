#pragma once

class QApplication;
class QString;

namespace zorvik {

// Loads Qt's own Chinese texts (standard buttons, file dialogs) from the
// installed translations. False, with the reason, when they cannot be loaded.
bool loadQtTexts(QApplication& app, QString* err);

} // namespace zorvik

/*
 * Declares a CodeTableWindow for one table and its dialog; the window overrides only
 * createDialog(), and the dialog is constructed from a window.
 */
#pragma once

#include "shared/ui/CodeTableWindow.h"

namespace zorvik {

// "书籍开本设置": the formats.
class Tfrmsetkaiben : public CodeTableWindow {
    Q_OBJECT
public:
    explicit Tfrmsetkaiben(QWidget* parent = nullptr);

protected:
    CodeTableDialog* createDialog() override;
};

class Tfrmsetkaiben_add : public CodeTableDialog {
    Q_OBJECT
public:
    explicit Tfrmsetkaiben_add(CodeTableWindow* window);
};

} // namespace zorvik

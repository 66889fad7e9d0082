/*
 * Declares the shelf window and its dialog; each adds a constructor to its base, and the window
 * also chooses which dialog is created.
 */
#pragma once

#include "shared/ui/CodeTableWindow.h"

namespace zorvik {

// "书架设置": the shelves.
class Tfrmsetplace : public CodeTableWindow {
    Q_OBJECT
public:
    explicit Tfrmsetplace(QWidget* parent = nullptr);

protected:
    CodeTableDialog* createDialog() override;
};

class Tfrmsetplace_add : public CodeTableDialog {
    Q_OBJECT
public:
    explicit Tfrmsetplace_add(CodeTableWindow* window);
};

} // namespace zorvik

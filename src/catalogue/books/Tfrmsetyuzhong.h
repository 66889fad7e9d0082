/*
 * Declares the language window and its dialog, both thin subclasses: constructors configure the
 * bases, and one override selects the dialog type.
 */
#pragma once

#include "shared/ui/CodeTableWindow.h"

namespace zorvik {

// "书籍语种设置": the languages.
class Tfrmsetyuzhong : public CodeTableWindow {
    Q_OBJECT
public:
    explicit Tfrmsetyuzhong(QWidget* parent = nullptr);

protected:
    CodeTableDialog* createDialog() override;
};

class Tfrmsetyuzhong_add : public CodeTableDialog {
    Q_OBJECT
public:
    explicit Tfrmsetyuzhong_add(CodeTableWindow* window);
};

} // namespace zorvik

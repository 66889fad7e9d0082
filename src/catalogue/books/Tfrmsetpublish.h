/*
 * Declares the publisher window and its dialog; createDialog() ties them together by returning the
 * dialog as a plain CodeTableDialog pointer.
 */
#pragma once

#include "shared/ui/CodeTableWindow.h"

namespace zorvik {

// "出版社设置": the publishers.
class Tfrmsetpublish : public CodeTableWindow {
    Q_OBJECT
public:
    explicit Tfrmsetpublish(QWidget* parent = nullptr);

protected:
    CodeTableDialog* createDialog() override;
};

class Tfrmsetpublish_add : public CodeTableDialog {
    Q_OBJECT
public:
    explicit Tfrmsetpublish_add(CodeTableWindow* window);
};

} // namespace zorvik

#pragma once

#include "shared/ui/CodeTableWindow.h"

namespace zorvik {

// "读者类别设置": the reader categories with their loan limits.
class Tfrmsetdzlb : public CodeTableWindow {
    Q_OBJECT
public:
    explicit Tfrmsetdzlb(QWidget* parent = nullptr);

protected:
    CodeTableDialog* createDialog() override;
};

class Tfrmsetdzlb_add : public CodeTableDialog {
    Q_OBJECT
public:
    explicit Tfrmsetdzlb_add(CodeTableWindow* window);
};

// "读者单位或部门设置": the readers' units or departments.
class Tfrmsetdzbm : public CodeTableWindow {
    Q_OBJECT
public:
    explicit Tfrmsetdzbm(QWidget* parent = nullptr);

protected:
    CodeTableDialog* createDialog() override;
};

class Tfrmsetdzbm_add : public CodeTableDialog {
    Q_OBJECT
public:
    explicit Tfrmsetdzbm_add(CodeTableWindow* window);
};

} // namespace zorvik

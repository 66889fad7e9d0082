#pragma once

#include <QLineEdit>

namespace zorvik {

// An edit that holds upper case only: whatever enters it, typed, pasted or
// set by code, is upper-cased.
class UpperCaseEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit UpperCaseEdit(QWidget* parent = nullptr);
};

} // namespace zorvik

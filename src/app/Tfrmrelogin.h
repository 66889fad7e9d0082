#pragma once

#include "app/ui/OperatorDialog.h"

namespace zorvik {

// Change of operator: the same check as the login; it creates no folders and
// leaves the pass phrase alone. Cancelling keeps the operator logged in.
class Tfrmrelogin : public OperatorDialog {
    Q_OBJECT
public:
    explicit Tfrmrelogin(QWidget* parent = nullptr);
};

} // namespace zorvik

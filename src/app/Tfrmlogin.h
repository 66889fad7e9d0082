#pragma once

#include "app/ui/OperatorDialog.h"

namespace zorvik {

// The login at the first show of the main window. Closed in any way without
// an accepted operator, it ends the program.
class Tfrmlogin : public OperatorDialog {
    Q_OBJECT
public:
    explicit Tfrmlogin(QWidget* parent = nullptr);

    void done(int r) override;

protected:
    void FormShow() override;
};

} // namespace zorvik

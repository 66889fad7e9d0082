#pragma once

#include "readers/ui/ReaderAccountWindow.h"

namespace zorvik {

// "读者退卡": pays out the shown reader's balance (or takes in the arrears),
// records that money and removes the reader with its fines, loans, losses and
// lending statistics. A reader with an open loan cannot return the card.
class Tfrmreadermanage_tuika : public ReaderAccountWindow {
    Q_OBJECT
public:
    explicit Tfrmreadermanage_tuika(QWidget* parent = nullptr);

    QLineEdit* Edtyajin;

    void BtnOKClick() override;

protected:
    void afterLookup() override;
};

} // namespace zorvik

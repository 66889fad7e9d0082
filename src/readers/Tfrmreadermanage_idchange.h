#pragma once

#include "readers/ui/ReaderAccountWindow.h"

namespace zorvik {

// "读者编号更换": gives the shown reader a new number, rewritten in every
// table that refers to the reader.
class Tfrmreadermanage_idchange : public ReaderAccountWindow {
    Q_OBJECT
public:
    explicit Tfrmreadermanage_idchange(QWidget* parent = nullptr);

    QLineEdit* Edtnewdzbh;

    void BtnOKClick() override;

protected:
    void afterLookup() override;

private:
    bool refused(NumberChange check, const QString& newNumber);
};

} // namespace zorvik

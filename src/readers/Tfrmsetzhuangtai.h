#pragma once

#include "readers/ui/ReaderAccountWindow.h"

class QComboBox;

namespace zorvik {

// "读者状态设置": reports a reader's card lost, cancels that, suspends or
// enables the reader. From the reader list (ZhuangtaiFromReaderGrid 1) it
// looks up HandoverKey on opening and closes after one change.
class Tfrmsetzhuangtai : public ReaderAccountWindow {
    Q_OBJECT
public:
    explicit Tfrmsetzhuangtai(QWidget* parent = nullptr);

    QComboBox* Cmbzhuangtai;

    void FormShow() override;
    void BtnClearDzzlClick() override;
    void BtnOKClick() override;

protected:
    void afterLookup() override;

private:
    void fillActions();
    bool fromGrid_;
};

} // namespace zorvik

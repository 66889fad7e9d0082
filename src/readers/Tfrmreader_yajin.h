#pragma once

#include "readers/ui/ReaderAccountWindow.h"

namespace zorvik {

// "读者充退押金": adds a signed amount to the shown reader's deposit and
// records the movement. From the reader list (YajinFromReaderGrid 1) it looks
// up HandoverKey on opening and closes after one movement.
class Tfrmreader_yajin : public ReaderAccountWindow {
    Q_OBJECT
public:
    explicit Tfrmreader_yajin(QWidget* parent = nullptr);

    QLineEdit* Edtyajin;
    QPushButton* BtnMoneyHistory;

    void FormShow() override;
    void BtnOKClick() override;
    void BtnMoneyHistoryClick();

protected:
    void afterLookup() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool fromGrid_;
};

} // namespace zorvik

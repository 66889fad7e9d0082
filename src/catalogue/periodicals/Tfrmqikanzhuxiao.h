#pragma once

#include "catalogue/ui/WithdrawalDialogs.h"

namespace zorvik {

// "期刊注销": withdrawal of the current periodical issue.
class Tfrmqikanzhuxiao : public SingleWithdrawalDialog {
    Q_OBJECT
public:
    explicit Tfrmqikanzhuxiao(QWidget* parent = nullptr, std::function<void()> refreshList = {});

    QLabel* Lblqkbh;
    QLabel* Lblqkmc;
    QLabel* Lblzhubian;
    QLabel* Lblcbs;
    QLabel* Lblissn;
    QLabel* Lblqkzt;
};

// "准备要注销的期刊": withdrawal of the selected issues, all or none.
class Tfrmqikanzhuxiao_qikaninfo : public BatchWithdrawalDialog {
    Q_OBJECT
public:
    explicit Tfrmqikanzhuxiao_qikaninfo(QWidget* parent = nullptr, std::function<void()> refreshList = {});
};

} // namespace zorvik

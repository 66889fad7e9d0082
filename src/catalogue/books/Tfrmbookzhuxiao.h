#pragma once

#include "catalogue/ui/WithdrawalDialogs.h"

namespace zorvik {

// "图书注销": withdrawal of the current book.
class Tfrmbookzhuxiao : public SingleWithdrawalDialog {
    Q_OBJECT
public:
    explicit Tfrmbookzhuxiao(QWidget* parent = nullptr, std::function<void()> refreshList = {});

    QLabel* Lbltsbh;
    QLabel* Lbltsmc;
    QLabel* Lblwriter;
    QLabel* Lblcbs;
    QLabel* Lblisbn;
    QLabel* Lbltszt;
};

// "准备要注销的图书 ": withdrawal of the selected books, all or none.
class Tfrmbookzhuxiao_bookinfo : public BatchWithdrawalDialog {
    Q_OBJECT
public:
    explicit Tfrmbookzhuxiao_bookinfo(QWidget* parent = nullptr, std::function<void()> refreshList = {});
};

} // namespace zorvik

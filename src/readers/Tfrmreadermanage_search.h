#pragma once

#include "shared/ui/SearchDialog.h"

namespace zorvik {

class IcCardReader;

// "读者资料查询": finds readers for the reader list (ReaderSearchForManage 1)
// or the reader browse window (any other value).
class Tfrmreadermanage_search : public SearchDialog {
    Q_OBJECT
public:
    explicit Tfrmreadermanage_search(QWidget* parent = nullptr);

protected:
    QueryModel* target() override;
    QString baseStatement() const override;

private:
    IcCardReader* card_ = nullptr;
};

} // namespace zorvik

#pragma once

#include "shared/ui/SearchDialog.h"

namespace zorvik {

class IcCardReader;

// "罚款资料查询": narrows the fines ledger's list; the tree keeps its node.
class Tfrmfakuanmanage_search : public SearchDialog {
    Q_OBJECT
public:
    explicit Tfrmfakuanmanage_search(QWidget* parent = nullptr);

protected:
    QueryModel* target() override;
    QString baseStatement() const override;
    QString baseOrder() const override { return QStringLiteral("id desc"); }

private:
    IcCardReader* card_ = nullptr;
};

} // namespace zorvik

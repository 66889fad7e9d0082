#pragma once

#include "shared/ui/SearchDialog.h"

namespace zorvik {

// "期刊资料查询": finds periodical issues for the periodical list
// (QikanSearchForManage 1) or the periodical browse window (any other value).
class Tfrmqikanmanage_search : public SearchDialog {
    Q_OBJECT
public:
    explicit Tfrmqikanmanage_search(QWidget* parent = nullptr);

protected:
    QueryModel* target() override;
    QString baseStatement() const override { return QStringLiteral("select * from qikan"); }
};

} // namespace zorvik

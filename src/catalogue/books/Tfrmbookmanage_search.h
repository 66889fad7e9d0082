#pragma once

#include "shared/ui/SearchDialog.h"

namespace zorvik {

// "图书查询": finds books for the book list (BookSearchForManage 1) or the
// book browse window (any other value).
class Tfrmbookmanage_search : public SearchDialog {
    Q_OBJECT
public:
    explicit Tfrmbookmanage_search(QWidget* parent = nullptr);

protected:
    QueryModel* target() override;
    QString baseStatement() const override { return QStringLiteral("select * from book"); }
};

} // namespace zorvik

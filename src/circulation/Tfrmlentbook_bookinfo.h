#pragma once

#include "circulation/ui/ItemPickers.h"

namespace zorvik {

// "请选取图书 (按Esc键退出)": the books a typed key matched.
class Tfrmlentbook_bookinfo : public ItemPickList {
    Q_OBJECT
public:
    explicit Tfrmlentbook_bookinfo(const QVector<LendItem>& rows, QWidget* parent = nullptr);
};

} // namespace zorvik

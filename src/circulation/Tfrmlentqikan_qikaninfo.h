#pragma once

#include "circulation/ui/ItemPickers.h"

namespace zorvik {

// "请选择期刊 (按Esc键退出)": the periodicals a typed key matched.
class Tfrmlentqikan_qikaninfo : public ItemPickList {
    Q_OBJECT
public:
    explicit Tfrmlentqikan_qikaninfo(const QVector<LendItem>& rows, QWidget* parent = nullptr);
};

} // namespace zorvik

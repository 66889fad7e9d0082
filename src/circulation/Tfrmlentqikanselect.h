#pragma once

#include "circulation/ui/ItemPickers.h"

namespace zorvik {

// "期刊查询系统": the periodical search grid of the lending desk and the loss form.
class Tfrmlentqikanselect : public ItemSearchGrid {
    Q_OBJECT
public:
    explicit Tfrmlentqikanselect(QWidget* parent = nullptr);
};

} // namespace zorvik

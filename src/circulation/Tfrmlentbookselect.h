#pragma once

#include "circulation/ui/ItemPickers.h"

namespace zorvik {

// "图书查询系统": the book search grid of the lending desk and the loss form.
class Tfrmlentbookselect : public ItemSearchGrid {
    Q_OBJECT
public:
    explicit Tfrmlentbookselect(QWidget* parent = nullptr);
};

} // namespace zorvik

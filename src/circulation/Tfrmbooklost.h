#pragma once

#include "circulation/ui/LossForm.h"

namespace zorvik {

// "图书遗失罚款": fines the loss of a borrowed book.
class Tfrmbooklost : public LossForm {
    Q_OBJECT
public:
    explicit Tfrmbooklost(QWidget* parent = nullptr);
};

} // namespace zorvik

#pragma once

#include "circulation/ui/LendingDesk.h"

namespace zorvik {

// "期刊借阅": the lending desk of periodicals.
class Tfrmlentqikan : public LendingDesk {
    Q_OBJECT
public:
    explicit Tfrmlentqikan(QWidget* parent = nullptr);
};

} // namespace zorvik

#pragma once

#include "circulation/ui/LendingDesk.h"

namespace zorvik {

// "图书借阅": the lending desk of books.
class Tfrmlentbook : public LendingDesk {
    Q_OBJECT
public:
    explicit Tfrmlentbook(QWidget* parent = nullptr);
};

} // namespace zorvik

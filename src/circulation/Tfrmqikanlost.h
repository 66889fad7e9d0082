#pragma once

#include "circulation/ui/LossForm.h"

namespace zorvik {

// "期刊遗失罚款": fines the loss of a borrowed periodical issue.
class Tfrmqikanlost : public LossForm {
    Q_OBJECT
public:
    explicit Tfrmqikanlost(QWidget* parent = nullptr);
};

} // namespace zorvik

#pragma once

#include "shared/ui/CodeTableWindow.h"

namespace zorvik {

// The publication cycles, whose names the periodical issues copy into cbzq.
const CodeTableSpec& publicationCycleTable();

// "期刊出版周期设置".
class Tfrmqikanzhouqi_set : public CodeTableWindow {
    Q_OBJECT
public:
    explicit Tfrmqikanzhouqi_set(QWidget* parent = nullptr);

protected:
    CodeTableDialog* createDialog() override;
};

class Tfrmqikanzhouqi_set_add : public CodeTableDialog {
    Q_OBJECT
public:
    explicit Tfrmqikanzhouqi_set_add(CodeTableWindow* window);
};

} // namespace zorvik

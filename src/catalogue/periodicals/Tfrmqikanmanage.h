#pragma once

#include "catalogue/ui/CatalogueListWindow.h"

namespace zorvik {

// "期刊资料管理": the catalogue list window over the periodical issues.
class Tfrmqikanmanage : public CatalogueListWindow {
    Q_OBJECT
public:
    explicit Tfrmqikanmanage(QWidget* parent = nullptr);

public slots:
    void Pop_PrintAllQikanClick() { Pop_PrintAllClick(); }
};

} // namespace zorvik

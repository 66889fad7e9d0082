#pragma once

#include "catalogue/ui/CatalogueListWindow.h"

namespace zorvik {

// The book list: the catalogue list window over the books.
class Tfrmbookmanage : public CatalogueListWindow {
    Q_OBJECT
public:
    explicit Tfrmbookmanage(QWidget* parent = nullptr);

    ListedItem listedBook(int row) const { return listed(row); }

public slots:
    void Pop_PrintAllBookClick() { Pop_PrintAllClick(); }
};

} // namespace zorvik

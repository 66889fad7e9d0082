#pragma once

#include "queries/ui/BrowseWindow.h"

namespace zorvik {

struct CatalogueKind;
struct LoanTables;

// The browses of the catalogue and the readers.
class Tfrmviewallbook : public BrowseWindow {
    Q_OBJECT
public:
    explicit Tfrmviewallbook(QWidget* parent = nullptr);
};

class Tfrmviewallqikan : public BrowseWindow {
    Q_OBJECT
public:
    explicit Tfrmviewallqikan(QWidget* parent = nullptr);
};

class Tfrmviewallreader : public BrowseWindow {
    Q_OBJECT
public:
    explicit Tfrmviewallreader(QWidget* parent = nullptr);
};

// The loan browses: every loan newest first, or the open loans of the item
// in HandoverKey while the kind's one-item flag is 1.
class LoanBrowseWindow : public BrowseWindow {
    Q_OBJECT
public:
    LoanBrowseWindow(const CatalogueKind& kind, const LoanTables& loans, QWidget* parent = nullptr);

public slots:
    void TBtnlost_fakuanClick();

private:
    const CatalogueKind& kind_;
    const LoanTables& loans_;
};

class Tfrmviewalllentbook : public LoanBrowseWindow {
    Q_OBJECT
public:
    explicit Tfrmviewalllentbook(QWidget* parent = nullptr);
};

class Tfrmviewalllentqikan : public LoanBrowseWindow {
    Q_OBJECT
public:
    explicit Tfrmviewalllentqikan(QWidget* parent = nullptr);
};

// The loss form filled from the loan row of the grid's current row.
void openPrefilledLossForm(QWidget* parent, const CatalogueKind& kind, const DataGrid& grid);

} // namespace zorvik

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

// The definitions of the browses, which the today lists reuse.
BrowseSpec catalogueSpec(const CatalogueKind& kind, const QString& name);
BrowseSpec readerSpec();
BrowseSpec loanSpec(const CatalogueKind& kind, const LoanTables& loans);
BrowseSpec overdueSpec(const CatalogueKind& kind, const LoanTables& loans);

// The loan browses: every loan newest first, or the open loans of the item
// in HandoverKey while the kind's one-item flag is 1. Overdue: the open
// loans past their due date today, with their days and fine so far.
class LoanBrowseWindow : public BrowseWindow {
    Q_OBJECT
public:
    LoanBrowseWindow(const CatalogueKind& kind, const LoanTables& loans, bool overdue, QWidget* parent = nullptr);

public slots:
    void TBtnlost_fakuanClick();

private:
    const CatalogueKind& kind_;
    const LoanTables& loans_;
    bool overdue_;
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

class Tfrmviewalllentbook_chaoqi : public LoanBrowseWindow {
    Q_OBJECT
public:
    explicit Tfrmviewalllentbook_chaoqi(QWidget* parent = nullptr);
};

class Tfrmviewalllentqikan_chaoqi : public LoanBrowseWindow {
    Q_OBJECT
public:
    explicit Tfrmviewalllentqikan_chaoqi(QWidget* parent = nullptr);
};

// The loss form filled from the loan row of the grid's current row.
void openPrefilledLossForm(QWidget* parent, const CatalogueKind& kind, const DataGrid& grid);

} // namespace zorvik

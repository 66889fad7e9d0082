#pragma once

#include "shared/ui/SearchDialog.h"

namespace zorvik {

struct CatalogueKind;
struct LoanTables;

// The loan search of a loan browse: rewrites the browse's grid query with the
// loans that meet the filled fields, newest first; the one-item mode plays
// no part. Over the overdue list it only narrows the overdue loans, and
// compares the days and the fine as the list computes them today.
class LoanSearchDialog : public SearchDialog {
    Q_OBJECT
public:
    LoanSearchDialog(const CatalogueKind& kind, const LoanTables& loans, bool overdue, QWidget* parent = nullptr);

protected:
    QueryModel* target() override;
    QString baseStatement() const override;
    QString baseOrder() const override;
    QString baseJoins() const override;
    QVariantMap baseParams() const override;

private:
    const LoanTables& loans_;
    const CatalogueKind& kind_;
    bool overdue_;
};

class Tfrmviewalllentbook_search : public LoanSearchDialog {
    Q_OBJECT
public:
    explicit Tfrmviewalllentbook_search(QWidget* parent = nullptr);
};

class Tfrmviewalllentqikan_search : public LoanSearchDialog {
    Q_OBJECT
public:
    explicit Tfrmviewalllentqikan_search(QWidget* parent = nullptr);
};

class Tfrmviewalllentbook_chaoqi_search : public LoanSearchDialog {
    Q_OBJECT
public:
    explicit Tfrmviewalllentbook_chaoqi_search(QWidget* parent = nullptr);
};

class Tfrmviewalllentqikan_chaoqi_search : public LoanSearchDialog {
    Q_OBJECT
public:
    explicit Tfrmviewalllentqikan_chaoqi_search(QWidget* parent = nullptr);
};

} // namespace zorvik

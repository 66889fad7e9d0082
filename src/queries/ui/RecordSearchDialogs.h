/*
 * Dialogs layered so that a concrete search only has to name its data. RecordSearchDialog answers
 * the hooks of SearchDialog from one RecordGrid, the loss and withdrawal dialogs take an
 * ItemTables so that each serves two leaf classes, and the leaves take just a parent. The deposit
 * search has no such pair and derives straight from RecordSearchDialog.
 */
#pragma once

#include "queries/ui/RecordBrowses.h"
#include "shared/ui/SearchDialog.h"

namespace zorvik {

struct ItemTables;

// The searches of the loss, withdrawal and deposit browses: each rewrites
// the browse's grid query with the records meeting the filled fields, newest
// first.
class RecordSearchDialog : public SearchDialog {
    Q_OBJECT
public:
    RecordSearchDialog(const QString& caption, RecordGrid grid, QWidget* parent = nullptr);

protected:
    QueryModel* target() override;
    // These hooks hand back parts of the stored grid, so what the base class builds from them
    // keeps the select, joins and order given at construction.
    QString baseStatement() const override { return grid_.select; }
    QString baseOrder() const override { return grid_.orderBy; }
    QString baseJoins() const override { return grid_.joins; }

    // The reader fields every one of them has, on the given columns.
    QLineEdit* addReaderFields(const QString& number, const QString& name, const QString& sex, const QString& category,
                               const QString& department);
    void addOperator(const QString& label, const QString& objectName, const QString& column);

private:
    // Held by value: the caller's grid may go away once the constructor has returned.
    RecordGrid grid_;
};

class LossSearchDialog : public RecordSearchDialog {
    Q_OBJECT
public:
    LossSearchDialog(const ItemTables& t, QWidget* parent = nullptr);
};

class Tfrmviewalllostbook_search : public LossSearchDialog {
    Q_OBJECT
public:
    explicit Tfrmviewalllostbook_search(QWidget* parent = nullptr);
};

class Tfrmviewalllostqikan_search : public LossSearchDialog {
    Q_OBJECT
public:
    explicit Tfrmviewalllostqikan_search(QWidget* parent = nullptr);
};

class WithdrawalSearchDialog : public RecordSearchDialog {
    Q_OBJECT
public:
    WithdrawalSearchDialog(const ItemTables& t, QWidget* parent = nullptr);
};

class Tfrmviewallzhubook_search : public WithdrawalSearchDialog {
    Q_OBJECT
public:
    explicit Tfrmviewallzhubook_search(QWidget* parent = nullptr);
};

class Tfrmviewallzhuqikan_search : public WithdrawalSearchDialog {
    Q_OBJECT
public:
    explicit Tfrmviewallzhuqikan_search(QWidget* parent = nullptr);
};

class Tfrmviewallreaderyajin_search : public RecordSearchDialog {
    Q_OBJECT
public:
    explicit Tfrmviewallreaderyajin_search(QWidget* parent = nullptr);
};

} // namespace zorvik

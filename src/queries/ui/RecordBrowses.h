#pragma once

#include "queries/ui/BrowseWindow.h"

namespace zorvik {

struct ItemTables;

// A list of records with columns fixed in code: the loss, withdrawal and
// deposit-movement grids, shared by their browses and the day's lists.
struct RecordGrid {
    QString select;   // "select ... from ..."
    // The same from part selecting only the summed fields, read by the
    // footer from covering indexes (empty: the statement itself).
    QString totalsSelect;
    QString joins;    // join conditions, "" for one table
    QString orderBy;  // newest first
    QString keyColumn = QStringLiteral("id"); // the key the order runs by
    QVector<DataGrid::FixedColumn> columns;
    QVector<DataGrid::FooterSum> sums;
    QStringList moneyFields;
    QString templateName; // report/<name>.fr3
    // The statement with an extra condition (may be empty) before the joins.
    QString statement(const QString& where = QString()) const;
};

// Losses with their item and reader (key "id": the loss row).
RecordGrid lossGrid(const ItemTables& t);
// Withdrawals with all columns of their item ("id" is the item's; "zxid" the
// withdrawal row's).
RecordGrid withdrawalGrid(const ItemTables& t);
// Deposit movements.
RecordGrid depositGrid();
// The browse definition over a record grid, which the day's lists reuse.
BrowseSpec recordSpec(const RecordGrid& r, const QString& name, const QString& caption, const QString& subject,
                      const QString& designRight);

// 图书遗失情况查询 / 期刊遗失情况查询.
class LossBrowseWindow : public BrowseWindow {
    Q_OBJECT
public:
    LossBrowseWindow(const ItemTables& t, QWidget* parent = nullptr);

public slots:
    void TBtnchexiaolostClick();

private:
    const ItemTables& t_;
};

class Tfrmviewalllostbook : public LossBrowseWindow {
    Q_OBJECT
public:
    explicit Tfrmviewalllostbook(QWidget* parent = nullptr);
};

class Tfrmviewalllostqikan : public LossBrowseWindow {
    Q_OBJECT
public:
    explicit Tfrmviewalllostqikan(QWidget* parent = nullptr);
};

// 注销图书资料查询 / 注销期刊资料查询.
class WithdrawalBrowseWindow : public BrowseWindow {
    Q_OBJECT
public:
    WithdrawalBrowseWindow(const ItemTables& t, QWidget* parent = nullptr);

public slots:
    void TBtnchexiaozhuxiaoClick();

private:
    const ItemTables& t_;
};

class Tfrmviewallzhuxiaobook : public WithdrawalBrowseWindow {
    Q_OBJECT
public:
    explicit Tfrmviewallzhuxiaobook(QWidget* parent = nullptr);
};

class Tfrmviewallzhuxiaoqikan : public WithdrawalBrowseWindow {
    Q_OBJECT
public:
    explicit Tfrmviewallzhuxiaoqikan(QWidget* parent = nullptr);
};

// 读者充退押金查询: every movement, or those of the reader in HandoverKey
// while YajinOneReader is 1.
class Tfrmviewallreaderyajin : public BrowseWindow {
    Q_OBJECT
public:
    explicit Tfrmviewallreaderyajin(QWidget* parent = nullptr);

public slots:
    void btnTBtnDeleteClick();
};

// The deposit window's history: the movements of one reader, modally.
void openDepositBrowseForReader(QWidget* parent, const QString& readerNumber);

} // namespace zorvik

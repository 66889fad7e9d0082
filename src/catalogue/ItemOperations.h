#pragma once

#include <QString>
#include <QVector>

namespace zorvik {

class Database;

// The tables and columns of one kind of catalogue item; books and periodical
// issues share the operations below through it.
struct ItemTables {
    QString items;       // "book"
    QString number;      // "tsbh"
    QString title;       // "tsmc"
    QString loans;       // "lentbook"
    QString loanStatus;  // "tszt"
    QString losses;      // "lostbook"
    QString withdrawals; // "zxbook"

    // What lending, renewal, return and loss need of the kind.
    QString isbn;         // "isbn" / "issn"
    QString price;        // "tsjg" / "qkjg"
    QString author;       // "yzz" / "zhubian"
    QString loanDate;     // loan table: "jsrq" / "jcrq"
    QString loanOperator; // loan table: "jsjsr" / "jcjsr"
    QString limitCount;   // dzlb: how many may be out at once
    QString loanDays;     // dzlb: days of a loan
    QString renewDays;    // dzlb: days of a renewal
    QString fineRate;     // zvset: overdue fine a day
    QString kindName;     // "图书" / "期刊", as fakuan.zllb and the texts say
};
const ItemTables& bookTables();
const ItemTables& qikanTables();

// The item list ("select * from <items>"), whole and filtered by a category
// node, has its count, price and loan counts kept by the database; the
// catalogue lists, the browses and the desks' search grids all show it.
void keepItemListTotals(const ItemTables& t);

// An item as the list showed it.
struct ListedItem {
    qint64 id = 0;
    QString number;
    QString title;
    QString status; // zt as listed
};

// Why an operation on a set of items did not run; index is the first item
// that failed, in the given order. Nothing was written.
enum class ItemRefusal { None, Missing, NotInLibrary, OnLoan, NotWithdrawn };
struct ItemCheck {
    ItemRefusal refusal = ItemRefusal::None;
    int index = -1;
    QString status; // the status that refused, for the message
    bool ok() const { return refusal == ItemRefusal::None; }
};

// Before asking: every item must exist (by id) and be listed "在馆".
ItemCheck checkWithdrawable(Database& db, const ItemTables& t, const QVector<ListedItem>& items);
// Withdraws every item or none: zt "注销" on the listed row by id (only from
// "在馆", as it is now in the database; another copy sharing the number is
// left alone) and one withdrawal row each with the same reason, remark, date
// and operator.
ItemCheck withdrawItems(Database& db, const ItemTables& t, const QVector<ListedItem>& items, const QString& reason,
                        const QString& remark, const QString& date, const QString& operatorName);
// Cancels the withdrawal of one item: the item row (by id) goes back to
// "在馆" from "注销" and the number's withdrawal rows go; while another copy
// of the number stays withdrawn, only one row (the newest) goes.
// With a withdrawal row (the withdrawal browse): that row alone goes and the
// item row, still carrying the number, goes back to "在馆" from "注销"; either
// gone refuses with Missing. An item no longer "注销" refuses with
// NotWithdrawn and its status.
ItemCheck cancelWithdrawal(Database& db, const ItemTables& t, const ListedItem& item, qint64 withdrawalRow = 0);

// Deletes the items (rows by id) after checking all of them: each must still
// exist and have no open loan. The number's loan, loss and withdrawal rows go
// only when no other item carries the number. All or nothing.
ItemCheck checkDeletable(Database& db, const ItemTables& t, const QVector<ListedItem>& items);
ItemCheck deleteItems(Database& db, const ItemTables& t, const QVector<ListedItem>& items);

// The open loans of an item number ("未还" and not written off).
int openLoans(Database& db, const ItemTables& t, const QString& number);

} // namespace zorvik

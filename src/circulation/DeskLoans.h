#pragma once

#include "catalogue/ItemOperations.h"
#include "shared/NumberKinds.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>

namespace zorvik {

class Database;

inline const QString kLoanReturned = QStringLiteral("已还");

// One open loan as the return and renewal desks list it.
struct DeskLoan {
    qint64 id = 0;         // the loan row
    QString loanDate;      // jsrq / jcrq
    QString loanOperator;  // jsjsr / jcjsr
    QString number;        // tsbh / qkbh
    QString isbn;          // isbn / issn
    QString title;         // tsmc / qkmc
    QString renewDate;     // xjrq
    QString dueDate;       // yhrq
    QString shelf;         // cfsj
    QString author;        // yzz / zhubian
    QVariant price;        // dj as stored, NULL kept for the fine row
    int overdueDays = 0;
    qint64 fineCents = 0;
};

// Whole days from the due date to the day; 0 when it is not yet past, and
// for a due date that is not a date.
int overdueDays(const QString& dueDate, const QDate& day);

// The kind's fine a day from the settings row, in ten-thousandths.
qint64 fineRateUnits(Database& db, const ItemTables& t);
// Rate times days, rounded half away from zero to whole cents.
qint64 overdueFineCents(qint64 rateUnits, int days);

// The reader's open loans of the kind ("未还", not written off), each with
// its overdue days on the day; fines are left at 0.
QVector<DeskLoan> readerOpenLoans(Database& db, const ItemTables& t, const QString& dzbh, const QDate& day);

// A number scanned into a desk's other lookup field (a book into the reader
// field, a card into the item field) is taken for what it is exactly
// (shared/NumberKinds.h). An item's number or ISBN / ISSN of the kind, exactly:
bool isItemNumber(Database& db, const ItemTables& t, const QString& text);

// "该读者没有借过《title》这本书，请核对！" / "…这本期刊，请核对！"
QString loanGoneText(const ItemTables& t, const QString& title);

// The loan update of a desk must meet the loan still open, as listed:
// " where id=:id and dzbh=:dzbh and <number>=:number and " + the open-loan
// clause of shared/OpenLoan.h.
QString openLoanCondition(const ItemTables& t);

} // namespace zorvik

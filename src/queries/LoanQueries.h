#pragma once

#include "shared/Categories.h"

#include <QDate>

#include <QString>
#include <QStringList>

namespace zorvik {

// The loans of one item kind joined with their item and reader, as the loan
// browses and their searches list them.
struct LoanTables {
    QString items;         // "book"
    QString loans;         // "lentbook"
    QString number;        // "tsbh"
    QString status;        // "tszt"
    QString lentDate;      // "jsrq"
    QString lentOperator;  // "jsjsr"
    QStringList itemFields; // title, ISBN/ISSN, author, price, publisher, attachment
    QString title() const { return itemFields.value(0); }
    QString isbn() const { return itemFields.value(1); }
    QString author() const { return itemFields.value(2); }
    QString price() const { return itemFields.value(3); }

    // "select book.tsmc,...,lentbook.*,reader.dzxm,... from book,lentbook,reader"
    QString select() const;
    // The same tables with only the footer's fields (price, overdue days and
    // fine), so the footer is read from the covering indexes.
    QString totalsSelect() const;
    // "lentbook.tsbh=book.tsbh and lentbook.dzbh=reader.dzbh"
    QString joins() const;
    // The browse of all loans has its count and sums kept by the database.
    void keepTotals() const;
    // The statement is paged as a subquery: its own column names.
    QString orderBy() const { return QStringLiteral("id desc"); }
    // The open loans of one item.
    ItemFilter openLoansOf(const QString& number) const;

    // The open loans past their due date as of :zv_today, with the days
    // overdue (cqts, whole days) and the fine they have run up at :zv_rate
    // (cqfk, in whole cents as the return desk charges it).
    QString overdueSelect() const;
    // The same from part with only the footer's fields.
    QString overdueTotalsSelect() const;
    // The open-loan and overdue tests and the joins, always kept.
    QString overdueConditions() const;
    // The days overdue and the fine in whole cents, for comparisons.
    QString overdueDays() const;
    QString overdueFineCents() const;
    // Today and the daily rate in ten-thousandths, bound into the statement.
    static QVariantMap overdueParams(const QDate& today, qint64 rateUnits);

private:
    QString tables() const; // " from book,lentbook,reader"
    QString overdueTables() const;
};

class Database;

const LoanTables& bookLoanTables();
const LoanTables& qikanLoanTables();

} // namespace zorvik

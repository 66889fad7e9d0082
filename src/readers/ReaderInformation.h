#pragma once

#include <QString>
#include <QStringList>

namespace zorvik {

class Database;

// A reader's open loans of one item kind: the list joined with the reader
// and the item (a loan whose item row is gone drops out), and its totals.
struct ReaderLoanKind {
    QString loans;     // "lentbook"
    QString items;     // "book"
    QString number;    // "tsbh"
    QString status;    // "tszt"
    QString price;     // "tsjg"
    QStringList itemFields; // the item's columns shown beside the loan
};
const ReaderLoanKind& readerBookLoans();
const ReaderLoanKind& readerQikanLoans();

// "select ... where <loans>.dzbh = :dzbh and <status> = '未还'"; no order.
QString readerLoansSql(const ReaderLoanKind& kind);

struct LoanTotals {
    int count = 0;
    qint64 cents = 0; // the prices of the listed items
};
LoanTotals readerLoanTotals(Database& db, const ReaderLoanKind& kind, const QString& dzbh);

// Every fine of the reader with the reader's name, sex, category and
// department; the window lists them newest first (id descending).
QString readerFinesSql();

// The sums of fkje over the reader's fines: all of them and per payment way.
struct FineTotals {
    qint64 all = 0;      // "应收罚款："
    qint64 deposit = 0;  // "从押金里扣"
    qint64 cash = 0;     // "现金支付"
    qint64 deferred = 0; // "以后再罚"
};
FineTotals readerFineTotals(Database& db, const QString& dzbh);

} // namespace zorvik

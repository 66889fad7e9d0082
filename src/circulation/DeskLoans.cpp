/*
 * Supplies the figures and the loan list from which overdue fines are worked out, for books and
 * periodicals alike through ItemTables. readerOpenLoans fills in each loan's days through
 * overdueDays; fineRateUnits and overdueFineCents then turn days into money in whole numbers.
 * openLoanCondition guards a later update of a listed loan, and loanGoneText words the refusal.
 */
#include "circulation/DeskLoans.h"

#include "shared/db/Query.h"
#include "shared/OpenLoan.h"

#include <cmath>

namespace zorvik {

int overdueDays(const QString& dueDate, const QDate& day)
{
    // Only the first ten characters count, so a time after the date is ignored. Due on the 1st and
    // asked on the 4th gives 3; asked before the due date, the negative span becomes 0.
    const QDate due = QDate::fromString(dueDate.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!due.isValid() || !day.isValid())
        return 0;
    return int(std::max<qint64>(0, due.daysTo(day)));
}

qint64 fineRateUnits(Database& db, const ItemTables& t)
{
    const QVariant rate = scalar(db, QStringLiteral("select %1 from zvset limit 1").arg(t.fineRate));
    return std::llround(rate.toDouble() * 10000.0);
}

qint64 overdueFineCents(qint64 rateUnits, int days)
{
    // A rate of 0.15 is 1500 units, so 3 days make 4500 units and (4500 + 50) / 100 = 45 cents.
    const qint64 units = rateUnits * days; // cents times 100
    return units >= 0 ? (units + 50) / 100 : -((-units + 50) / 100);
}

QVector<DeskLoan> readerOpenLoans(Database& db, const ItemTables& t, const QString& dzbh, const QDate& day)
{
    Query q(&db);
    // The first arg call fills %1 to %9 and leaves %10 for the second. The inner join drops a loan
    // whose item row is gone.
    q.setSql(QStringLiteral("select l.id, l.%1 as loandate, l.%2 as loanop, l.%3 as number, i.%4 as isbn, "
                            "i.%5 as title, l.xjrq, l.yhrq, i.cfsj, i.%6 as author, i.%10 as price "
                            "from %7 l inner join %8 i on i.%3 = l.%3 "
                            "where l.dzbh = :dzbh and %9 order by l.id")
                 .arg(t.loanDate, t.loanOperator, t.number, t.isbn, t.title, t.author, t.loans, t.items,
                      openLoanClause(QStringLiteral("l"), t.loanStatus, OpenLoanHint::NotByFlag))
                 .arg(t.price));
    q.setParam(QStringLiteral("dzbh"), dzbh);
    q.open();
    QVector<DeskLoan> out;
    for (; !q.eof(); q.next()) {
        DeskLoan l;
        l.id = q.integer(QStringLiteral("id"));
        l.loanDate = q.text(QStringLiteral("loandate"));
        l.loanOperator = q.text(QStringLiteral("loanop"));
        l.number = q.text(QStringLiteral("number"));
        l.isbn = q.text(QStringLiteral("isbn"));
        l.title = q.text(QStringLiteral("title"));
        l.renewDate = q.text(QStringLiteral("xjrq"));
        l.dueDate = q.text(QStringLiteral("yhrq"));
        l.shelf = q.text(QStringLiteral("cfsj"));
        l.author = q.text(QStringLiteral("author"));
        l.price = q.value(QStringLiteral("price"));
        l.overdueDays = overdueDays(l.dueDate, day);
        out << l;
    }
    return out;
}

bool isItemNumber(Database& db, const ItemTables& t, const QString& text)
{
    return isItemNumberIn(db, t.items, t.number, t.isbn, text);
}

QString loanGoneText(const ItemTables& t, const QString& title)
{
    const QString what = t.kindName == QStringLiteral("图书") ? QStringLiteral("书") : t.kindName;
    return QStringLiteral("该读者没有借过《") + title + QStringLiteral("》这本") + what + QStringLiteral("，请核对！");
}

QString openLoanCondition(const ItemTables& t)
{
    // The leading space lets it follow an update's set list directly; the caller binds :id, :dzbh
    // and :number.
    return QStringLiteral(" where id = :id and dzbh = :dzbh and %1 = :number and %2")
        .arg(t.number, openLoanClause(QString(), t.loanStatus));
}

} // namespace zorvik

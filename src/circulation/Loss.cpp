/*
 * Reads the item and loan data a loss needs, words the question and the refusal, and records the
 * loss in the database. The SQL is put together from the table and column names in ItemTables, so
 * the same functions serve books and other kinds of item, while numbers, texts and amounts are
 * bound as parameters. hasOpenLoan can be asked beforehand, but registerLoss looks the loan up
 * again itself and relies on no earlier answer. It reads the loan first, then writes inside one
 * Transaction whose commit comes last.
 */
#include "circulation/Loss.h"

#include "circulation/Fines.h"
#include "shared/Environment.h"
#include "shared/OpenLoan.h"
#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "shared/db/Transaction.h"

namespace zorvik {

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }

// The reader's open loans of the item, oldest first.
QString openLoanWhere(const ItemTables& t)
{
    // Gives just the from and where part: the caller puts its own select in front, adds order and
    // limit behind, and must bind both :n (item) and :d (reader).
    return QStringLiteral("from %1 where %2 = :n and dzbh = :d and %3")
        .arg(t.loans, t.number, openLoanClause(QString(), t.loanStatus, OpenLoanHint::NotByFlag));
}
} // namespace

// categoryColumn goes into the SQL text itself, so it must be a column name and not form input;
// number is bound. When no row matches, neither item nor details is touched. When one does,
// details is written without a null check, so it must point to an object.
bool readLossItem(Database& db, const ItemTables& t, const QString& categoryColumn, const QString& number,
                  LendItem* item, LossItemDetails* details)
{
    Query q(&db);
    q.setSql(QStringLiteral("select %1, %2, %3, %4, %5, cfsj, zt, cbs, flh, %6, fujian from %7 where %1 = :n order by id limit 1")
                 .arg(t.number, t.title, t.isbn, t.author, t.price, categoryColumn, t.items));
    q.setParam(QStringLiteral("n"), number);
    q.open();
    if (q.eof())
        return false;
    if (item) {
        item->number = q.text(t.number);
        item->title = q.text(t.title);
        item->isbn = q.text(t.isbn);
        item->author = q.text(t.author);
        item->shelf = q.text(QStringLiteral("cfsj"));
        item->status = q.text(QStringLiteral("zt"));
        item->priceCents = toCents(q.number(t.price));
    }
    details->publisher = q.text(QStringLiteral("cbs"));
    details->classNumber = q.text(QStringLiteral("flh"));
    details->category = q.text(categoryColumn);
    details->attachment = q.text(QStringLiteral("fujian"));
    return true;
}

QString noOpenLoanText(const ItemTables& t, const QString& readerName, const QString& title)
{
    const QString end = t.items == QStringLiteral("book") ? u("》这本书！") : u("》这本") + t.kindName + u("！");
    return u("读者〖") + readerName + u("〗没有借过《") + title + end;
}

QString lossQuestion(const ItemTables& t, const QString& readerName, const QString& title, const QString& fine,
                     const QString& way)
{
    // An empty way drops the payment clause: the text then ends "罚款：0.00元 吗？" for a fine text of
    // 0.00.
    const QString asked = way.isEmpty() ? u("元 吗？") : u("元，罚金支付方式为【") + way + u("】，确定吗？");
    return u("读者“") + readerName + u("” 遗失") + t.kindName + u("《") + title + u("》，\r\r罚款：") + fine + asked;
}

bool hasOpenLoan(Database& db, const ItemTables& t, const QString& reader, const QString& item)
{
    // Selects a constant, so the value says nothing; a valid result means that a row was there.
    return scalar(db, QStringLiteral("select 1 ") + openLoanWhere(t) + QStringLiteral(" limit 1"),
                  {{QStringLiteral("n"), item}, {QStringLiteral("d"), reader}})
        .isValid();
}

void registerLoss(Database& db, const ItemTables& t, const LossEntry& e, const QDate& day, const QString& operatorName)
{
    const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
    const double fine = e.fineCents / 100.0;
    // Begun before the loan is read, so that the lookup and the writes based on it belong
    // together. A throw further down skips the commit.
    Transaction tx(db);

    Query loan(&db);
    loan.setSql(QStringLiteral("select id, %1, %2, yhrq ").arg(t.loanDate, t.loanOperator) + openLoanWhere(t)
                + QStringLiteral(" order by id limit 1"));
    loan.setParam(QStringLiteral("n"), e.item);
    loan.setParam(QStringLiteral("d"), e.reader);
    loan.open();
    if (loan.eof())
        throw DbError(noOpenLoanText(t, e.readerName, e.title));
    // The loan's values are copied out before the query closes, because both the loss row and the
    // fine row below repeat them. The id pins the write-off to this one loan, even if the reader
    // has a second open loan of the same number.
    const qint64 loanId = loan.integer(QStringLiteral("id"));
    const QVariant lentOn = loan.value(t.loanDate);
    const QVariant lentBy = loan.value(t.loanOperator);
    const QVariant due = loan.value(QStringLiteral("yhrq"));
    loan.close();

    execSql(db,
            QStringLiteral("insert into %1 (dzbh, %2, clrq, cljsr, fkje, fjzf, %3, %4, yhrq)"
                           " values (:d, :n, :day, :op, round(:fine, 2), :way, :lent, :by, :due)")
                .arg(t.losses, t.number, t.loanDate, t.loanOperator),
            {{QStringLiteral("d"), e.reader},
             {QStringLiteral("n"), e.item},
             {QStringLiteral("day"), date},
             {QStringLiteral("op"), operatorName},
             {QStringLiteral("fine"), fine},
             {QStringLiteral("way"), e.wayGiven ? textOrNull(e.way) : QVariant()},
             {QStringLiteral("lent"), lentOn},
             {QStringLiteral("by"), lentBy},
             {QStringLiteral("due"), due}});

    // A fine of 0 leaves the loss row alone, with no entry in fakuan. A deferred fine is entered
    // without day and operator, since nobody has collected it yet.
    if (e.fineCents > 0) {
        const bool deferred = e.way == kFineDeferred;
        qint64 priceCents = 0;
        // The price is free text from the form. "35.80" becomes 3580 cents and is stored as 35.8;
        // text that does not parse is stored as NULL and does not stop the loss.
        const QVariant price = parseCents(e.price.trimmed(), &priceCents) ? QVariant(priceCents / 100.0) : QVariant();
        execSql(db,
                QStringLiteral("insert into fakuan (fkyy, fjzf, fkje, fkrq, fkjsr, dzbh, zlid, zlmc, isbn_issn, yzz, price,"
                               " zllb, jcrq, jcjsr, yhrq) values (:why, :way, round(:fine, 2), :day, :op, :d, :n, :title,"
                               " :isbn, :author, round(:price, 2), :kind, :lent, :by, :due)"),
                {{QStringLiteral("why"), t.kindName + u("遗失")},
                 {QStringLiteral("way"), textOrNull(e.way)},
                 {QStringLiteral("fine"), fine},
                 {QStringLiteral("day"), deferred ? QVariant() : QVariant(date)},
                 {QStringLiteral("op"), deferred ? QVariant() : QVariant(operatorName)},
                 {QStringLiteral("d"), e.reader},
                 {QStringLiteral("n"), e.item},
                 {QStringLiteral("title"), e.title},
                 {QStringLiteral("isbn"), e.isbn},
                 {QStringLiteral("author"), e.author},
                 {QStringLiteral("price"), price},
                 {QStringLiteral("kind"), t.kindName},
                 {QStringLiteral("lent"), lentOn},
                 {QStringLiteral("by"), lentBy},
                 {QStringLiteral("due"), due}});
    }

    requireChanged(execSql(db, QStringLiteral("update %1 set zt = '遗失' where %2 = :n").arg(t.items, t.number),
                           {{QStringLiteral("n"), e.item}}),
                   u("没有找到符合条件的") + t.kindName + u("资料，请仔细核对！"));
    requireChanged(execSql(db, QStringLiteral("update %1 set sfzx = 1, %2 = '遗失' where id = :id").arg(t.loans, t.loanStatus),
                           {{QStringLiteral("id"), loanId}}),
                   noOpenLoanText(t, e.readerName, e.title));

    const bool fromDeposit = e.way == kFineFromDeposit;
    // The two statements need different parameter maps, as :fine occurs only in the deposit one.
    // ifnull counts a missing deposit as 0, so a fine of 12.50 then leaves -12.5.
    const int changed = execSql(db,
                                fromDeposit ? QStringLiteral("update reader set bcjs = ifnull(bcjs, 0) - 1,"
                                                             " syyj = round(ifnull(syyj, 0) - :fine, 2) where dzbh = :d")
                                            : QStringLiteral("update reader set bcjs = ifnull(bcjs, 0) - 1 where dzbh = :d"),
                                fromDeposit ? QVariantMap{{QStringLiteral("fine"), fine}, {QStringLiteral("d"), e.reader}}
                                            : QVariantMap{{QStringLiteral("d"), e.reader}});
    // 0 means that no reader has this number, 2 or more that several share it and each was
    // charged. Both throw before the commit, so the rows written above do not stay either.
    if (changed != 1)
        throw DbError(changed == 0 ? u("没有该编号的读者资料，请仔细核对！")
                                   : u("读者编号“") + e.reader + u("”重复，请检查读者资料！"));
    tx.commit();
}

} // namespace zorvik

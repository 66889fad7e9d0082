/*
 * Withdraws, restores and deletes catalogue items of both kinds, with one set of SQL filled from
 * the ItemTables that bookTables or qikanTables returns. Item rows are changed by id, while loans,
 * losses and withdrawals hang on the number, which several copies may share; much of the code
 * decides when such rows may go. The check functions only read, for use before asking the user,
 * and the writing functions test again inside their own Transaction. They commit as the last step,
 * and a refusal returns before it with the index of the item that failed.
 */
#include "catalogue/ItemOperations.h"

#include "shared/Categories.h"
#include "shared/db/Database.h"
#include "shared/db/KeptTotals.h"
#include "shared/OpenLoan.h"
#include "shared/db/Query.h"
#include "shared/db/TableWriter.h"
#include "shared/db/Transaction.h"

namespace zorvik {

namespace {
// Both texts are stored in zt and compared there, so they must match the data character for
// character.
const QString kInLibrary = QStringLiteral("在馆");
const QString kWithdrawn = QStringLiteral("注销");

// Counts every copy with the number, so after a copy's row is deleted, 0 means that it was the
// last one.
int countByNumber(Database& db, const ItemTables& t, const QString& number)
{
    return scalar(db, QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = :n").arg(t.items, t.number),
                  {{QStringLiteral("n"), number}})
        .toInt();
}

bool existsById(Database& db, const ItemTables& t, qint64 id)
{
    return scalar(db, QStringLiteral("SELECT count(*) FROM %1 WHERE id = :id").arg(t.items), {{QStringLiteral("id"), id}})
               .toInt()
        > 0;
}

ItemCheck refused(ItemRefusal r, int index, const QString& status = QString()) { return {r, index, status}; }
} // namespace

// Registers the unfiltered list statement, the node conditions, the summed columns and the
// statement that adds up the kept totals. For books that last one reads: SELECT sum(n), sum(tsjg),
// sum(jccs) FROM book_totals AS book.
void keepItemListTotals(const ItemTables& t)
{
    // Every form a category node's condition takes: the first letter as a
    // range or as a letter, and a code anywhere in the number.
    QStringList nodes;
    // Only the condition text of each sample filter is used; A and AB serve to bring out its
    // different forms.
    for (const ItemFilter& f : {categoryFilter(1, QStringLiteral("A")), categoryFilter(1, QStringLiteral("AB")),
                                categoryFilter(2, QStringLiteral("A"))})
        nodes << f.where;
    keepTotals(QStringLiteral("select * from ") + t.items, nodes, {{t.price, true}, {QStringLiteral("jccs"), false}},
               QStringLiteral("SELECT sum(n), sum(%1), sum(jccs) FROM %2_totals AS %2").arg(t.price, t.items));
}

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const ItemTables& bookTables()
{
    // Designated initialisers must follow the order in which ItemTables declares its fields; a new
    // field goes into the same place here and in qikanTables.
    static const ItemTables t{
        .items = QStringLiteral("book"),
        .number = QStringLiteral("tsbh"),
        .title = QStringLiteral("tsmc"),
        .loans = QStringLiteral("lentbook"),
        .loanStatus = QStringLiteral("tszt"),
        .losses = QStringLiteral("lostbook"),
        .withdrawals = QStringLiteral("zxbook"),
        .isbn = QStringLiteral("isbn"),
        .price = QStringLiteral("tsjg"),
        .author = QStringLiteral("yzz"),
        .loanDate = QStringLiteral("jsrq"),
        .loanOperator = QStringLiteral("jsjsr"),
        .limitCount = QStringLiteral("ts_limit_bs"),
        .loanDays = QStringLiteral("ts_limit_ts"),
        .renewDays = QStringLiteral("ts_xjts"),
        .fineRate = QStringLiteral("book_cqfk"),
        .kindName = QStringLiteral("图书"),
    };
    return t;
}

const ItemTables& qikanTables()
{
    static const ItemTables t{
        .items = QStringLiteral("qikan"),
        .number = QStringLiteral("qkbh"),
        .title = QStringLiteral("qkmc"),
        .loans = QStringLiteral("lentqikan"),
        .loanStatus = QStringLiteral("qkzt"),
        .losses = QStringLiteral("lostqikan"),
        .withdrawals = QStringLiteral("zxqikan"),
        .isbn = QStringLiteral("issn"),
        .price = QStringLiteral("qkjg"),
        .author = QStringLiteral("zhubian"),
        .loanDate = QStringLiteral("jcrq"),
        .loanOperator = QStringLiteral("jcjsr"),
        .limitCount = QStringLiteral("qk_limit_bs"),
        .loanDays = QStringLiteral("qk_limit_ts"),
        .renewDays = QStringLiteral("qk_xjts"),
        .fineRate = QStringLiteral("qikan_cqfk"),
        .kindName = QStringLiteral("期刊"),
    };
    return t;
}

// Loans carry the number and not the item id, so a loan of one copy counts for every copy that
// shares its number.
int openLoans(Database& db, const ItemTables& t, const QString& number)
{
    return scalar(db,
                  QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = :n AND %3")
                      .arg(t.loans, t.number, openLoanClause(QString(), t.loanStatus)),
                  {{QStringLiteral("n"), number}})
        .toInt();
}

// Existence is read from the database, but the status is the one the list showed; withdrawItems
// later tests the stored status.
ItemCheck checkWithdrawable(Database& db, const ItemTables& t, const QVector<ListedItem>& items)
{
    for (int i = 0; i < items.size(); ++i) {
        if (!existsById(db, t, items[i].id))
            return refused(ItemRefusal::Missing, i);
        if (items[i].status != kInLibrary)
            return refused(ItemRefusal::NotInLibrary, i, items[i].status);
    }
    return {};
}

// Each item takes one conditional update and one withdrawal row. The first item that cannot be
// changed ends the loop before the commit, whatever the items before it did.
ItemCheck withdrawItems(Database& db, const ItemTables& t, const QVector<ListedItem>& items, const QString& reason,
                        const QString& remark, const QString& date, const QString& operatorName)
{
    Transaction tr(db);
    TableWriter writer(db);
    for (int i = 0; i < items.size(); ++i) {
        const ListedItem& it = items[i];
        // The list may be older than the database: only the listed copy, and
        // only while it is in the library, is withdrawn, else the whole batch
        // stays as it was. Another copy sharing the number is left alone.
        const int changed = execSql(
            db, QStringLiteral("UPDATE %1 SET zt = :w WHERE id = :id AND zt = :in").arg(t.items),
            {{QStringLiteral("w"), kWithdrawn}, {QStringLiteral("id"), it.id}, {QStringLiteral("in"), kInLibrary}});
        if (changed == 0) {
            // No row changed has two causes: a status that is found means the item has left the
            // library state, and no value at all means that the row is gone.
            const QVariant now = scalar(db, QStringLiteral("SELECT zt FROM %1 WHERE id = :id").arg(t.items),
                                        {{QStringLiteral("id"), it.id}});
            return now.isValid() ? refused(ItemRefusal::NotInLibrary, i, now.toString())
                                 : refused(ItemRefusal::Missing, i);
        }
        // The withdrawal row records the number but no item id, which is why cancelWithdrawal has
        // to work out which rows belong to a copy.
        writer.append(t.withdrawals, {{t.number, it.number},
                                      {QStringLiteral("zxrq"), date},
                                      {QStringLiteral("zxjsr"), operatorName},
                                      {QStringLiteral("zxyy"), reason.trimmed()},
                                      {QStringLiteral("bz"), remark.trimmed()}});
    }
    tr.commit();
    return {};
}

// Two ways lead back. With a withdrawal row the caller has named exactly what to delete; with 0
// only the item is known, and its rows are found through the number.
ItemCheck cancelWithdrawal(Database& db, const ItemTables& t, const ListedItem& item, qint64 withdrawalRow)
{
    Transaction tr(db);
    // Only a withdrawn item goes back; one changed elsewhere (lent again after
    // an earlier undo, lost) keeps its status.
    if (withdrawalRow > 0) {
        const QVariantMap row{{QStringLiteral("w"), withdrawalRow}, {QStringLiteral("n"), item.number}};
        // Id and number must both match, so a row that now carries a different number is refused
        // as Missing.
        if (!scalar(db, QStringLiteral("SELECT 1 FROM %1 WHERE id = :w AND %2 = :n").arg(t.withdrawals, t.number), row).isValid())
            return refused(ItemRefusal::Missing, 0);
        // The item must also still carry the listed number; one that was renumbered in the
        // meantime gives no value and counts as Missing.
        const QVariant status = scalar(db, QStringLiteral("SELECT zt FROM %1 WHERE id = :id AND %2 = :n").arg(t.items, t.number),
                                       {{QStringLiteral("id"), item.id}, {QStringLiteral("n"), item.number}});
        if (!status.isValid())
            return refused(ItemRefusal::Missing, 0);
        if (status.toString() != kWithdrawn)
            return refused(ItemRefusal::NotWithdrawn, 0, status.toString());
        execSql(db, QStringLiteral("DELETE FROM %1 WHERE id = :w").arg(t.withdrawals), row);
        execSql(db, QStringLiteral("UPDATE %1 SET zt = :in WHERE id = :id").arg(t.items),
                {{QStringLiteral("in"), kInLibrary}, {QStringLiteral("id"), item.id}});
        tr.commit();
        return {};
    }
    // The status test is part of the update itself, so only a row that is withdrawn at this moment
    // changes; the read after it merely finds the reason for a refusal.
    const int changed = execSql(db, QStringLiteral("UPDATE %1 SET zt = :in WHERE id = :id AND zt = :w").arg(t.items),
                                {{QStringLiteral("in"), kInLibrary},
                                 {QStringLiteral("id"), item.id},
                                 {QStringLiteral("w"), kWithdrawn}});
    if (changed == 0) {
        const QVariant status =
            scalar(db, QStringLiteral("SELECT zt FROM %1 WHERE id = :id").arg(t.items), {{QStringLiteral("id"), item.id}});
        return status.isValid() ? refused(ItemRefusal::NotWithdrawn, 0, status.toString()) : refused(ItemRefusal::Missing, 0);
    }
    // While another copy of the number stays withdrawn, the rows cannot be
    // told apart: only one goes, the newest, and the others stay with it.
    const int othersWithdrawn
        = scalar(db, QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = :n AND id <> :id AND zt = :w").arg(t.items, t.number),
                 {{QStringLiteral("n"), item.number}, {QStringLiteral("id"), item.id}, {QStringLiteral("w"), kWithdrawn}})
              .toInt();
    // Say two copies of B1 are withdrawn under rows 7 and 9. Cancelling the first removes row 9;
    // cancelling the second finds no other withdrawn copy and removes whatever rows B1 has left.
    const QString which = othersWithdrawn > 0
        ? QStringLiteral("DELETE FROM %1 WHERE id = (SELECT max(id) FROM %1 WHERE %2 = :n)")
        : QStringLiteral("DELETE FROM %1 WHERE %2 = :n");
    execSql(db, which.arg(t.withdrawals, t.number), {{QStringLiteral("n"), item.number}});
    tr.commit();
    return {};
}

// Stops at the first item that is gone or whose number has an open loan. As loans are counted by
// number, a copy on the shelf is refused too while another copy with its number is out.
ItemCheck checkDeletable(Database& db, const ItemTables& t, const QVector<ListedItem>& items)
{
    for (int i = 0; i < items.size(); ++i) {
        if (!existsById(db, t, items[i].id))
            return refused(ItemRefusal::Missing, i);
        if (openLoans(db, t, items[i].number) > 0)
            return refused(ItemRefusal::OnLoan, i);
    }
    return {};
}

ItemCheck deleteItems(Database& db, const ItemTables& t, const QVector<ListedItem>& items)
{
    Transaction tr(db);
    // Checking all items inside the transaction, before the first delete, gives a refusal for the
    // whole batch without any row touched.
    const ItemCheck check = checkDeletable(db, t, items);
    if (!check.ok())
        return check;
    for (int i = 0; i < items.size(); ++i) {
        const ListedItem& it = items[i];
        // An item listed twice passes the check above, but its second delete finds no row, and the
        // batch ends uncommitted.
        if (execSql(db, QStringLiteral("DELETE FROM %1 WHERE id = :id").arg(t.items), {{QStringLiteral("id"), it.id}}) == 0)
            return refused(ItemRefusal::Missing, i);
        // The history of a number belongs to every copy that carries it.
        if (countByNumber(db, t, it.number) > 0)
            continue;
        // With two copies of B1 in one batch, the first delete still counts 1 and skips this step;
        // the second counts 0 and clears the history.
        for (const QString& table : {t.loans, t.losses, t.withdrawals})
            execSql(db, QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(table, t.number),
                    {{QStringLiteral("n"), it.number}});
    }
    tr.commit();
    return {};
}

} // namespace zorvik

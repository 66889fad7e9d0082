/*
 * Compacts the open database and deletes rows in bulk, either by date range or by emptying whole
 * tables. Two fixed lists say what can be cleared, and the caller passes the box names that were
 * ticked. Both clearing functions hand their list and a deleting lambda to runClearing, which runs
 * the chosen items in one transaction and adds up the rows deleted. Compaction shares nothing with
 * this path except the database: it first finishes open statements, then vacuums.
 */
#include "app/DataMaintenance.h"

#include "shared/TDM.h"
#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "shared/db/SchemaUpgrade.h"
#include "shared/db/TableWriter.h"
#include "shared/db/TotalsAside.h"
#include "shared/db/Transaction.h"

namespace zorvik {

void prepareCompaction(TDM& dm)
{
    if (!dm.connected())
        throw DbError(QStringLiteral("数据库没有打开！"));
    // SQLite refuses VACUUM while another statement on the connection is still running, so this
    // has to come before it.
    dm.closeAllQueries();
}

void compactDatabase(TDM& dm)
{
    prepareCompaction(dm);
    dm.FDCon1.vacuum();
}

namespace {

// An item with one table; leaving out the state arguments gives empty strings, which clearHistory
// reads as no condition on state.
ClearItem byDate(const char* box, const char* caption, const char* table, const char* dateColumn,
                 const char* stateColumn = "", const char* stateValue = "")
{
    return {QString::fromUtf8(box),        QString::fromUtf8(caption),     {QString::fromUtf8(table)},
            QString::fromUtf8(dateColumn), QString::fromUtf8(stateColumn), QString::fromUtf8(stateValue)};
}

ClearItem whole(const char* box, const char* caption, QStringList tables)
{
    return {QString::fromUtf8(box), QString::fromUtf8(caption), std::move(tables), {}, {}, {}};
}

// Table and column names are spliced into the SQL text, where they cannot be bound as parameters,
// so each must be a plain identifier. Empty names pass, because whole-table items have no columns
// and some dated items have no state.
void requireNames(const ClearItem& item)
{
    for (const QString& n : item.tables + QStringList{item.dateColumn, item.stateColumn})
        if (!n.isEmpty() && !isIdentifier(n))
            throw DbError(QStringLiteral("invalid name: %1").arg(n));
}

// Runs the chosen items of a list in one transaction; `remove` deletes one item.
int runClearing(Database& db, const std::vector<ClearItem>& items, const QSet<QString>& chosen,
                const ClearProgress& progress, const std::function<int(const ClearItem&)>& remove,
                const std::function<void()>& finish = {})
{
    int deleted = 0;
    Transaction t(db);
    int done = 0;
    // Walks the list, not the chosen set, so deletions keep list order and a chosen name that is
    // not in the list is ignored. With the eight history items, the loop reports 1 to 7 and the 8
    // comes after finish.
    for (const ClearItem& item : items) {
        if (chosen.contains(item.box)) {
            requireNames(item);
            deleted += remove(item);
        }
        // The last count waits for what follows the items (the kept totals
        // built anew): a full bar means the work is done.
        if (++done < int(items.size()) && progress)
            progress(done);
    }
    if (finish)
        finish();
    if (progress)
        progress(done);
    // An exception from a deletion, finish or progress skips this line, so the earlier items'
    // deletions are not kept either.
    t.commit();
    return deleted;
}

} // namespace

const std::vector<ClearItem>& historyClearItems()
{
    static const std::vector<ClearItem> items = {
        byDate("Chk_ghts", "清除已还图书数据", "lentbook", "ghrq", "tszt", "已还"),
        byDate("Chk_ghqk", "清除已还期刊数据", "lentqikan", "ghrq", "qkzt", "已还"),
        byDate("Chk_zxts", "清除注销图书数据", "zxbook", "zxrq"),
        byDate("Chk_zxqk", "清除注销期刊数据", "zxqikan", "zxrq"),
        byDate("Chk_ysts", "清除遗失图书数据", "lostbook", "clrq"),
        byDate("Chk_ysqk", "清除遗失期刊数据", "lostqikan", "clrq"),
        byDate("Chk_fk", "清除罚款记录数据", "fakuan", "fkrq"),
        byDate("Chk_chongzhi", "充退押金数据", "chongzhi", "czrq"),
    };
    return items;
}

const std::vector<ClearItem>& baseClearItems()
{
    static const std::vector<ClearItem> items = {
        whole("Chk_book", "图书资料数据", {QStringLiteral("book")}),
        whole("Chk_qikan", "期刊资料数据", {QStringLiteral("qikan")}),
        whole("Chk_reader", "读者资料数据", {QStringLiteral("reader"), QStringLiteral("readerlent_tj")}),
        whole("Chk_fakuan", "罚款资料数据", {QStringLiteral("fakuan")}),
        whole("Chk_kaiben", "图书开本数据", {QStringLiteral("tskb")}),
        whole("Chk_yuzhong", "图书语种数据", {QStringLiteral("tsyz")}),
        whole("Chk_place", "存放书架数据", {QStringLiteral("place")}),
        whole("Chk_cbs", "出版社类别数据", {QStringLiteral("publish")}),
        whole("Chk_booklb", "图书分类数据", {QStringLiteral("booklb")}),
        whole("Chk_zhouqi", "期刊出版周期数据", {QStringLiteral("zhouqi")}),
        whole("Chk_dzlb", "读者类别数据", {QStringLiteral("dzlb")}),
        whole("Chk_dept", "读者单位或部门数据", {QStringLiteral("dzbm")}),
    };
    return items;
}

int clearHistory(Database& db, const QSet<QString>& chosenBoxes, const QDate& from, const QDate& to,
                 const ClearProgress& progress)
{
    // Year-first, zero-padded text sorts in date order, which BETWEEN needs when it compares text.
    // A from later than to matches no row.
    const QString f = from.toString(QStringLiteral("yyyy-MM-dd"));
    const QString e = to.toString(QStringLiteral("yyyy-MM-dd"));
    return runClearing(db, historyClearItems(), chosenBoxes, progress, [&](const ClearItem& item) {
        // Names come from the fixed list above; the dates and states are bound.
        QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 BETWEEN :from AND :to").arg(item.tables.front(), item.dateColumn);
        QVariantMap params{{QStringLiteral(":from"), f}, {QStringLiteral(":to"), e}};
        // For Chk_ghts this gives DELETE FROM lentbook WHERE ghrq BETWEEN :from AND :to AND tszt =
        // :state; Chk_zxts stops after the dates.
        if (!item.stateColumn.isEmpty()) {
            sql += QStringLiteral(" AND %1 = :state").arg(item.stateColumn);
            params.insert(QStringLiteral(":state"), item.stateValue);
        }
        return execSql(db, sql, params);
    });
}

int clearBaseTables(Database& db, const QSet<QString>& chosenBoxes, const ClearProgress& progress)
{
    bool aroundTotals = false;
    const int n = runClearing(db, baseClearItems(), chosenBoxes, progress, [&](const ClearItem& item) {
        int n = 0;
        for (const QString& table : item.tables) {
            // Fired row by row, the footers' triggers would cost the engine
            // its truncation of the whole table (1,000,000 books: 58 s
            // against 5 s): they step aside, and the totals are built anew.
            const QList<HeldTrigger> held = setTriggersAside(db, table, QStringLiteral("%\\_totals\\_%"));
            n += execSql(db, QStringLiteral("DELETE FROM %1").arg(table));
            putTriggersBack(db, held);
            // Stays true once any table had triggers set aside, even if a later table has none.
            // The totals are then rebuilt once, after the last item and before the commit.
            aroundTotals = aroundTotals || !held.isEmpty();
        }
        return n;
    }, [&] {
        if (aroundTotals)
            db.execScript(QString::fromUtf8(keptTotalsBuild()));
    });
    return n;
}

} // namespace zorvik

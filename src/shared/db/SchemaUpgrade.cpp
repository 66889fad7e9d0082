#include "shared/db/SchemaUpgrade.h"

#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "shared/db/Transaction.h"

namespace zorvik {

// Installed databases are never rebuilt, so whatever a new program needs in
// the schema reaches them here. Append only, one line per step, numbered on
// from the last; never change a step that has shipped. Each step is
// idempotent and its object goes into data/schema.sql as well, so that a new
// database starts at the last number.
const std::vector<SchemaStep>& schemaSteps()
{
    static const std::vector<SchemaStep> steps = {
        // {1, "CREATE INDEX IF NOT EXISTS name ON table (columns)"},
        // Rankings and category statistics.
        {1, "CREATE INDEX IF NOT EXISTS book_jccs ON book (jccs)"},
        {2, "CREATE INDEX IF NOT EXISTS book_figures ON book (tsbh, flh, tsjg, jccs, zt)"},
        {3, "CREATE INDEX IF NOT EXISTS book_registered ON book (djrq, flh, tsjg, jccs, zt, tsbh)"},
        {4, "CREATE INDEX IF NOT EXISTS qikan_jccs ON qikan (jccs)"},
        {5, "CREATE INDEX IF NOT EXISTS qikan_figures ON qikan (qkbh, flh, qkjg, jccs, zt)"},
        {6, "CREATE INDEX IF NOT EXISTS qikan_registered ON qikan (djrq, flh, qkjg, jccs, zt, qkbh)"},
        {7, "CREATE INDEX IF NOT EXISTS reader_ljjs ON reader (ljjs)"},
        {8, "CREATE INDEX IF NOT EXISTS reader_dzlb_ljjs ON reader (dzlb, ljjs)"},
        {9, "CREATE INDEX IF NOT EXISTS reader_dzbm_ljjs ON reader (dzbm, ljjs)"},
        {10, "CREATE INDEX IF NOT EXISTS reader_dzxb_ljjs ON reader (dzxb, ljjs)"},
        {11, "CREATE INDEX IF NOT EXISTS lentbook_jsrq_tsbh ON lentbook (jsrq, tsbh)"},
        {12, "CREATE INDEX IF NOT EXISTS lentqikan_jcrq_qkbh ON lentqikan (jcrq, qkbh)"},
        {13, "CREATE INDEX IF NOT EXISTS readerlent_tj_range ON readerlent_tj (jcrq, dzbh, jcsl)"},
        // The category filter's index, widened to cover the footer totals.
        {14, "DROP INDEX IF EXISTS book_flh; CREATE INDEX IF NOT EXISTS book_flh_sums ON book (flh, tsjg, jccs)"},
        {15, "DROP INDEX IF EXISTS qikan_flh; CREATE INDEX IF NOT EXISTS qikan_flh_sums ON qikan (flh, qkjg, jccs)"},
        // The loan browses' footers: the joins and the summed columns from the index.
        {16, "CREATE INDEX IF NOT EXISTS lentbook_footer ON lentbook (tsbh, dzbh, cqts, cqfk)"},
        {17, "CREATE INDEX IF NOT EXISTS lentqikan_footer ON lentqikan (qkbh, dzbh, cqts, cqfk)"},
        // The desks' initials lookup scans these instead of the item tables.
        {18, "CREATE INDEX IF NOT EXISTS book_pyjm ON book (pyjm); CREATE INDEX IF NOT EXISTS qikan_pyjm ON qikan (pyjm)"},
        // The deposit movements' net footer, of all readers or of one, from the index.
        {19, "DROP INDEX IF EXISTS chongzhi_dzbh; CREATE INDEX IF NOT EXISTS chongzhi_dzbh_czje ON chongzhi (dzbh, czje)"},
        // The loss browses' footers: the joins and the fine from the index.
        {20, "DROP INDEX IF EXISTS lostbook_tsbh; CREATE INDEX IF NOT EXISTS lostbook_footer ON lostbook (tsbh, dzbh, fkje)"},
        {21, "DROP INDEX IF EXISTS lostqikan_qkbh; CREATE INDEX IF NOT EXISTS lostqikan_footer ON lostqikan (qkbh, dzbh, fkje)"},
        // The overdue lists: open loans newest first, and their footers, from the index.
        {22, "CREATE INDEX IF NOT EXISTS lentbook_overdue ON lentbook (tszt, sfzx, id, yhrq, tsbh, dzbh)"},
        {23, "CREATE INDEX IF NOT EXISTS lentqikan_overdue ON lentqikan (qkzt, sfzx, id, yhrq, qkbh, dzbh)"},
        // The reader columns every loan, loss and overdue list shows, from the
        // index: without it the planner builds a temporary index of all
        // readers for each first screen.
        {24, "CREATE INDEX IF NOT EXISTS reader_dzbh_names ON reader (dzbh, dzxm, dzxb, dzlb, dzbm)"},
        // The overdue footers in item-number order, so that the items' index
        // is walked once instead of paged in and out of a small cache.
        {25, "CREATE INDEX IF NOT EXISTS lentbook_overdue_items ON lentbook (tszt, sfzx, tsbh, yhrq, dzbh); "
             "CREATE INDEX IF NOT EXISTS lentqikan_overdue_items ON lentqikan (qkzt, sfzx, qkbh, yhrq, dzbh)"},
        // Searches by a reader's name start from the few readers of that name.
        {26, "CREATE INDEX IF NOT EXISTS reader_dzxm ON reader (dzxm)"},
        // A copy built while steps 20-21 made the overdue indexes is past 21
        // without the loss footers: made here again, a no-op where they are.
        {27, "DROP INDEX IF EXISTS lostbook_tsbh; CREATE INDEX IF NOT EXISTS lostbook_footer ON lostbook (tsbh, dzbh, fkje); "
             "DROP INDEX IF EXISTS lostqikan_qkbh; CREATE INDEX IF NOT EXISTS lostqikan_footer ON lostqikan (qkbh, dzbh, fkje)"},
        // reader_dzbh_names begins with the number and serves every lookup
        // by it; the narrower index only cost each write to a reader.
        {28, "DROP INDEX IF EXISTS reader_dzbh"},
        // A loan's written-off flag is 0 or 1: one left empty by rows from
        // elsewhere is read as 0 and can no longer be written, so the one
        // open-loan test (status and flag 0) keeps its indexes and misses none.
        {29, "UPDATE lentbook SET sfzx = 0 WHERE sfzx IS NULL; UPDATE lentqikan SET sfzx = 0 WHERE sfzx IS NULL; "
             "CREATE TRIGGER IF NOT EXISTS lentbook_sfzx_insert AFTER INSERT ON lentbook WHEN new.sfzx IS NULL BEGIN UPDATE lentbook SET sfzx = 0 WHERE id = new.id; END; "
             "CREATE TRIGGER IF NOT EXISTS lentbook_sfzx_update AFTER UPDATE OF sfzx ON lentbook WHEN new.sfzx IS NULL BEGIN UPDATE lentbook SET sfzx = 0 WHERE id = new.id; END; "
             "CREATE TRIGGER IF NOT EXISTS lentqikan_sfzx_insert AFTER INSERT ON lentqikan WHEN new.sfzx IS NULL BEGIN UPDATE lentqikan SET sfzx = 0 WHERE id = new.id; END; "
             "CREATE TRIGGER IF NOT EXISTS lentqikan_sfzx_update AFTER UPDATE OF sfzx ON lentqikan WHEN new.sfzx IS NULL BEGIN UPDATE lentqikan SET sfzx = 0 WHERE id = new.id; END;"},
    };
    return steps;
}

int programSchemaVersion()
{
    const auto& steps = schemaSteps();
    return steps.empty() ? 0 : steps.back().version;
}

int schemaVersionOf(Database& db) { return scalar(db, QStringLiteral("PRAGMA user_version")).toInt(); }

namespace {

int lastVersion(const std::vector<SchemaStep>& steps) { return steps.empty() ? 0 : steps.back().version; }

void refuseNewer(int found, int known)
{
    if (found > known)
        throw DbError(QStringLiteral("数据库文件来自较新版本的程序（数据库版本 %1，本程序只认识到版本 %2），"
                                     "不能用本程序打开，请使用新版本的程序！")
                          .arg(found)
                          .arg(known));
}

} // namespace

void upgradeSchema(Database& db) { upgradeSchema(db, schemaSteps()); }

void upgradeSchema(Database& db, const std::vector<SchemaStep>& steps)
{
    const int target = lastVersion(steps);
    int version = schemaVersionOf(db);
    refuseNewer(version, target);
    if (version == target)
        return;
    Transaction t(db);
    // Read again under the write lock: another copy may have upgraded it.
    version = schemaVersionOf(db);
    refuseNewer(version, target);
    for (const SchemaStep& step : steps) {
        if (step.version <= version)
            continue;
        try {
            db.execScript(QString::fromUtf8(step.sql));
        } catch (const DbError& e) {
            throw DbError(QStringLiteral("数据库结构升级到版本 %1 时失败，数据库未作任何改动：%2")
                              .arg(step.version)
                              .arg(e.text()));
        }
    }
    db.execScript(QStringLiteral("PRAGMA user_version = %1").arg(target));
    t.commit();
}

} // namespace zorvik

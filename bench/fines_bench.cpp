// The fines ledger on 1,000,000 fines of 100,000 readers: the first screen,
// the footer, a leaf filter and a search, each beside its statement run bare
// on SQLCipher.
//
//   fines_bench [folder]    (default /tmp/zorvik-fines-bench; the data is kept)

#include "circulation/Fines.h"
#include "circulation/Tfrmfakuanmanage.h"
#include "shared/SearchCondition.h"
#include "shared/TDM.h"
#include "shared/db/Database.h"
#include "shared/db/QueryModel.h"
#include "shared/state.h"
#include "shared/ui/DataGrid.h"
#include "BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>

using namespace zorvik;
using namespace zorvik_bench;

namespace {

// Measures the fines window as a user would meet it and prints bare SQL times beside each step.
// WindowBench receives generate to fill the database, and main then builds the window, reads its
// footer, picks a leaf of the tree and applies a search. Each window step is timed before its bare
// statements, so these cannot warm the page cache for it. The later steps work on the same open
// window, so their order matters.
const int kFines = scaled(1000000);
const int nReaders = scaled(kReaders);

void generate(Database& db)
{
    sqlite3* h = db.handle();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO reader (dzbh, dzxm, dzxb, dzlb, dzbm, syyj, zt) VALUES (?, '读者', '男', '普通读者', '部门', 100, '正常')",
                       -1, &st, nullptr);
    for (int i = 1; i <= nReaders; ++i) {
        bindText(st, 1, readerNumber(i));
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    const char* reasons[] = {"图书逾期归还", "期刊逾期归还", "图书遗失", "期刊遗失"};
    const char* ways[] = {"从押金里扣", "现金支付", "以后再罚"};
    sqlite3_prepare_v2(h,
                       "INSERT INTO fakuan (fkyy, fjzf, fkje, fkrq, fkjsr, dzbh, zlid, zlmc, price, zllb, jcrq, jcjsr, yhrq) "
                       "VALUES (?, ?, ?, '2026-05-01', '系统管理员', ?, ?, '图书馆藏书名', 35, ?, '2026-01-05', '系统管理员', '2026-02-05')",
                       -1, &st, nullptr);
    for (int i = 1; i <= kFines; ++i) {
        // Reason and kind agree because 4 is even: odd i gives one of the two 期刊 reasons here and
        // 期刊 as the kind below, even i gives 图书 in both.
        bindText(st, 1, QByteArray(reasons[i % 4]));
        // Every third fine gets 以后再罚, the value the leaf step filters on: 333,333 of 1,000,000.
        bindText(st, 2, QByteArray(ways[i % 3]));
        // Amounts run from 0.0 to 49.9; fine 1234 gets 23.4.
        sqlite3_bind_double(st, 3, (i % 500) / 10.0);
        // The remainder plus one stays within 1 to nReaders, so every fine belongs to a reader
        // inserted above.
        bindText(st, 4, readerNumber(1 + i % nReaders));
        bindText(st, 5, QStringLiteral("T%1").arg(i, 8, 10, QLatin1Char('0')).toUtf8());
        bindText(st, 6, i % 2 ? QStringLiteral("期刊").toUtf8() : QStringLiteral("图书").toUtf8());
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

// Binds the values to the question marks in order, steps through all rows without reading a
// column, and returns the milliseconds from prepare to finalize.
double bare(sqlite3* h, const QString& sql, const QStringList& values)
{
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr);
    for (int i = 0; i < values.size(); ++i)
        bindText(st, i + 1, values[i].toUtf8());
    while (sqlite3_step(st) == SQLITE_ROW) {
    }
    sqlite3_finalize(st);
    return ms(t);
}

} // namespace

int main(int argc, char** argv)
{
    WindowBench bench(argc, argv, "/tmp/zorvik-fines-bench", generate, kAdministrator);
    TDM& dm = bench.dm;
    sqlite3* h = dm.FDCon1.handle();

    QElapsedTimer t;
    t.start();
    Tfrmfakuanmanage w;
    const double built = ms(t);
    // The time spent in the constructor is added, so the figure covers building the window as well
    // as showing it.
    const double first = built + timedFirstScreen(&w, w.grid(), QStringLiteral("first screen"));
    std::printf("first screen: %.0f ms (target <= 100)\n", first);
    t.restart();
    requireFooter(w.grid(), QStringLiteral("footer"));
    const double footer = ms(t);
    // Two bare counterparts of the footer: this one walks the whole list, while the next adds up
    // the rows of fakuan_totals, where sum(n) takes the place of count(*).
    const double footerBare = bare(h, QStringLiteral("select count(*), sum(fkje), sum(price) from (") + fineListSelect() + ")", {});
    const double keptBare = bare(h, QStringLiteral("select sum(n), sum(fkje), sum(price) from fakuan_totals"), {});
    std::printf("footer after it: %.1f ms, %s rows; bare kept %.1f ms, walking %.0f ms\n", footer,
                qPrintable(w.grid()->footerCountText()), keptBare, footerBare);

    // The search must be recursive, since without that flag findItems looks only at the top level
    // of the tree.
    const auto leaf = w.treeWidget()->findItems(QStringLiteral("以后再罚"), Qt::MatchExactly | Qt::MatchRecursive);
    // Must come before leaf.first() below, which needs a list that is not empty.
    requireWork(!leaf.isEmpty(), QStringLiteral("leaf"), QStringLiteral("no leaf 以后再罚 in the tree"));
    t.restart();
    w.treeWidget()->setCurrentItem(leaf.first());
    // Runs the events that the selection has queued, so that their work falls inside the measured
    // time.
    QApplication::processEvents();
    requireFooter(w.grid(), QStringLiteral("leaf footer"));
    requireRows(w.grid(), QStringLiteral("leaf"));
    const double leafMs = ms(t);
    const double leafBare = bare(h, QStringLiteral("select count(*), sum(fkje), sum(price) from (") + fineListSelect()
                                        + " where fakuan.fjzf=?)", {QStringLiteral("以后再罚")});
    // The alias fakuan lets the same condition, fakuan.fjzf=?, work on the totals table.
    const double leafKept = bare(h, QStringLiteral("select sum(n), sum(fkje), sum(price) from fakuan_totals as fakuan where fakuan.fjzf=?"),
                                 {QStringLiteral("以后再罚")});
    std::printf("leaf with footer: %.1f ms, %s rows; bare kept %.1f ms, walking %.0f ms\n", leafMs,
                qPrintable(w.grid()->footerCountText()), leafKept, leafBare);

    SearchCondition c;
    // Every generated title is 图书馆藏书名 and contains 藏书, so the search keeps all the fines and its
    // footer has to cover the full ledger.
    c.addText(QStringLiteral("fakuan.zlmc"), QStringLiteral("藏书"), false);
    t.restart();
    c.applyTo(dm.FDQy_Fakuan, fineListSelect(), QStringLiteral("id desc"));
    QApplication::processEvents();
    requireFooter(w.grid(), QStringLiteral("search footer"));
    requireRows(w.grid(), QStringLiteral("search"));
    const double searchMs = ms(t);
    // The pattern starts with a wildcard, so no index can narrow the search and SQLite tests the
    // title of each fine.
    const double searchBare = bare(h, QStringLiteral("select count(*), sum(fkje), sum(price) from (") + fineListSelect()
                                          + " where fakuan.zlmc like ?)", {QStringLiteral("%藏书%")});
    std::printf("search with footer: %.0f ms, %s rows; bare %.0f ms\n", searchMs, qPrintable(w.grid()->footerCountText()), searchBare);
    return 0;
}

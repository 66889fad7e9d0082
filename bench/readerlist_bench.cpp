// Figures of the reader list on 100,000 readers (a fifth with a 20 KB photo)
// and 1,000,000 loans in a real installation: the first screen with its
// footers (the footer after the first rows beside the bare kept statement and
// the walk it replaces), a category leaf, a name-contains search beside the
// bare SQLCipher statement, memory after scrolling the whole list, and
// deleting a reader with 500 loans.
//
//   readerlist_bench [folder [readers]]
//       (default /tmp/zorvik-readerlist-bench and 100,000 readers; the data is
//       kept, and a folder keeps the number of readers it was made with)
//   readerlist_bench --new-process folder [rounds]
//       the list from the click to its rows and footer on the screen, each
//       round in a fresh process on a folder already made (default 7 rounds)

#include "app/Installation.h"
#include "readers/Readers.h"
#include "readers/ReaderChoice.h"
#include "readers/Tfrmreadermanage.h"
#include "readers/Tfrmreadersearch_select.h"
#include "readers/ui/ReaderTree.h"
#include "shared/Environment.h"
#include "shared/InstallSettings.h"
#include "shared/SearchCondition.h"
#include "shared/TDM.h"
#include "shared/db/Database.h"
#include "shared/db/QueryModel.h"
#include "shared/db/SchemaUpgrade.h"
#include "shared/state.h"
#include "shared/ui/DataGrid.h"
#include "BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <memory>
#include <cstdio>
#include <sqlcipher/sqlite3.h>

using namespace zorvik;
using namespace zorvik_bench;

namespace {

const char* const kCategories[] = {"普通读者", "教师", "学生", "职工", "校外读者"};
const char* const kSurnames[] = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴",
                                 "徐", "孙", "马", "朱", "胡", "郭", "何", "林", "高", "罗"};

void step(sqlite3_stmt* st)
{
    sqlite3_step(st);
    sqlite3_reset(st);
}

void bindText(sqlite3_stmt* st, int i, const QByteArray& v) { sqlite3_bind_text(st, i, v.constData(), v.size(), SQLITE_TRANSIENT); }

// The reader totals' update trigger as step 31 made it, from that step's text.
QByteArray firstReaderUpdateTrigger()
{
    for (const SchemaStep& step : schemaSteps())
        if (step.version == 31) {
            const QByteArray sql(step.sql);
            const int from = sql.indexOf("CREATE TRIGGER IF NOT EXISTS readerlist_totals_update");
            return sql.mid(from, sql.indexOf("END;", from) + 4 - from);
        }
    return {};
}

// The readers a new data set is made with.
int gReaders = kReaders;

void generate(Database& db)
{
    db.execScript(QStringLiteral("INSERT INTO dzlb (lbmc) VALUES ('教师'), ('学生'), ('职工'), ('校外读者')"));
    sqlite3* h = db.handle();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO reader (dzbh,dzxm,pyjm,dzxb,dzlb,dzbm,regdate,lxdh,syyj,bcjs,ljjs,cqcs,zt,pic_type,photo,bz,zhjsrq)"
                       " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       -1, &st, nullptr);
    QByteArray photo(20 * 1024, Qt::Uninitialized);
    QRandomGenerator rng(7);
    for (int i = 1; i <= gReaders; ++i) {
        bindText(st, 1, QStringLiteral("D%1").arg(i, 7, 10, QLatin1Char('0')).toUtf8());
        bindText(st, 2, (QString::fromUtf8(kSurnames[i % 20]) + QStringLiteral("读者%1").arg(i)).toUtf8());
        bindText(st, 3, "DZ");
        bindText(st, 4, i % 2 ? QStringLiteral("男").toUtf8() : QStringLiteral("女").toUtf8());
        bindText(st, 5, QByteArray(kCategories[i % 5]));
        bindText(st, 6, QStringLiteral("部门%1").arg(i % 60).toUtf8());
        bindText(st, 7, "2026-01-05");
        bindText(st, 8, "13800000000");
        sqlite3_bind_double(st, 9, 50.0 + i % 100);
        sqlite3_bind_int(st, 10, i % 3);
        sqlite3_bind_int(st, 11, i % 40);
        sqlite3_bind_int(st, 12, i % 4);
        bindText(st, 13, i % 50 ? QStringLiteral("正常").toUtf8() : QStringLiteral("挂失").toUtf8());
        if (i % 5 == 0) {
            for (int k = 0; k < photo.size(); k += 4) {
                const quint32 r = rng.generate();
                std::memcpy(photo.data() + k, &r, 4);
            }
            bindText(st, 14, "jpg");
            sqlite3_bind_blob(st, 15, photo.constData(), photo.size(), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(st, 14);
            sqlite3_bind_null(st, 15);
        }
        bindText(st, 16, "备注");
        bindText(st, 17, "2026-12-01");
        step(st);
    }
    sqlite3_finalize(st);
    std::printf("readers written\n");
    std::fflush(stdout);
    sqlite3_prepare_v2(h, "INSERT INTO lentbook (dzbh,tsbh,jsrq,jsjsr,yhrq,ghrq,tszt,sfzx) VALUES (?,?,?,?,?,?,?,0)", -1, &st,
                       nullptr);
    for (int i = 1; i <= kLoans; ++i) {
        // Ten loans per reader, in the order of lending.
        bindText(st, 1, QStringLiteral("D%1").arg(1 + (i - 1) / std::max(1, kLoans / gReaders), 7, 10, QLatin1Char('0')).toUtf8());
        bindText(st, 2, QStringLiteral("T%1").arg(i % 200000, 8, 10, QLatin1Char('0')).toUtf8());
        bindText(st, 3, "2026-01-05");
        bindText(st, 4, QStringLiteral("系统管理员").toUtf8());
        bindText(st, 5, "2026-02-05");
        bindText(st, 6, "2026-02-01");
        bindText(st, 7, QStringLiteral("已还").toUtf8());
        step(st);
    }
    sqlite3_finalize(st);
}

// The same statement on the bare handle, every row stepped through.
double bareScan(sqlite3* h, const QByteArray& sql, const QByteArray& value, int* rows)
{
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
    sqlite3_bind_text(st, 1, value.constData(), value.size(), SQLITE_TRANSIENT);
    *rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        ++*rows;
    sqlite3_finalize(st);
    return ms(t);
}

} // namespace

// The reader list made at the click and shown, as the main window's menu
// does, timed to its first rows and to its rows and footer painted; null,
// without figures, when they were not or are not the list's own.
std::unique_ptr<Tfrmreadermanage> openTimed(double* rows, double* footer)
{
    QElapsedTimer t;
    t.start();
    auto w = std::make_unique<Tfrmreadermanage>();
    if (!timeFirstScreen(w.get(), w->grid(), QStringLiteral("dzbh"), t, rows, footer))
        return nullptr;
    return w;
}

// One fresh process: the list from the click to its rows and to its footer
// painted, in ms on one line; exit 1 when the list shown is not its own.
int firstScreenRound(int argc, char** argv)
{
    WindowBench bench(argc, argv, "/tmp/zorvik-readerlist-bench", generate, kAdministrator);
    paintAsTheRunningProgram();
    double rows = 0, footer = 0;
    if (!openTimed(&rows, &footer))
        return 1;
    std::printf("%.1f %.1f\n", rows, footer);
    return 0;
}

// The first screen in fresh processes, after one not counted; medians.
int firstScreenRounds(const QString& self, const QString& folder, int rounds)
{
    printLoad();
    std::vector<double> rows, footer;
    for (int round = 0; round <= rounds; ++round) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(self, {QStringLiteral("--round"), folder});
        p.waitForFinished(-1);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "no figures: a round did not show the list\n");
            return 1;
        }
        const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split('\n').last().split(' ');
        if (round == 0)
            continue;
        rows.push_back(f.value(0).toDouble());
        footer.push_back(f.value(1).toDouble());
    }
    const auto range = [](const std::vector<double>& v) {
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        return QStringLiteral("%1-%2").arg(*lo, 0, 'f', 0).arg(*hi, 0, 'f', 0);
    };
    std::printf("new process, median of %d: click to the first rows painted %.0f ms (%s), to rows and footer painted %.0f ms (%s)"
                " (target <= 100)\n",
                rounds, median(rows), qPrintable(range(rows)), median(footer), qPrintable(range(footer)));
    printLoad();
    return 0;
}

int main(int argc, char** argv)
{
    // --new-process folder [rounds]: the first screen alone, each in a fresh process.
    if (argc > 2 && std::strcmp(argv[1], "--round") == 0) {
        char* args[] = {argv[0], argv[2], nullptr};
        int n = 2;
        return firstScreenRound(n, args);
    }
    if (argc > 2 && std::strcmp(argv[1], "--new-process") == 0) {
        QCoreApplication app(argc, argv);
        return firstScreenRounds(QCoreApplication::applicationFilePath(), QString::fromLocal8Bit(argv[2]),
                                 argc > 3 ? std::max(1, std::atoi(argv[3])) : 7);
    }
    if (argc > 2)
        gReaders = std::max(1, std::atoi(argv[2]));
    WindowBench bench(argc, argv, "/tmp/zorvik-readerlist-bench", generate, kAdministrator);
    TDM& dm = bench.dm;
    printLoad();

    for (int pass = 0; pass < 2; ++pass) {
        const char* when = pass ? "again" : "first in the process";
        double rows = 0, footer = 0;
        const std::unique_ptr<Tfrmreadermanage> shown = openTimed(&rows, &footer);
        if (!shown)
            return 1;
        Tfrmreadermanage& w = *shown;
        QElapsedTimer t;
        std::printf("click to rows and footer painted (%s): %.0f ms, %s rows, deposits %s (target <= 100)\n", when, footer,
                    qPrintable(w.grid()->footerCountText()), qPrintable(w.grid()->footerText(QStringLiteral("syyj"))));
        // The footer's own statements bare: what the database keeps, and the
        // walk of every reader it replaces.
        const double kept = bestOf([&] {
            runBare(dm.FDCon1.handle(), "SELECT sum(n), sum(syyj), sum(bcjs), sum(ljjs), sum(cqcs) FROM readerlist_totals AS reader");
        });
        const double walk = bestOf(
            [&] {
                runBare(dm.FDCon1.handle(),
                        "SELECT count(*),sum(round(syyj * 100)),sum(bcjs),sum(ljjs),sum(cqcs) FROM (select id,dzbh,dzxm,pyjm,"
                        "dzxb,dzlb,dzbm,regdate,lxdh,syyj,bcjs,ljjs,cqcs,zt,pic_type,bz,zhjsrq from reader)");
            },
            3);
        std::printf("click to the first rows painted %.0f ms, footer painted after them %.1f ms; bare kept statement %.2f ms, "
                    "bare walk it replaces %.0f ms\n",
                    rows, footer - rows, kept, walk);
        if (pass == 0) {
            // What the schema step costs an installed database once: the
            // totals built from every reader (rolled back).
            QElapsedTimer b;
            b.start();
            runBare(dm.FDCon1.handle(), "BEGIN");
            runBare(dm.FDCon1.handle(), "DELETE FROM readerlist_totals");
            runBare(dm.FDCon1.handle(),
                    "INSERT INTO readerlist_totals (dzxb, dzlb, zt, n, syyj, bcjs, ljjs, cqcs) SELECT dzxb, dzlb, zt, count(*),"
                    " ifnull(sum(round(syyj * 100)), 0), ifnull(sum(bcjs), 0), ifnull(sum(ljjs), 0), ifnull(sum(cqcs), 0)"
                    " FROM reader NOT INDEXED GROUP BY dzxb, dzlb, zt");
            const double built = ms(b);
            runBare(dm.FDCon1.handle(), "ROLLBACK");
            std::printf("building the reader totals once (rolled back): %.0f ms\n", built);
            // What the triggers cost a write of a reader's counters, as a
            // lending or return makes it: 1,000 of them in one transaction,
            // each prepared anew as the program prepares it, with the reader
            // totals' triggers, with their first form (one trigger of four
            // statements for groups and counters alike) and without them,
            // in turn.
            // A data set made or upgraded by another build of the same
            // schema version can lack this one's triggers: no figure then.
            const bool ownTriggers = scalar(dm.FDCon1, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"
                                                                      " AND name = 'readerlist_totals_counters'"))
                                         .toInt()
                == 1;
            if (!ownTriggers)
                std::printf("the data set lacks this program's reader totals triggers: no figure for the counters' writes\n");
            const QByteArray firstForm = firstReaderUpdateTrigger();
            const char* const kinds[] = {"with the reader totals", "with their first trigger", "without them"};
            std::vector<double> times[3];
            for (int round = 0; ownTriggers && round < 9; ++round) {
                const int kind = (round + round / 3) % 3;
                runBare(dm.FDCon1.handle(), "BEGIN");
                if (kind > 0) {
                    runBare(dm.FDCon1.handle(), "DROP TRIGGER readerlist_totals_update");
                    runBare(dm.FDCon1.handle(), "DROP TRIGGER readerlist_totals_counters");
                }
                if (kind == 1)
                    runBare(dm.FDCon1.handle(), firstForm.constData());
                QElapsedTimer c;
                c.start();
                for (int k = 0; k < 1000; ++k)
                    runBare(dm.FDCon1.handle(), "UPDATE reader SET bcjs = bcjs + 1, ljjs = ljjs + 1 WHERE dzbh = ?",
                            {readerNumber(1 + int((qint64(k) * 7919 + round) % gReaders))});
                times[kind].push_back(ms(c));
                runBare(dm.FDCon1.handle(), "ROLLBACK");
            }
            if (ownTriggers) {
                std::printf("1,000 writes of a reader's counters (rolled back), median of 3:");
                for (int kind = 0; kind < 3; ++kind)
                    std::printf(" %s %.1f ms%s", kinds[kind], median(times[kind]), kind < 2 ? "," : "");
                std::printf("; ratio %.2f (first trigger %.2f) (target <= 1.2)\n", median(times[0]) / median(times[2]),
                            median(times[1]) / median(times[2]));
            }
        }

        // A category leaf, then the sex node (half the readers) and a state node.
        for (const char* node : {"教师", "男", "正常"}) {
            const auto leaf = w.readerTree()->findItems(QString::fromUtf8(node), Qt::MatchExactly | Qt::MatchRecursive);
            if (leaf.isEmpty())
                continue;
            t.restart();
            w.readerTree()->setCurrentItem(leaf.first());
            QApplication::processEvents();
            const double rows = ms(t);
            zorvik_bench::waitForFooter(w.grid());
            std::printf("tree node %s (%s): first rows %.0f ms, footer %.0f ms, %s rows (target <= 100 / 300)\n", node, when,
                        rows, ms(t), qPrintable(w.grid()->footerCountText()));
        }

        // Name contains: the list's search against the bare statement.
        std::vector<double> grid, bare;
        int bareRows = 0;
        for (int k = 0; k < 5; ++k) {
            SearchCondition c;
            c.addText(QStringLiteral("dzxm"), QStringLiteral("读者1234"), false);
            t.restart();
            c.applyTo(dm.FDQy_Reader, readerListSelect(), QStringLiteral("id"));
            zorvik_bench::waitForFooter(w.grid());
            grid.push_back(ms(t));
            bare.push_back(bareScan(dm.FDCon1.handle(),
                                    (readerListSelect() + QStringLiteral(" where dzxm like '%' || ? || '%' order by id")).toUtf8(),
                                    QStringLiteral("读者1234").toUtf8(), &bareRows));
        }
        std::printf("name contains (%s): list %.0f ms, %s rows; bare statement %.0f ms, %d rows; ratio %.2f (target <= 1.5)\n",
                    when, median(grid), qPrintable(w.grid()->footerCountText()), median(bare), bareRows,
                    median(grid) / median(bare));

        if (pass == 1) {
            w.readerTree()->setCurrentItem(w.readerTree()->topLevelItem(0));
            QApplication::processEvents();
            zorvik_bench::waitForFooter(w.grid());
            std::printf("resident before scrolling %ld KB\n", zorvik_bench::rssKb("VmRSS:"));
            t.restart();
            QScrollBar* bar = w.grid()->view()->verticalScrollBar();
            const int stepSize = std::max(1, bar->maximum() / 2000);
            for (int v = 0; v <= bar->maximum(); v += stepSize) {
                bar->setValue(v);
                w.grid()->view()->viewport()->repaint();
            }
            bar->setValue(bar->maximum());
            w.grid()->view()->viewport()->repaint();
            std::printf("scroll to the end: %.0f ms; cached pages %d; resident %ld KB, peak %ld KB (target < 200 MB)\n", ms(t),
                        w.grid()->model()->cachedPages(), zorvik_bench::rssKb("VmRSS:"), zorvik_bench::rssKb("VmHWM:"));

            // A reader with 500 loans, added anew each run, then deleted.
            std::vector<double> times;
            for (int k = 0; k < 5; ++k) {
                dm.FDCon1.execScript(QStringLiteral(
                    "INSERT INTO reader (dzbh, dzxm, zt) VALUES ('BENCH', '测试', '正常');"
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)"
                    " INSERT INTO lentbook (dzbh, tsbh, tszt) SELECT 'BENCH', 'T' || i, '已还' FROM n;"));
                const qint64 id = scalar(dm.FDCon1, QStringLiteral("select id from reader where dzbh='BENCH'")).toLongLong();
                t.restart();
                const ReaderCheck r = deleteReaders(dm.FDCon1, {{id, QStringLiteral("BENCH"), QString()}});
                times.push_back(ms(t));
                if (!r.ok())
                    std::printf("delete refused\n");
            }
            std::printf("delete a reader with 500 loans: median %.1f ms of 5 (target <= 100)\n", median(times));
        }
        {
            // The reader search dialog: opening with its footer, then its
            // name-contains search beside the same bare statement.
            t.restart();
            Tfrmreadersearch_select dialog;
            dialog.show();
            QApplication::processEvents();
            zorvik_bench::waitForFooter(dialog.grid());
            std::printf("reader search dialog with footer (%s): %.0f ms, %s rows (target <= 300)\n", when, ms(t),
                        qPrintable(dialog.grid()->footerCountText()));
            std::vector<double> search, bareSearch;
            for (int k = 0; k < 5; ++k) {
                dialog.Edtdzxm->setText(QStringLiteral("读者1234"));
                t.restart();
                dialog.BtnSearchClick();
                zorvik_bench::waitForFooter(dialog.grid());
                search.push_back(ms(t));
                bareSearch.push_back(bareScan(dm.FDCon1.handle(),
                                              (readerListSelect() + QStringLiteral(" where (dzxm like ?1 or pyjm like ?1) order by id"))
                                                  .toUtf8(),
                                              QStringLiteral("%读者1234%").toUtf8(), &bareRows));
            }
            std::printf("search dialog name contains (%s): %.0f ms, %s rows; bare %.0f ms; ratio %.2f (target <= 1.5)\n", when,
                        median(search), qPrintable(dialog.grid()->footerCountText()), median(bareSearch),
                        median(search) / median(bareSearch));
            dialog.reject();
            std::vector<double> lookups;
            for (int k = 0; k < 20; ++k) {
                t.restart();
                const auto found = readersByKey(dm.FDCon1, QStringLiteral("D%1").arg(1 + k * 4999, 7, 10, QLatin1Char('0')));
                lookups.push_back(ms(t));
                if (found.size() != 1)
                    std::printf("key lookup found %d\n", int(found.size()));
            }
            std::printf("key lookup by number (%s): median %.2f ms of 20 (target <= 10)\n", when, median(lookups));
        }

        w.close();
    }
    DM = nullptr;
    return 0;
}

// Figures of the loan browse on 1,000,000 books, 100,000 readers and
// 1,000,000 loans (a tenth of them open): the first screen, the one-item
// mode, the footer after the first screen, and a loan search, each beside
// its statement run bare. Then the loss, withdrawal and deposit browses on
// 100,000 losses, 100,000 withdrawals and 500,000 deposit movements: first
// screens, footers, one reader's movements, an undo or delete with the list
// read again, and a loss search. Last the overdue list the same way, and the
// first screen of each list of the day.
//
//   browse_bench [folder]   (default /tmp/zorvik-browse-bench; the generated data
//                            is kept, and each run works on a fresh copy of it, so
//                            a second run measures a new process on a cached file
//                            and undoes what the first undid)
//
// Every timed step must have done its work: a window's grid painted with
// rows, a footer with its totals, a search with as many rows as its bare
// statement, an undo with its record gone. Otherwise the step prints no
// figure and the run ends with a failure.

#include "BenchSupport.h"
#include "catalogue/ItemOperations.h"
#include "circulation/DeskLoans.h"
#include "queries/LoanQueries.h"
#include "queries/ui/BrowseWindows.h"
#include "queries/ui/LoanSearchDialog.h"
#include "queries/ui/RecordBrowses.h"
#include "queries/ui/RecordSearchDialogs.h"
#include "queries/ui/TodayWindow.h"
#include "shared/TDM.h"
#include "shared/db/Query.h"
#include "shared/db/QueryModel.h"
#include "shared/state.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/Messages.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <cstdio>

using namespace zorvik;
using namespace zorvik_bench;

namespace {

const QDate kLast(2026, 12, 17);
const int nBooks = scaled(kBooks), nReaders = scaled(kReaders), nLoans = scaled(kLoans);

QString reader(int i) { return QStringLiteral("D%1").arg(i, 6, 10, QLatin1Char('0')); }

void generate(Database& db)
{
    sqlite3* h = db.handle();
    zorvik_bench::insertBooks(h, nBooks);
    const auto number = [](int i) { return reader(i).toUtf8(); };
    zorvik_bench::insertReaders(h, nReaders, number);
    zorvik_bench::insertLoans(h, nLoans, nReaders, nBooks, kLast, number);
}


const int kLosses = scaled(100000);
const int kWithdrawals = scaled(100000);
const int kMovements = scaled(500000);

// A reader the searches and the one-reader browse name, in data of any size.
const int kNamedReader = 4242 % nReaders;

QByteArray bookNumber(quint64 x) { return QStringLiteral("T%1").arg(int(x % nBooks) + 1, 8, 10, QLatin1Char('0')).toUtf8(); }

void bindText(sqlite3_stmt* st, int i, const QByteArray& v) { sqlite3_bind_text(st, i, v.constData(), v.size(), SQLITE_TRANSIENT); }

// Losses (with the loans they wrote off), withdrawals and deposit movements;
// added to a file generated before they were.
void generateRecords(Database& db)
{
    sqlite3* h = db.handle();
    sqlite3_stmt* loss = nullptr;
    sqlite3_stmt* loan = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO lostbook (dzbh, tsbh, clrq, cljsr, fkje, fjzf, jsrq, jsjsr, yhrq)"
                          " VALUES (?, ?, ?, '管理员', ?, ?, ?, '管理员', ?)", -1, &loss, nullptr);
    sqlite3_prepare_v2(h, "INSERT INTO lentbook (dzbh, tsbh, jsrq, jsjsr, yhrq, tszt, sfzx) VALUES (?, ?, ?, '管理员', ?, '遗失', 1)",
                       -1, &loan, nullptr);
    const QByteArray ways[] = {QStringLiteral("从押金里扣").toUtf8(), QStringLiteral("现金支付").toUtf8(),
                               QStringLiteral("以后再罚").toUtf8()};
    quint64 x = 1442695040888963407ull;
    for (int i = 0; i < kLosses; ++i) {
        const quint64 r = xorshift(x);
        const QByteArray who = reader(int(r % nReaders)).toUtf8(), what = bookNumber(r >> 20);
        const QDate d = kLast.addDays(-qint64((kLosses - i) % 1826));
        const QByteArray day = d.toString(Qt::ISODate).toUtf8(), lent = d.addDays(-40).toString(Qt::ISODate).toUtf8(),
                         due = d.addDays(-10).toString(Qt::ISODate).toUtf8();
        bindText(loss, 1, who);
        bindText(loss, 2, what);
        bindText(loss, 3, day);
        sqlite3_bind_double(loss, 4, (r % 5000) / 100.0);
        bindText(loss, 5, ways[r % 3]);
        bindText(loss, 6, lent);
        bindText(loss, 7, due);
        sqlite3_step(loss);
        sqlite3_reset(loss);
        bindText(loan, 1, who);
        bindText(loan, 2, what);
        bindText(loan, 3, lent);
        bindText(loan, 4, due);
        sqlite3_step(loan);
        sqlite3_reset(loan);
    }
    sqlite3_finalize(loss);
    sqlite3_finalize(loan);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO zxbook (tsbh, zxrq, zxjsr, zxyy, bz) VALUES (?, ?, '管理员', '破损', '')", -1, &st, nullptr);
    for (int i = 0; i < kWithdrawals; ++i) {
        const quint64 r = xorshift(x);
        bindText(st, 1, bookNumber(r >> 20));
        bindText(st, 2, kLast.addDays(-qint64((kWithdrawals - i) % 1826)).toString(Qt::ISODate).toUtf8());
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(h, "INSERT INTO chongzhi (czrq, dzbh, dzxm, dzxb, dzlb, dzbm, czje, czjsr, shuming)"
                          " VALUES (?, ?, ?, '男', '学生', '部门', ?, '管理员', '')", -1, &st, nullptr);
    for (int i = 0; i < kMovements; ++i) {
        const quint64 r = xorshift(x);
        const int who = int(r % nReaders);
        bindText(st, 1, kLast.addDays(-qint64((kMovements - i) % 1826)).toString(Qt::ISODate).toUtf8());
        bindText(st, 2, reader(who).toUtf8());
        bindText(st, 3, QStringLiteral("读者%1").arg(who).toUtf8());
        sqlite3_bind_double(st, 4, r % 4 ? (r % 300) : -double(r % 200));
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

// An exact search by reader name in the dialog over the browse, to the full count.
double searchByReaderName(BrowseWindow* w, SearchDialog* s, const QString& name)
{
    s->show();
    QApplication::processEvents();
    s->Opt2->setChecked(true);
    s->findChild<QLineEdit*>(QStringLiteral("Edtdzxm"))->setText(name);
    QElapsedTimer clock;
    clock.start();
    s->BtnSearchClick();
    w->grid()->model()->ensureCount();
    return ms(clock);
}

// The search found what its bare statement finds (run after it, as before),
// some rows where the data has them.
void requireSameRows(BrowseWindow* w, const BareRun& bare, const QString& what, bool someRows)
{
    requireWork(w->grid()->rowCount() == bare.rows && (!someRows || bare.rows > 0), what,
                QStringLiteral("%1 rows found, the bare statement finds %2").arg(w->grid()->rowCount()).arg(bare.rows));
}

// A lost book is "遗失" and a withdrawn one "注销", or their undos time a
// refusal; data sets written before are mended on their next run.
void markRecordedItems(Database& db)
{
    execSql(db, QStringLiteral("UPDATE book SET zt = '遗失' WHERE zt NOT IN ('遗失', '注销') AND tsbh IN (SELECT tsbh FROM lostbook)"));
    execSql(db, QStringLiteral("UPDATE book SET zt = '注销' WHERE zt <> '注销' AND tsbh IN (SELECT tsbh FROM zxbook)"));
}

// Data sets made before the records were generated with the rest get them
// here (on every run's fresh copy: make such a set anew).
void ensureRecords(TDM& dm)
{
    if (scalar(dm.FDCon1, QStringLiteral("SELECT count(*) FROM lostbook")).toInt() == 0) {
        std::printf("generating losses, withdrawals and deposit movements ...\n");
        dm.FDCon1.begin();
        generateRecords(dm.FDCon1);
        dm.FDCon1.commit();
    }
    markRecordedItems(dm.FDCon1);
}

QString said; // the last message, answered Yes

double timed(const std::function<void()>& step)
{
    QElapsedTimer clock;
    clock.start();
    step();
    return ms(clock);
}

// A record browse's first screen, footer and an undo on its fourth row with
// the list read again, beside the bare page and totals (as written over the
// list's statement, and over the narrow one where the grid has it); the
// window is kept. The undo must take its record out of records (a table).
void recordFigures(Database& db, const char* what, BrowseWindow* w, const QString& page, const QString& totals,
                   const QString& records, const std::function<void()>& undo, const QString& narrowTotals = QString())
{
    const QString name = QString::fromUtf8(what);
    const double first = timedFirstScreen(w, w->grid(), name + QStringLiteral(" first screen"));
    std::printf("%-11s first screen %8.1f ms  (bare first 100 rows %8.1f ms)\n", what, first, bare(db, page));
    const double footer = timed([w] { w->grid()->updateFooter(); });
    requireWork(footerShowsTotals(w->grid()), name + QStringLiteral(" footer"), QStringLiteral("no totals shown"));
    if (narrowTotals.isEmpty())
        std::printf("%-11s footer       %8.1f ms  (bare %8.1f ms)\n", what, footer, bare(db, totals));
    else
        std::printf("%-11s footer       %8.1f ms  (bare as written %8.1f ms, bare narrow %8.1f ms)\n", what, footer,
                    bare(db, totals), bare(db, narrowTotals));
    w->grid()->setCurrentRow(3);
    said.clear();
    const double undone = timedWork(db, name + QStringLiteral(" undo"), {},
                                    {{QStringLiteral("SELECT count(*) FROM %1").arg(records), -1}}, undo);
    std::printf("%-11s undo, reread %8.1f ms", what, undone);
    std::printf("  (%s)\n", qPrintable(said));
}

void benchRecords(Database& db)
{
    setMessageHook([](const MessageRecord& m) {
        said = m.text;
        return QMessageBox::Yes;
    });
    CurrentOperator = scalar(db, QStringLiteral("SELECT czy FROM pass ORDER BY id LIMIT 1")).toString();

    const RecordGrid lg = lossGrid(bookTables());
    const QString losses = lg.statement();
    auto* lw = new Tfrmviewalllostbook;
    recordFigures(db, "loss", lw, QStringLiteral("SELECT * FROM (%1) ORDER BY id desc LIMIT 100").arg(losses),
                  QStringLiteral("SELECT count(*), sum(tsjg), sum(fkje) FROM (%1)").arg(losses), QStringLiteral("lostbook"),
                  [lw] { lw->TBtnchexiaolostClick(); },
                  QStringLiteral("SELECT count(*), sum(tsjg), sum(fkje) FROM (%1 where %2)").arg(lg.totalsSelect, lg.joins));
    const QString name = QStringLiteral("读者%1").arg(
        scalar(db, QStringLiteral("SELECT substr(dzbh, 2) + 0 FROM lostbook WHERE id = :id"),
               {{QStringLiteral("id"), std::min(4242, kLosses)}})
            .toInt());
    const double search = searchByReaderName(lw, new Tfrmviewalllostbook_search(lw), name);
    const BareRun lossBare = bareRows(db, lossGrid(bookTables()).statement(QStringLiteral("reader.dzxm = :n"))
                                              + QStringLiteral(" order by lostbook.id desc"),
                                      {{QStringLiteral("n"), name}});
    requireSameRows(lw, lossBare, QStringLiteral("loss search"), true);
    std::printf("loss search by reader name %8.1f ms  (bare %8.1f ms, %d rows)\n", search, lossBare.ms,
                lw->grid()->rowCount());
    delete lw;

    const RecordGrid wg = withdrawalGrid(bookTables());
    const QString withdrawals = wg.statement();
    auto* ww = new Tfrmviewallzhuxiaobook;
    recordFigures(db, "withdrawal", ww, QStringLiteral("SELECT * FROM (%1) ORDER BY zxid desc LIMIT 100").arg(withdrawals),
                  QStringLiteral("SELECT count(*), sum(tsjg), sum(jccs) FROM (%1)").arg(withdrawals), QStringLiteral("zxbook"),
                  [ww] { ww->TBtnchexiaozhuxiaoClick(); },
                  QStringLiteral("SELECT count(*), sum(tsjg), sum(jccs) FROM (%1 where %2)").arg(wg.totalsSelect, wg.joins));
    delete ww;

    YajinOneReader = 0;
    auto* dw = new Tfrmviewallreaderyajin;
    recordFigures(db, "deposit", dw, QStringLiteral("SELECT * FROM chongzhi ORDER BY id desc LIMIT 100"),
                  QStringLiteral("SELECT count(*), sum(czje) FROM chongzhi"), QStringLiteral("chongzhi"),
                  [dw] { dw->btnTBtnDeleteClick(); });
    delete dw;
    YajinOneReader = 1;
    HandoverKey = reader(kNamedReader);
    dw = new Tfrmviewallreaderyajin;
    // The figure shows the footer's sum, so its clock runs until that sum is there.
    const double one = timed([dw] {
        timedFirstScreen(dw, dw->grid(), QStringLiteral("one reader's movements"));
        requireFooter(dw->grid(), QStringLiteral("one reader's movements"));
    });
    std::printf("one reader's movements     %8.1f ms  (with footer: %d rows, footer %s)\n", one, dw->grid()->rowCount(),
                qPrintable(dw->grid()->footerText(QStringLiteral("czje"))));
    delete dw;
    setMessageHook({});
}

// The overdue list as the window opens it, its footer and a search by
// reader name, beside their statements bare; each list of the day.
void overdueAndToday(Database& db)
{
    const LoanTables& t = bookLoanTables();
    const QVariantMap params = LoanTables::overdueParams(kLast, fineRateUnits(db, bookTables()));
    const QString overdue = t.overdueSelect() + QStringLiteral(" where ") + t.overdueConditions();
    QElapsedTimer clock;
    clock.start();
    auto* w = new Tfrmviewalllentbook_chaoqi;
    const double built = ms(clock);
    const double first = built + timedFirstScreen(w, w->grid(), QStringLiteral("overdue first screen"));
    // The footer as the window shows it: read in the background after the first screen.
    clock.restart();
    requireFooter(w->grid(), QStringLiteral("overdue footer"));
    const double footer = ms(clock);
    std::printf("overdue first screen       %8.1f ms  (bare first 100 rows %8.1f ms)\n", first,
                bare(db, QStringLiteral("SELECT * FROM (%1) ORDER BY id desc LIMIT 100").arg(overdue), params));
    std::printf("overdue footer after it    %8.1f ms  (bare %8.1f ms, %s rows)\n", footer,
                bare(db,
                     QStringLiteral("SELECT count(*), sum(round(tsjg * 100)), sum(cqts), sum(round(cqfk * 100)) FROM (%1)")
                         .arg(overdue),
                     params),
                qPrintable(w->grid()->footerCountText()));

    const QString name = QStringLiteral("读者%1").arg(kNamedReader);
    QVariantMap named = params;
    named.insert(QStringLiteral(":n"), name);
    const double search = searchByReaderName(w, new Tfrmviewalllentbook_chaoqi_search(w), name);
    const BareRun overdueBare = bareRows(db,
                                         t.overdueSelect() + QStringLiteral(" where reader.dzxm = :n and ")
                                             + t.overdueConditions() + QStringLiteral(" order by lentbook.id desc"),
                                         named);
    // A reader may have nothing overdue: the search must agree with the statement.
    requireSameRows(w, overdueBare, QStringLiteral("overdue search"), false);
    std::printf("overdue search by name     %8.1f ms  (bare %8.1f ms, %d rows)\n", search, overdueBare.ms,
                w->grid()->rowCount());
    delete w;

    for (const TodayMember& m : todayMembers()) {
        clock.restart();
        auto* today = new TodayWindow(m);
        const double built = ms(clock);
        // A list of the day may be empty; it must have painted.
        const double shown = built + timedFirstScreen(today, today->grid(), m.caption, 0);
        std::printf("%-26s %8.1f ms  (%d rows)\n", qPrintable(m.caption), shown, today->grid()->rowCount());
        delete today;
    }
}

} // namespace

int main(int argc, char** argv)
{
    WindowBench bench(argc, argv, "/tmp/zorvik-browse-bench", [](Database& db) {
        generate(db);
        generateRecords(db);
        markRecordedItems(db);
    }, QString(), RunData::FreshCopy);
    TDM& dm = bench.dm;
    setToday(kLast);
    ensureRecords(dm);
    Database db;
    db.open(dm.databasePath(), InstallSettings::current().databasePassword);
    const LoanTables& t = bookLoanTables();
    const QString all = t.select() + QStringLiteral(" where ") + t.joins();

    LentBookOneItem = 0;
    QElapsedTimer clock;
    clock.start();
    auto* w = new Tfrmviewalllentbook;
    const double built = ms(clock);
    const double first = built + timedFirstScreen(w, w->grid(), QStringLiteral("loan browse first screen"));
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    zorvik_bench::printLoad();
    std::printf("loan browse first screen   %8.1f ms  (bare first 100 rows %8.1f ms)\n", first,
                bare(db, QStringLiteral("SELECT * FROM (%1) ORDER BY id desc LIMIT 100").arg(all)));
    clock.restart();
    w->grid()->updateFooter();
    const double footer = ms(clock);
    requireWork(footerShowsTotals(w->grid()), QStringLiteral("loan browse footer"), QStringLiteral("no totals shown"));
    // ZORVIK_BENCH_SHOTS=folder: the browse with its footer.
    if (const QString shots = qEnvironmentVariable("ZORVIK_BENCH_SHOTS"); !shots.isEmpty())
        w->grab().save(shots + QStringLiteral("/loan-browse.png"));
    std::printf("footer after first screen  %8.1f ms  (bare kept %8.1f ms, before: bare as written %8.1f ms, bare narrow %8.1f ms)\n", footer,
                bare(db, QStringLiteral("SELECT sum(n), sum(tsjg), sum(cqts), sum(cqfk) FROM lentbook_totals")),
                bare(db, QStringLiteral("SELECT count(*), sum(tsjg), sum(cqts), sum(cqfk) FROM (%1)").arg(all)),
                bare(db, QStringLiteral("SELECT count(*), sum(tsjg), sum(cqts), sum(cqfk) FROM (%1 where %2)")
                             .arg(t.totalsSelect(), t.joins())));
    Query open(&db);
    open.setSql(QStringLiteral("SELECT tsbh FROM lentbook WHERE tszt = '未还' LIMIT 1 OFFSET :n"));
    open.setParam(QStringLiteral("n"), scaled(5000));
    open.open();
    HandoverKey = open.text(QStringLiteral("tsbh"));
    // A statement left open would hold the file against every later write.
    open.close();
    LentBookOneItem = 1;
    clock.restart();
    w->FormShow();
    const double oneItem = ms(clock);
    requireRows(w->grid(), QStringLiteral("one-item mode"));
    std::printf("one-item mode              %8.1f ms  (%d rows)\n", oneItem, w->grid()->rowCount());

    const QString name = QStringLiteral("读者%1").arg(kNamedReader);
    const double search = searchByReaderName(w, new Tfrmviewalllentbook_search(w), name);
    const BareRun loanBare = bareRows(db, t.select() + QStringLiteral(" where reader.dzxm = :n and ") + t.joins()
                                              + QStringLiteral(" order by lentbook.id desc"),
                                      {{QStringLiteral("n"), name}});
    requireSameRows(w, loanBare, QStringLiteral("loan search"), true);
    std::printf("loan search by reader name %8.1f ms  (bare %8.1f ms, %d rows)\n", search, loanBare.ms,
                w->grid()->rowCount());
    zorvik_bench::printLoad();
    delete w;
    benchRecords(db);
    overdueAndToday(db);
    return 0;
}

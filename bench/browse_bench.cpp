// Figures of the loan browse on 1,000,000 books, 100,000 readers and
// 1,000,000 loans (a tenth of them open): the first screen, the one-item
// mode, the footer after the first screen, and a loan search, each beside
// its statement run bare. Then the loss, withdrawal and deposit browses on
// 100,000 losses, 100,000 withdrawals and 500,000 deposit movements: first
// screens, footers, one reader's movements, an undo or delete with the list
// read again, and a loss search. Last the overdue list the same way, and the
// first screen of each list of the day.
//
//   browse_bench [folder]   (default /tmp/zorvik-browse-bench; the data is kept,
//                            so a second run measures a new process on a cached file)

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

QString reader(int i) { return QStringLiteral("D%1").arg(i, 6, 10, QLatin1Char('0')); }

void generate(Database& db)
{
    sqlite3* h = db.handle();
    zorvik_bench::insertBooks(h, kBooks);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO reader (dzbh, dzxm, pyjm, dzxb, dzlb, dzbm, zt) VALUES (?, ?, 'DZ', ?, '学生', ?, '正常')",
                       -1, &st, nullptr);
    for (int i = 0; i < kReaders; ++i) {
        const QByteArray n = reader(i).toUtf8(), name = QStringLiteral("读者%1").arg(i).toUtf8();
        const QByteArray sex = (i % 2 ? QStringLiteral("女") : QStringLiteral("男")).toUtf8();
        const QByteArray dept = QStringLiteral("部门%1").arg(i % 200).toUtf8();
        sqlite3_bind_text(st, 1, n.constData(), n.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, name.constData(), name.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, sex.constData(), sex.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, dept.constData(), dept.size(), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(h, "INSERT INTO lentbook (dzbh, tsbh, jsrq, jsjsr, yhrq, tszt, cqts, cqfk, sfzx)"
                          " VALUES (?, ?, ?, '管理员', ?, ?, ?, ?, 0)", -1, &st, nullptr);
    quint64 x = 88172645463325252ull;
    for (int i = 0; i < kLoans; ++i) {
        xorshift(x);
        const QByteArray r = reader(int(x % kReaders)).toUtf8();
        const QByteArray b = QStringLiteral("T%1").arg(int((x >> 20) % kBooks) + 1, 8, 10, QLatin1Char('0')).toUtf8();
        const QDate d = kLast.addDays(-qint64((kLoans - i) % 1826));
        const QByteArray ds = d.toString(Qt::ISODate).toUtf8(), due = d.addDays(30).toString(Qt::ISODate).toUtf8();
        const bool open = i % 10 == 0;
        const QByteArray status = (open ? QStringLiteral("未还") : QStringLiteral("已还")).toUtf8();
        sqlite3_bind_text(st, 1, r.constData(), r.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, b.constData(), b.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, ds.constData(), ds.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, due.constData(), due.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, status.constData(), status.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 6, open ? 0 : int(x % 7));
        sqlite3_bind_double(st, 7, open ? 0 : (x % 7) * 0.1);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}


constexpr int kLosses = 100000;
constexpr int kWithdrawals = 100000;
constexpr int kMovements = 500000;

QByteArray bookNumber(quint64 x) { return QStringLiteral("T%1").arg(int(x % kBooks) + 1, 8, 10, QLatin1Char('0')).toUtf8(); }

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
        const QByteArray who = reader(int(r % kReaders)).toUtf8(), what = bookNumber(r >> 20);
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
        const int who = int(r % kReaders);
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

// Shows the browse and returns the time to its first screen.
double firstScreen(BrowseWindow* w)
{
    QElapsedTimer clock;
    clock.start();
    w->show();
    QApplication::processEvents();
    return ms(clock);
}

void ensureRecords(TDM& dm)
{
    if (scalar(dm.FDCon1, QStringLiteral("SELECT count(*) FROM lostbook")).toInt() == 0) {
        std::printf("generating losses, withdrawals and deposit movements ...\n");
        dm.FDCon1.begin();
        generateRecords(dm.FDCon1);
        dm.FDCon1.commit();
    }
    // A withdrawn book is "注销", or the withdrawal undo times a refusal; data
    // sets written before this line are mended on their next run.
    execSql(dm.FDCon1, QStringLiteral("UPDATE book SET zt = '注销' WHERE zt <> '注销' AND tsbh IN (SELECT tsbh FROM zxbook)"));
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
// window is kept.
void recordFigures(Database& db, const char* what, BrowseWindow* w, const QString& page, const QString& totals,
                   const std::function<void()>& undo, const QString& narrowTotals = QString())
{
    std::printf("%-11s first screen %8.1f ms  (bare first 100 rows %8.1f ms)\n", what, firstScreen(w), bare(db, page));
    const double footer = timed([w] { w->grid()->updateFooter(); });
    if (narrowTotals.isEmpty())
        std::printf("%-11s footer       %8.1f ms  (bare %8.1f ms)\n", what, footer, bare(db, totals));
    else
        std::printf("%-11s footer       %8.1f ms  (bare as written %8.1f ms, bare narrow %8.1f ms)\n", what, footer,
                    bare(db, totals), bare(db, narrowTotals));
    w->grid()->setCurrentRow(3);
    std::printf("%-11s undo, reread %8.1f ms", what, timed(undo));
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
                  QStringLiteral("SELECT count(*), sum(tsjg), sum(fkje) FROM (%1)").arg(losses),
                  [lw] { lw->TBtnchexiaolostClick(); },
                  QStringLiteral("SELECT count(*), sum(tsjg), sum(fkje) FROM (%1 where %2)").arg(lg.totalsSelect, lg.joins));
    const QString name = QStringLiteral("读者%1").arg(
        scalar(db, QStringLiteral("SELECT substr(dzbh, 2) + 0 FROM lostbook WHERE id = 4242")).toInt());
    const double search = searchByReaderName(lw, new Tfrmviewalllostbook_search(lw), name);
    std::printf("loss search by reader name %8.1f ms  (bare %8.1f ms, %d rows)\n", search,
                bare(db, lossGrid(bookTables()).statement(QStringLiteral("reader.dzxm = :n"))
                             + QStringLiteral(" order by lostbook.id desc"),
                     {{QStringLiteral("n"), name}}),
                lw->grid()->rowCount());
    delete lw;

    const RecordGrid wg = withdrawalGrid(bookTables());
    const QString withdrawals = wg.statement();
    auto* ww = new Tfrmviewallzhuxiaobook;
    recordFigures(db, "withdrawal", ww, QStringLiteral("SELECT * FROM (%1) ORDER BY zxid desc LIMIT 100").arg(withdrawals),
                  QStringLiteral("SELECT count(*), sum(tsjg), sum(jccs) FROM (%1)").arg(withdrawals),
                  [ww] { ww->TBtnchexiaozhuxiaoClick(); },
                  QStringLiteral("SELECT count(*), sum(tsjg), sum(jccs) FROM (%1 where %2)").arg(wg.totalsSelect, wg.joins));
    delete ww;

    YajinOneReader = 0;
    auto* dw = new Tfrmviewallreaderyajin;
    recordFigures(db, "deposit", dw, QStringLiteral("SELECT * FROM chongzhi ORDER BY id desc LIMIT 100"),
                  QStringLiteral("SELECT count(*), sum(czje) FROM chongzhi"), [dw] { dw->btnTBtnDeleteClick(); });
    delete dw;
    YajinOneReader = 1;
    HandoverKey = reader(4242);
    dw = new Tfrmviewallreaderyajin;
    // The figure shows the footer's sum, so its clock runs until that sum is there.
    const double one = timed([dw] {
        firstScreen(dw);
        zorvik_bench::waitForFooter(dw->grid());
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
    w->show();
    QApplication::processEvents();
    const double first = ms(clock);
    // The footer as the window shows it: read in the background after the first screen.
    clock.restart();
    zorvik_bench::waitForFooter(w->grid());
    const double footer = ms(clock);
    std::printf("overdue first screen       %8.1f ms  (bare first 100 rows %8.1f ms)\n", first,
                bare(db, QStringLiteral("SELECT * FROM (%1) ORDER BY id desc LIMIT 100").arg(overdue), params));
    std::printf("overdue footer after it    %8.1f ms  (bare %8.1f ms, %s rows)\n", footer,
                bare(db,
                     QStringLiteral("SELECT count(*), sum(round(tsjg * 100)), sum(cqts), sum(round(cqfk * 100)) FROM (%1)")
                         .arg(overdue),
                     params),
                qPrintable(w->grid()->footerCountText()));

    const QString name = QStringLiteral("读者4242");
    const double search = searchByReaderName(w, new Tfrmviewalllentbook_chaoqi_search(w), name);
    QVariantMap named = params;
    named.insert(QStringLiteral(":n"), name);
    std::printf("overdue search by name     %8.1f ms  (bare %8.1f ms, %d rows)\n", search,
                bare(db,
                     t.overdueSelect() + QStringLiteral(" where reader.dzxm = :n and ") + t.overdueConditions()
                         + QStringLiteral(" order by lentbook.id desc"),
                     named),
                w->grid()->rowCount());
    delete w;

    for (const TodayMember& m : todayMembers()) {
        clock.restart();
        auto* today = new TodayWindow(m);
        today->show();
        QApplication::processEvents();
        std::printf("%-26s %8.1f ms  (%d rows)\n", qPrintable(m.caption), ms(clock), today->grid()->rowCount());
        delete today;
    }
}

} // namespace

int main(int argc, char** argv)
{
    WindowBench bench(argc, argv, "/tmp/zorvik-browse-bench", generate);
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
    w->show();
    QApplication::processEvents();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    zorvik_bench::printLoad();
    std::printf("loan browse first screen   %8.1f ms  (bare first 100 rows %8.1f ms)\n", ms(clock),
                bare(db, QStringLiteral("SELECT * FROM (%1) ORDER BY id desc LIMIT 100").arg(all)));
    clock.restart();
    w->grid()->updateFooter();
    const double footer = ms(clock);
    // ZORVIK_BENCH_SHOTS=folder: the browse with its footer.
    if (const QString shots = qEnvironmentVariable("ZORVIK_BENCH_SHOTS"); !shots.isEmpty())
        w->grab().save(shots + QStringLiteral("/loan-browse.png"));
    std::printf("footer after first screen  %8.1f ms  (bare kept %8.1f ms, before: bare as written %8.1f ms, bare narrow %8.1f ms)\n", footer,
                bare(db, QStringLiteral("SELECT sum(n), sum(tsjg), sum(cqts), sum(cqfk) FROM lentbook_totals")),
                bare(db, QStringLiteral("SELECT count(*), sum(tsjg), sum(cqts), sum(cqfk) FROM (%1)").arg(all)),
                bare(db, QStringLiteral("SELECT count(*), sum(tsjg), sum(cqts), sum(cqfk) FROM (%1 where %2)")
                             .arg(t.totalsSelect(), t.joins())));
    Query open(&db);
    open.setSql(QStringLiteral("SELECT tsbh FROM lentbook WHERE tszt = '未还' LIMIT 1 OFFSET 5000"));
    open.open();
    HandoverKey = open.text(QStringLiteral("tsbh"));
    // A statement left open would hold the file against every later write.
    open.close();
    LentBookOneItem = 1;
    clock.restart();
    w->FormShow();
    std::printf("one-item mode              %8.1f ms  (%d rows)\n", ms(clock), w->grid()->rowCount());

    const QString name = QStringLiteral("读者4242");
    const double search = searchByReaderName(w, new Tfrmviewalllentbook_search(w), name);
    std::printf("loan search by reader name %8.1f ms  (bare %8.1f ms, %d rows)\n", search,
                bare(db, t.select() + QStringLiteral(" where reader.dzxm = :n and ") + t.joins()
                             + QStringLiteral(" order by lentbook.id desc"),
                     {{QStringLiteral("n"), name}}),
                w->grid()->rowCount());
    zorvik_bench::printLoad();
    delete w;
    benchRecords(db);
    overdueAndToday(db);
    return 0;
}

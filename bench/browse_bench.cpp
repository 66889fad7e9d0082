// Figures of the loan browse on 1,000,000 books, 100,000 readers and
// 1,000,000 loans (a tenth of them open): the first screen, the one-item
// mode, the footer after the first screen, and a loan search, each beside
// its statement run bare; then the same for the overdue list, and the first
// screen of each list of the day.
//
//   browse_bench [folder]   (default /tmp/zorvik-browse-bench; the data is kept,
//                            so a second run measures a new process on a cached file)

#include "BenchSupport.h"
#include "queries/LoanQueries.h"
#include "queries/ui/BrowseWindows.h"
#include "queries/ui/LoanSearchDialog.h"
#include "queries/ui/TodayWindow.h"
#include "shared/TDM.h"
#include "shared/db/Query.h"
#include "shared/db/QueryModel.h"
#include "shared/state.h"
#include "shared/ui/DataGrid.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <cstdio>

using namespace zorvik;
using zorvik_bench::bare;
using zorvik_bench::ms;

namespace {

constexpr int kBooks = 1000000;
constexpr int kReaders = 100000;
constexpr int kLoans = 1000000;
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
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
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


// A search of the list by a reader's name (exact), until its count is known.
double searchByName(BrowseWindow* w, LoanSearchDialog* s, const QString& name)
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

// The overdue list as the window opens it, its footer and a search by
// reader name, beside their statements bare; each list of the day.
void overdueAndToday(Database& db)
{
    const LoanTables& t = bookLoanTables();
    const QVariantMap params = LoanTables::overdueParams(kLast, overdueRate(db, t));
    const QString overdue = t.overdueSelect() + QStringLiteral(" where ") + t.overdueConditions();
    QElapsedTimer clock;
    clock.start();
    auto* w = new Tfrmviewalllentbook_chaoqi;
    w->show();
    QApplication::processEvents();
    const double first = ms(clock);
    // The footer as the window shows it: read in the background after the first screen.
    clock.restart();
    while (w->grid()->footerCountText().isEmpty() || w->grid()->footerCountText() == QStringLiteral("…"))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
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
    const double search = searchByName(w, new Tfrmviewalllentbook_chaoqi_search(w), name);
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
    zorvik_bench::offscreenByDefault();
    QApplication app(argc, argv);
    TDM dm;
    zorvik_bench::openBenchInstallation(argc, argv, "/tmp/zorvik-browse-bench", dm, generate);
    setToday(kLast);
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
    std::printf("loan browse first screen   %8.1f ms  (bare first 100 rows %8.1f ms)\n", ms(clock),
                bare(db, QStringLiteral("SELECT * FROM (%1) ORDER BY id desc LIMIT 100").arg(all)));
    clock.restart();
    w->grid()->updateFooter();
    std::printf("footer after first screen  %8.1f ms  (bare %8.1f ms)\n", ms(clock),
                bare(db, QStringLiteral("SELECT count(*), sum(tsjg), sum(cqts), sum(cqfk) FROM (%1)").arg(all)));
    Query open(&db);
    open.setSql(QStringLiteral("SELECT tsbh FROM lentbook WHERE tszt = '未还' LIMIT 1 OFFSET 5000"));
    open.open();
    HandoverKey = open.text(QStringLiteral("tsbh"));
    LentBookOneItem = 1;
    clock.restart();
    w->FormShow();
    std::printf("one-item mode              %8.1f ms  (%d rows)\n", ms(clock), w->grid()->rowCount());

    const QString name = QStringLiteral("读者4242");
    const double search = searchByName(w, new Tfrmviewalllentbook_search(w), name);
    std::printf("loan search by reader name %8.1f ms  (bare %8.1f ms, %d rows)\n", search,
                bare(db, t.select() + QStringLiteral(" where reader.dzxm = :n and ") + t.joins()
                             + QStringLiteral(" order by lentbook.id desc"),
                     {{QStringLiteral("n"), name}}),
                w->grid()->rowCount());
    delete w;
    overdueAndToday(db);
    return 0;
}

// Figures of the rankings and the category statistics on 1,000,000 books,
// 100,000 readers (a fifth with a photo), 1,000,000 loans over five years
// with their readerlent_tj rows: each window's count as it runs it (scratch
// table, first page, footer), against the same statements run bare.
//
//   stats_bench [folder]    (default /tmp/zorvik-stats-bench; the data is kept,
//                            so a second run measures a new process on a cached file)

#include "BenchSupport.h"
#include "queries/CategoryStatistics.h"
#include "queries/Rankings.h"
#include "queries/ui/CategoryStatisticsWindow.h"
#include "queries/ui/RankingWindow.h"
#include "shared/TDM.h"
#include "shared/db/Query.h"
#include "shared/ui/DataGrid.h"

#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <cstdio>

using namespace zorvik;
using namespace zorvik_bench;

namespace {

// Reader i belongs to department i % 200, so 100,000 readers put 500 in each.
constexpr int kDepartments = 200;
const int nBooks = scaled(kBooks), nReaders = scaled(kReaders), nLoans = scaled(kLoans);
// The day of the newest loan, today's date for the program and the end of each measured period.
// Being fixed rather than taken from the clock, it keeps kept data and periods in step: a month
// back from it covers the same loans whenever the bench is run.
const QDate kLast(2026, 12, 17);

// Reader 7 becomes D000007. The reader rows and the loans both take their numbers from here, so a
// loan's dzbh always has a reader to join to.
QString reader(int i) { return QStringLiteral("D%1").arg(i, 6, 10, QLatin1Char('0')); }

// Binds the texts to parameters 1, 2 and so on in their order, runs the statement and resets it
// for the next row. A reset keeps the old bindings, so each call has to pass as many texts as the
// statement has parameters, or a value of the row before is stored again.
void step(sqlite3_stmt* st, const QVector<QByteArray>& texts)
{
    int c = 1;
    for (const QByteArray& t : texts)
        sqlite3_bind_text(st, c++, t.constData(), t.size(), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_reset(st);
}

// Handed to WindowBench as the maker of the data. Readers and loans derive from their index and a
// fixed seed, so the same counts give the same rows and figures of two runs can be compared.
void generate(Database& db)
{
    sqlite3* h = db.handle();
    zorvik_bench::insertBooks(h, nBooks);
    // Registrations spread over ten years.
    sqlite3_exec(h, "UPDATE book SET djrq = date('2017-01-01', '+' || (id % 3650) || ' days')", nullptr, nullptr, nullptr);
    // Leaves just the departments and categories inserted below, whose names the reader rows
    // repeat as text.
    sqlite3_exec(h, "DELETE FROM dzbm; DELETE FROM dzlb", nullptr, nullptr, nullptr);
    for (int d = 0; d < kDepartments; ++d) {
        const QByteArray sql = QStringLiteral("INSERT INTO dzbm (bmmc) VALUES ('部门%1')").arg(d).toUtf8();
        sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr);
    }
    for (const char* c : {"学生", "教师", "职工", "校外"}) {
        const QByteArray sql = QByteArray("INSERT INTO dzlb (lbmc) VALUES ('") + c + "')";
        sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr);
    }
    const char* cats[] = {"学生", "教师", "职工", "校外"};
    sqlite3_stmt* st = nullptr;
    // Eight parameters, bound by position below: number, name, sex, category, department, ljjs,
    // pic_type and photo. A column added in between shifts the positions after it.
    sqlite3_prepare_v2(h, "INSERT INTO reader (dzbh, dzxm, pyjm, dzxb, dzlb, dzbm, regdate, lxdh, syyj, bcjs, ljjs, cqcs,"
                          " zt, pic_type, photo) VALUES (?, ?, 'DZ', ?, ?, ?, '2020-01-05', '13800000000', 100, 0, ?, 0,"
                          " '正常', ?, ?)",
                       -1, &st, nullptr);
    // Filler in place of a picture. 20,000 of 100,000 readers carry it, which adds about 240 MB to
    // the reader table. It outlives the loop, so it can be bound as SQLITE_STATIC without a copy
    // for each row.
    const QByteArray photo(12000, 'j');
    for (int i = 0; i < nReaders; ++i) {
        const QByteArray n = reader(i).toUtf8(), name = QStringLiteral("读者%1").arg(i).toUtf8();
        const QByteArray sex = (i % 2 ? QStringLiteral("女") : QStringLiteral("男")).toUtf8();
        // Sex, category and department all follow from i and so are not independent: 200 is a
        // multiple of 4, so department 4 (readers 4, 204, 404) holds the first category alone.
        const QByteArray cat = QByteArray(cats[i % 4]), dept = QStringLiteral("部门%1").arg(i % kDepartments).toUtf8();
        sqlite3_bind_text(st, 1, n.constData(), n.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, name.constData(), name.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, sex.constData(), sex.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, cat.constData(), cat.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, dept.constData(), dept.size(), SQLITE_TRANSIENT);
        // 7919 shares no factor with 300, so any 300 readers in a row get each value from 0 to 299
        // once: reader 1 gets 119, reader 2 gets 238, reader 3 gets 57. The product fits an int up
        // to about 271,000 readers.
        sqlite3_bind_int(st, 6, (i * 7919) % 300);
        const bool withPhoto = i % 5 == 0;
        sqlite3_bind_text(st, 7, withPhoto ? "jpg" : "", -1, SQLITE_STATIC);
        // The photo of the row before stays bound after a reset, so a reader without one needs the
        // explicit NULL; without it reader 1 would be stored with reader 0's photo.
        if (withPhoto)
            sqlite3_bind_blob(st, 8, photo.constData(), photo.size(), SQLITE_STATIC);
        else
            sqlite3_bind_null(st, 8);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // Loans over five years, each with its readerlent_tj row.
    sqlite3_stmt* loan = nullptr;
    sqlite3_stmt* tj = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO lentbook (dzbh, tsbh, jsrq, jsjsr, yhrq, tszt, sfzx) VALUES (?, ?, ?, '管理员', ?,"
                          " '已还', 0)", -1, &loan, nullptr);
    sqlite3_prepare_v2(h, "INSERT INTO readerlent_tj (jcrq, jcjsr, dzbh, jcsl) VALUES (?, '管理员', ?, 1)", -1, &tj, nullptr);
    // The seed must not be zero, a state a xorshift generator never leaves.
    quint64 x = 88172645463325252ull;
    for (int i = 0; i < nLoans; ++i) {
        xorshift(x);
        const QByteArray r = reader(int(x % nReaders)).toUtf8();
        // The book is drawn from bit 20 upwards, so that it does not simply follow the low bits
        // that chose the reader. The added 1 makes the numbers start at T00000001.
        const QByteArray b = QStringLiteral("T%1").arg(int((x >> 20) % nBooks) + 1, 8, 10, QLatin1Char('0')).toUtf8();
        // 1826 days are five years with one leap day: the loans run from 2021-12-18 to 2026-12-17,
        // about 548 a day for 1,000,000 loans.
        const QDate d = kLast.addDays(-qint64(i % 1826));
        const QByteArray ds = d.toString(Qt::ISODate).toUtf8(), due = d.addDays(30).toString(Qt::ISODate).toUtf8();
        step(loan, {r, b, ds, due});
        // The date comes first here, unlike in the loan statement, where the reader does.
        step(tj, {ds, r});
    }
    sqlite3_finalize(loan);
    sqlite3_finalize(tj);
}


// With range set, a period uses Rad1 and the statement with dates from `from` to kLast; without
// it, Rad2 and the statement over all time, and `from` stays an invalid date.
struct Period {
    const char* name;
    bool range;
    QDate from;
};

// Prints how SQLite would run the statement, without running it. It is called after both figures
// of a line are taken, so it adds nothing to them.
void plan(Database& db, const QString& sql, const QVariantMap& params)
{
    Query q(&db);
    q.setSql(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.open();
    for (; !q.eof(); q.next())
        std::printf("      %s\n", qPrintable(q.text(QStringLiteral("detail"))));
}


} // namespace

int main(int argc, char** argv)
{
    WindowBench bench(argc, argv, "/tmp/zorvik-stats-bench", generate);
    TDM& dm = bench.dm;
    setToday(kLast);
    // The bare statements run on a connection of their own, whose page cache
    // is as cold as the window's.
    Database db;
    db.open(dm.databasePath(), InstallSettings::current().databasePassword);
    const bool plans = qEnvironmentVariableIsSet("ZORVIK_PLANS");

    // The whole history starts before the first loan, so the statement with dates has to count all
    // of them and can be set against the one over all time.
    const Period periods[] = {{"all time", false, {}},
                              {"a month", true, kLast.addMonths(-1)},
                              {"a year", true, kLast.addYears(-1)},
                              {"whole history", true, QDate(2000, 1, 1)}};
    std::printf("rankings (window: scratch table, first page and footer; bare: the statement alone)\n");
    for (const RankingMember* m : rankingMembers()) {
        if (m == &qikanRanking()) // the same statements as the books
            continue;
        // One window serves all periods of a ranking. It is shown and its events handled before
        // the clock starts, so its creation is not part of the first figure.
        RankingWindow w(*m, nullptr);
        w.show();
        QApplication::processEvents();
        for (const Period& p : periods) {
            for (const char* n : {"10", "1000"}) {
                // 1000 places are measured only over all time and the whole history, which is told
                // by its start date. That makes six lines for each ranking instead of eight.
                if (p.range && QByteArray(n) == "1000" && p.from != QDate(2000, 1, 1))
                    continue;
                (p.range ? w.Rad1 : w.Rad2)->setChecked(true);
                w.LentDT1->setDate(p.range ? p.from : kLast.addDays(-30));
                w.LentDT2->setDate(kLast);
                w.Edtpaiming->setText(QString::fromLatin1(n));
                QElapsedTimer t;
                t.start();
                w.BtnSearchClick();
                // Called inside the timing so that the footer's sums count towards the window's
                // figure.
                w.DBGridEh1->updateFooter();
                const double window = ms(t);
                requireRows(w.DBGridEh1, QStringLiteral("%1 %2 N %3").arg(m->window, QLatin1String(p.name), QLatin1String(n)));
                // The values are those the window was given, so both sides answer the same
                // question; N is passed as a number, not as the text of the edit field.
                const QVariantMap params{{QStringLiteral("n"), QString::fromLatin1(n).toLongLong()},
                                         {QStringLiteral("d1"), w.LentDT1->date().toString(Qt::ISODate)},
                                         {QStringLiteral("d2"), kLast.toString(Qt::ISODate)}};
                const QString sql = p.range ? m->rangeSql : m->allTimeSql;
                std::printf("  %-30s %-14s N %-5s window %8.1f ms  bare %8.1f ms  (%d rows)\n", qPrintable(m->window),
                            p.name, n, window, bare(db, sql, params), w.DBGridEh1->rowCount());
                if (plans && QByteArray(n) == "10")
                    plan(db, sql, params);
            }
        }
    }
    std::printf("category statistics (window: both passes, scratch table, grid and footer)\n");
    {
        Tfrmviewbooklb_tongji w;
        w.show();
        QApplication::processEvents();
        const Period stats[] = {{"all items", false, {}}, {"a year of registrations", true, kLast.addYears(-1)}};
        for (const Period& p : stats) {
            (p.range ? w.Rad1 : w.Rad2)->setChecked(true);
            w.LentDT1->setDate(p.range ? p.from : kLast.addDays(-30));
            w.LentDT2->setDate(kLast);
            QElapsedTimer t;
            t.start();
            w.BtnSearchClick();
            w.DBGridEh1->updateFooter();
            const double window = ms(t);
            t.restart();
            // The same flag and dates as the window, but on the second connection. The row counts
            // are compared after both clocks are read, so the check costs neither side.
            const QVector<CategoryFigures> rows =
                categoryStatistics(db, bookStatistics(), {p.range, w.LentDT1->date().toString(Qt::ISODate),
                                                          kLast.toString(Qt::ISODate)});
            const double bareMs = ms(t);
            // Both sides count the same categories.
            requireWork(w.DBGridEh1->rowCount() == rows.size() && !rows.isEmpty(),
                        QStringLiteral("category statistics, ") + QLatin1String(p.name),
                        QStringLiteral("the window shows %1 rows, the statistics %2").arg(w.DBGridEh1->rowCount()).arg(rows.size()));
            std::printf("  %-30s %-24s window %8.1f ms  bare %8.1f ms  (%d rows, footer %s)\n",
                        "Tfrmviewbooklb_tongji", p.name, window, bareMs, int(rows.size()),
                        qPrintable(w.DBGridEh1->footerText(QStringLiteral("ltl"))));
        }
    }
    // Cleared while bench still lives: bench and its data module are destroyed when main returns.
    DM = nullptr;
    return 0;
}

// The book lending desk on 1,000,000 books, 100,000 readers and 1,000,000
// loans (100,000 open): a 5-book lending beside the same statements run bare,
// the reader lookup, the open-loan count, adding a book by number, ISBN and
// initials, and the search grid's first screen with its footer.
//
//   lending_bench [folder]    (default /tmp/zorvik-lending-bench; the data is kept)

#include "circulation/Lending.h"
#include "circulation/Tfrmlentbookselect.h"
#include "readers/ReaderChoice.h"
#include "shared/TDM.h"
#include "shared/db/Database.h"
#include "shared/state.h"
#include "shared/ui/DataGrid.h"
#include "BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>

using namespace zorvik;
using zorvik_bench::ms;

namespace {

constexpr int kBooks = 1000000;
constexpr int kReaders = 100000;
constexpr int kLoans = 1000000;

using zorvik_bench::bindText;
using zorvik_bench::readerNumber;

void generate(Database& db)
{
    sqlite3* h = db.handle();
    zorvik_bench::insertBooks(h, kBooks);
    // Initials that differ from book to book, as real titles give.
    db.execScript(QStringLiteral("UPDATE book SET pyjm = 'TS' || (id % 99991) || 'CS'"));
    db.execScript(QStringLiteral("INSERT INTO dzlb (lbmc, ts_limit_bs, ts_limit_ts) VALUES ('学生', 1000, 30)"));
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO reader (dzbh, dzxm, pyjm, dzxb, dzlb, dzbm, syyj, zt, bcjs, ljjs) "
                          "VALUES (?, '读者', ?, '男', '学生', '部门', 100, '正常', 1, 10)",
                       -1, &st, nullptr);
    for (int i = 1; i <= kReaders; ++i) {
        bindText(st, 1, readerNumber(i));
        bindText(st, 2, QStringLiteral("DZ%1").arg(i).toUtf8());
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(h, "INSERT INTO lentbook (dzbh, tsbh, jsrq, jsjsr, yhrq, tszt, sfzx) "
                          "VALUES (?, ?, '2026-01-05', '系统管理员', '2026-02-04', ?, 0)",
                       -1, &st, nullptr);
    for (int i = 1; i <= kLoans; ++i) {
        bindText(st, 1, readerNumber(1 + i % kReaders));
        bindText(st, 2, QStringLiteral("T%1").arg(i, 8, 10, QLatin1Char('0')).toUtf8());
        bindText(st, 3, i % 10 == 0 ? QStringLiteral("未还").toUtf8() : QStringLiteral("已还").toUtf8());
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

// Five books still in the library, from a place that moves with every run.
QVector<LoanLine> fiveBooks(Database& db, int start)
{
    Query q(&db);
    q.setSql(QStringLiteral("select tsbh, tsmc from book where id >= :s and zt = '在馆' order by id limit 5"));
    q.setParam(QStringLiteral("s"), start);
    QVector<LoanLine> out;
    for (q.open(); !q.eof(); q.next())
        out << LoanLine{q.text(QStringLiteral("tsbh")), q.text(QStringLiteral("tsmc")), QStringLiteral("2027-01-16")};
    return out;
}

// The statements of a lending, bare on SQLCipher.
double bareLending(sqlite3* h, const QByteArray& dzbh, const QVector<LoanLine>& lines)
{
    QElapsedTimer t;
    t.start();
    const auto run = [h](const char* sql, std::initializer_list<QByteArray> values, bool rows = false) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
        int i = 1;
        for (const QByteArray& v : values)
            bindText(st, i++, v);
        while (sqlite3_step(st) == SQLITE_ROW && rows) {
        }
        sqlite3_finalize(st);
    };
    run("BEGIN", {});
    run("select dzxm, zt from reader where dzbh = ?", {dzbh}, true);
    for (const LoanLine& l : lines) {
        const QByteArray n = l.number.toUtf8();
        run("select zt from book where tsbh = ?", {n}, true);
        run("update book set zt = '借出', jccs = ifnull(jccs, 0) + 1 where tsbh = ? and zt = '在馆'", {n});
        run("insert into lentbook (dzbh, tsbh, jsrq, jsjsr, yhrq, tszt) values (?, ?, '2026-12-17', '系统管理员', '2027-01-16', '未还')",
            {dzbh, n});
    }
    run("update reader set bcjs = ifnull(bcjs, 0) + 5, ljjs = ifnull(ljjs, 0) + 5, zhjsrq = '2026-12-17' where dzbh = ?", {dzbh});
    run("insert into readerlent_tj (jcrq, jcjsr, dzbh, jcsl) values ('2026-12-17', '系统管理员', ?, 5)", {dzbh});
    run("delete from lenttemp", {});
    run("COMMIT", {});
    return ms(t);
}

template <class F>
double best(F f, int runs = 5)
{
    double b = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        b = std::min(b, ms(t));
    }
    return b;
}

} // namespace

int main(int argc, char** argv)
{
    zorvik_bench::offscreenByDefault();
    QApplication app(argc, argv);
    CurrentOperator = QStringLiteral("系统管理员");
    TDM dm;
    zorvik_bench::openBenchInstallation(argc, argv, "/tmp/zorvik-lending-bench", dm, generate);
    Database& db = dm.FDCon1;
    const LendingKind& k = bookLending();

    // Reader lookup and open-loan count, warm.
    const QString someone = QStringLiteral("D0054321");
    readersByKey(db, someone);
    std::printf("reader lookup: %.2f ms (target <= 5)\n", best([&] { readersByKey(db, someone); }));
    std::printf("open-loan count: %.2f ms (target <= 5)\n", best([&] { openItemLoans(db, k, someone); }));

    // Adding a book by its key, warm.
    for (const char* key : {"T00500000", "978-7-512345", "TS4242CS"}) {
        lookupLendItems(db, k, QString::fromLatin1(key));
        int found = 0;
        const double t = best([&] { found = int(lookupLendItems(db, k, QString::fromLatin1(key)).size()); });
        std::printf("lookup %s: %.1f ms, %d rows (target <= 150)\n", key, t, found);
    }

    // A 5-book lending beside its statements run bare; each run lends other books.
    const int start = int(QDateTime::currentSecsSinceEpoch() % 900000) + 1;
    double ours = 1e9, bareMs = 1e9;
    for (int i = 0; i < 5; ++i) {
        const QVector<LoanLine> a = fiveBooks(db, start + i * 40);
        QElapsedTimer t;
        t.start();
        lendItems(db, k, QString::fromUtf8(readerNumber(1000 + i)), a, QDate(2026, 12, 17), CurrentOperator);
        ours = std::min(ours, ms(t));
        const QVector<LoanLine> b = fiveBooks(db, start + i * 40 + 20);
        bareMs = std::min(bareMs, bareLending(db.handle(), readerNumber(2000 + i), b));
    }
    std::printf("5-book lending: %.2f ms; bare %.2f ms (target within 2x)\n", ours, bareMs);

    // The search grid's first screen with its footer, first in the process
    // (the footer's connection is keyed then) and again.
    for (const char* when : {"first in the process", "again"}) {
        QElapsedTimer t;
        t.start();
        Tfrmlentbookselect grid;
        grid.show();
        QApplication::processEvents();
        const double first = ms(t);
        while (grid.DBGridEh1->footerCountText().isEmpty() || grid.DBGridEh1->footerCountText() == QStringLiteral("…"))
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        std::printf("search grid, %s: first screen %.0f ms, with footer %.0f ms, %s rows (target <= 300)\n", when, first,
                    ms(t), qPrintable(grid.DBGridEh1->footerCountText()));
    }
    return 0;
}

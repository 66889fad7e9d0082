// The lending desk of one kind on 1,000,000 items, 100,000 readers and
// 1,000,000 loans (100,000 open): a 5-item lending beside the same statements
// run bare, the reader lookup, the open-loan count, adding an item by number,
// ISBN/ISSN and initials, and the search grid's first screen with its footer.
// The periodicals are the books under periodical numbers, with their loans.
//
//   lending_bench [folder] [book|qikan]    (default /tmp/zorvik-lending-bench, book; the
//                                           generated data is kept, and each run lends on a
//                                           fresh copy of it)
//
// Each lending, the program's and the bare one alike, must add five open
// loans to its reader, and each lookup find its rows, or the run prints no
// figure for it and fails.

#include "circulation/Lending.h"
#include "circulation/ui/ItemPickers.h"
#include "readers/ReaderChoice.h"
#include "shared/TDM.h"
#include "shared/db/Database.h"
#include "shared/state.h"
#include "shared/ui/DataGrid.h"
#include "BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>

using namespace zorvik;
using namespace zorvik_bench;

namespace {

const int nBooks = scaled(kBooks), nReaders = scaled(kReaders), nLoans = scaled(kLoans);

// The periodicals and their loans as copies of the books and theirs; run on
// an installation made before the periodicals were benchmarked, too.
void addPeriodicals(Database& db)
{
    db.execScript(QStringLiteral(
        "INSERT INTO qikan (qkbh, qkmc, pyjm, zhubian, issn, cbs, flh, flmc, qkjg, kaiben, yuzhong, pages, cfsj, jccs,"
        " djrq, djr, zt) SELECT 'Q' || substr(tsbh, 2), tsmc, pyjm, yzz, isbn, cbs, flh, tslb, tsjg, tskb, tsyz, tsys,"
        " cfsj, jccs, djrq, djr, zt FROM book ORDER BY id;"
        "INSERT INTO lentqikan (dzbh, qkbh, jcrq, jcjsr, yhrq, qkzt, sfzx) SELECT dzbh, 'Q' || substr(tsbh, 2), jsrq, jsjsr,"
        " yhrq, tszt, sfzx FROM lentbook ORDER BY id;"
        "UPDATE dzlb SET qk_limit_bs = 1000, qk_limit_ts = 30 WHERE lbmc = '学生'"));
}

void generate(Database& db)
{
    sqlite3* h = db.handle();
    zorvik_bench::insertBooks(h, nBooks);
    // Initials that differ from book to book, as real titles give.
    db.execScript(QStringLiteral("UPDATE book SET pyjm = 'TS' || (id % 99991) || 'CS'"));
    db.execScript(QStringLiteral("INSERT INTO dzlb (lbmc, ts_limit_bs, ts_limit_ts) VALUES ('学生', 1000, 30)"));
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO reader (dzbh, dzxm, pyjm, dzxb, dzlb, dzbm, syyj, zt, bcjs, ljjs) "
                          "VALUES (?, '读者', ?, '男', '学生', '部门', 100, '正常', 1, 10)",
                       -1, &st, nullptr);
    for (int i = 1; i <= nReaders; ++i) {
        bindText(st, 1, readerNumber(i));
        bindText(st, 2, QStringLiteral("DZ%1").arg(i).toUtf8());
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(h, "INSERT INTO lentbook (dzbh, tsbh, jsrq, jsjsr, yhrq, tszt, sfzx) "
                          "VALUES (?, ?, '2026-01-05', '系统管理员', '2026-02-04', ?, 0)",
                       -1, &st, nullptr);
    for (int i = 1; i <= nLoans; ++i) {
        bindText(st, 1, readerNumber(1 + i % nReaders));
        bindText(st, 2, QStringLiteral("T%1").arg(i, 8, 10, QLatin1Char('0')).toUtf8());
        bindText(st, 3, i % 10 == 0 ? QStringLiteral("未还").toUtf8() : QStringLiteral("已还").toUtf8());
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    addPeriodicals(db);
}

// Five items still in the library, from a place that moves with every run.
QVector<LoanLine> fiveItems(Database& db, const ItemTables& t, int start)
{
    Query q(&db);
    q.setSql(QStringLiteral("select %1, %2 from %3 where id >= :s and zt = '在馆' order by id limit 5").arg(t.number, t.title, t.items));
    q.setParam(QStringLiteral("s"), start);
    QVector<LoanLine> out;
    for (q.open(); !q.eof(); q.next())
        out << LoanLine{q.text(t.number), q.text(t.title), QStringLiteral("2027-01-16")};
    return out;
}

// The statements of a lending, bare on SQLCipher.
void bareLending(sqlite3* h, const ItemTables& tables, const QByteArray& dzbh, const QVector<LoanLine>& lines)
{
    const QByteArray status = QStringLiteral("select zt from %1 where %2 = ?").arg(tables.items, tables.number).toUtf8();
    const QByteArray mark = QStringLiteral("update %1 set zt = '借出', jccs = ifnull(jccs, 0) + 1 where %2 = ? and zt = '在馆'")
                                .arg(tables.items, tables.number)
                                .toUtf8();
    const QByteArray loan = QStringLiteral("insert into %1 (dzbh, %2, %3, %4, yhrq, %5) values (?, ?, '2026-12-17', '系统管理员',"
                                           " '2027-01-16', '未还')")
                                .arg(tables.loans, tables.number, tables.loanDate, tables.loanOperator, tables.loanStatus)
                                .toUtf8();
    runBare(h, "BEGIN");
    runBare(h, "select dzxm, zt from reader where dzbh = ?", {dzbh});
    for (const LoanLine& l : lines) {
        const QByteArray n = l.number.toUtf8();
        runBare(h, status.constData(), {n});
        runBare(h, mark.constData(), {n});
        runBare(h, loan.constData(), {dzbh, n});
    }
    runBare(h, "update reader set bcjs = ifnull(bcjs, 0) + 5, ljjs = ifnull(ljjs, 0) + 5, zhjsrq = '2026-12-17' where dzbh = ?", {dzbh});
    runBare(h, "insert into readerlent_tj (jcrq, jcjsr, dzbh, jcsl) values ('2026-12-17', '系统管理员', ?, 5)", {dzbh});
    runBare(h, "delete from lenttemp");
    runBare(h, "COMMIT");
}

} // namespace

int main(int argc, char** argv)
{
    WindowBench bench(argc, argv, "/tmp/zorvik-lending-bench", generate, kAdministrator, RunData::FreshCopy);
    Database& db = bench.dm.FDCon1;
    const bool periodicals = argc > 2 && qstrcmp(argv[2], "qikan") == 0;
    const LendingKind& k = periodicals ? qikanLending() : bookLending();
    const ItemTables& tables = *k.tables;
    if (periodicals && scalar(db, QStringLiteral("select count(*) from qikan")).toInt() == 0) {
        std::printf("adding the periodicals ...\n");
        db.begin();
        addPeriodicals(db);
        db.commit();
    }
    std::printf("%s\n", qPrintable(k.deskCaption));

    // Reader lookup and open-loan count, warm.
    const QString someone = QString::fromUtf8(readerNumber(54321 % nReaders));
    requireWork(!readersByKey(db, someone).isEmpty(), QStringLiteral("reader lookup"), someone + QStringLiteral(" not found"));
    std::printf("reader lookup: %.2f ms (target <= 5)\n", bestOf([&] { readersByKey(db, someone); }));
    std::printf("open-loan count: %.2f ms (target <= 5)\n", bestOf([&] { openItemLoans(db, k, someone); }));

    // Adding an item by its key, warm.
    // At the sizes documented: Q00500000 or T00500000, 978-7-512345, TS4242CS.
    const QString middle = (periodicals ? QStringLiteral("Q") : QStringLiteral("T"))
        + QStringLiteral("%1").arg(nBooks / 2, 8, 10, QLatin1Char('0'));
    const QString isbn = QStringLiteral("978-7-%1").arg(100000 + 412345 % nBooks);
    for (const QString& key : {middle, isbn, QStringLiteral("TS4242CS")}) {
        lookupLendItems(db, k, key);
        int found = 0;
        const double t = bestOf([&] { found = int(lookupLendItems(db, k, key).size()); });
        requireWork(found > 0, QStringLiteral("lookup ") + key, QStringLiteral("no rows found"));
        std::printf("lookup %s: %.1f ms, %d rows (target <= 150)\n", qPrintable(key), t, found);
    }

    // A 5-item lending beside its statements run bare; each run lends other items.
    const int start = int(QDateTime::currentSecsSinceEpoch() % (nBooks / 10 * 9)) + 1;
    double ours = 1e9, bareMs = 1e9;
    const QString what = QStringLiteral("5-item lending");
    // A lending adds five open loans to its reader.
    const QVector<RowChange> lent{
        {QStringLiteral("select count(*) from %1 where dzbh = :r and %2 = '未还'").arg(tables.loans, tables.loanStatus), 5}};
    const auto five = [&](int from) {
        const QVector<LoanLine> lines = fiveItems(db, tables, from);
        requireWork(lines.size() == 5, what, QStringLiteral("%1 items in the library from id %2").arg(lines.size()).arg(from));
        return lines;
    };
    for (int i = 0; i < 5; ++i) {
        const QVector<LoanLine> a = five(start + i * 40);
        const QString r = QString::fromUtf8(readerNumber(scaled(1000) + i));
        ours = std::min(ours, timedWork(db, what, {{QStringLiteral("r"), r}}, lent, [&] {
            const LendOutcome done = lendItems(db, k, r, a, QDate(2026, 12, 17), CurrentOperator);
            requireWork(done.ok(), what, QStringLiteral("refused for %1: %2").arg(r, done.message));
        }));
        const QVector<LoanLine> b = five(start + i * 40 + 20);
        const QByteArray other = readerNumber(scaled(2000) + i);
        bareMs = std::min(bareMs, timedWork(db, what + QStringLiteral(", bare"), {{QStringLiteral("r"), QString::fromUtf8(other)}},
                                            lent, [&] { bareLending(db.handle(), tables, other, b); }));
    }
    std::printf("5-item lending: %.2f ms; bare %.2f ms (target within 2x)\n", ours, bareMs);

    // The search grid's first screen with its footer, first in the process
    // (the footer's connection is keyed then) and again.
    for (const char* when : {"first in the process", "again"}) {
        QElapsedTimer t;
        t.start();
        ItemSearchGrid grid(k);
        const double built = ms(t);
        const double first = built + timedFirstScreen(&grid, grid.DBGridEh1, QStringLiteral("search grid"));
        requireFooter(grid.DBGridEh1, QStringLiteral("search grid footer"));
        const double footer = ms(t) - first;
        std::printf("search grid, %s: first screen %.0f ms, with footer %.0f ms (footer after the rows %.1f ms), %s rows\n",
                    when, first, ms(t), footer, qPrintable(grid.DBGridEh1->footerCountText()));
    }
    // The same totals bare: as the database keeps them, and walking the items.
    const QString items = tables.items, price = tables.price;
    for (const QString& sql : {QStringLiteral("SELECT sum(n), sum(%1), sum(jccs) FROM %2_totals AS %2").arg(price, items),
                               QStringLiteral("SELECT count(*), sum(round(%1 * 100)), sum(jccs) FROM %2").arg(price, items)}) {
        QElapsedTimer t;
        t.start();
        scalar(db, sql);
        std::printf("bare: %s  %.1f ms\n", qPrintable(sql), ms(t));
    }
    return 0;
}

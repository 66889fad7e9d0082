// Figures of the database layer on a million book rows in an encrypted file:
// the first screen of a grid, a jump to the last row, memory after scrolling
// the whole table, and a small transaction.
//
//   foundation_bench [folder]    (default /tmp/zorvik-bench; the data is kept)

#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "shared/db/QueryModel.h"
#include "shared/db/Transaction.h"
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>
#include <sqlcipher/sqlite3.h>

using namespace zorvik;

namespace {

// Measures Database, QueryModel and Transaction directly, without a window. generate fills the
// file on the first run, and later runs open the same one. One QueryModel then serves the first
// screen, the jump and the scroll in that order, so each step starts with what the earlier ones
// left in the model. The transactions and the title search follow on the same connection, and
// every step checks its result before printing its figure.
const QString kKey = QStringLiteral("bench-key-12");
const int kRows = zorvik_bench::scaled(1000000);


void generate(const QString& path)
{
    std::printf("generating %d book rows in %s ...\n", kRows, qPrintable(path));
    Database db;
    db.create(path, kKey);
    // The scroll in main reads the title by position, as column 2 of select *, so tsmc must stay
    // third in this table. ix_book_sums holds both price and loan count, which lets SQLite total
    // them from the index without visiting the rows.
    db.execScript(QStringLiteral(
        "CREATE TABLE book (id INTEGER PRIMARY KEY AUTOINCREMENT, tsbh TEXT, tsmc TEXT, pyjm TEXT, yzz TEXT, isbn TEXT,"
        " cbs TEXT, cbrq TEXT, flh TEXT, tslb TEXT, tsjg NUMERIC, tskb TEXT, tsyz TEXT, tsys TEXT, fujian TEXT, cfsj TEXT,"
        " jccs INTEGER DEFAULT 0, nrty TEXT, djrq TEXT, djr TEXT, zt TEXT);"
        "CREATE INDEX ix_book_tsbh ON book(tsbh); CREATE INDEX ix_book_flh ON book(flh);"
        "CREATE INDEX ix_book_sums ON book(tsjg, jccs);"));
    // Puts all the inserts into one commit.
    db.begin();
    zorvik_bench::insertBooks(db.handle(), kRows);
    db.commit();
}

using zorvik_bench::ms;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/zorvik-bench");
    QDir().mkpath(folder);
    // The row count is part of the name, so a run at another scale gets its own file: 50,000 rows
    // go to book50000.mdb.
    const QString path = QDir(folder).filePath(kRows == 1000000 ? QStringLiteral("book1m.mdb")
                                                                : QStringLiteral("book%1.mdb").arg(kRows));
    if (!QFile::exists(path))
        generate(path);

    Database db;
    QElapsedTimer t;
    t.start();
    db.open(path, kKey);
    std::printf("open: %.1f ms\n", ms(t));

    QueryModel model(&db);
    t.restart();
    model.setQuery(QStringLiteral("select * from book"), QStringLiteral("id"));
    int filled = 0;
    // Asks for every cell as a grid would when painting: 40 rows of 21 columns make 840 calls.
    // Counting the valid ones gives the check below proof that data was read.
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            filled += model.data(model.index(r, c)).isValid();
    const double first = ms(t);
    zorvik_bench::requireWork(filled > 0, QStringLiteral("first screen"), QStringLiteral("no cell read"));
    std::printf("first screen (40 rows, all columns): %.1f ms (target <= 50)\n", first);

    t.restart();
    // Comes before rowCount because n must be the size of the whole table; the check below
    // compares it with kRows.
    model.ensureCount();
    const int n = model.rowCount();
    const QString last = model.value(n - 1, QStringLiteral("tsbh")).toString();
    const double jump = ms(t);
    zorvik_bench::requireWork(n == kRows && !last.isEmpty(), QStringLiteral("jump to the last row"),
                              QStringLiteral("%1 rows counted of %2, last %3").arg(n).arg(kRows).arg(last));
    std::printf("jump to last row (%d rows, %s): %.1f ms (target <= 500)\n", n, qPrintable(last), jump);

    t.restart();
    qint64 chars = 0;
    // Walks from the first row to the last, as steady scrolling would. Adding up the title lengths
    // shows that text really arrived.
    for (int r = 0; r < n; ++r)
        chars += model.data(model.index(r, 2)).toString().size();
    const double scrolled = ms(t);
    zorvik_bench::requireWork(chars > 0, QStringLiteral("scroll the whole table"), QStringLiteral("no title read"));
    // VmRSS is what the process holds now, VmHWM the most it has held since it started, including
    // the generation if this run did it.
    std::printf("scroll the whole table: %.0f ms, %d fetches; resident now %ld KB, peak %ld KB (target < 200 MB)\n",
                scrolled, model.fetchCount(), zorvik_bench::rssKb("VmRSS:"), zorvik_bench::rssKb("VmHWM:"));

    // The commit waits for the disk, so one run says little: the median of 21.
    // Each write must change its one row; the books are the middle two.
    std::vector<double> runs;
    // With 1,000,000 rows these are T00500000 and T00500001.
    const QString middle = QStringLiteral("T%1").arg(kRows / 2, 8, 10, QLatin1Char('0'));
    const QString next = QStringLiteral("T%1").arg(kRows / 2 + 1, 8, 10, QLatin1Char('0'));
    for (int run = 0; run < 21; ++run) {
        t.restart();
        Transaction tr(db);
        int changed = 0;
        // The first of the five statements only reads, so it adds nothing to changed; the four
        // writes must bring it to 4.
        scalar(db, QStringLiteral("SELECT count(*) FROM book WHERE tsbh = :b"), {{QStringLiteral("b"), middle}});
        changed += execSql(db, QStringLiteral("UPDATE book SET jccs = jccs + 1 WHERE tsbh = :b"), {{QStringLiteral("b"), middle}});
        changed += execSql(db, QStringLiteral("UPDATE book SET zt = :z WHERE tsbh = :b"), {{QStringLiteral("z"), QStringLiteral("在馆")}, {QStringLiteral("b"), next}});
        // Inserted and deleted again within the same transaction, so the table keeps its size and
        // the row count check also holds on the next run over the kept file.
        changed += execSql(db, QStringLiteral("INSERT INTO book (tsbh, tsmc, zt) VALUES (:b, 'x', '在馆')"), {{QStringLiteral("b"), QStringLiteral("BENCH")}});
        changed += execSql(db, QStringLiteral("DELETE FROM book WHERE tsbh = 'BENCH'"));
        tr.commit();
        // Taken after the commit, so the wait for the disk is included, and before the check,
        // which is not part of the work.
        runs.push_back(ms(t));
        zorvik_bench::requireWork(changed == 4, QStringLiteral("5-statement transaction"),
                                  QStringLiteral("%1 rows changed, not 4").arg(changed));
    }
    std::sort(runs.begin(), runs.end());
    // Of 21 sorted times the median is at index 10, with ten on either side; the last is the
    // slowest.
    std::printf("5-statement transaction: median %.1f ms, slowest %.1f ms of %zu (target <= 10)\n", runs[runs.size() / 2],
                runs.back(), runs.size());

    // The same search runs twice, so the second pass can find pages that the first left in the
    // cache.
    for (int pass = 0; pass < 2; ++pass) {
        t.restart();
        const int hits = scalar(db, QStringLiteral("SELECT count(*) FROM book WHERE tsmc LIKE :m"),
                                {{QStringLiteral("m"), QStringLiteral("%第99999%")}}).toInt();
        // A table of fewer than 99,999 rows may hold no such title, so zero hits are accepted
        // there.
        zorvik_bench::requireWork(hits > 0 || kRows < 99999, QStringLiteral("title contains search"), QStringLiteral("no hits"));
        std::printf("title contains search over the table (%s): %d hits, %.0f ms\n", pass ? "warm" : "first", hits, ms(t));
    }
    std::printf("resident at the end %ld KB\n", zorvik_bench::rssKb("VmRSS:"));
    return 0;
}

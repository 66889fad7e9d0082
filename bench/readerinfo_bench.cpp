// Figures of a reader's loans and fines windows on 100,000 readers,
// 1,000,000 loans (700,000 of books, 300,000 of periodicals) and 200,000
// fines, in a real installation: each window opened with its labels and
// footers, against the same statements run bare, and the query plans.
//
//   readerinfo_bench [folder]    (default /tmp/zorvik-readerinfo-bench; the data is kept)

#include "app/Installation.h"
#include "readers/ReaderInformation.h"
#include "readers/Tfrmviewreaderfakuaninfo.h"
#include "readers/Tfrmviewreaderlentinfo.h"
#include "shared/Environment.h"
#include "shared/InstallSettings.h"
#include "shared/TDM.h"
#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "shared/state.h"
#include "shared/ui/DataGrid.h"
#include "BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <algorithm>
#include <cstdio>
#include <sqlcipher/sqlite3.h>

using namespace zorvik;

namespace {

// At full size these give each reader 7 book loans, 3 periodical loans and 2 fines, since the rows
// are dealt out in turn by reader().
const int kReaders = zorvik_bench::scaled(100000);
const int kBooks = zorvik_bench::scaled(200000);
const int kIssues = zorvik_bench::scaled(50000);
const int kBookLoans = zorvik_bench::scaled(700000);
const int kIssueLoans = zorvik_bench::scaled(300000);
const int kFines = zorvik_bench::scaled(200000);

// The remainder lets any row index stand for a reader: 12345 and 112345 both give D012345 at full
// size. The numbers start at D000000.
QString reader(int i) { return QStringLiteral("D%1").arg(i % kReaders, 6, 10, QLatin1Char('0')); }

// Prepares sql once and runs it n times, with the values that row(i) returns bound to the question
// marks from left to right. A row must return as many values as the statement has question marks.
void run(Database& db, const QString& sql, int n, const std::function<QVariantList(int)>& row)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db.handle(), sql.toUtf8().constData(), -1, &st, nullptr);
    for (int i = 0; i < n; ++i) {
        const QVariantList v = row(i);
        for (int c = 0; c < v.size(); ++c) {
            // Doubles and ints are bound as numbers; a value of any other type goes in as its
            // text. A new column of another numeric type needs its own branch here to be bound as
            // a number.
            if (v[c].typeId() == QMetaType::Double)
                sqlite3_bind_double(st, c + 1, v[c].toDouble());
            else if (v[c].typeId() == QMetaType::Int)
                sqlite3_bind_int(st, c + 1, v[c].toInt());
            else {
                // b ends with this block, before the statement is stepped, so SQLite has to copy
                // the text.
                const QByteArray b = v[c].toString().toUtf8();
                sqlite3_bind_text(st, c + 1, b.constData(), b.size(), SQLITE_TRANSIENT);
            }
        }
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

void generate(Database& db)
{
    zorvik_bench::insertBooks(db.handle(), kBooks);
    run(db, QStringLiteral("INSERT INTO qikan (qkbh, qkmc, issn, qkjg, zhubian, cbs, zt) VALUES (?, ?, '1000-0000', ?,"
                           " '主编', '出版社', '在馆')"),
        kIssues, [](int i) {
            // Numbers start at Q00000001 for i = 0, which is why the loans below add 1 after the
            // remainder. The 5.0 makes the price a double, from 5 to 24.
            return QVariantList{QStringLiteral("Q%1").arg(i + 1, 8, 10, QLatin1Char('0')),
                                QStringLiteral("期刊%1").arg(i), 5.0 + i % 20};
        });
    run(db, QStringLiteral("INSERT INTO reader (dzbh, dzxm, pyjm, dzxb, dzlb, dzbm, regdate, syyj, bcjs, ljjs, cqcs, zt)"
                           " VALUES (?, ?, 'DZ', '男', '学生', ?, '2026-01-05', 100, 0, 0, 0, '正常')"),
        kReaders, [](int i) {
            return QVariantList{reader(i), QStringLiteral("读者%1").arg(i), QStringLiteral("部门%1").arg(i % 50)};
        });
    // Three loans in ten are open; the rest returned.
    run(db, QStringLiteral("INSERT INTO lentbook (dzbh, tsbh, jsrq, jsjsr, yhrq, tszt, sfzx)"
                           " VALUES (?, ?, '2026-11-01', '管理员', '2026-12-01', ?, 0)"),
        kBookLoans, [](int i) {
            // i / kReaders is the round in which a reader gets a loan, and rounds 0 to 2 are open.
            // Loan 250000 falls in round 2 and is an open loan of T00050001 to D050000. At full
            // size the rounds run from 0 to 6, so each reader has 3 open loans and 4 returned.
            return QVariantList{reader(i), QStringLiteral("T%1").arg(i % kBooks + 1, 8, 10, QLatin1Char('0')),
                                (i / kReaders) % 10 < 3 ? QStringLiteral("未还") : QStringLiteral("已还")};
        });
    run(db, QStringLiteral("INSERT INTO lentqikan (dzbh, qkbh, jcrq, jcjsr, yhrq, qkzt, sfzx)"
                           " VALUES (?, ?, '2026-11-01', '管理员', '2026-12-01', ?, 0)"),
        kIssueLoans, [](int i) {
            // Only round 0 of the three is open. As 100,000 readers are a multiple of 50,000
            // issues, a reader's three loans are of the same issue: D012345 has Q00012346 each
            // time.
            return QVariantList{reader(i), QStringLiteral("Q%1").arg(i % kIssues + 1, 8, 10, QLatin1Char('0')),
                                (i / kReaders) % 3 == 0 ? QStringLiteral("未还") : QStringLiteral("已还")};
        });
    const QString ways[] = {QStringLiteral("现金支付"), QStringLiteral("从押金里扣"), QStringLiteral("以后再罚")};
    run(db, QStringLiteral("INSERT INTO fakuan (fkyy, fjzf, fkje, fkrq, fkjsr, dzbh, zlid, zlmc, price, zllb)"
                           " VALUES ('图书逾期归还', ?, ?, '2026-11-01', '管理员', ?, 'T1', '书', 20, '图书')"),
        kFines, [&](int i) { return QVariantList{ways[i % 3], 0.5 + i % 7, reader(i)}; });
}

using zorvik_bench::ms;

// Prints how SQLite would look the rows up, one line per step, without running the query itself.
// It shows whether an index is used or a table is scanned.
void plan(Database& db, const QString& sql)
{
    Query q(&db);
    q.setSql(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    q.setParam(QStringLiteral("dzbh"), reader(1));
    q.open();
    for (; !q.eof(); q.next())
        std::printf("    %s\n", qPrintable(q.text(QStringLiteral("detail"))));
}

// The statements the windows run, bare: first page, count and sums.
double bare(Database& db, const QStringList& statements)
{
    // Preparing, binding and reading each statement all fall inside the measured time.
    QElapsedTimer t;
    t.start();
    for (const QString& sql : statements) {
        Query q(&db);
        q.setSql(sql);
        // The reader is the same in every pass, while the windows move on to the next one. The
        // times remain comparable because at full size every reader has the same number of loans
        // and fines.
        q.setParam(QStringLiteral("dzbh"), reader(12345));
        q.open();
        q.rows();
    }
    return ms(t);
}

} // namespace

int main(int argc, char** argv)
{
    zorvik_bench::WindowBench bench(argc, argv, "/tmp/zorvik-readerinfo-bench", generate);
    Database& db = bench.dm.FDCon1;

    std::printf("query plans:\n");
    for (const QString& sql : {readerLoansSql(readerBookLoans()), readerLoansSql(readerQikanLoans()), readerFinesSql()}) {
        std::printf("  %s\n", qPrintable(sql.left(60)));
        plan(db, sql);
    }
    // Called on the spot, so loansBare is the finished list: three statements for books and three
    // for periodicals. The sums wrap the windows' own query, so :dzbh inside it still has to be
    // bound.
    const auto loansBare = [&] {
        QStringList s;
        for (const ReaderLoanKind* k : {&readerBookLoans(), &readerQikanLoans()}) {
            s << readerLoansSql(*k) + QStringLiteral(" LIMIT 256")
              << QStringLiteral("SELECT sum(%1) FROM (%2)").arg(k->price, readerLoansSql(*k))
              << QStringLiteral("SELECT count(*), sum(round(%1 * 100)) FROM (%2)").arg(k->price, readerLoansSql(*k));
        }
        return s;
    }();
    // The ORDER BY is appended to readerFinesSql(), so that query must not end in an order or
    // limit of its own. In the last statement a fine paid another way gives null, which sum()
    // skips; for D012345 the sums are 7.00, 4.50, 2.50 and null.
    const QStringList finesBare{readerFinesSql() + QStringLiteral(" ORDER BY fakuan.id DESC LIMIT 256"),
                                QStringLiteral("SELECT sum(fkje), sum(price) FROM (%1)").arg(readerFinesSql()),
                                QStringLiteral("SELECT sum(fkje), sum(case when fjzf = '现金支付' then fkje end),"
                                               " sum(case when fjzf = '从押金里扣' then fkje end),"
                                               " sum(case when fjzf = '以后再罚' then fkje end)"
                                               " FROM fakuan WHERE dzbh = :dzbh")};
    for (int pass = 0; pass < 3; ++pass) {
        // The windows are built without arguments, so the reader is set here before either of them
        // is made. Moving on by one in each pass keeps a later pass from asking for the same
        // reader's rows again.
        HandoverKey = reader(12345 + pass);
        QElapsedTimer t;
        t.start();
        {
            // The clock already runs, so building the window counts as part of opening it.
            Tfrmviewreaderlentinfo w;
            w.show();
            // No event loop is running here, so the painting that show() asks for waits until the
            // events are processed.
            QApplication::processEvents();
            // The footers are required before the clock is read and so count in the opening time;
            // the check of the rows comes after the reading and does not.
            for (DataGrid* g : {w.DBGridEh1, w.DBGridEh2})
                zorvik_bench::requireFooter(g, QStringLiteral("loans window"));
            const double open = ms(t);
            for (DataGrid* g : {w.DBGridEh1, w.DBGridEh2})
                zorvik_bench::requireRows(g, QStringLiteral("loans window"));
            // The window's own statements again, without building and painting it.
            t.restart();
            w.FormShow();
            w.DBGridEh1->updateFooter();
            w.DBGridEh2->updateFooter();
            std::printf("loans window %s: %.1f ms (%s books %s, %s issues %s); its statements %.1f ms, bare %.1f ms"
                        " (target <= 100, within 2x)\n",
                        pass ? "again" : "first", open, qPrintable(w.Lblwhbook_count->text()),
                        qPrintable(w.Lblwhbook_price->text()), qPrintable(w.Lblwhqikan_count->text()),
                        qPrintable(w.Lblwhqikan_price->text()), ms(t), bare(db, loansBare));
        }
        // Restarted after the loans window is gone, so that taking it down is not charged to the
        // fines window.
        t.restart();
        {
            Tfrmviewreaderfakuaninfo w;
            w.show();
            QApplication::processEvents();
            zorvik_bench::requireFooter(w.DBGridEh1, QStringLiteral("fines window"));
            const double open = ms(t);
            zorvik_bench::requireRows(w.DBGridEh1, QStringLiteral("fines window"));
            // As with the loans window, the second figure starts here and leaves out building and
            // painting.
            t.restart();
            w.FormShow();
            w.DBGridEh1->updateFooter();
            std::printf("fines window %s: %.1f ms (%s fines, %s); its statements %.1f ms, bare %.1f ms"
                        " (target <= 100, within 2x)\n",
                        pass ? "again" : "first", open, qPrintable(w.DBGridEh1->footerCountText()),
                        qPrintable(w.Lblysfk->text()), ms(t), bare(db, finesBare));
        }
    }
    // bench and the dm inside it are destroyed when main returns, so the global is cleared while
    // they still exist.
    DM = nullptr;
    return 0;
}

// The return and renewal desks on 1,000,000 books, 100,000 readers and
// 1,000,000 loans (100,000 open): a reader's open loans listed, the
// item-first lookup by a scanned number, a 5-item return with fines and a
// 5-item renewal, each beside the same statements run bare on SQLCipher: on
// the same file, and on a copy without the triggers that keep the totals.
//
//   return_bench [folder [lookup]]    (default /tmp/zorvik-return-bench; the
//   generated data is kept, and each run returns and renews on a fresh copy
//   of it, so that every run does the same work)
//
// Each timed return or renewal, the program's and the bare ones alike, must
// change the reader's open loans as it should (timedWork): a refusal prints
// no figure and ends the run with a failure.

#include "circulation/LoanRenewal.h"
#include "circulation/Fines.h"
#include "circulation/LoanReturn.h"
#include "shared/SearchCondition.h"
#include "shared/db/Database.h"
#include "shared/db/Transaction.h"
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>

using namespace zorvik;
using namespace zorvik_bench;

namespace {

const int nBooks = scaled(kBooks), nReaders = scaled(kReaders), nLoans = scaled(kLoans);
const int kFiveLoanReaders = scaled(2000); // the first readers hold five overdue loans each
const int kRounds = scaled(200);           // returns, and renewals, each of its own reader
const QDate kToday(2026, 12, 17);

QByteArray bookNumber(int i) { return QStringLiteral("T%1").arg(i, 8, 10, QLatin1Char('0')).toUtf8(); }

void generate(Database& db)
{
    sqlite3* h = db.handle();
    zorvik_bench::insertBooks(h, nBooks);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO reader (dzbh, dzxm, pyjm, dzxb, dzlb, dzbm, syyj, bcjs, ljjs, cqcs, zt) "
                          "VALUES (?, '读者', 'DZ', '男', '学生', '部门', 100, 5, 20, 0, '正常')", -1, &st, nullptr);
    for (int i = 0; i < nReaders; ++i) {
        const QByteArray n = readerNumber(i);
        bindText(st, 1, n);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // Every tenth loan is open, on every tenth book (the books insertBooks lends).
    sqlite3_prepare_v2(h, "INSERT INTO lentbook (dzbh, tsbh, jsrq, jsjsr, yhrq, tszt, sfzx) VALUES (?, ?, ?, '管理员', ?, ?, 0)",
                       -1, &st, nullptr);
    quint64 x = 88172645463325252ull;
    int open = 0;
    for (int i = 0; i < nLoans; ++i) {
        xorshift(x);
        const bool isOpen = i % 10 == 0;
        int reader = int(x % nReaders);
        int book = int((x >> 20) % nBooks) + 1;
        QDate due = kToday.addDays(-qint64(x % 1800));
        if (isOpen) {
            book = (open + 1) * 10;
            reader = open < kFiveLoanReaders * 5 ? open / 5 : kFiveLoanReaders + int(x % (nReaders - kFiveLoanReaders));
            due = open < kFiveLoanReaders * 5 ? kToday.addDays(-3 - open % 5) : kToday.addDays(20 - qint64(x % 60));
            ++open;
        }
        const QByteArray r = readerNumber(reader), b = bookNumber(book);
        const QByteArray lent = due.addDays(-30).toString(Qt::ISODate).toUtf8(), d = due.toString(Qt::ISODate).toUtf8();
        const QByteArray status = (isOpen ? QStringLiteral("未还") : QStringLiteral("已还")).toUtf8();
        for (const auto& [i, v] : {std::pair{1, r}, {2, b}, {3, lent}, {4, d}, {5, status}})
            bindText(st, i, v);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    db.execScript(QStringLiteral("UPDATE zvset SET book_cqfk = 0.29"));
}

// The statements of one return, run bare in one transaction.
void bareReturn(Database& db, const QString& dzbh, const QVector<DeskLoan>& loans)
{
    Transaction t(db);
    for (const DeskLoan& l : loans) {
        execSql(db, QStringLiteral("update lentbook set ghrq = :day, ghjsr = 'bench', tszt = '已还', cqts = :d, cqfk = :f "
                                   "where id = :id and dzbh = :r and tsbh = :n and tszt = '未还' and sfzx = 0"),
                {{QStringLiteral("day"), kToday.toString(Qt::ISODate)}, {QStringLiteral("d"), l.overdueDays},
                 {QStringLiteral("f"), l.fineCents / 100.0}, {QStringLiteral("id"), l.id}, {QStringLiteral("r"), dzbh},
                 {QStringLiteral("n"), l.number}});
        scalar(db, QStringLiteral("select yzz, tsjg from book where tsbh = :n limit 1"), {{QStringLiteral("n"), l.number}});
        execSql(db, QStringLiteral("insert into fakuan (fkyy, fjzf, fkje, fkrq, fkjsr, dzbh, zlid, zlmc, isbn_issn, yzz, price, "
                                   "zllb, jcrq, jcjsr, yhrq, shrq, ghjsr) values ('图书逾期归还', '从押金里扣', :f, :day, "
                                   "'bench', :r, :n, :title, :isbn, '', 0, '图书', :lent, '', :due, :day, 'bench')"),
                {{QStringLiteral("f"), l.fineCents / 100.0}, {QStringLiteral("day"), kToday.toString(Qt::ISODate)},
                 {QStringLiteral("r"), dzbh}, {QStringLiteral("n"), l.number}, {QStringLiteral("title"), l.title},
                 {QStringLiteral("isbn"), l.isbn}, {QStringLiteral("lent"), l.loanDate}, {QStringLiteral("due"), l.dueDate}});
        execSql(db, QStringLiteral("update reader set bcjs = bcjs - 1, cqcs = cqcs + 1, syyj = round(syyj - :f, 2) "
                                   "where dzbh = :r"),
                {{QStringLiteral("f"), l.fineCents / 100.0}, {QStringLiteral("r"), dzbh}});
        execSql(db, QStringLiteral("update book set zt = '在馆' where tsbh = :n"), {{QStringLiteral("n"), l.number}});
    }
    t.commit();
}

// The statements of one renewal, run bare in one transaction.
void bareRenewal(Database& db, const QString& dzbh, const QVector<DeskLoan>& loans, const QDate& day)
{
    Transaction t(db);
    const int days = scalar(db, QStringLiteral("select ts_xjts from dzlb where lbmc = '学生'")).toInt();
    for (const DeskLoan& l : loans) {
        execSql(db, QStringLiteral("update lentbook set xjrq = :day, xjjsr = 'bench', yhrq = :due "
                                   "where id = :id and dzbh = :r and tsbh = :n and tszt = '未还' and sfzx = 0"),
                {{QStringLiteral("day"), day.toString(Qt::ISODate)},
                 {QStringLiteral("due"), day.addDays(days).toString(Qt::ISODate)}, {QStringLiteral("id"), l.id},
                 {QStringLiteral("r"), dzbh}, {QStringLiteral("n"), l.number}});
        execSql(db, QStringLiteral("update book set jccs = jccs + 1 where tsbh = :n"), {{QStringLiteral("n"), l.number}});
        execSql(db, QStringLiteral("update reader set ljjs = ljjs + 1 where dzbh = :r"), {{QStringLiteral("r"), dzbh}});
        execSql(db, QStringLiteral("insert into readerlent_tj (jcrq, jcjsr, dzbh, jcsl) values (:day, 'bench', :r, 1)"),
                {{QStringLiteral("day"), day.toString(Qt::ISODate)}, {QStringLiteral("r"), dzbh}});
    }
    t.commit();
}

struct Beside {
    QVector<double> ours, bare, bareWithout;
};

// The desk call timed on one reader, then its bare statements on another
// reader's loans: on the same file, then on the copy without the triggers.
// Each side must make the same change to its reader's loans (changes, with
// :r the reader and params beside it) or no figure is printed.
template <class Desk, class Loans, class Bare>
void timeBeside(const QString& what, const QVector<RowChange>& changes, QVariantMap params, const QString& reader,
                const QString& other, Desk desk, Loans otherLoans, Bare bareRun, Database& db, Database& copy, Beside& f)
{
    params.insert(QStringLiteral("r"), reader);
    f.ours << timedWork(db, what + QStringLiteral(", the program's, reader ") + reader, params, changes, desk);
    const QVector<DeskLoan> loans = otherLoans();
    params.insert(QStringLiteral("r"), other);
    f.bare << timedWork(db, what + QStringLiteral(", bare, reader ") + other, params, changes,
                        [&] { bareRun(db, loans); });
    f.bareWithout << timedWork(copy, what + QStringLiteral(", bare without the triggers, reader ") + other, params,
                               changes, [&] { bareRun(copy, loans); });
}

void printBeside(const char* what, const Beside& f)
{
    const double ours = median(f.ours), bare = median(f.bare), without = median(f.bareWithout);
    std::printf("%-29smedian %7.2f ms  (bare on the same file %7.2f ms, %.2fx; bare without the triggers %7.2f ms, "
                "%.2fx)\n",
                what, ours, bare, ours / bare, without, ours / without);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TDM dm;
    openBenchInstallation(argc, argv, "/tmp/zorvik-return-bench", dm, generate, RunData::FreshCopy);
    setToday(kToday);
    Database& db = dm.FDCon1;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const ReturnKind& k = bookReturn();

    // Warm the caches the way a desk in use has them.
    scalar(db, QStringLiteral("select count(*) from lentbook where tszt = '未还'"));
    scalar(db, QStringLiteral("select count(*) from book where instr(upper(pyjm), 'X') > 0"));

    // A reader's open loans, for readers with one or more.
    QVector<double> list, listBare;
    const QString listSql = QStringLiteral(
        "select l.id, l.jsrq, l.jsjsr, l.tsbh, i.isbn, i.tsmc, l.xjrq, l.yhrq, i.cfsj, i.yzz from lentbook l inner join "
        "book i on i.tsbh = l.tsbh where l.dzbh = :dzbh and l.tszt = '未还' and +l.sfzx = 0 order by l.id");
    int rows = 0;
    const int listed = scaled(300);
    for (int i = 0; i < listed; ++i) {
        const QString r = QString::fromUtf8(readerNumber(kFiveLoanReaders + i * 97));
        QElapsedTimer t;
        t.start();
        rows += loansWithFines(db, k, r, kToday).size();
        list << ms(t);
        listBare << zorvik_bench::bare(db, listSql, {{QStringLiteral("dzbh"), r}});
    }
    requireWork(rows > 0, QStringLiteral("reader's open loans listed"), QStringLiteral("no open loans found"));
    std::printf("reader's open loans listed   median %7.3f ms, max %7.3f ms  (bare median %7.3f ms; %d rows in %d readers)\n",
                median(list), *std::max_element(list.begin(), list.end()), median(listBare), rows, listed);

    // The item-first lookup by a scanned number of an open loan.
    QVector<double> lookup, lookupByNumber;
    for (int i = 0; i < scaled(20); ++i) {
        const QString number = QString::fromUtf8(bookNumber((kFiveLoanReaders * 5 + 1 + i * 3001) * 10));
        if (i == 0) {
            Query plan(&db);
            plan.setSql(QStringLiteral("explain query plan ") + openLoansByItemSql(k));
            plan.setParam(QStringLiteral("t"), number);
            plan.setParam(QStringLiteral("part"), containsPattern(number));
            plan.open();
            for (; !plan.eof(); plan.next())
                std::printf("  plan: %s\n", qPrintable(plan.text(QStringLiteral("detail"))));
        }
        QElapsedTimer t;
        t.start();
        const int found = openLoansByItem(db, k, number).size();
        lookup << ms(t);
        requireWork(found == 1, QStringLiteral("item-first lookup by number"),
                    QStringLiteral("%1: %2 loans found, not one").arg(number).arg(found));
        lookupByNumber << zorvik_bench::bare(db, openLoansByItemSql(k),
                                             {{QStringLiteral("t"), number},
                                              {QStringLiteral("part"), containsPattern(number)}});
    }
    std::printf("item-first lookup by number  median %7.1f ms, max %7.1f ms  (bare %7.1f ms)\n",
                median(lookup), *std::max_element(lookup.begin(), lookup.end()), median(lookupByNumber));

    if (argc > 2 && qstrcmp(argv[2], "lookup") == 0)
        return 0;

    // 5-item returns with fines from the deposit: through the operation and bare.
    Query five(&db);
    five.setSql(QStringLiteral("select dzbh from lentbook where tszt = '未还' and sfzx = 0 and dzbh < :last "
                               "group by dzbh having count(*) = 5 and max(yhrq) < :today order by dzbh limit :n"));
    five.setParam(QStringLiteral("today"), kToday.toString(Qt::ISODate));
    five.setParam(QStringLiteral("last"), QString::fromUtf8(readerNumber(kFiveLoanReaders)));
    five.setParam(QStringLiteral("n"), 2 * kRounds);
    five.open();
    QStringList readers;
    for (; !five.eof(); five.next())
        readers << five.text(QStringLiteral("dzbh"));
    requireWork(readers.size() == 2 * kRounds, QStringLiteral("5-item return with fines"),
                QStringLiteral("%1 readers with five overdue loans, not %2").arg(readers.size()).arg(2 * kRounds));
    Database copy;
    openCopyWithoutTriggers(QFileInfo(db.path()).absolutePath(), copy);
    // A return closes the reader's five loans and writes a fine for each.
    const QVector<RowChange> returned{
        {QStringLiteral("select count(*) from lentbook where dzbh = :r and tszt = '未还'"), -5},
        {QStringLiteral("select count(*) from fakuan where dzbh = :r"), 5}};
    Beside ret;
    for (int i = 0; i < kRounds; ++i) {
        ReturnRequest r;
        r.dzbh = readers[i];
        r.checked = loansWithFines(db, k, r.dzbh, kToday);
        r.listed = r.checked.size();
        r.way = fineWays().first();
        r.day = kToday;
        r.operatorName = QStringLiteral("bench");
        const QString other = readers[kRounds + i];
        timeBeside(
            QStringLiteral("5-item return with fines"), returned, {}, r.dzbh, other,
            [&] {
                const ReturnOutcome done = returnLoans(db, k, r);
                requireWork(done.ok(), QStringLiteral("5-item return with fines"),
                            QStringLiteral("return refused for %1: %2").arg(r.dzbh, done.message));
            },
            [&] { return loansWithFines(db, k, other, kToday); },
            [&](Database& on, const QVector<DeskLoan>& loans) { bareReturn(on, other, loans); }, db, copy, ret);
    }
    printBeside("5-item return with fines", ret);

    // 5-item renewals, ten days back so that none is overdue yet. A second
    // renewal on the same day moves no date and is refused: the fresh copy
    // gives every run loans not renewed yet.
    for (Database* on : {&db, &copy})
        on->execScript(QStringLiteral("INSERT INTO dzlb (lbmc, ts_limit_bs, ts_limit_ts, ts_xjts) "
                                      "SELECT '学生', 10, 30, 30 WHERE NOT EXISTS (SELECT 1 FROM dzlb WHERE lbmc = '学生')"));
    const QDate day = kToday.addDays(-10);
    Query renewable(&db);
    renewable.setSql(QStringLiteral("select dzbh from lentbook where tszt = '未还' and sfzx = 0 and dzbh < :last "
                                    "group by dzbh having count(*) = 5 order by dzbh desc limit :n"));
    renewable.setParam(QStringLiteral("last"), QString::fromUtf8(readerNumber(kFiveLoanReaders)));
    renewable.setParam(QStringLiteral("n"), 2 * kRounds);
    renewable.open();
    readers.clear();
    for (; !renewable.eof(); renewable.next())
        readers << renewable.text(QStringLiteral("dzbh"));
    requireWork(readers.size() == 2 * kRounds, QStringLiteral("5-item renewal"),
                QStringLiteral("%1 readers with five open loans, not %2").arg(readers.size()).arg(2 * kRounds));
    const int days = scalar(db, QStringLiteral("select ts_xjts from dzlb where lbmc = '学生'")).toInt();
    // A renewal moves the due date of the reader's five loans.
    const QVector<RowChange> renewed{
        {QStringLiteral("select count(*) from lentbook where dzbh = :r and tszt = '未还' and yhrq = :due"), 5}};
    const QVariantMap newDue{{QStringLiteral("due"), day.addDays(days).toString(Qt::ISODate)}};
    Beside ren;
    const RenewalKind& rk = bookRenewal();
    for (int i = 0; i < kRounds; ++i) {
        RenewalRequest r;
        r.dzbh = readers[i];
        r.category = QStringLiteral("学生");
        r.checked = readerOpenLoans(db, *rk.tables, r.dzbh, day);
        r.listed = r.checked.size();
        r.day = day;
        r.operatorName = QStringLiteral("bench");
        const QString other = readers[kRounds + i];
        timeBeside(
            QStringLiteral("5-item renewal"), renewed, newDue, r.dzbh, other,
            [&] {
                const RenewalOutcome done = renewLoans(db, rk, r);
                requireWork(done.ok(), QStringLiteral("5-item renewal"),
                            QStringLiteral("renewal refused for %1: %2").arg(r.dzbh, done.message));
            },
            [&] { return readerOpenLoans(db, *rk.tables, other, day); },
            [&](Database& on, const QVector<DeskLoan>& loans) { bareRenewal(on, other, loans, day); }, db, copy, ren);
    }
    printBeside("5-item renewal", ren);
    return 0;
}

// The return and renewal desks on 1,000,000 books, 100,000 readers and
// 1,000,000 loans (100,000 open): a reader's open loans listed, the
// item-first lookup by a scanned number, a 5-item return with fines and a
// 5-item renewal, each beside the same statements run bare on SQLCipher: on
// the same file, and on a copy without the triggers that keep the totals.
//
//   return_bench [folder [lookup]]    (default /tmp/zorvik-return-bench; the
//   data is kept, and each full run returns the loans of 400 more readers)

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

constexpr int kFiveLoanReaders = 2000; // the first readers hold five overdue loans each
const QDate kToday(2026, 12, 17);

QByteArray bookNumber(int i) { return QStringLiteral("T%1").arg(i, 8, 10, QLatin1Char('0')).toUtf8(); }

void generate(Database& db)
{
    sqlite3* h = db.handle();
    zorvik_bench::insertBooks(h, kBooks);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO reader (dzbh, dzxm, pyjm, dzxb, dzlb, dzbm, syyj, bcjs, ljjs, cqcs, zt) "
                          "VALUES (?, '读者', 'DZ', '男', '学生', '部门', 100, 5, 20, 0, '正常')", -1, &st, nullptr);
    for (int i = 0; i < kReaders; ++i) {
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
    for (int i = 0; i < kLoans; ++i) {
        xorshift(x);
        const bool isOpen = i % 10 == 0;
        int reader = int(x % kReaders);
        int book = int((x >> 20) % kBooks) + 1;
        QDate due = kToday.addDays(-qint64(x % 1800));
        if (isOpen) {
            book = (open + 1) * 10;
            reader = open < kFiveLoanReaders * 5 ? open / 5 : kFiveLoanReaders + int(x % (kReaders - kFiveLoanReaders));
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

// The desk call timed, then its bare statements on another reader's loans:
// on the same file, then on the copy without the triggers.
template <class Desk, class Loans, class Bare>
void timeBeside(Desk desk, Loans otherLoans, Bare bareRun, Database& db, Database& copy, Beside& f)
{
    QElapsedTimer t;
    t.start();
    desk();
    f.ours << ms(t);
    const QVector<DeskLoan> loans = otherLoans();
    t.restart();
    bareRun(db, loans);
    f.bare << ms(t);
    t.restart();
    bareRun(copy, loans);
    f.bareWithout << ms(t);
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
    openBenchInstallation(argc, argv, "/tmp/zorvik-return-bench", dm, generate);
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
    for (int i = 0; i < 300; ++i) {
        const QString r = QString::fromUtf8(readerNumber(kFiveLoanReaders + i * 97));
        QElapsedTimer t;
        t.start();
        rows += loansWithFines(db, k, r, kToday).size();
        list << ms(t);
        listBare << zorvik_bench::bare(db, listSql, {{QStringLiteral("dzbh"), r}});
    }
    std::printf("reader's open loans listed   median %7.3f ms, max %7.3f ms  (bare median %7.3f ms; %d rows in 300 readers)\n",
                median(list), *std::max_element(list.begin(), list.end()), median(listBare), rows);

    // The item-first lookup by a scanned number of an open loan.
    QVector<double> lookup, lookupByNumber;
    for (int i = 0; i < 20; ++i) {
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
        if (found != 1)
            std::printf("  %s: %d loans found\n", qPrintable(number), found);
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
                               "group by dzbh having count(*) = 5 and max(yhrq) < :today order by dzbh limit 400"));
    five.setParam(QStringLiteral("today"), kToday.toString(Qt::ISODate));
    five.setParam(QStringLiteral("last"), QString::fromUtf8(readerNumber(kFiveLoanReaders)));
    five.open();
    QStringList readers;
    for (; !five.eof(); five.next())
        readers << five.text(QStringLiteral("dzbh"));
    if (readers.size() < 400) {
        std::printf("fewer than 400 readers with five open loans left: make the data anew\n");
        return 1;
    }
    Database copy;
    openCopyWithoutTriggers(QFileInfo(db.path()).absolutePath(), copy);
    Beside ret;
    for (int i = 0; i < 200; ++i) {
        ReturnRequest r;
        r.dzbh = readers[i];
        r.checked = loansWithFines(db, k, r.dzbh, kToday);
        r.listed = r.checked.size();
        r.way = fineWays().first();
        r.day = kToday;
        r.operatorName = QStringLiteral("bench");
        const QString other = readers[200 + i];
        timeBeside(
            [&] {
                if (!returnLoans(db, k, r).ok())
                    std::printf("  return refused for %s\n", qPrintable(r.dzbh));
            },
            [&] { return loansWithFines(db, k, other, kToday); },
            [&](Database& on, const QVector<DeskLoan>& loans) { bareReturn(on, other, loans); }, db, copy, ret);
    }
    printBeside("5-item return with fines", ret);

    // 5-item renewals, ten days back so that none is overdue yet (the loans
    // stay open for the next run).
    for (Database* on : {&db, &copy})
        on->execScript(QStringLiteral("INSERT INTO dzlb (lbmc, ts_limit_bs, ts_limit_ts, ts_xjts) "
                                      "SELECT '学生', 10, 30, 30 WHERE NOT EXISTS (SELECT 1 FROM dzlb WHERE lbmc = '学生')"));
    const QDate day = kToday.addDays(-10);
    Query renewable(&db);
    renewable.setSql(QStringLiteral("select dzbh from lentbook where tszt = '未还' and sfzx = 0 and dzbh < :last "
                                    "group by dzbh having count(*) = 5 order by dzbh desc limit 400"));
    renewable.setParam(QStringLiteral("last"), QString::fromUtf8(readerNumber(kFiveLoanReaders)));
    renewable.open();
    readers.clear();
    for (; !renewable.eof(); renewable.next())
        readers << renewable.text(QStringLiteral("dzbh"));
    Beside ren;
    const RenewalKind& rk = bookRenewal();
    for (int i = 0; i + 200 < readers.size(); ++i) {
        RenewalRequest r;
        r.dzbh = readers[i];
        r.category = QStringLiteral("学生");
        r.checked = readerOpenLoans(db, *rk.tables, r.dzbh, day);
        r.listed = r.checked.size();
        r.day = day;
        r.operatorName = QStringLiteral("bench");
        const QString other = readers[200 + i];
        timeBeside(
            [&] {
                if (!renewLoans(db, rk, r).ok())
                    std::printf("  renewal refused for %s\n", qPrintable(r.dzbh));
            },
            [&] { return readerOpenLoans(db, *rk.tables, other, day); },
            [&](Database& on, const QVector<DeskLoan>& loans) { bareRenewal(on, other, loans, day); }, db, copy, ren);
    }
    printBeside("5-item renewal", ren);
    return 0;
}

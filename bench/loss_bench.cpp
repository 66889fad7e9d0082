// The loss form on the data of lending_bench (1,000,000 books, 100,000
// readers, 1,000,000 loans): the item lookup by a scanned number as the form
// runs it, and a loss beside the same statements run bare: on the same file,
// and on a copy without the triggers that keep the totals.
//
//   loss_bench [folder]    (default /tmp/zorvik-loss-bench, a copy of a
//                           lending_bench folder; each run registers its
//                           losses on a fresh copy of it)
//
// Each loss, the program's and the bare ones alike, must write its loss
// record and close its open loan, or the run prints no figure and fails.

#include "circulation/Lending.h"
#include "circulation/Loss.h"
#include "shared/TDM.h"
#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "shared/state.h"
#include "BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

using namespace zorvik;
using namespace zorvik_bench;

namespace {

struct OpenLoan {
    QString reader, item;
};

// An open loan from a place that moves with every run.
OpenLoan openLoan(Database& db, int start)
{
    Query q(&db);
    q.setSql(QStringLiteral("select dzbh, tsbh from lentbook where id >= :s and tszt = '未还' and sfzx = 0 order by id limit 1"));
    q.setParam(QStringLiteral("s"), start);
    q.open();
    return {q.text(QStringLiteral("dzbh")), q.text(QStringLiteral("tsbh"))};
}

// The statements of a loss from the deposit, bare on SQLCipher.
void bareLoss(sqlite3* h, const OpenLoan& l)
{
    const QByteArray d = l.reader.toUtf8(), n = l.item.toUtf8();
    runBare(h, "BEGIN");
    runBare(h, "select id, jsrq, jsjsr, yhrq from lentbook where tsbh = ? and dzbh = ? and tszt = '未还' and ifnull(sfzx, 0) = 0"
        " order by id limit 1", {n, d});
    runBare(h, "insert into lostbook (dzbh, tsbh, clrq, cljsr, fkje, fjzf, jsrq, jsjsr, yhrq)"
        " values (?, ?, '2026-12-17', '系统管理员', 25, '从押金里扣', '2026-01-05', '系统管理员', '2026-02-04')", {d, n});
    runBare(h, "insert into fakuan (fkyy, fjzf, fkje, fkrq, fkjsr, dzbh, zlid, zlmc, isbn_issn, yzz, price, zllb, jcrq, jcjsr, yhrq)"
        " values ('图书遗失', '从押金里扣', 25, '2026-12-17', '系统管理员', ?, ?, '书', '978', '作者', 25, '图书',"
        " '2026-01-05', '系统管理员', '2026-02-04')", {d, n});
    runBare(h, "update book set zt = '遗失' where tsbh = ?", {n});
    runBare(h, "update lentbook set sfzx = 1, tszt = '遗失' where tsbh = ? and dzbh = ? and tszt = '未还'", {n, d});
    runBare(h, "update reader set bcjs = ifnull(bcjs, 0) - 1, syyj = round(ifnull(syyj, 0) - 25, 2) where dzbh = ?", {d});
    runBare(h, "COMMIT");
}

// A loss writes its record and closes the reader's open loan of the item.
const QVector<RowChange> kLost{
    {QStringLiteral("select count(*) from lostbook where dzbh = :r and tsbh = :n"), 1},
    {QStringLiteral("select count(*) from lentbook where dzbh = :r and tsbh = :n and tszt = '未还'"), -1}};

// One loss timed on db, its work checked as every side's is.
double timedLoss(Database& db, const char* side, const OpenLoan& l, const std::function<void()>& op)
{
    requireWork(!l.item.isEmpty(), QStringLiteral("loss"), QStringLiteral("no open loan left"));
    return timedWork(db, QStringLiteral("loss, %1").arg(QLatin1String(side)),
                     {{QStringLiteral("r"), l.reader}, {QStringLiteral("n"), l.item}}, kLost, op);
}

} // namespace

int main(int argc, char** argv)
{
    WindowBench bench(argc, argv, "/tmp/zorvik-loss-bench", [](Database&) {
        std::fprintf(stderr, "no data: copy a folder made by lending_bench first\n");
        std::exit(1);
    }, kAdministrator, RunData::FreshCopy);
    Database& db = bench.dm.FDCon1;
    const LendingKind& k = bookLending();

    // The lookup of a scanned number with the columns the form reads after it.
    const QString key = QStringLiteral("T%1").arg(scaled(kBooks) / 2, 8, 10, QLatin1Char('0')); // T00500000
    const auto lookup = [&] {
        const QVector<LendItem> found = lookupLendItems(db, k, key);
        requireWork(!found.isEmpty(), QStringLiteral("item lookup"), key + QStringLiteral(" not found"));
        LendItem item;
        LossItemDetails details;
        readLossItem(db, bookTables(), QStringLiteral("tslb"), found.value(0).number, &item, &details);
    };
    lookup();
    std::printf("item lookup by number: %.1f ms (target <= 150)\n", bestOf(lookup));

    const int start = int(QDateTime::currentSecsSinceEpoch() % (scaled(kLoans) / 10 * 9)) + 1;
    Database copy;
    openCopyWithoutTriggers(bench.folder, copy);
    double ours = 1e9, bareMs = 1e9, bareWithout = 1e9;
    for (int i = 0; i < 5; ++i) {
        const OpenLoan a = openLoan(db, start + i * 100);
        LossEntry e;
        e.reader = a.reader;
        e.item = a.item;
        e.title = e.readerName = QStringLiteral("书");
        e.price = QStringLiteral("25.00");
        e.fineCents = 2500;
        e.wayGiven = true;
        e.way = QStringLiteral("从押金里扣");
        ours = std::min(ours, timedLoss(db, "the program's", a,
                                        [&] { registerLoss(db, bookTables(), e, QDate(2026, 12, 17), CurrentOperator); }));
        const OpenLoan b = openLoan(db, start + i * 100 + 50), c = openLoan(copy, start + i * 100 + 75);
        bareMs = std::min(bareMs, timedLoss(db, "bare", b, [&] { bareLoss(db.handle(), b); }));
        bareWithout = std::min(bareWithout, timedLoss(copy, "bare without the triggers", c, [&] { bareLoss(copy.handle(), c); }));
    }
    std::printf("loss: %.2f ms; bare on the same file %.2f ms (%.2fx, target within 2x); bare without the triggers "
                "%.2f ms (%.2fx)\n",
                ours, bareMs, ours / bareMs, bareWithout, ours / bareWithout);
    return 0;
}

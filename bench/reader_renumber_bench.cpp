// Renumbering a reader on 1,000,000 loans (10,000 readers, 100 loans each,
// with deposit movements, fines, losses and lending statistics): the editor's
// save beside its eight statements run bare on SQLCipher; the number change
// window's renumbering and a card return (each of another reader: they are
// deleted from the kept data) on the same data.
//
//   reader_renumber_bench [folder]    (default /tmp/zorvik-renumber-bench; the data is kept)

#include "readers/ReaderAccounts.h"
#include "readers/ReaderRecords.h"
#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <vector>

using namespace zorvik;

namespace {

constexpr int kReaders = 10000;
constexpr int kLoans = 1000000;

QByteArray number(int i) { return QStringLiteral("D%1").arg(i, 7, 10, QLatin1Char('0')).toUtf8(); }

void insertPerReader(sqlite3* h, const char* sql, int perReader)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    for (int r = 1; r <= kReaders; ++r)
        for (int k = 0; k < perReader; ++k) {
            const QByteArray n = number(r);
            sqlite3_bind_text(st, 1, n.constData(), n.size(), SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
    sqlite3_finalize(st);
}

void generate(Database& db)
{
    sqlite3* h = db.handle();
    insertPerReader(h, "INSERT INTO reader (dzbh, dzxm, dzlb, zt, syyj, bcjs, ljjs, cqcs) "
                       "VALUES (?, '读者', '普通读者', '正常', 100, 0, 0, 0)", 1);
    insertPerReader(h, "INSERT INTO lentbook (dzbh, tsbh, tszt, sfzx) VALUES (?, 'T1', '已还', 0)", kLoans / kReaders);
    insertPerReader(h, "INSERT INTO chongzhi (dzbh, dzxm, czje) VALUES (?, '读者', 100)", 2);
    insertPerReader(h, "INSERT INTO fakuan (dzbh) VALUES (?)", 2);
    insertPerReader(h, "INSERT INTO lentqikan (dzbh, qkzt) VALUES (?, '已还')", 10);
    insertPerReader(h, "INSERT INTO lostbook (dzbh) VALUES (?)", 1);
    insertPerReader(h, "INSERT INTO lostqikan (dzbh) VALUES (?)", 1);
    insertPerReader(h, "INSERT INTO readerlent_tj (dzbh, jcsl) VALUES (?, 1)", 12);
}

using zorvik_bench::median;

// The eight statements of a renumbering in one transaction, on the bare handle.
double bare(sqlite3* h, qint64 id, const QByteArray& from, const QByteArray& to)
{
    QElapsedTimer t;
    t.start();
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    const char* sqls[] = {
        "UPDATE chongzhi SET dzbh = ?2, dzxm = '读者', dzxb = '', dzlb = '普通读者', dzbm = '' WHERE dzbh = ?1",
        "UPDATE fakuan SET dzbh = ?2 WHERE dzbh = ?1",
        "UPDATE lentbook SET dzbh = ?2 WHERE dzbh = ?1",
        "UPDATE lentqikan SET dzbh = ?2 WHERE dzbh = ?1",
        "UPDATE lostbook SET dzbh = ?2 WHERE dzbh = ?1",
        "UPDATE lostqikan SET dzbh = ?2 WHERE dzbh = ?1",
        "UPDATE readerlent_tj SET dzbh = ?2 WHERE dzbh = ?1",
        "UPDATE reader SET dzbh = ?2 WHERE id = ?3",
    };
    for (const char* sql : sqls) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
        sqlite3_bind_text(st, 1, from.constData(), from.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, to.constData(), to.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 3, id);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/zorvik-renumber-bench");
    TDM dm;
    zorvik_bench::openInstallation(folder, dm, generate);
    Database& db = dm.FDCon1;
    const qint64 id = kReaders / 2;
    const QByteArray original = number(int(id));
    ReaderRecord r;
    r.name = QStringLiteral("读者");
    r.category = QStringLiteral("普通读者");
    r.status = QStringLiteral("正常");
    r.depositCents = 10000;
    std::vector<double> editor, plain;
    for (int run = 0; run < 11; ++run) {
        r.number = QStringLiteral("N%1").arg(run);
        QElapsedTimer t;
        t.start();
        if (modifyReader(db, id, r) != ReaderSaveResult::Saved) {
            std::fprintf(stderr, "renumbering refused\n");
            return 1;
        }
        editor.push_back(t.nsecsElapsed() / 1e6);
        r.number = QString::fromUtf8(original);
        modifyReader(db, id, r);
        const QByteArray away = QStringLiteral("B%1").arg(run).toUtf8();
        plain.push_back(bare(db.handle(), id, original, away));
        bare(db.handle(), id, away, original);
    }
    const int moved = scalar(db, QStringLiteral("SELECT count(*) FROM lentbook WHERE dzbh = :n"),
                             {{QStringLiteral("n"), QString::fromUtf8(original)}})
                          .toInt();
    std::printf("renumbering a reader with %d of %d loans: editor %.2f ms, eight bare statements %.2f ms (median of 11)\n",
                moved, kLoans, median(editor), median(plain));

    std::vector<double> change, cardReturn;
    const QDate day(2026, 12, 17);
    for (int run = 0; run < 11; ++run) {
        QElapsedTimer t;
        t.start();
        changeReaderNumber(db, QString::fromUtf8(original), QStringLiteral("C%1").arg(run));
        change.push_back(t.nsecsElapsed() / 1e6);
        changeReaderNumber(db, QStringLiteral("C%1").arg(run), QString::fromUtf8(original));
        const QString last = scalar(db, QStringLiteral("SELECT dzbh FROM reader ORDER BY id DESC LIMIT 1")).toString();
        t.restart();
        returnCard(db, {{last, QStringLiteral("读者")}, 10000, QStringLiteral("100.00")}, QStringLiteral("bench"), day);
        cardReturn.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("number change window %.2f ms, card return of a reader with 100 loans %.2f ms (median of 11)\n",
                median(change), median(cardReturn));
    return 0;
}

// Renumbering a reader on 1,000,000 loans (10,000 readers, 100 loans each,
// with deposit movements, fines, losses and lending statistics): the editor's
// save beside its eight statements run bare on SQLCipher; the number change
// window's renumbering and a card return (each of another reader) on the
// same data.
//
//   reader_renumber_bench [folder]    (default /tmp/zorvik-renumber-bench; the generated
//                                      data is kept, and each run works on a fresh copy)
//
// Each renumbering, the program's and the bare one alike, must move the
// reader's loans to the new number, and each card return take its reader
// away, or the run prints no figure and fails.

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

// The share of each reader is kLoans / kReaders, 1,000,000 / 10,000 = 100. The data is made and
// the row changes are checked with this same whole-number quotient, so a change to either constant
// carries through to both.
const int kReaders = zorvik_bench::scaled(10000);
const int kLoans = zorvik_bench::scaled(1000000);

// Pads to seven digits: 5000 gives D0005000. The targets used in main start with N, B or C, so
// they cannot collide with a generated number.
QByteArray number(int i) { return QStringLiteral("D%1").arg(i, 7, 10, QLatin1Char('0')).toUtf8(); }

// Runs sql perReader times for each reader, binding the reader number as its one parameter;
// everything else must be a literal in the statement. A reader's rows go in one after another, so
// they lie next to each other in id order.
void insertPerReader(sqlite3* h, const char* sql, int perReader)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    for (int r = 1; r <= kReaders; ++r)
        for (int k = 0; k < perReader; ++k) {
            const QByteArray n = number(r);
            // SQLITE_TRANSIENT makes SQLite take its own copy, as n is gone at the end of each
            // round.
            sqlite3_bind_text(st, 1, n.constData(), n.size(), SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
    sqlite3_finalize(st);
}

// Readers go in by ascending number, one row each. main relies on that when it takes the row with
// id 5000 to be D0005000.
void generate(Database& db)
{
    sqlite3* h = db.handle();
    insertPerReader(h, "INSERT INTO reader (dzbh, dzxm, dzlb, zt, syyj, bcjs, ljjs, cqcs) "
                       "VALUES (?, '读者', '普通读者', '正常', 100, 0, 0, 0)", 1);
    // All loans are made as returned, which agrees with the bcjs of 0 given to each reader.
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
void bare(sqlite3* h, qint64 id, const QByteArray& from, const QByteArray& to)
{
    // One transaction around all eight updates means one commit is paid for, not eight, and the
    // reader and the rows that carry the number change together.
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
        // Only the last statement has a ?3. For the other seven this bind is refused with a range
        // error and changes nothing, so one loop can serve all eight.
        sqlite3_bind_int64(st, 3, id);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
}

// A renumbering moves every loan of the reader from :from to :to.
const QVector<zorvik_bench::RowChange> kMoved{
    {QStringLiteral("SELECT count(*) FROM lentbook WHERE dzbh = :from"), -kLoans / kReaders},
    {QStringLiteral("SELECT count(*) FROM lentbook WHERE dzbh = :to"), kLoans / kReaders}};

// The keys must match the :from and :to in the kMoved queries.
QVariantMap fromTo(const QString& from, const QString& to)
{
    return {{QStringLiteral("from"), from}, {QStringLiteral("to"), to}};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/zorvik-renumber-bench");
    TDM dm;
    zorvik_bench::openInstallation(folder, dm, generate, zorvik_bench::RunData::FreshCopy);
    Database& db = dm.FDCon1;
    // The id stays the same through every renumbering, so both the editor's save and the bare
    // update of reader can find the row by it whatever its number is.
    const qint64 id = kReaders / 2;
    const QByteArray original = number(int(id));
    // These fields repeat what generate wrote, the deposit of 100 as 10000 cents, so a save is
    // meant to change the number and not these values.
    ReaderRecord r;
    r.name = QStringLiteral("读者");
    r.category = QStringLiteral("普通读者");
    r.status = QStringLiteral("正常");
    r.depositCents = 10000;
    using zorvik_bench::requireWork;
    using zorvik_bench::timedWork;
    const QString back = QString::fromUtf8(original);
    // Changes the number in the shared record r and saves it; a refused save is reported through
    // requireWork.
    const auto save = [&](const QString& number) {
        r.number = number;
        const ReaderSaveResult saved = modifyReader(db, id, r);
        requireWork(saved == ReaderSaveResult::Saved, QStringLiteral("renumbering in the editor"),
                    QStringLiteral("the save to %1 refused").arg(number));
    };
    std::vector<double> editor, plain;
    // The editor and the bare statements take turns on the same reader, so both meet the file in
    // much the same state. With 11 runs the median is a measured value, the sixth in order.
    for (int run = 0; run < 11; ++run) {
        const QString to = QStringLiteral("N%1").arg(run);
        editor.push_back(timedWork(db, QStringLiteral("renumbering in the editor"), fromTo(back, to), kMoved,
                                   [&] { save(to); }));
        // Moves the reader back outside the timing. The next measurement starts from the original
        // number and expects to see 100 loans leave it.
        save(back);
        const QByteArray away = QStringLiteral("B%1").arg(run).toUtf8();
        plain.push_back(timedWork(db, QStringLiteral("renumbering bare"), fromTo(back, QString::fromUtf8(away)), kMoved,
                                  [&] { bare(db.handle(), id, original, away); }));
        bare(db.handle(), id, away, original);
    }
    // Counted after the last move back, so it shows the loans that are under the original number
    // again: 100 at full size.
    const int moved = scalar(db, QStringLiteral("SELECT count(*) FROM lentbook WHERE dzbh = :n"),
                             {{QStringLiteral("n"), QString::fromUtf8(original)}})
                          .toInt();
    std::printf("renumbering a reader with %d of %d loans: editor %.2f ms, eight bare statements %.2f ms (median of 11)\n",
                moved, kLoans, median(editor), median(plain));

    std::vector<double> change, cardReturn;
    const QDate day(2026, 12, 17);
    // Unlike the editor's save, this goes by the old and the new number and needs no id.
    const auto renumber = [&](const QString& from, const QString& to) {
        requireWork(changeReaderNumber(db, from, to) == NumberChange::Done, QStringLiteral("number change window"),
                    QStringLiteral("%1 to %2 refused").arg(from, to));
    };
    for (int run = 0; run < 11; ++run) {
        const QString to = QStringLiteral("C%1").arg(run);
        change.push_back(timedWork(db, QStringLiteral("number change window"), fromTo(back, to), kMoved,
                                   [&] { renumber(back, to); }));
        renumber(to, back);
        // Each card return removes a reader, so the highest id is looked up anew in every run:
        // D0010000 first, then D0009999, down to D0009990 after 11 runs. At full size that stays
        // far from reader 5000, who is renumbered in the same loop.
        const QString last = scalar(db, QStringLiteral("SELECT dzbh FROM reader ORDER BY id DESC LIMIT 1")).toString();
        // The return must take away the reader's row and all 100 loans with it. The amount handed
        // over, 10000 cents and its text 100.00, is the deposit that generate gave each reader.
        cardReturn.push_back(timedWork(
            db, QStringLiteral("card return"), {{QStringLiteral("r"), last}},
            {{QStringLiteral("SELECT count(*) FROM reader WHERE dzbh = :r"), -1},
             {QStringLiteral("SELECT count(*) FROM lentbook WHERE dzbh = :r"), -kLoans / kReaders}},
            [&] { returnCard(db, {{last, QStringLiteral("读者")}, 10000, QStringLiteral("100.00")}, QStringLiteral("bench"), day); }));
    }
    std::printf("number change window %.2f ms, card return of a reader with 100 loans %.2f ms (median of 11)\n",
                median(change), median(cardReturn));
    return 0;
}

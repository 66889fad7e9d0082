// Figures of the backup, the restore and the export of the book list on a
// library of about 1.2 GB (1,000,000 books, 1,000,000 readers, 1,100,000
// loans), each beside a bare copy of the file (cp) and the bare engine: a
// sqlite3_backup in one step on a plain keyed connection, the book list's
// statement read through on one.
//
//   backup_bench [folder]   (default /tmp/zorvik-backup-bench; generated on first use)
//
// Every timed step must have done its work: a backup or a restored file opens
// with the key and holds every book, an export wrote every row. Otherwise the
// step prints no figure and the run ends with a failure.

#include "BenchSupport.h"
#include "app/Backup.h"
#include "app/DataBackup.h"
#include "shared/GridExport.h"
#include "shared/state.h"

#include <QDate>
#include <QFileInfo>
#include <QProcess>

using namespace zorvik;
using namespace zorvik_bench;

namespace {

const QDate kLast(2026, 12, 17);
const int nBooks = scaled(kBooks), nReaders = scaled(1000000), nLoans = scaled(1100000);

void generate(Database& db)
{
    sqlite3* h = db.handle();
    insertBooks(h, nBooks);
    insertReaders(h, nReaders, readerNumber);
    insertLoans(h, nLoans, nReaders, nBooks, kLast, readerNumber);
}

qint64 booksIn(const QString& path)
{
    Database db;
    db.openReadOnly(path, InstallSettings::current().databasePassword);
    return scalar(db, QStringLiteral("SELECT count(*) FROM book")).toLongLong();
}

void requireBooks(const QString& path, qint64 books, const QString& what)
{
    qint64 found = -1;
    try {
        found = booksIn(path);
    } catch (const DbError& e) {
        noFigure(what, e.text());
    }
    requireWork(found == books, what, QStringLiteral("%1 books in %2, not %3").arg(found).arg(path).arg(books));
}

void removeFile(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// cp of the file, as the system's own copy does it, flushed to disk.
double bareCopy(const QString& from, const QString& to)
{
    removeFile(to);
    QElapsedTimer t;
    t.start();
    const int rc = QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cp \"$0\" \"$1\" && sync \"$1\""), from, to});
    const double took = ms(t);
    requireWork(rc == 0, QStringLiteral("cp"), QStringLiteral("cp ended with %1").arg(rc));
    return took;
}

// The engine's backup in one step between two plain keyed connections.
double bareEngineBackup(const QString& from, const QString& to)
{
    removeFile(to);
    const QByteArray key = InstallSettings::current().databasePassword.toUtf8();
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    sqlite3_open_v2(QFile::encodeName(from).constData(), &src, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open_v2(QFile::encodeName(to).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Database::keyConnection(src, QString::fromUtf8(key));
    Database::keyConnection(dst, QString::fromUtf8(key));
    QElapsedTimer t;
    t.start();
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    const int rc = b ? sqlite3_backup_step(b, -1) : SQLITE_ERROR;
    sqlite3_backup_finish(b);
    sqlite3_close(dst);
    const double took = ms(t);
    sqlite3_close(src);
    requireWork(rc == SQLITE_DONE, QStringLiteral("bare engine backup"), QString::fromUtf8(sqlite3_errstr(rc)));
    return took;
}

const char* const kBookList = "SELECT * FROM book ORDER BY tsbh";

QVector<ExportColumn> bookColumns()
{
    QVector<ExportColumn> c;
    const char* fields[] = {"tsbh", "tsmc", "yzz", "isbn", "cbs", "cbrq", "flh", "tslb", "tskb", "tsyz", "cfsj", "djrq", "zt"};
    for (const char* f : fields)
        c.push_back({QString::fromUtf8(f), QString::fromUtf8(f), 100, ExportKind::Text});
    c.push_back({QStringLiteral("tsjg"), QStringLiteral("tsjg"), 80, ExportKind::Money});
    c.push_back({QStringLiteral("jccs"), QStringLiteral("jccs"), 60, ExportKind::Integer});
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    WindowBench bench(argc, argv, "/tmp/zorvik-backup-bench", generate);
    if (argc > 2 && qstrcmp(argv[2], "--generate") == 0)
        return 0;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    TDM& dm = bench.dm;
    setToday(kLast);
    const QString live = dm.databasePath();
    const qint64 books = scalar(dm.FDCon1, QStringLiteral("SELECT count(*) FROM book")).toLongLong();
    const QString out = QDir(bench.folder).filePath(QStringLiteral("out/"));
    QDir().mkpath(out);
    std::printf("library %s: %.2f GB, %lld books\n", qPrintable(live), QFileInfo(live).size() / 1e9, books);
    printLoad();

    // Backup: the copy in steps and its check of every page, timed apart.
    const QString day = dailyBackupPath(out, kLast);
    removeFile(day);
    QElapsedTimer t;
    t.start();
    double copied = 0;
    backupIntoFolder(dm, out, kLast, [&](qint64, qint64 total) {
        if (total == 0 && copied == 0)
            copied = ms(t);
    });
    const double backup = ms(t);
    requireBooks(day, books, QStringLiteral("backup"));
    const double cp = bareCopy(live, out + QStringLiteral("cp.mdb"));
    const double engine = bareEngineBackup(live, out + QStringLiteral("engine.mdb"));
    requireBooks(out + QStringLiteral("engine.mdb"), books, QStringLiteral("bare engine backup"));
    std::printf("backup: %.1f s (copy %.1f s, check %.1f s); cp %.1f s; bare engine backup %.1f s; "
                "program / cp %.2fx, program / bare engine %.2fx\n",
                backup / 1000, copied / 1000, (backup - copied) / 1000, cp / 1000, engine / 1000, backup / cp,
                backup / engine);
    printLoad();

    // Restore of that backup: the check of the chosen file, the safety copy,
    // the copy beside the live file, its check and the rename.
    t.restart();
    const QString safety = restoreDatabase(dm, day, kLast);
    const double restore = ms(t);
    requireWork(dm.connected(), QStringLiteral("restore"), QStringLiteral("the database is not open again"));
    requireBooks(live, books, QStringLiteral("restore"));
    requireBooks(safety, books, QStringLiteral("restore's safety copy"));
    removeFile(safety);
    const double cpRestore = bareCopy(day, out + QStringLiteral("cp.mdb"));
    std::printf("restore: %.1f s; cp of the backup %.1f s; program / cp %.2fx, program / (bare engine backup + cp) %.2fx\n",
                restore / 1000, cpRestore / 1000, restore / cpRestore, restore / (engine + cpRestore));
    printLoad();
    for (const QString& f : {day, out + QStringLiteral("cp.mdb"), out + QStringLiteral("engine.mdb")})
        removeFile(f);

    // Export of the book list, its compression at the end timed apart.
    const QVector<ExportColumn> columns = bookColumns();
    const QString book = out + QStringLiteral("books.xlsx");
    QFile::remove(book);
    GridExporter exporter;
    double rowsIn = 0;
    t.restart();
    exporter.setClosing([&] { rowsIn = ms(t); });
    QueryRowSource rows(dm.FDCon1, QString::fromUtf8(kBookList), {}, columns, books);
    const GridExportResult r = exporter.write(book, columns, rows);
    const double exported = ms(t);
    requireWork(r.status == GridExportResult::Done && r.rows == books, QStringLiteral("export"),
                QStringLiteral("status %1, %2 rows").arg(int(r.status)).arg(r.rows));
    Database plain;
    plain.openReadOnly(live, InstallSettings::current().databasePassword);
    plain.setCacheKib(Database::kDefaultCacheKib);
    const BareRun read = bareRows(plain, QString::fromUtf8(kBookList));
    requireWork(read.rows == books, QStringLiteral("bare read"), QStringLiteral("%1 rows").arg(read.rows));
    std::printf("export of %lld books: %.1f s (rows %.1f s, compression and writing %.1f s, %.0f MB); "
                "the statement read bare %.1f s\n",
                books, exported / 1000, rowsIn / 1000, (exported - rowsIn) / 1000, QFileInfo(book).size() / 1e6,
                read.ms / 1000);
    QFile::remove(book);
    printLoad();
    return 0;
}

// Figures of the backup, the restore and the export of the book list on a
// library of about 1.2 GB (1,000,000 books, 1,000,000 readers, 1,100,000
// loans), each beside the bare engine doing the same work:
//   backup   the program's copy in steps and its check of every page, beside
//            one sqlite3_backup_step(-1) between two plain keyed connections
//            and the same check on a plain connection;
//   restore  the program's restore of that backup, beside its floor: the same
//            check of the chosen file and one copy of it (cp and sync);
//   export   the program's workbook of the book list, beside the statement
//            read on a plain connection into the same workbook written with
//            the same library;
// and, for the restore's check, PRAGMA quick_check beside integrity_check on
// the same file. The process's resident memory is printed after each step.
//
//   backup_bench [folder]   (default /tmp/zorvik-backup-bench; generated on first use)
//
// Every timed step must have done its work: a backup or a restored file opens
// with the key and holds every book, an export wrote every row, a check said
// ok. Otherwise the step prints no figure and the run ends with a failure.

#include "BenchSupport.h"
#include "app/Backup.h"
#include "app/DataBackup.h"
#include "shared/GridExport.h"
#include "shared/XlsxLibrary.h"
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

void printMemory(const char* after)
{
    std::printf("memory after %s: resident %.0f MB, peak %.0f MB\n", after, rssKb("VmRSS:") / 1024.0,
                rssKb("VmHWM:") / 1024.0);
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

sqlite3* openPlain(const QString& path, int flags)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    Database::keyConnection(db, InstallSettings::current().databasePassword);
    // The page cache the program's connections have.
    runBare(db, QByteArray("PRAGMA cache_size = -" + QByteArray::number(Database::kDefaultCacheKib)).constData());
    return db;
}

// The check the program makes of a file, on a plain keyed connection: the
// pragmas one after the other, every row read, "ok" required.
double bareCheck(const QString& path, std::initializer_list<const char*> pragmas, const QString& what)
{
    QElapsedTimer t;
    t.start();
    sqlite3* db = openPlain(path, SQLITE_OPEN_READONLY);
    QString problem;
    for (const char* pragma : pragmas) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db, pragma, -1, &st, nullptr);
        if (rc == SQLITE_OK && !st)
            continue;
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                if (!text || qstricmp(text, "ok") != 0)
                    problem = QString::fromUtf8(text ? text : "NULL");
            }
        }
        if (rc != SQLITE_DONE)
            problem = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    const double took = ms(t);
    requireWork(problem.isEmpty(), what, problem);
    return took;
}

const std::initializer_list<const char*> kWholeCheck = {"PRAGMA cipher_integrity_check", "PRAGMA integrity_check"};

// The engine's backup in one step between two plain keyed connections, then
// the same check of the copy as the program's.
struct EngineBackup {
    double copy = 0;
    double check = 0;
};
EngineBackup bareEngineBackup(const QString& from, const QString& to)
{
    removeFile(to);
    sqlite3* src = openPlain(from, SQLITE_OPEN_READONLY);
    sqlite3* dst = openPlain(to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    QElapsedTimer t;
    t.start();
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    const int rc = b ? sqlite3_backup_step(b, -1) : SQLITE_ERROR;
    sqlite3_backup_finish(b);
    sqlite3_close(dst);
    EngineBackup r;
    r.copy = ms(t);
    sqlite3_close(src);
    requireWork(rc == SQLITE_DONE, QStringLiteral("bare engine backup"), QString::fromUtf8(sqlite3_errstr(rc)));
    r.check = bareCheck(to, kWholeCheck, QStringLiteral("bare engine backup's check"));
    return r;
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

// The statement read on a plain connection into the same workbook: the same
// library, streaming, one header row, the same formats, text as text, the
// amount and the count as numbers. Returns the rows written.
qint64 bareWorkbook(const QString& live, const QString& path, const QVector<ExportColumn>& columns)
{
    removeFile(path);
    // Through the program's own table of the library's functions: linked
    // directly, it would meet QuaZip's functions of the same names.
    const XlsxLibrary& x = xlsxLibrary();
    requireWork(x.loaded, QStringLiteral("bare workbook"), x.error);
    sqlite3* db = openPlain(live, SQLITE_OPEN_READONLY);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kBookList, -1, &st, nullptr);
    QVector<int> index;
    for (const ExportColumn& c : columns)
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            if (c.field.compare(QString::fromUtf8(sqlite3_column_name(st, i)), Qt::CaseInsensitive) == 0)
                index << i;
    requireWork(index.size() == columns.size(), QStringLiteral("bare workbook"), QStringLiteral("a column is missing"));
    const QByteArray tmp = QFile::encodeName(QFileInfo(path).absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmp.constData());
    lxw_workbook* wb = x.workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* ws = x.workbook_add_worksheet(wb, nullptr);
    const auto format = [wb, &x](const char* numbers, bool bold) {
        lxw_format* f = x.workbook_add_format(wb);
        x.format_set_font_name(f, "宋体");
        x.format_set_font_size(f, 9);
        x.format_set_border(f, LXW_BORDER_THIN);
        if (numbers)
            x.format_set_num_format(f, numbers);
        if (bold)
            x.format_set_bold(f);
        return f;
    };
    lxw_format* head = format(nullptr, true);
    lxw_format* text = format("@", false);
    lxw_format* number = format(nullptr, false);
    lxw_format* money = format("0.00", false);
    for (int c = 0; c < columns.size(); ++c) {
        x.worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), columns.at(c).widthPixels / 7.0, nullptr);
        x.worksheet_write_string(ws, 0, lxw_col_t(c), columns.at(c).caption.toUtf8().constData(), head);
    }
    qint64 row = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++row;
        for (int c = 0; c < columns.size(); ++c) {
            const int i = index.at(c);
            const ExportKind kind = columns.at(c).kind;
            if (sqlite3_column_type(st, i) == SQLITE_NULL)
                x.worksheet_write_blank(ws, lxw_row_t(row), lxw_col_t(c), kind == ExportKind::Text ? text : number);
            else if (kind == ExportKind::Money)
                x.worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(c), sqlite3_column_double(st, i), money);
            else if (kind == ExportKind::Integer)
                x.worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(c), double(sqlite3_column_int64(st, i)), number);
            else
                x.worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(c),
                                       reinterpret_cast<const char*>(sqlite3_column_text(st, i)), text);
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    requireWork(x.workbook_close(wb) == LXW_NO_ERROR, QStringLiteral("bare workbook"), QStringLiteral("not written"));
    return row;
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
    printMemory("opening");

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
    const EngineBackup engine = bareEngineBackup(live, out + QStringLiteral("engine.mdb"));
    requireBooks(out + QStringLiteral("engine.mdb"), books, QStringLiteral("bare engine backup"));
    removeFile(out + QStringLiteral("engine.mdb"));
    std::printf("backup: %.1f s (copy %.1f s, check %.1f s); bare engine %.1f s (sqlite3_backup %.1f s, the same check "
                "%.1f s); program / bare %.2fx (copy %.2fx, check %.2fx)\n",
                backup / 1000, copied / 1000, (backup - copied) / 1000, (engine.copy + engine.check) / 1000,
                engine.copy / 1000, engine.check / 1000, backup / (engine.copy + engine.check), copied / engine.copy,
                (backup - copied) / engine.check);
    printLoad();
    printMemory("the backup");

    // Restore of that backup beside its floor: one check of the chosen file
    // and one copy of it.
    t.restart();
    const QString safety = restoreDatabase(dm, day, kLast);
    const double restore = ms(t);
    requireWork(dm.connected(), QStringLiteral("restore"), QStringLiteral("the database is not open again"));
    requireBooks(live, books, QStringLiteral("restore"));
    requireBooks(safety, books, QStringLiteral("restore's safety copy"));
    removeFile(safety);
    const double check = bareCheck(day, kWholeCheck, QStringLiteral("bare check of the backup"));
    const double cp = bareCopy(day, out + QStringLiteral("cp.mdb"));
    removeFile(out + QStringLiteral("cp.mdb"));
    std::printf("restore: %.1f s; floor %.1f s (the same check of the chosen file %.1f s, cp and sync %.1f s); "
                "program / floor %.2fx\n",
                restore / 1000, (check + cp) / 1000, check / 1000, cp / 1000, restore / (check + cp));
    printLoad();
    printMemory("the restore");

    // What a quick check would save against the whole one, on the same file.
    const double quick = bareCheck(day, {"PRAGMA quick_check"}, QStringLiteral("quick_check"));
    const double integrity = bareCheck(day, {"PRAGMA integrity_check"}, QStringLiteral("integrity_check"));
    std::printf("checks of the backup: quick_check %.1f s, integrity_check %.1f s, quick / integrity %.2fx\n",
                quick / 1000, integrity / 1000, quick / integrity);
    printLoad();
    removeFile(day);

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
    const double programBytes = QFileInfo(book).size();
    QFile::remove(book);
    printMemory("the export");
    t.restart();
    const qint64 bareWritten = bareWorkbook(live, out + QStringLiteral("bare.xlsx"), columns);
    const double bareExport = ms(t);
    requireWork(bareWritten == books, QStringLiteral("bare workbook"), QStringLiteral("%1 rows").arg(bareWritten));
    std::printf("export of %lld books: %.1f s (rows %.1f s, compression and writing %.1f s, %.0f MB); "
                "the statement read into the same workbook bare %.1f s (%.0f MB); program / bare %.2fx\n",
                books, exported / 1000, rowsIn / 1000, (exported - rowsIn) / 1000, programBytes / 1e6,
                bareExport / 1000, QFileInfo(out + QStringLiteral("bare.xlsx")).size() / 1e6, exported / bareExport);
    QFile::remove(out + QStringLiteral("bare.xlsx"));
    printLoad();
    printMemory("the bare workbook");
    return 0;
}

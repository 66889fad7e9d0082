// Exports 100,000 rows of 15 columns, first from generated rows and then from
// a statement over an encrypted database, and prints the time and the peak
// memory of each run. Goal: at most 3 s and under 50 MB. An export that did
// not write every row prints no figure and fails.
#include "BenchSupport.h"
#include "shared/GridExport.h"
#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "shared/db/Transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

using namespace zorvik;

namespace {

// Times GridExporter on the same 15 columns fed by a callback and then by a query. Started without
// a mode word, the program builds the database in a temporary folder and starts itself once per
// mode, passing the mode and the folder. Each child prepares its source, resets the peak and calls
// timedExport, which measures the write and hands the result to report. columns, generated and
// pooled must agree on what each column index holds, since both sources are built from them.
const int Rows = zorvik_bench::scaled(100000);

// Takes the kernel's high-water mark of resident memory, in KB, from the VmHWM line of the status
// file. Returns -1 when the file cannot be opened or has no such line.
long peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Lets the next run measure its own peak.
void resetPeak()
{
    // On Linux, writing 5 here lowers the peak to what is resident now, not to zero. Memory held
    // before the reset therefore still counts.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

QVector<ExportColumn> columns()
{
    QVector<ExportColumn> c;
    // The position in this list is the column index that generated switches on: 8 to 10 are
    // integers, 11 and 12 money, 13 and 14 dates. A change here needs the same change there, and
    // the list must keep as many entries as the loop below takes.
    const ExportKind kinds[] = {ExportKind::Text, ExportKind::Text, ExportKind::Text, ExportKind::Text,
                                ExportKind::Text, ExportKind::Text, ExportKind::Text, ExportKind::Text,
                                ExportKind::Integer, ExportKind::Integer, ExportKind::Integer,
                                ExportKind::Money, ExportKind::Money, ExportKind::Date, ExportKind::Date};
    for (int i = 0; i < 15; ++i)
        c.push_back({QStringLiteral("c%1").arg(i), QStringLiteral("第%1列").arg(i + 1), 100, kinds[i]});
    return c;
}

// Makes a cell from its row and column alone, so repeated calls agree. Row 734 gives "00000734" in
// column 0, 742 in column 8, "234.34" in column 11 and "2026-03-07" in column 13.
QVariant generated(int row, int col)
{
    switch (col) {
    case 0:
        return QStringLiteral("%1").arg(row, 8, 10, QChar(u'0'));
    case 1:
        return QStringLiteral("图书名称第%1号：计算机程序设计艺术").arg(row);
    case 2:
        return QStringLiteral("978711%1").arg(row, 7, 10, QChar(u'0'));
    case 8:
    case 9:
    case 10:
        return qint64(row % 1000 + col);
    case 11:
    case 12:
        return QStringLiteral("%1.%2").arg(row % 500).arg(row % 100, 2, 10, QChar(u'0'));
    case 13:
    case 14:
        // The remainder by 28 keeps the day between 01 and 28, so the date exists in every month.
        return QStringLiteral("2026-%1-%2").arg(row % 12 + 1, 2, 10, QChar(u'0')).arg(row % 28 + 1, 2, 10, QChar(u'0'));
    default:
        return QStringLiteral("文本%1-%2").arg(col).arg(row % 97);
    }
}

// Processor time of this process in seconds: on a busy machine it shows
// what the export itself costs when the elapsed time does not.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // User and system time are added together; the microseconds of both are summed first and then
    // turned into seconds.
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void report(const char* what, const GridExportResult& r, qint64 ms, double cpu, const QString& path)
{
    // The check comes before the printf, so an incomplete export never reaches the line with the
    // figures.
    zorvik_bench::requireWork(r.status == GridExportResult::Done && r.rows == Rows, QString::fromLatin1(what),
                              QStringLiteral("%1 of %2 rows written, %3").arg(r.rows).arg(Rows).arg(
                                  r.status == GridExportResult::Done ? QStringLiteral("done") : QStringLiteral("failed")));
    // The peak can still be read after the export has ended, because the mark does not fall when
    // memory is released.
    std::printf("%-10s rows %lld sheets %d  time %.2f s (processor %.2f s)  peak RSS %.1f MB  file %.1f MB\n",
                what, static_cast<long long>(r.rows), r.sheets, ms / 1000.0, cpu, peakKb() / 1024.0,
                QFileInfo(path).size() / 1048576.0);
}

int timedExport(const char* what, const QString& folder, const QVector<ExportColumn>& cols, ExportRowSource& rows)
{
    GridExporter exporter;
    exporter.setProgress([](qint64, qint64) { return true; });
    const QString path = QDir(folder).filePath(QString::fromLatin1(what) + QStringLiteral(".xlsx"));
    QElapsedTimer t;
    const double cpu = cpuSeconds();
    t.start();
    const GridExportResult r = exporter.write(path, cols, rows);
    // Both clocks are read while the arguments are evaluated, so the work of report itself, such
    // as reading the status file, is in neither figure.
    report(what, r, t.elapsed(), cpuSeconds() - cpu, path);
    // This value travels through main as the exit code of the child process, where the parent
    // picks it up.
    return r.status == GridExportResult::Done ? 0 : 1;
}

// The values of row `row` come from a pool of varied values, so that making
// them costs next to nothing beside the export.
QVariant pooled(int row, int col)
{
    // Built once, on the first call, with 1,000 values for each column. That first call is far
    // dearer than the later ones.
    static const QVector<QVector<QVariant>> pool = [] {
        QVector<QVector<QVariant>> p(15);
        for (int c = 0; c < 15; ++c) {
            for (int r = 0; r < 1000; ++r)
                p[c] << generated(r, c);
        }
        return p;
    }();
    // The first column is made afresh so that it stays different in every row; from the pool it
    // would repeat after 1,000 rows.
    if (col == 0)
        return QStringLiteral("%1").arg(row, 8, 10, QChar(u'0'));
    // Row 1734 takes the values of row 734.
    return pool[col][row % 1000];
}

int runGenerated(const QString& folder)
{
    const QVector<ExportColumn> cols = columns();
    // Called only to fill the pool before the peak is reset and the clock starts.
    pooled(0, 1);
    resetPeak();
    int row = 0;
    // The lambda appends one row per call in column order and returns false after the last. It
    // counts in the local variable row, held by reference, so this source can be read through only
    // once.
    CallbackRowSource rows(
        [&](QVariantList& values) {
            if (row >= Rows)
                return false;
            for (int c = 0; c < cols.size(); ++c)
                values << pooled(row, c);
            ++row;
            return true;
        },
        Rows);
    return timedExport("generated", folder, cols, rows);
}

const char* const Key = "bench-key";

void buildDatabase(const QString& file)
{
    const QVector<ExportColumn> cols = columns();
    Database db;
    db.create(file, QString::fromLatin1(Key));
    QStringList defs, names;
    for (int c = 0; c < cols.size(); ++c) {
        // With NUMERIC affinity SQLite stores a money text such as "234.34" as a number, while
        // dates remain text.
        defs << QStringLiteral("c%1 %2").arg(c).arg(cols[c].kind == ExportKind::Integer ? "INTEGER"
                                                   : cols[c].kind == ExportKind::Money ? "NUMERIC" : "TEXT");
        names << QStringLiteral(":c%1").arg(c);
    }
    db.execScript(QStringLiteral("CREATE TABLE book (id INTEGER PRIMARY KEY, %1)").arg(defs.join(", ")));
    // One transaction spans all the inserts; otherwise SQLite would commit each row by itself.
    Transaction tr(db);
    Query insert(&db);
    for (int row = 0; row < Rows; ++row) {
        // NULL lets SQLite assign the id, which rises with each insert, so the statement's ORDER
        // BY id returns the rows in the order they were made.
        insert.setSql(QStringLiteral("INSERT INTO book VALUES (NULL, %1)").arg(names.join(", ")));
        for (int c = 0; c < cols.size(); ++c)
            insert.setParam(names[c], pooled(row, c));
        insert.exec();
    }
    tr.commit();
}

int runStatement(const QString& folder)
{
    const QVector<ExportColumn> cols = columns();
    Database db;
    db.open(QDir(folder).filePath(QStringLiteral("bench.mdb")), QString::fromLatin1(Key));
    // Reset after opening, so a passing peak while the file is opened is not charged to the
    // export.
    resetPeak();
    QueryRowSource rows(db, QStringLiteral("SELECT * FROM book ORDER BY id"), {}, cols, Rows);
    return timedExport("statement", folder, cols, rows);
}

} // namespace

// Without arguments: builds the database and runs each export in a process
// of its own, so that each peak is the export's own.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("generated"))
        return runGenerated(args[2]);
    if (args.size() == 3 && args[1] == QLatin1String("statement"))
        return runStatement(args[2]);

    // The folder is deleted when this object goes out of scope, so both children must have ended
    // by then.
    QTemporaryDir dir;
    buildDatabase(dir.filePath(QStringLiteral("bench.mdb")));
    int rc = 0;
    for (const char* mode : {"generated", "statement"}) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(app.applicationFilePath(), {QString::fromLatin1(mode), dir.path()});
        // -1 waits without a limit; the default would give up after 30 seconds.
        p.waitForFinished(-1);
        rc |= p.exitCode();
    }
    return rc;
}

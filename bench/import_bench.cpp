// Spreadsheet import of 100,000 books into a catalogue of 1,000,000: both
// passes through the import window, the same lookups and inserts bare on
// SQLCipher beside them, and the longest wait of the event loop meanwhile.
// What the triggers that keep the totals cost the import: the same import
// through the core, pair by pair, on the file and on a copy without them.
// Every import, through the window, the core or bare, must write all its
// rows, or the run prints no figure for it and fails. Each import's rows are
// deleted after it, so a second run imports into the same catalogue.

#include "BenchSupport.h"

#include "shared/SpreadsheetReader.h"
#include "shared/XlsxLibrary.h"
#include "shared/db/Database.h"
#include "shared/import/ExcelImport.h"
#include "shared/state.h"
#include "shared/ui/ExcelImportDialog.h"
#include "shared/ui/Messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>

using namespace zorvik;

namespace {

const int kCatalogue = zorvik_bench::scaled(1000000);
const int kImportRows = zorvik_bench::scaled(100000);

using zorvik_bench::ms;

// The sheet as a librarian's workbook would hold it: shared strings, prices
// as numbers, registration dates as date cells.
bool writeSheet(const QString& path)
{
    const XlsxLibrary& x = xlsxLibrary();
    if (!x.loaded)
        return false;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options options{};
    lxw_workbook* wb = x.workbook_new_opt(file.constData(), &options);
    lxw_worksheet* ws = x.workbook_add_worksheet(wb, nullptr);
    lxw_format* date = x.workbook_add_format(wb);
    x.format_set_num_format(date, "yyyy-mm-dd");
    const QStringList captions = bookImport().captions;
    for (int c = 0; c < captions.size(); ++c)
        x.worksheet_write_string(ws, 0, c, captions[c].toUtf8().constData(), nullptr);
    for (int r = 1; r <= kImportRows; ++r) {
        for (int c = 0; c < captions.size(); ++c) {
            const QString& cap = captions[c];
            if (cap == QStringLiteral("图书价格")) {
                x.worksheet_write_number(ws, r, c, 10 + r % 90 + 0.5, nullptr);
            } else if (cap == QStringLiteral("登记日期")) {
                x.worksheet_write_number(ws, r, c, 45000 + r % 700, date);
            } else {
                QString v = cap == QStringLiteral("图书编号") ? QStringLiteral("I%1").arg(r, 7, 10, QLatin1Char('0'))
                    : cap == QStringLiteral("图书名称")       ? QStringLiteral("导入的图书第%1册").arg(r)
                                                               : cap + QString::number(r % 50);
                x.worksheet_write_string(ws, r, c, v.toUtf8().constData(), nullptr);
            }
        }
    }
    return x.workbook_close(wb) == LXW_NO_ERROR;
}

// The same work without the reader and the import: one lookup and one insert
// per row on prepared statements, rolled back.
double bare(Database& db)
{
    sqlite3* h = db.handle();
    QElapsedTimer t;
    t.start();
    db.begin();
    sqlite3_stmt* find = nullptr;
    sqlite3_stmt* add = nullptr;
    int inserted = 0;
    sqlite3_prepare_v2(h, "SELECT 1 FROM book WHERE tsbh = ? LIMIT 1", -1, &find, nullptr);
    sqlite3_prepare_v2(h,
                       "INSERT INTO book (tsbh,tsmc,pyjm,yzz,isbn,cbs,cbrq,flh,tslb,tsjg,tskb,tsyz,tsys,fujian,cfsj,nrty,"
                       "djrq,djr,zt,jccs) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       -1, &add, nullptr);
    for (int r = 1; r <= kImportRows; ++r) {
        const QByteArray number = QStringLiteral("I%1").arg(r, 7, 10, QLatin1Char('0')).toUtf8();
        sqlite3_bind_text(find, 1, number.constData(), number.size(), SQLITE_TRANSIENT);
        sqlite3_step(find);
        sqlite3_reset(find);
        const QByteArray title = QStringLiteral("导入的图书第%1册").arg(r).toUtf8();
        const QByteArray other = QStringLiteral("出版社%1").arg(r % 50).toUtf8();
        for (int c = 1; c <= 20; ++c) {
            const QByteArray& v = c == 1 ? number : c == 2 ? title : other;
            if (c == 10)
                sqlite3_bind_double(add, c, 10 + r % 90 + 0.5);
            else if (c == 20)
                sqlite3_bind_int(add, c, 0);
            else
                sqlite3_bind_text(add, c, v.constData(), v.size(), SQLITE_TRANSIENT);
        }
        inserted += sqlite3_step(add) == SQLITE_DONE;
        sqlite3_reset(add);
    }
    sqlite3_finalize(find);
    sqlite3_finalize(add);
    db.rollback();
    const double took = ms(t);
    zorvik_bench::requireWork(inserted == kImportRows, QStringLiteral("bare lookups and inserts"),
                              QStringLiteral("%1 rows inserted of %2").arg(inserted).arg(kImportRows));
    return took;
}

} // namespace

int main(int argc, char** argv)
{
    zorvik_bench::WindowBench bench(argc, argv, "/tmp/zorvik-import-bench",
                                    [](Database& db) { zorvik_bench::insertBooks(db.handle(), kCatalogue); },
                                    zorvik_bench::kAdministrator);
    TDM& dm = bench.dm;
    const QString& folder = bench.folder;
    execSql(dm.FDCon1, QStringLiteral("DELETE FROM book WHERE tsbh LIKE 'I%'"));

    const QString sheet = QDir(folder).filePath(QStringLiteral("import.xlsx"));
    QElapsedTimer t;
    t.start();
    if (!writeSheet(sheet)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(sheet));
        return 1;
    }
    std::printf("wrote %d rows with libxlsxwriter: %.0f ms, %lld KB\n", kImportRows, ms(t),
                QFileInfo(sheet).size() / 1024);

    t.restart();
    SpreadsheetReader reader;
    reader.open(sheet);
    const int rows = reader.countRows();
    zorvik_bench::requireWork(rows >= kImportRows, QStringLiteral("reading the sheet"), QStringLiteral("%1 rows read").arg(rows));
    std::printf("reading the sheet alone: %d rows in %.0f ms\n", rows, ms(t));

    std::printf("bare lookups and inserts on SQLCipher (rolled back): %.0f ms\n", bare(dm.FDCon1));
    Database copy;
    zorvik_bench::openCopyWithoutTriggers(folder, copy);
    std::printf("the same without the triggers (rolled back): %.0f ms\n", bare(copy));

    // The import with and without the triggers, pair by pair, each pair in
    // the other order than the one before, after a pair not counted: each
    // commits its rows, which are deleted again before the next.
    {
        QVector<double> with, without, ratio;
        for (int i = -1; i < 6; ++i) {
            double pair[2] = {0, 0};
            for (int step = 0; step < 2; ++step) {
                const int side = (step + i + 2) % 2;
                Database& on = side == 0 ? dm.FDCon1 : copy;
                t.restart();
                const ImportResult r = runImport(on, bookImport(), sheet, nullptr);
                pair[side] = ms(t);
                zorvik_bench::requireWork(r.imported == kImportRows, QStringLiteral("import through the core"),
                                          QStringLiteral("%1 rows imported: %2").arg(r.imported).arg(r.message));
                execSql(on, QStringLiteral("DELETE FROM book WHERE tsbh LIKE 'I%'"));
            }
            if (i < 0)
                continue;
            with << pair[0];
            without << pair[1];
            ratio << pair[0] / pair[1];
        }
        std::printf("import through the core, with the triggers %.0f ms, without %.0f ms: %.2fx pair by pair "
                    "(target <= 1.2x)\n",
                    zorvik_bench::median(with), zorvik_bench::median(without), zorvik_bench::median(ratio));
        const auto [low, high] = std::minmax_element(ratio.begin(), ratio.end());
        std::printf("  pairs: with %.0f-%.0f ms, without %.0f-%.0f ms, %.2f-%.2fx\n",
                    *std::min_element(with.begin(), with.end()), *std::max_element(with.begin(), with.end()),
                    *std::min_element(without.begin(), without.end()), *std::max_element(without.begin(), without.end()),
                    *low, *high);
    }

    // The two passes apart, through the core alone.
    struct Stages : ImportObserver {
        QElapsedTimer t;
        void stage(Stage s, int rows) override
        {
            if (s == Inserting)
                std::printf("  check pass: %.0f ms\n", t.nsecsElapsed() / 1e6);
            t.restart();
            (void)rows;
        }
        void progress(int) override {}
    } stages;
    stages.t.start();
    t.restart();
    const ImportResult core = runImport(dm.FDCon1, bookImport(), sheet, &stages);
    zorvik_bench::requireWork(core.imported == kImportRows, QStringLiteral("import through the core alone"),
                              QStringLiteral("%1 rows imported: %2").arg(core.imported).arg(core.message));
    std::printf("  insert pass and commit: %.0f ms\n", ms(stages.t));
    std::printf("import through the core alone: %.0f ms, %d rows\n", ms(t), core.imported);
    execSql(dm.FDCon1, QStringLiteral("DELETE FROM book WHERE tsbh LIKE 'I%'"));

    QString said;
    setMessageHook([&](const MessageRecord& r) {
        said = r.text;
        return QMessageBox::Ok;
    });
    ExcelImportDialog w(nullptr, bookImport(), {});
    w.show();
    QApplication::processEvents();
    w.Edtexcelpath->setText(sheet);
    // The longest wait between two turns of the event loop while importing.
    QElapsedTimer gap;
    double longest = 0;
    QTimer beat;
    beat.setInterval(5);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        if (gap.isValid())
            longest = std::max(longest, ms(gap));
        gap.restart();
    });
    beat.start();
    const double imported = zorvik_bench::timedWork(
        dm.FDCon1, QStringLiteral("import through the window"), {},
        {{QStringLiteral("SELECT count(*) FROM book WHERE tsbh LIKE 'I%'"), kImportRows}}, [&] { w.BtnokClick(); });
    beat.stop();
    std::printf("import through the window (count, check, insert, commit): %.0f ms (target <= 10000)\n", imported);
    std::printf("  %s\n", qPrintable(said));
    std::printf("longest wait of the event loop: %.0f ms (target <= 100)\n", longest);
    execSql(dm.FDCon1, QStringLiteral("DELETE FROM book WHERE tsbh LIKE 'I%'"));
    DM = nullptr;
    return 0;
}

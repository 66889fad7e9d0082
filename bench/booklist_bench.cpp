// Figures of the book list and the periodical list on a million books and a
// million issues in a real installation (the shipped schema and rows): the
// first screen with its footers, a category filter at the first and at a
// deeper level, and memory while scrolling the whole list.
//
//   booklist_bench [folder [books|periodicals]]
//   (default /tmp/zorvik-cataloguelist-bench, both lists one after the other; the data is kept)
//   booklist_bench --print [folder]         the first 200,000 books printed to a PDF file as the list's
//                                           print does, with the resident memory at each step
//   booklist_bench --new-process [folder]   5 rounds of the book list, each in a fresh process: the
//                                           program's own opening path beside a bare program sending
//                                           the same statements; medians
//   booklist_bench --scan [folder]          a scanned number looked up exactly in the book list: the
//                                           first, a middle and the last book, and a number no book
//                                           has, in the list's own order and sorted by title; the
//                                           click on the title column to its first page, a drag to
//                                           the end and back in that order, memory after each, and
//                                           the same work on a bare connection
//   booklist_bench --drag [folder [searched]]  3 rounds, each in a fresh process: the book list opened,
//                                           a jump to the last row and back, then its scroll bar
//                                           dragged from the top to the bottom; memory before and after.
//                                           searched: a title search over the table first fills the
//                                           page cache, as a session that searched has it

#include "app/Installation.h"
#include "shared/TDM.h"
#include "catalogue/books/Tfrmbookmanage.h"
#include "catalogue/periodicals/Tfrmqikanmanage.h"
#include "shared/Environment.h"
#include "shared/InstallSettings.h"
#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "shared/db/QueryModel.h"
#include "shared/state.h"
#include "shared/ui/CategoryTree.h"
#include "shared/report/ReportFiles.h"
#include "shared/report/ReportRenderer.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/ScanKeys.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ReportPreview.h"
#include "shared/ui/ReportPrinting.h"
#include "BenchSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <optional>
#include <cstdio>
#include <malloc.h>
#include <sqlcipher/sqlite3.h>

using namespace zorvik;

namespace {

constexpr int kRows = 1000000;


void generate(Database& db)
{
    db.execScript(QStringLiteral("INSERT INTO booklb (id, flh, flmc, pid, haschild) VALUES (23, 'TP', '自动化', 18, 0);"
                                 "UPDATE booklb SET haschild = 1 WHERE id = 18"));
    zorvik_bench::insertBooks(db.handle(), kRows);
    // The issues are the books under periodical names.
    db.execScript(QStringLiteral(
        "INSERT INTO qikan (qkbh, qkmc, pyjm, zhubian, issn, cbs, flh, flmc, qkjg, kaiben, yuzhong, pages, cfsj, jccs,"
        " djrq, djr, zt) SELECT 'Q' || substr(tsbh, 2), tsmc, pyjm, yzz, isbn, cbs, flh, tslb, tsjg, tskb, tsyz, tsys,"
        " cfsj, jccs, djrq, djr, zt FROM book ORDER BY id"));
}

using zorvik_bench::ms;
using zorvik_bench::PaintWatch;

const QString kSearch = QStringLiteral("%第12345%");

// Runs the event loop until the grid has painted rows and, when totals is
// set, the footer shows its count.
void waitForRows(DataGrid* g, bool* painted, bool totals)
{
    while (!*painted)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (totals)
        zorvik_bench::waitForFooter(g);
}

// One round of the program: figures in ms on one line, the first screen
// timed from the click (the window made and shown, as the main window's menu
// does) to its rows and to its footer's totals on the screen. A list or
// footer that is not the book table's own gives no figures (exit 1).
int programRound(const QString& folder)
{
    QElapsedTimer t;
    t.start();
    TDM dm;
    zorvik_bench::openInstallation(folder, dm, generate);
    DM = &dm;
    const double open = ms(t);
    zorvik_bench::paintAsTheRunningProgram();
    t.restart();
    Tfrmbookmanage w;
    double rows = 0, totals = 0;
    if (!zorvik_bench::timeFirstScreen(&w, w.grid(), QStringLiteral("tsbh"), t, &rows, &totals))
        return 1;
    // ZORVIK_BENCH_SHOTS=folder: the window with its rows and totals.
    if (const QString shots = qEnvironmentVariable("ZORVIK_BENCH_SHOTS"); !shots.isEmpty())
        w.grab().save(shots + QStringLiteral("/booklist-totals.png"));
    PaintWatch watch;
    w.grid()->view()->viewport()->installEventFilter(&watch);
    w.tree()->findNode(QStringLiteral("T-工业技术"));
    watch.painted = false;
    t.restart();
    w.tree()->setCurrentItem(w.tree()->findNode(QStringLiteral("T-工业技术")));
    waitForRows(w.grid(), &watch.painted, true);
    const double category = ms(t);
    watch.painted = false;
    t.restart();
    // The statement the search dialog makes for "title contains".
    w.grid()->setQuery(QStringLiteral("select * from book where tsmc like :p escape '\\'"), QStringLiteral("id"),
                       {{QStringLiteral("p"), kSearch}});
    waitForRows(w.grid(), &watch.painted, true);
    const double search = ms(t);
    std::printf("%.1f %.1f %.1f %.1f %.1f\n", open, rows, totals, category, search);
    w.close();
    DM = nullptr;
    return 0;
}

// The same statements in the same order straight on SQLCipher.
int bareRound(const QString& folder)
{
    InstallSettings settings;
    QString err;
    ensureSettingsFile(folder, &settings, &err);
    QElapsedTimer t;
    t.start();
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(QDir(folder).filePath(QStringLiteral("zorvik.mdb"))).constData(), &db,
                    SQLITE_OPEN_READWRITE, nullptr);
    Database::keyConnection(db, settings.databasePassword);
    sqlite3_exec(db, "SELECT count(*) FROM sqlite_master; PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
    const double open = ms(t);
    auto run = [&](const char* sql, const QByteArray& p = {}) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        if (!p.isEmpty())
            sqlite3_bind_text(st, 1, p.constData(), p.size(), SQLITE_STATIC);
        long n = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c, ++n)
                sqlite3_column_text(st, c);
        sqlite3_finalize(st);
        return n;
    };
    t.restart();
    run("SELECT * FROM book WHERE id IN (SELECT id FROM book ORDER BY id ASC LIMIT 256 OFFSET 0) ORDER BY id ASC");
    const double first = ms(t);
    // The totals as the database keeps them, which the list reads.
    run("SELECT sum(n), sum(tsjg), sum(jccs) FROM book_totals AS book");
    const double totals = ms(t);
    t.restart();
    run("SELECT * FROM book WHERE id IN (SELECT id FROM book WHERE (flh >= 'T' AND flh < 'U') ORDER BY id ASC LIMIT 256 OFFSET 0) ORDER BY id ASC");
    run("SELECT sum(n), sum(tsjg), sum(jccs) FROM book_totals AS book WHERE flh >= 'T' AND flh < 'U'");
    const double category = ms(t);
    t.restart();
    run("SELECT * FROM book WHERE id IN (SELECT id FROM book WHERE (tsmc like ?1 escape '\\') ORDER BY id ASC LIMIT 256 OFFSET 0) ORDER BY id ASC",
        kSearch.toUtf8());
    const double search = ms(t);
    // What the footer cost walking the table, before the totals were kept.
    t.restart();
    run("SELECT count(*),sum(round(tsjg * 100)),sum(jccs) FROM book");
    const double walk = ms(t);
    sqlite3_close(db);
    std::printf("%.1f %.1f %.1f %.1f %.1f %.1f\n", open, first, totals, category, search, walk);
    return 0;
}

int newProcessRounds(const QString& self, const QString& folder)
{
    zorvik_bench::printLoad();
    constexpr int kRounds = 5;
    QVector<QVector<double>> figures[2];
    for (int round = 0; round < kRounds; ++round) {
        for (int bare = 0; bare < 2; ++bare) {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(self, {bare ? QStringLiteral("--bare-round") : QStringLiteral("--round"), folder});
            p.waitForFinished(-1);
            if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
                std::fprintf(stderr, "no figures: a %s round did not show the list\n", bare ? "bare" : "program");
                return 1;
            }
            QVector<double> row;
            for (const QByteArray& f : p.readAllStandardOutput().trimmed().split('\n').last().split(' '))
                row << f.toDouble();
            figures[bare] << row;
        }
    }
    auto median = [&](int bare, int column) {
        QVector<double> v;
        for (const auto& row : figures[bare])
            v << row.value(column);
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const char* names[] = {"opening the database (key, check)", "click to the first rows painted", "click to rows and footer painted",
                           "category filter, top level", "title search (rows and totals)"};
    std::printf("new process, median of %d          program      bare    ratio\n", kRounds);
    for (int c = 0; c < 5; ++c)
        std::printf("%-40s %7.0f ms %7.0f ms %6.2f\n", names[c], median(0, c), median(1, c),
                    median(1, c) > 0 ? median(0, c) / median(1, c) : 0.0);
    QVector<double> after;
    for (const auto& row : figures[0])
        after << row.value(2) - row.value(1);
    std::sort(after.begin(), after.end());
    std::printf("%-40s %7.1f ms (the bare kept totals: %.1f ms)\n", "footer painted after the first rows", after[after.size() / 2],
                median(1, 2) - median(1, 1));
    std::printf("%-40s %7.0f ms bare\n", "the footer walking the table instead", median(1, 5));
    return 0;
}

// The list's print of 200,000 rows written to a PDF file (the preview's export).
int printRound(const QString& folder)
{
    TDM dm;
    zorvik_bench::openInstallation(folder, dm, generate);
    DM = &dm;
    const QString reports = QDir(folder).filePath(QStringLiteral("report"));
    QDir().mkpath(reports);
    QFile::copy(QStringLiteral(ZORVIK_SOURCE_DIR "/data/report/book.fr3"), reports + QStringLiteral("/book.fr3"));
    zorvik_bench::printLoad();
    auto rss = [](const char* what) {
        std::printf("%-34s resident %6ld MB, peak %6ld MB\n", what, zorvik_bench::rssKb("VmRSS:") / 1024,
                    zorvik_bench::rssKb("VmHWM:") / 1024);
    };
    QueryModel m(&dm.FDCon1);
    m.setQuery(QStringLiteral("select * from book where id <= 200000"), QStringLiteral("id"));
    rss("list opened");
    QElapsedTimer t;
    t.start();
    PreparedReport report;
    {
        const ReportValues values{{QStringLiteral("Meo_hj"), QStringLiteral("200000")}};
        const ReportDataset data = ReportDataset::fromModel(m, {}, reportFileFields(QStringLiteral("book"), values));
        rss("rows read");
        QString err;
        if (!prepareReportFile(QStringLiteral("book"), data, values, &report, &err)) {
            std::fprintf(stderr, "%s\n", qPrintable(err));
            return 1;
        }
    }
    std::printf("prepared %d pages in %.0f ms\n", report.pageCount(), ms(t));
    rss("report prepared");
    {
        // The list window's own path: the rows read and laid out off the
        // interface thread, whose longest wait between two ticks of a 20 ms
        // timer is the longest the windows stand still.
        const ReportValues values{{QStringLiteral("Meo_hj"), QStringLiteral("200000")}};
        ReportTemplate tpl;
        QString err;
        loadReportFile(QStringLiteral("book"), values, &tpl, &err);
        QTimer tick;
        QElapsedTimer gap;
        qint64 longest = 0;
        QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, gap.restart()); });
        tick.start(20);
        gap.start();
        t.restart();
        const std::optional<PreparedReport> windowReport =
            prepareGridReport(nullptr, m, {}, reportFields(tpl), [&](const ReportDataset& d, const ReportProgress& p) {
                PreparedReport r;
                QString why;
                prepareReportFile(QStringLiteral("book"), tpl, d, &r, &why, p);
                return r;
            });
        std::printf("the window's print: %d pages in %.0f ms off the interface thread, longest still %lld ms\n",
                    windowReport ? windowReport->pageCount() : 0, ms(t), longest);
    }
    t.restart();
    {
        ReportPreview preview(report);
        preview.show();
        QApplication::processEvents();
        std::printf("preview shown in %.0f ms\n", ms(t));
        rss("preview shown");
        preview.showPage(report.pageCount() - 1);
        QApplication::processEvents();
        if (const QString shots = qEnvironmentVariable("ZORVIK_BENCH_SHOTS"); !shots.isEmpty())
            preview.grab().save(shots + QStringLiteral("/preview.png"));
    }
    rss("preview closed");
    t.restart();
    QString err;
    const QString pdf = QDir(folder).filePath(QStringLiteral("print-bench.pdf"));
    if (!writePdf(report, pdf, &err)) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        return 1;
    }
    std::printf("PDF written in %.0f ms, %lld MB\n", ms(t), QFileInfo(pdf).size() >> 20);
    rss("PDF written");
    QFile::remove(pdf);

    DM = nullptr;
    return 0;
}

// Where the memory is: the process, the engine (every connection) and the
// main connection's page cache, the allocator, and the model's kept pages.
void printMemory(const char* what, const TDM& dm, const QueryModel* m)
{
    sqlite3_int64 engine = 0, engineHigh = 0;
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &engine, &engineHigh, 0);
    int cache = 0, cacheHigh = 0;
    sqlite3_db_status(dm.FDCon1.handle(), SQLITE_DBSTATUS_CACHE_USED, &cache, &cacheHigh, 0);
    const struct mallinfo2 heap = mallinfo2();
    std::printf("%-22s VmRSS %4ld MB, VmHWM %4ld MB | engine %4lld MB (peak %lld), main cache %3d MB"
                " | heap in use %4zu MB, free %3zu MB, mapped %3zu MB | kept pages %d\n",
                what, zorvik_bench::rssKb("VmRSS:") / 1024, zorvik_bench::rssKb("VmHWM:") / 1024, engine >> 20,
                engineHigh >> 20, cache >> 20, heap.uordblks >> 20, heap.fordblks >> 20, heap.hblkhd >> 20,
                m->cachedPages());
}

// Runs the event loop until the view has painted again.
void waitForPaint(bool* painted)
{
    while (!*painted)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// One fresh process: the book list opened, a jump to the last row and back to
// the first, then the scroll bar dragged from its top to its bottom in steps,
// the view painting the rows under it after every step, as a drag does. The
// last line: first screen, jump, drag and slowest step in ms, then VmRSS and
// VmHWM in MB after opening and after the drag.
int dragRound(const QString& folder, bool searched)
{
    TDM dm;
    zorvik_bench::openInstallation(folder, dm, generate);
    DM = &dm;
    if (searched)
        zorvik_bench::runBare(dm.FDCon1.handle(), "SELECT count(*) FROM book WHERE tsmc LIKE '%第12345%'");
    Tfrmbookmanage w;
    PaintWatch watch;
    w.grid()->view()->viewport()->installEventFilter(&watch);
    QElapsedTimer t;
    t.start();
    w.show();
    waitForPaint(&watch.painted);
    const double first = ms(t);
    zorvik_bench::waitForFooter(w.grid());
    QApplication::processEvents();
    QTableView* view = w.grid()->view();
    QueryModel* m = w.grid()->model();
    printMemory("list opened", dm, m);
    const long openRss = zorvik_bench::rssKb("VmRSS:"), openHwm = zorvik_bench::rssKb("VmHWM:");

    auto key = [&](int k) {
        watch.painted = false;
        QKeyEvent press(QEvent::KeyPress, k, Qt::ControlModifier);
        QApplication::sendEvent(view, &press);
        waitForPaint(&watch.painted);
    };
    t.restart();
    key(Qt::Key_End);
    const double jump = ms(t);
    const QString last = m->value(view->currentIndex().row(), QStringLiteral("tsbh")).toString();
    key(Qt::Key_Home);

    QScrollBar* bar = view->verticalScrollBar();
    constexpr int kSteps = 400;
    const int lo = bar->minimum(), hi = bar->maximum();
    double slowest = 0;
    t.restart();
    bar->setSliderDown(true);
    const double press = ms(t);
    for (int i = 1; i <= kSteps; ++i) {
        const int v = lo + int(qint64(hi - lo) * i / kSteps);
        if (v == bar->sliderPosition())
            continue;
        QElapsedTimer step;
        step.start();
        watch.painted = false;
        bar->setSliderPosition(v);
        waitForPaint(&watch.painted);
        slowest = std::max(slowest, ms(step));
    }
    QElapsedTimer release;
    release.start();
    bar->setSliderDown(false);
    const double released = ms(release);
    QApplication::processEvents();
    const double drag = ms(t);
    printMemory("after the drag", dm, m);
    std::printf("slider pressed in %.1f ms, released in %.1f ms\n", press, released);
    const int bottom = view->rowAt(view->viewport()->height() - 1);
    std::printf("%d rows, last %s; bottom row shown %s; %d fetches\n", m->rowCount(), qPrintable(last),
                qPrintable(m->value(bottom < 0 ? m->rowCount() - 1 : bottom, QStringLiteral("tsbh")).toString()),
                m->fetchCount());
    std::printf("%.1f %.1f %.1f %.1f %ld %ld %ld %ld\n", first, jump, drag, slowest, openRss / 1024, openHwm / 1024,
                zorvik_bench::rssKb("VmRSS:") / 1024, zorvik_bench::rssKb("VmHWM:") / 1024);
    w.close();
    DM = nullptr;
    return 0;
}

int dragRounds(const QString& self, const QString& folder, const QString& searched)
{
    constexpr int kRounds = 3;
    QVector<QVector<double>> rows;
    for (int round = 0; round < kRounds; ++round) {
        zorvik_bench::printLoad();
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(self, {QStringLiteral("--drag-round"), folder, searched});
        p.waitForFinished(-1);
        const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
        for (const QByteArray& line : lines.mid(0, lines.size() - 1))
            std::printf("  %s\n", line.constData());
        QVector<double> row;
        for (const QByteArray& f : lines.last().split(' '))
            row << f.toDouble();
        rows << row;
    }
    auto median = [&](int column) {
        QVector<double> v;
        for (const auto& row : rows)
            v << row.value(column);
        return zorvik_bench::median(v);
    };
    std::printf("median of %d fresh processes:\n", kRounds);
    std::printf("first screen painted            %7.1f ms\n", median(0));
    std::printf("jump to the last row (Ctrl+End) %7.1f ms\n", median(1));
    std::printf("drag top to bottom (400 steps)  %7.0f ms, slowest step %.1f ms\n", median(2), median(3));
    std::printf("list opened                     VmRSS %4.0f MB, VmHWM %4.0f MB\n", median(4), median(5));
    std::printf("after the drag                  VmRSS %4.0f MB, VmHWM %4.0f MB (target VmRSS <= 170)\n", median(6),
                median(7));
    return 0;
}

} // namespace

// Keys as a scanner sends them into the grid: a bare Shift before each
// capital, the characters, then Enter.
void scanInto(QWidget* to, const QString& number)
{
    for (QChar c : number) {
        if (c.isUpper()) {
            QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
            QApplication::sendEvent(to, &shift);
        }
        QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier,
                        QString(c));
        QApplication::sendEvent(to, &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(to, &enter);
}

// Runs the event loop until done() holds; the longest turn meanwhile is how
// long the window stood still.
template <class F>
double longestTurnUntil(F done)
{
    double stillest = 0;
    while (!done()) {
        QElapsedTimer turn;
        turn.start();
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        stillest = std::max(stillest, ms(turn));
    }
    return stillest;
}

void printMemory(const char* after)
{
    std::printf("  resident after %s: %ld KB, peak %ld KB\n", after, zorvik_bench::rssKb("VmRSS:"),
                zorvik_bench::rssKb("VmHWM:"));
}

// The same work on a bare connection: the keys in title order, the first
// page's rows by their keys; a number's record, its place among the keys and
// its page. Beside it the statement the list ran before, the first page
// sorted whole.
void bareSortAndScan(const QString& folder, const QStringList& numbers, qint64 programsFirst)
{
    InstallSettings settings;
    QString err;
    ensureSettingsFile(folder, &settings, &err);
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(QDir(folder).filePath(QStringLiteral("zorvik.mdb"))).constData(), &db,
                    SQLITE_OPEN_READONLY, nullptr);
    Database::keyConnection(db, settings.databasePassword);
    sqlite3_exec(db, "SELECT count(*) FROM sqlite_master; PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
    const auto pageByKeys = [&](const std::vector<qint64>& keys, size_t from) {
        QStringList ids;
        for (size_t i = from; i < std::min(keys.size(), from + QueryModel::pageSize); ++i)
            ids << QString::number(keys[i]);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, QStringLiteral("SELECT * FROM book WHERE id IN (%1)").arg(ids.join(u',')).toUtf8().constData(), -1,
                           &st, nullptr);
        int n = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                sqlite3_column_text(st, c);
            ++n;
        }
        sqlite3_finalize(st);
        return n;
    };
    QElapsedTimer t;
    t.start();
    std::vector<qint64> keys;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT id FROM book ORDER BY tsmc, id", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        keys.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    const int firstRows = pageByKeys(keys, 0);
    const double sorted = ms(t);
    zorvik_bench::requireWork(keys.size() == size_t(kRows) && firstRows == QueryModel::pageSize && keys[0] == programsFirst,
                              QStringLiteral("sort by title"),
                              QStringLiteral("%1 keys, %2 rows, first %3, the program's %4").arg(keys.size()).arg(firstRows).arg(keys.empty() ? -1 : keys[0]).arg(programsFirst));
    t.restart();
    sqlite3_prepare_v2(db, "SELECT * FROM book ORDER BY tsmc, id LIMIT 256", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        sqlite3_column_text(st, 1);
    sqlite3_finalize(st);
    const double whole = ms(t);
    std::printf("bare engine: title order, keys and first page %.0f ms; the first page sorted whole %.0f ms\n", sorted, whole);
    // The sort by a column without an index, as the background connection
    // runs it (1 MB page cache): the engine's sort list without a limit, its
    // b-tree with one, and the memory each holds at its peak.
    sqlite3_exec(db, "PRAGMA cache_size = -1024", nullptr, nullptr, nullptr);
    std::vector<qint64> unlimited;
    for (const char* sql : {"SELECT id FROM book ORDER BY cbs DESC, id", "SELECT id FROM book ORDER BY cbs DESC, id LIMIT -1"}) {
        std::vector<qint64> ids;
        ids.reserve(kRows);
        const sqlite3_int64 before = sqlite3_memory_used();
        sqlite3_memory_highwater(1);
        t.restart();
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        const double took = ms(t);
        zorvik_bench::requireWork(ids.size() == size_t(kRows) && (unlimited.empty() || ids == unlimited),
                                  QStringLiteral("sort by publisher"), QString::fromLatin1(sql));
        std::printf("bare engine: %s: %.0f ms, engine's peak %lld MB above its start\n", sql, took,
                    (sqlite3_memory_highwater(0) - before) >> 20);
        unlimited = std::move(ids);
    }
    sqlite3_exec(db, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
    for (const QString& n : numbers) {
        t.restart();
        sqlite3_prepare_v2(db, "SELECT id FROM book WHERE tsbh = ?1", -1, &st, nullptr);
        const QByteArray text = n.toUtf8();
        sqlite3_bind_text(st, 1, text.constData(), text.size(), SQLITE_STATIC);
        qint64 id = -1;
        if (sqlite3_step(st) == SQLITE_ROW)
            id = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        const auto at = std::find(keys.begin(), keys.end(), id);
        const size_t row = at - keys.begin();
        if (at != keys.end())
            pageByKeys(keys, row / QueryModel::pageSize * QueryModel::pageSize);
        std::printf("bare engine: scan %s in title order: %.1f ms, row %ld\n", qPrintable(n), ms(t),
                    at == keys.end() ? -1L : long(row));
    }
    sqlite3_close(db);
}

int scanRound(const QString& folder)
{
    TDM dm;
    zorvik_bench::openInstallation(folder, dm, generate);
    DM = &dm;
    zorvik_bench::printLoad();
    int missing = 0;
    setMessageHook([&missing](const MessageRecord&) {
        ++missing;
        return QMessageBox::Ok;
    });
    Tfrmbookmanage w;
    w.show();
    QApplication::processEvents();
    zorvik_bench::waitForFooter(w.grid());
    printMemory("opening");
    DataGrid* grid = w.grid();
    const int last = kRows; // numbered from 1
    const auto number = [](int i) { return QStringLiteral("T%1").arg(i, 8, 10, QLatin1Char('0')); };
    const QStringList numbers{number(1), number(kRows / 2), number(last), QStringLiteral("T0099999")};
    qint64 firstId = -1;
    for (const bool byTitle : {false, true}) {
        if (byTitle) {
            // The click on 图书名称 to the first rows in title order painted.
            zorvik_bench::PaintWatch watch;
            grid->view()->viewport()->installEventFilter(&watch);
            QElapsedTimer t;
            t.start();
            // Painted after the rows came in their new order.
            const auto landed = QObject::connect(grid->model(), &QueryModel::reloaded, [&] {
                watch.painted = false;
                printMemory("the sorted keys");
            });
            grid->sortBy({{QStringLiteral("tsmc"), false}});
            const double stillest = longestTurnUntil([&] { return !grid->isSorting() && watch.painted; });
            QObject::disconnect(landed);
            const double took = ms(t);
            grid->view()->viewport()->removeEventFilter(&watch);
            // The first row is checked against the bare engine's first key below.
            firstId = grid->value(0, QStringLiteral("id")).toLongLong();
            zorvik_bench::requireWork(grid->model()->orderBy() == QStringLiteral("tsmc, id") && grid->rowCount() == kRows,
                                      QStringLiteral("sort by title"),
                                      QStringLiteral("order %1, %2 rows").arg(grid->model()->orderBy()).arg(grid->rowCount()));
            std::printf("click on 图书名称 to the first page in title order: %.0f ms, longest turn %.1f ms\n", took, stillest);
            printMemory("the sort");
        }
        for (const QString& n : numbers) {
            const int before = missing;
            QElapsedTimer t;
            t.start();
            scanInto(grid->view(), n);
            const double keys = ms(t);
            const double stillest = longestTurnUntil([&] { return !grid->numberKeys()->asking(); });
            const double took = ms(t);
            const QString found = missing > before ? QStringLiteral("(none: the message)") : grid->currentValue(QStringLiteral("tsbh")).toString();
            zorvik_bench::requireWork(missing > before ? n == numbers.last() : found == n, QStringLiteral("scan ") + n,
                                      QStringLiteral("found %1").arg(found));
            std::printf("%-14s scan %s: keys %6.1f ms, longest turn %6.1f ms, answered %7.1f ms, current row %d %s\n",
                        byTitle ? "by title" : "in id order", qPrintable(n), keys, stillest, took, grid->currentRow(),
                        qPrintable(found));
        }
        printMemory(byTitle ? "the scans by title" : "the scans in id order");
        if (byTitle) {
            // The scroll bar dragged to the end and back, the rows under it painted at each step.
            QScrollBar* bar = grid->view()->verticalScrollBar();
            double stillest = 0;
            QElapsedTimer t;
            t.start();
            bar->setSliderDown(true);
            for (const int to : {bar->maximum(), 0}) {
                const int from = bar->value();
                for (int i = 1; i <= 40; ++i) {
                    QElapsedTimer turn;
                    turn.start();
                    bar->setSliderPosition(from + int(qint64(to - from) * i / 40));
                    grid->view()->viewport()->repaint();
                    QApplication::processEvents();
                    stillest = std::max(stillest, ms(turn));
                }
            }
            bar->setSliderDown(false);
            QApplication::processEvents();
            zorvik_bench::requireWork(grid->value(grid->view()->rowAt(0), QStringLiteral("id")).toLongLong() == firstId,
                                      QStringLiteral("drag"), QStringLiteral("the top row is not the first title"));
            std::printf("drag in title order to the end and back (80 steps): %.0f ms, longest step %.1f ms\n", ms(t), stillest);
            printMemory("the drag");
            // A column no index orders: the whole result sorted on the background connection.
            zorvik_bench::PaintWatch watch;
            grid->view()->viewport()->installEventFilter(&watch);
            const auto landed = QObject::connect(grid->model(), &QueryModel::reloaded, [&] { watch.painted = false; });
            t.restart();
            grid->sortBy({{QStringLiteral("cbs"), true}});
            const double still = longestTurnUntil([&] { return !grid->isSorting() && watch.painted; });
            QObject::disconnect(landed);
            grid->view()->viewport()->removeEventFilter(&watch);
            zorvik_bench::requireWork(grid->model()->orderBy() == QStringLiteral("cbs DESC, id") && grid->rowCount() == kRows,
                                      QStringLiteral("sort by publisher"), grid->model()->orderBy());
            std::printf("click on the publisher (no index) to its first page: %.0f ms, longest turn %.1f ms\n", ms(t), still);
            printMemory("the sort by publisher");
        }
    }
    setMessageHook({});
    w.close();
    DM = nullptr;
    dm.disconnect();
    bareSortAndScan(folder, numbers, firstId);
    zorvik_bench::printLoad();
    return 0;
}

int main(int argc, char** argv)
{
    zorvik_bench::offscreenByDefault();
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const QString mode = argc > 1 && argv[1][0] == '-' ? QString::fromLocal8Bit(argv[1]) : QString();
    const int folderArg = mode.isEmpty() ? 1 : 2;
    const QString folder = argc > folderArg ? QString::fromLocal8Bit(argv[folderArg]) : QStringLiteral("/tmp/zorvik-cataloguelist-bench");
    CurrentOperator = QStringLiteral("系统管理员");
    if (mode == QStringLiteral("--round"))
        return programRound(folder);
    if (mode == QStringLiteral("--print"))
        return printRound(folder);
    if (mode == QStringLiteral("--scan"))
        return scanRound(folder);
    if (mode == QStringLiteral("--bare-round"))
        return bareRound(folder);
    const QString extra = argc > folderArg + 1 ? QString::fromLocal8Bit(argv[folderArg + 1]) : QString();
    if (mode == QStringLiteral("--drag-round"))
        return dragRound(folder, extra == QLatin1String("searched"));
    if (mode == QStringLiteral("--drag")) {
        TDM dm; // makes the data once, outside the rounds
        zorvik_bench::openInstallation(folder, dm, generate);
        dm.disconnect();
        return dragRounds(QCoreApplication::applicationFilePath(), folder, extra);
    }
    if (mode == QStringLiteral("--new-process")) {
        TDM dm; // makes the data once, outside the rounds
        zorvik_bench::openInstallation(folder, dm, generate);
        dm.disconnect();
        return newProcessRounds(QCoreApplication::applicationFilePath(), folder);
    }
    TDM dm;
    zorvik_bench::openInstallation(folder, dm, generate);
    DM = &dm;

    auto measure = [](auto* window, const char* what) {
        using Window = std::remove_pointer_t<decltype(window)>;
        for (int pass = 0; pass < 2; ++pass) {
            QElapsedTimer t;
            t.start();
            Window w;
            w.show();
            QApplication::processEvents();
            zorvik_bench::waitForFooter(w.grid());
            std::printf("%s: first screen with footers (%s): %.0f ms, %s rows, sum %s (target <= 300)\n", what, pass ? "again" : "first in the process",
                        ms(t), qPrintable(w.grid()->footerCountText()), qPrintable(w.grid()->footerText(w.kind().price)));

            for (const QString& node : {QStringLiteral("T-工业技术"), QStringLiteral("TP-自动化")}) {
                QTreeWidgetItem* item = w.tree()->findNode(node);
                if (!item) {
                    w.tree()->findNode(QStringLiteral("T-工业技术"))->setExpanded(true);
                    item = w.tree()->findNode(node);
                }
                t.restart();
                w.tree()->setCurrentItem(item);
                QApplication::processEvents();
                zorvik_bench::waitForFooter(w.grid());
                std::printf("category filter %s (%s): %.0f ms, %s rows (target <= 500)\n", qPrintable(node),
                            pass ? "again" : "first in the process", ms(t), qPrintable(w.grid()->footerCountText()));
            }
            w.tree()->setCurrentItem(w.tree()->root());
            QApplication::processEvents();
            zorvik_bench::waitForFooter(w.grid());
            if (pass == 1) {
                // Scroll through the whole list a page of rows at a time, every row
                // read, one screen in a hundred painted. The steps go by the row
                // count: the scroll bar's range follows the count only once the
                // view has laid itself out again.
                std::printf("resident before scrolling %ld KB\n", zorvik_bench::rssKb("VmRSS:"));
                t.restart();
                QScrollBar* bar = w.grid()->view()->verticalScrollBar();
                QueryModel* m = w.grid()->model();
                const int step = QueryModel::pageSize;
                for (int v = 0, screen = 0; v < m->rowCount(); v += step, ++screen) {
                    bar->setValue(v);
                    for (int r = v; r < std::min(v + step, m->rowCount()); r += 64)
                        m->value(r, 0);
                    if (screen % 100 == 0)
                        w.grid()->view()->viewport()->repaint();
                }
                bar->setValue(bar->maximum());
                w.grid()->view()->viewport()->repaint();
                std::printf("scroll to the end, every page read: %.0f ms; cached pages %d; resident %ld KB, peak %ld KB\n",
                            ms(t), m->cachedPages(), zorvik_bench::rssKb("VmRSS:"), zorvik_bench::rssKb("VmHWM:"));
            }
            w.close();
        }
    };
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (only.isEmpty() || only == QLatin1String("books"))
        measure(static_cast<Tfrmbookmanage*>(nullptr), "books");
    if (only.isEmpty() || only == QLatin1String("periodicals"))
        measure(static_cast<Tfrmqikanmanage*>(nullptr), "periodicals");
    DM = nullptr;
    return 0;
}

#pragma once

// What the benchmark programs share: their start, the generated rows, the
// timing and the memory figures, and the check that a timed operation did
// its work before its figure is printed.

#include "app/Installation.h"
#include "shared/Environment.h"
#include "shared/InstallSettings.h"
#include "shared/TDM.h"
#include "shared/state.h"
#include "shared/db/BackgroundReader.h"
#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "shared/ui/DataGrid.h"

#include <QApplication>

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QVector>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <sqlcipher/sqlite3.h>

namespace zorvik_bench {

inline double ms(QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// The large library the circulation benchmarks generate.
constexpr int kBooks = 1000000;
constexpr int kReaders = 100000;
constexpr int kLoans = 1000000;

// ZORVIK_BENCH_SCALE=n divides a benchmark's generated sizes and its rounds
// by n (never below 1): a data set of seconds for the tests that run the
// benchmarks to see that they check their work. Unset: the sizes documented.
inline int benchScale()
{
    static const int scale = std::max(1, qEnvironmentVariableIntValue("ZORVIK_BENCH_SCALE"));
    return scale;
}
inline int scaled(int n) { return std::max(1, n / benchScale()); }

// The middle run, steadier than the mean on a loaded machine; 0 for none.
template <class Runs>
double median(Runs v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Marsaglia's xorshift: the same numbers on every machine, and so the same
// generated data.
inline quint64 xorshift(quint64& x)
{
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
}

// "D0000042": the generated readers' numbers.
inline QByteArray readerNumber(int i) { return QStringLiteral("D%1").arg(i, 7, 10, QLatin1Char('0')).toUtf8(); }

inline void bindText(sqlite3_stmt* st, int i, const QByteArray& v)
{
    sqlite3_bind_text(st, i, v.constData(), v.size(), SQLITE_TRANSIENT);
}

// One statement prepared, bound and stepped through on the raw handle.
inline void runBare(sqlite3* h, const char* sql, std::initializer_list<QByteArray> values = {})
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    int i = 1;
    for (const QByteArray& v : values)
        bindText(st, i++, v);
    while (sqlite3_step(st) == SQLITE_ROW) {
    }
    sqlite3_finalize(st);
}

// A statement run bare on its own connection, every row read: its time and
// its rows, for a check that the program's side found as many.
struct BareRun {
    double ms = 0;
    int rows = 0;
};
inline BareRun bareRows(zorvik::Database& db, const QString& sql, const QVariantMap& params = {})
{
    QElapsedTimer t;
    t.start();
    zorvik::Query q(&db);
    q.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.open();
    const int rows = int(q.rows().size());
    return {ms(t), rows};
}

// A statement run bare on its own connection: every row read.
inline double bare(zorvik::Database& db, const QString& sql, const QVariantMap& params = {})
{
    return bareRows(db, sql, params).ms;
}

// The fastest of a few runs, in ms.
template <class F>
double bestOf(F f, int runs = 5)
{
    double b = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        b = std::min(b, ms(t));
    }
    return b;
}

// The machine's load average, printed beside the figures it inflates.
inline void printLoad()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        std::printf("load average: %s", load.readAll().constData());
}

inline long rssKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(strlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

// Appends n generated book rows inside the caller's transaction: 22
// top-level classes, one book in three with a "P" after the class letter,
// every tenth book lent.
inline void insertBooks(sqlite3* handle, int n)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(handle,
                       "INSERT INTO book (tsbh,tsmc,pyjm,yzz,isbn,cbs,cbrq,flh,tslb,tsjg,tskb,tsyz,tsys,cfsj,jccs,djrq,djr,zt)"
                       " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       -1, &st, nullptr);
    const char* cats[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "X", "Z"};
    for (int i = 1; i <= n; ++i) {
        QByteArray v[18];
        v[0] = QStringLiteral("T%1").arg(i, 8, 10, QLatin1Char('0')).toUtf8();
        v[1] = QStringLiteral("图书馆藏书名第%1册").arg(i).toUtf8();
        v[2] = "TSGCSMD";
        v[3] = QStringLiteral("作者%1").arg(i % 5000).toUtf8();
        v[4] = QStringLiteral("978-7-%1").arg(100000 + i % 900000).toUtf8();
        v[5] = QStringLiteral("出版社%1").arg(i % 300).toUtf8();
        v[6] = "2020-01";
        v[7] = QByteArray(cats[i % 22]) + (i % 3 == 0 ? "P" : "") + QByteArray::number(i % 90);
        v[8] = QStringLiteral("类别%1").arg(i % 22).toUtf8();
        v[10] = "16开";
        v[11] = "中文";
        v[12] = "300";
        v[13] = QStringLiteral("书架%1").arg(i % 40).toUtf8();
        v[15] = "2026-01-05";
        v[16] = "系统管理员";
        v[17] = i % 10 == 0 ? QStringLiteral("借出").toUtf8() : QStringLiteral("在馆").toUtf8();
        for (int c = 0; c < 18; ++c) {
            if (c == 9)
                sqlite3_bind_double(st, 10, 10.0 + i % 90 + 0.5);
            else if (c == 14)
                sqlite3_bind_int(st, 15, i % 13);
            else
                sqlite3_bind_text(st, c + 1, v[c].constData(), v[c].size(), SQLITE_TRANSIENT);
        }
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

// Appends n generated readers inside the caller's transaction, numbered by
// number(i), half of them women, in 200 departments.
inline void insertReaders(sqlite3* h, int n, const std::function<QByteArray(int)>& number)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO reader (dzbh, dzxm, pyjm, dzxb, dzlb, dzbm, zt) VALUES (?, ?, 'DZ', ?, '学生', ?, '正常')",
                       -1, &st, nullptr);
    for (int i = 0; i < n; ++i) {
        bindText(st, 1, number(i));
        bindText(st, 2, QStringLiteral("读者%1").arg(i).toUtf8());
        bindText(st, 3, (i % 2 ? QStringLiteral("女") : QStringLiteral("男")).toUtf8());
        bindText(st, 4, QStringLiteral("部门%1").arg(i % 200).toUtf8());
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

// Appends n generated book loans over the five years up to last, of readers
// numbered by reader(i) below readers and of books T00000001 up to books;
// one in ten still open, the returned ones a few days overdue now and then.
inline void insertLoans(sqlite3* h, int n, int readers, int books, const QDate& last,
                        const std::function<QByteArray(int)>& reader)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO lentbook (dzbh, tsbh, jsrq, jsjsr, yhrq, tszt, cqts, cqfk, sfzx)"
                          " VALUES (?, ?, ?, '管理员', ?, ?, ?, ?, 0)", -1, &st, nullptr);
    quint64 x = 88172645463325252ull;
    for (int i = 0; i < n; ++i) {
        xorshift(x);
        const QDate d = last.addDays(-qint64((n - i) % 1826));
        const bool open = i % 10 == 0;
        bindText(st, 1, reader(int(x % readers)));
        bindText(st, 2, QStringLiteral("T%1").arg(int((x >> 20) % books) + 1, 8, 10, QLatin1Char('0')).toUtf8());
        bindText(st, 3, d.toString(Qt::ISODate).toUtf8());
        bindText(st, 4, d.addDays(30).toString(Qt::ISODate).toUtf8());
        bindText(st, 5, (open ? QStringLiteral("未还") : QStringLiteral("已还")).toUtf8());
        sqlite3_bind_int(st, 6, open ? 0 : int(x % 7));
        sqlite3_bind_double(st, 7, open ? 0 : (x % 7) * 0.1);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

// What a run does to the generated database. A benchmark whose timed
// operations use their data up (returns, renewals, losses, undos, lendings)
// runs on a fresh copy: a second run finds the data as the first found it
// and measures the same work, where on the kept file it would time refusals.
enum class RunData {
    Kept,      // the generated file itself (the benchmark only reads, or puts back what it writes)
    FreshCopy, // a copy of it made anew for every run, in the folder "run" beside it
};

// The folder a fresh copy of folder's installation runs in: its settings
// file and database copied there, over the last run's.
inline QString freshRunFolder(const QString& folder)
{
    const QString run = QDir(folder).filePath(QStringLiteral("run"));
    QDir(run).removeRecursively();
    QDir().mkpath(run);
    for (const QString& name : {QStringLiteral("zorvik.ini"), QStringLiteral("zorvik.mdb")})
        if (!QFile::copy(QDir(folder).filePath(name), QDir(run).filePath(name))) {
            std::fprintf(stderr, "cannot copy %s to %s\n", qPrintable(QDir(folder).filePath(name)), qPrintable(run));
            std::exit(1);
        }
    return run;
}

// A real installation in folder, kept between runs: the settings file and a
// database built from the shipped schema and rows and filled by fill (in one
// transaction) the first time; then the program folder points there (or to
// a fresh copy of it, see RunData) and dm is opened. Returns the program
// folder; exits with the error on failure.
inline QString openInstallation(const QString& folder, zorvik::TDM& dm, const std::function<void(zorvik::Database&)>& fill,
                                RunData data = RunData::Kept)
{
    using namespace zorvik;
    auto fail = [](const QString& err) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        std::exit(1);
    };
    auto readData = [](const char* name) {
        QFile f(QStringLiteral(ZORVIK_SOURCE_DIR "/data/") + QLatin1String(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    QDir().mkpath(folder);
    InstallSettings settings;
    QString err;
    if (!ensureSettingsFile(folder, &settings, &err))
        fail(err);
    const QString path = QDir(folder).filePath(QStringLiteral("zorvik.mdb"));
    if (!QFile::exists(path)) {
        // Made under another name and renamed once filled: a killed generation
        // leaves no half-made database to be measured later.
        const QString partial = path + QStringLiteral(".generating");
        QFile::remove(partial);
        QFile::remove(partial + QStringLiteral("-journal"));
        if (!buildDatabase(partial, settings, readData("schema.sql"), readData("rows.sql"), &err))
            fail(err);
        std::printf("generating rows in %s ...\n", qPrintable(path));
        std::fflush(stdout);
        {
            Database db;
            db.open(partial, settings.databasePassword);
            db.begin();
            fill(db);
            db.commit();
        }
        if (!QFile::rename(partial, path))
            fail(QStringLiteral("cannot rename %1").arg(partial));
    }
    const QString programFolder = data == RunData::FreshCopy ? freshRunFolder(folder) : folder;
    if (data == RunData::FreshCopy)
        std::printf("running on a fresh copy of the data in %s\n", qPrintable(programFolder));
    setProgramFolder(programFolder);
    InstallSettings::setCurrent(settings);
    if (dm.open(&err) != TDM::OpenResult::Ok)
        fail(err);
    // As the program's start does, here with no login between.
    dm.FDCon1.backgroundReader().openAhead();
    return programFolder;
}

// A copy of the installation's database as it stands, with every trigger
// dropped, opened into db with the main connection's cache: the bare side of
// a write, so that program / bare shows what the kept totals and the wrapper
// cost together, and bare with / bare without what the triggers alone cost.
// Made anew at every call, beside the database; removed by the next call.
inline void openCopyWithoutTriggers(const QString& folder, zorvik::Database& db)
{
    using namespace zorvik;
    const QString path = QDir(folder).filePath(QStringLiteral("zorvik.mdb"));
    const QString copy = QDir(folder).filePath(QStringLiteral("without-triggers.mdb"));
    QFile::remove(copy);
    QFile::remove(copy + QStringLiteral("-journal"));
    if (!QFile::copy(path, copy)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(path));
        std::exit(1);
    }
    db.open(copy, InstallSettings::current().databasePassword);
    db.setCacheKib(Database::kDefaultCacheKib);
    QStringList triggers;
    Query q(&db);
    q.setSql(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger'"));
    q.open();
    for (; !q.eof(); q.next())
        triggers << q.text(QStringLiteral("name"));
    q.close();
    db.begin();
    for (const QString& t : triggers)
        db.execScript(QStringLiteral("DROP TRIGGER \"%1\"").arg(t));
    db.commit();
    std::printf("bare side: a copy with its %lld triggers dropped\n", static_cast<long long>(triggers.size()));
}

// The footer shows the totals themselves: a row count (the sums are set with
// it), not the "…" that stands while the background connection reads them,
// nor the empty footer of a grid without a query or whose totals failed.
inline bool footerShowsTotals(const zorvik::DataGrid* g)
{
    bool isCount = false;
    g->footerCountText().toLongLong(&isCount);
    return isCount;
}

// Runs the event loop until the grid's footer shows its real totals: every
// clock that names a footer stops here, never on the placeholder. False when
// the totals failed or did not come within limitMs; the caller says so
// instead of waiting for ever.
inline bool waitForFooter(zorvik::DataGrid* g, int limitMs = 600000)
{
    bool failed = false;
    const QMetaObject::Connection c =
        QObject::connect(g->model(), &zorvik::QueryModel::totalsFailed, [&failed] { failed = true; });
    QElapsedTimer t;
    t.start();
    while (!failed && t.elapsed() < limitMs && !footerShowsTotals(g))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QObject::disconnect(c);
    const bool shown = footerShowsTotals(g);
    if (!shown)
        std::fprintf(stderr, "the footer totals %s\n", failed ? "failed" : "did not come");
    return shown;
}

// Offscreen unless a platform is named, so a benchmark needs no display.
inline void offscreenByDefault()
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The installation in the folder named by the first argument (else fallback),
// opened into dm, which becomes the program's data module. Returns the
// folder the program runs in (a fresh copy's, see RunData).
inline QString openBenchInstallation(int argc, char** argv, const char* fallback, zorvik::TDM& dm,
                                     const std::function<void(zorvik::Database&)>& fill, RunData data = RunData::Kept)
{
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString::fromUtf8(fallback);
    const QString programFolder = openInstallation(folder, dm, fill, data);
    zorvik::DM = &dm;
    return programFolder;
}

// Made before the application, whose platform it names.
struct OffscreenFirst {
    OffscreenFirst() { offscreenByDefault(); }
};

// The start of a benchmark of the program's windows: offscreen unless a
// platform is named, the application, and the installation in the folder
// named by the first argument (else fallback) opened as the data module, with
// operatorName (when given) as the one logged in. folder is where the
// program runs: a fresh copy's folder when data says so.
struct WindowBench : private OffscreenFirst {
    QApplication app;
    zorvik::TDM dm;
    QString folder;

    WindowBench(int& argc, char** argv, const char* fallback, const std::function<void(zorvik::Database&)>& fill,
                const QString& operatorName = QString(), RunData data = RunData::Kept)
        : app(argc, argv)
    {
        if (!operatorName.isEmpty())
            zorvik::CurrentOperator = operatorName;
        folder = openBenchInstallation(argc, argv, fallback, dm, fill, data);
    }
};

// Watches a view's viewport (installed as its event filter): set once it
// has painted.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// The operator the desks are run as.
inline const QString kAdministrator = QStringLiteral("系统管理员");

// ---- Work done, or no figure ----
//
// A figure is printed only for work done: a refused return, an undo of a row
// already undone or a window that never painted would otherwise read as a
// measurement. A benchmark whose timed operation did not do its work says
// what failed and ends with this exit code, printing no figure for it.
constexpr int kNoFigureExit = 3;

[[noreturn]] inline void noFigure(const QString& what, const QString& why)
{
    std::fflush(stdout);
    std::fprintf(stderr, "NO FIGURE for %s: %s\n", qPrintable(what), qPrintable(why));
    std::exit(kNoFigureExit);
}

inline void requireWork(bool done, const QString& what, const QString& why)
{
    if (!done)
        noFigure(what, why);
}

// A count a timed write must move by a known amount: the rows it changes as
// the user sees them (a reader's open loans, the records of a list). The
// statement gives one number and takes the parameters of its check.
struct RowChange {
    QString count;
    qint64 by;
};

// The same check for every side of a comparison, the program's and the bare
// engine's: each counted before and after the operation, outside its clock.
// Returns the operation's time; ends the benchmark, with no figure, unless
// every count moved by what it should.
template <class F>
double timedWork(zorvik::Database& db, const QString& what, const QVariantMap& params,
                 const QVector<RowChange>& changes, F&& op)
{
    const auto countOf = [&](const RowChange& c) { return zorvik::scalar(db, c.count, params).toLongLong(); };
    QVector<qint64> before;
    for (const RowChange& c : changes)
        before << countOf(c);
    QElapsedTimer t;
    t.start();
    op();
    const double took = ms(t);
    for (int i = 0; i < changes.size(); ++i) {
        const qint64 moved = countOf(changes[i]) - before[i];
        if (moved != changes[i].by)
            noFigure(what, QStringLiteral("%1 moved by %2, not %3 (%4)")
                               .arg(changes[i].count)
                               .arg(moved)
                               .arg(changes[i].by)
                               .arg(QStringList(params.keys()).join(QLatin1Char(' '))));
    }
    return took;
}

// The grid shows rows (at least atLeast) and its footer, if waited for, came.
inline void requireRows(const zorvik::DataGrid* g, const QString& what, int atLeast = 1)
{
    requireWork(g->rowCount() >= atLeast, what,
                QStringLiteral("the grid shows %1 rows, fewer than %2").arg(g->rowCount()).arg(atLeast));
}

// Shows the window and turns its events once, timed: its first screen. No
// figure unless the grid's viewport then has painted and holds rows (at
// least atLeast; 0 for a list that may be empty).
inline double timedFirstScreen(QWidget* w, zorvik::DataGrid* g, const QString& what, int atLeast = 1)
{
    PaintWatch watch;
    QWidget* viewport = g->view()->viewport();
    viewport->installEventFilter(&watch);
    QElapsedTimer t;
    t.start();
    w->show();
    QApplication::processEvents();
    const double took = ms(t);
    viewport->removeEventFilter(&watch);
    requireWork(watch.painted, what, QStringLiteral("the grid did not paint"));
    requireRows(g, what, atLeast);
    return took;
}

// Waits for the grid's footer totals (waitForFooter): no figure without them.
inline void requireFooter(zorvik::DataGrid* g, const QString& what)
{
    requireWork(waitForFooter(g), what, QStringLiteral("the footer did not show its totals"));
}

// Watches a grid from before its window is shown until its rows and its
// footer's real totals are on the screen: the rows once the view has painted
// with rows in its model, the footer once it has painted showing a row count
// (not the "…" that stands while the totals are read).
class GridShownWatch : public QObject {
public:
    explicit GridShownWatch(zorvik::DataGrid* grid) : grid_(grid), footer_(grid->findChild<QWidget*>(QStringLiteral("GridFooter")))
    {
        grid->view()->viewport()->installEventFilter(this);
        if (footer_)
            footer_->installEventFilter(this);
    }
    bool rowsPainted = false;
    bool footerPainted = false;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            if (watched == grid_->view()->viewport() && grid_->model()->rowCount() > 0)
                rowsPainted = true;
            else if (watched == footer_ && footerShowsTotals(grid_))
                footerPainted = true;
        }
        return false;
    }
    // Runs the event loop until both have painted (then the paint is done);
    // false, saying which is missing, when they did not within limitMs.
    bool wait(int limitMs = 600000)
    {
        QElapsedTimer t;
        t.start();
        while ((!rowsPainted || !footerPainted) && t.elapsed() < limitMs)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (!rowsPainted || !footerPainted)
            std::fprintf(stderr, "not painted: %s\n", rowsPainted ? "the footer's totals" : "the rows");
        return rowsPainted && footerPainted;
    }
    // The rows and footer shown are the list's own: the footer's count and
    // the model's rows both the statement's count, read bare after the clock,
    // and the first row at the top of the view with the statement's first
    // number. Says what differs.
    bool showsList(const QString& numberField) const
    {
        zorvik::QueryModel* m = grid_->model();
        zorvik::Database& db = *m->database();
        const QString statement = QStringLiteral("FROM (%1)").arg(m->baseSql());
        const qint64 expected = zorvik::scalar(db, QStringLiteral("SELECT count(*) ") + statement, m->params()).toLongLong();
        const QString first = zorvik::scalar(db, QStringLiteral("SELECT %1 %2 ORDER BY %3 LIMIT 1").arg(numberField, statement, m->orderBy()),
                                             m->params()).toString();
        const QString count = grid_->footerCountText();
        const int top = grid_->view()->rowAt(0);
        const QString number = top < 0 ? QString() : grid_->value(top, numberField).toString();
        if (count.toLongLong() == expected && m->rowCount() == expected && top == 0 && number == first)
            return true;
        std::fprintf(stderr, "the list shown is not the statement's: footer count %s, %d rows, top row %d (%s); expected %lld rows from %s\n",
                     qPrintable(count), m->rowCount(), top, qPrintable(number), static_cast<long long>(expected), qPrintable(first));
        return false;
    }

private:
    zorvik::DataGrid* grid_;
    QWidget* footer_;
};

// Shows a list window made after the clock started (at the click, as the
// main window's menu makes and shows it) and times it to its first rows
// painted and to its rows and footer painted. False, without figures, when
// they were not painted or the list shown is not its statement's.
inline bool timeFirstScreen(QWidget* window, zorvik::DataGrid* grid, const QString& numberField, QElapsedTimer& clock,
                            double* rows, double* footer)
{
    GridShownWatch shown(grid);
    window->show();
    while (!shown.rowsPainted)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    *rows = ms(clock);
    if (!shown.wait())
        return false;
    *footer = ms(clock);
    return shown.showsList(numberField);
}

// Before a click the program has painted its login and its main window: the
// fonts for Chinese text, the style and the window system are in use. A
// fresh benchmark process paints a small window of that kind first, so that
// a figure "from the click" does not carry the process's first paint.
inline void paintAsTheRunningProgram()
{
    QWidget w;
    w.setWindowTitle(QStringLiteral("岚舟图书管理系统"));
    auto* layout = new QVBoxLayout(&w);
    layout->addWidget(new QLabel(QStringLiteral("当前操作员：系统管理员  公历：2026年12月18日")));
    layout->addWidget(new QPushButton(QStringLiteral("图书管理(&B)")));
    PaintWatch painted;
    w.installEventFilter(&painted);
    w.show();
    while (!painted.painted)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QApplication::processEvents();
}

} // namespace zorvik_bench

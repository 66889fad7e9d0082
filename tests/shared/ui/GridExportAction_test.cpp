/*
 * Runs exports to a workbook from end to end and checks what a user would notice: the cells, the
 * message, the cursor and the progress display. Hooks stand in for the message box and for the
 * program that opens the workbook, so no dialog blocks and the file is read back while the opener
 * runs. The tests call exportGrid and compare its result, the number of rows exported or 0, with
 * what the hooks recorded. The hooks outlive a test unless cleared and capture the fixture, so
 * they are set before each test and removed after it.
 */
#include "shared/ListExports.h"
#include "shared/db/Database.h"
#include "shared/ui/GridExportAction.h"
#include "shared/ui/Messages.h"
#include "shared/ui/WorkProgress.h"
#include "support/XlsxReader.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QHeaderView>
#include <QProgressDialog>
#include <QStandardItemModel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace zorvik;

namespace {

// The flag is on the heap and shared with the lambda, because this function's locals are gone when
// the source is read. The first call finds false, leaves true behind and reports a row; the second
// finds true and reports the end.
CallbackRowSource oneRow()
{
    auto given = std::make_shared<bool>(false);
    return CallbackRowSource([given](QVariantList& row) {
        row << QStringLiteral("x");
        return !std::exchange(*given, true);
    });
}

class GridExportActionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cursor is sampled inside the hook because it can change again before exportGrid
        // returns. The returned Ok stands for the button the user would press.
        setMessageHook([this](const MessageRecord& r) {
            messages << r;
            cursorAtMessage << cursorShape();
            return QMessageBox::Ok;
        });
        // Returning false plays a computer where nothing opens the workbook. The book is read only
        // on success, and here, while the file is sure to be in place.
        setExportOpener([this](const QString& path) {
            opened << path;
            cursorAtOpen << cursorShape();
            if (openerWorks)
                book = zorvik_test::readXlsx(path);
            return openerWorks;
        });
    }
    void TearDown() override
    {
        // Both hooks capture this, so they must go before the fixture is destroyed.
        setMessageHook({});
        setExportOpener({});
        // Override cursors belong to the whole application: one left over here would show up in
        // the cursor records of the next test.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_EQ(qobject_cast<QProgressDialog*>(w), nullptr);
    }

    // Minus one is no Qt cursor shape, the shapes starting at 0, so it can stand for the absence
    // of an override.
    static int cursorShape()
    {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c ? int(c->shape()) : -1;
    }

    QWidget window;
    QList<MessageRecord> messages;
    QList<int> cursorAtMessage; // -1: the normal cursor
    QList<int> cursorAtOpen;
    QStringList opened;
    bool openerWorks = true;
    zorvik_test::XlsxBook book;
    // Handed to exportGrid as the text for an empty list; the two empty cases below expect it word
    // for word.
    const QString bookMessage = listExport(QStringLiteral("Tfrmbookmanage")).emptyMessage;
};

TEST_F(GridExportActionTest, GridExportsItsVisibleColumnsInVisualOrder)
{
    window.setWindowTitle(QStringLiteral("图书资料管理"));
    QStandardItemModel model(2, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("图书编号"), QStringLiteral("隐藏"), QStringLiteral("价格")});
    // The kind travels in the header data. It turns the price strings into numeric cells, while
    // the first column has no kind set and stays text, which keeps the leading zeros of 00450.
    model.setHeaderData(2, Qt::Horizontal, int(ExportKind::Money), ExportKindRole);
    for (int r = 0; r < 2; ++r) {
        model.setItem(r, 0, new QStandardItem(QStringLiteral("0045%1").arg(r)));
        model.setItem(r, 1, new QStandardItem(QStringLiteral("h")));
        model.setItem(r, 2, new QStandardItem(QStringLiteral("%1.50").arg(r + 10)));
    }
    QTableView view(&window);
    view.setModel(&model);
    // The visual order becomes 2, 0, 1, and hiding column 1 leaves 2, 0. The price therefore lands
    // in sheet column A and the number in B.
    view.horizontalHeader()->moveSection(2, 0);
    view.setColumnHidden(1, true);
    view.setColumnWidth(2, 140);
    view.setColumnWidth(0, 70);

    EXPECT_EQ(visibleColumnsInVisualOrder(view.horizontalHeader()), QVector<int>({2, 0}));
    EXPECT_EQ(exportGrid(&window, bookMessage, &view), 2);
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_EQ(opened.size(), 1);
    // The window title begins the file name, so the title set at the top has to match.
    EXPECT_TRUE(QFileInfo(opened[0]).fileName().startsWith(QStringLiteral("图书资料管理-")));
    EXPECT_TRUE(QFileInfo::exists(opened[0]));
    ASSERT_TRUE(book.ok);
    const auto& s = book.sheets.at(0);
    EXPECT_EQ(s.at("A1").value, QStringLiteral("价格"));
    EXPECT_EQ(s.at("B1").value, QStringLiteral("图书编号"));
    EXPECT_FALSE(s.has("C1"));
    // Sheet row 1 holds the headings, so A3 is model row 1, whose price was made from 1 + 10 as
    // 11.50.
    EXPECT_TRUE(s.at("A3").isNumber());
    EXPECT_EQ(s.at("A3").value.toDouble(), 11.5);
    EXPECT_TRUE(s.at("B2").isText());
    EXPECT_EQ(s.at("B2").value, QStringLiteral("00450"));
    // Sheet columns count from 1 here. Pixels become characters at 7 to one: 140 / 7 = 20 and 70 /
    // 7 = 10; the cast drops any fraction.
    EXPECT_EQ(int(s.widths.value(1)), 20);
    EXPECT_EQ(int(s.widths.value(2)), 10);
}

// Each case ends without an export: the result is 0 and exactly one message appears. The opens
// field tells whether the export got as far as the opener.
TEST_F(GridExportActionTest, MessagesOfTheExportButton)
{
    auto columnsOf = [](int n) {
        QVector<ExportColumn> cols;
        for (int i = 0; i < n; ++i)
            cols.push_back({QStringLiteral("f%1").arg(i), QStringLiteral("列%1").arg(i), 64, ExportKind::Text});
        return cols;
    };
    struct Case {
        const char* name;
        // Run is called after the loop has reset the records and openerWorks, so a case can change
        // that state for itself without touching the next one.
        std::function<qint64()> run;
        QString text;
        QString title;
        QMessageBox::Icon icon;
        int opens;
    };
    const Case cases[] = {
        {"empty model",
         [&] {
             // The model is declared before the view, so it is destroyed after it and the view
             // never points to a dead model.
             QStandardItemModel empty(0, 2);
             QTableView view(&window);
             view.setModel(&empty);
             return exportGrid(&window, bookMessage, &view);
         },
         QStringLiteral("表格内没有要导出到EXCEL的图书数据！"), QStringLiteral("提示"), QMessageBox::Information, 0},
        {"empty source",
         [&] {
             CallbackRowSource none([](QVariantList&) { return false; });
             return exportGrid(&window, bookMessage, columnsOf(2), none);
         },
         QStringLiteral("表格内没有要导出到EXCEL的图书数据！"), QStringLiteral("提示"), QMessageBox::Information, 0},
        {"too many columns",
         [&] {
             // A row is on offer, so the refusal can only come from the 256 columns and not from
             // an empty source.
             CallbackRowSource once = oneRow();
             return exportGrid(&window, bookMessage, columnsOf(256), once);
         },
         QStringLiteral("字段太多或者字段开始行太大"), QStringLiteral("错误"), QMessageBox::Critical, 0},
        {"no spreadsheet program",
         [&] {
             // Overrides the true set by the loop just before. This is the one case that reaches
             // the opener, hence its count of 1.
             openerWorks = false;
             CallbackRowSource once = oneRow();
             return exportGrid(&window, bookMessage, columnsOf(1), once);
         },
         QStringLiteral("没有安装Excel！"), QStringLiteral("错误"), QMessageBox::Critical, 1},
        {"database failure half-way",
         [&] {
             // Rows 1 to 300 are delivered and the 301st call throws, so the error comes in the
             // middle of reading. Its text must reach the message unchanged, and the unfinished
             // workbook must not be opened.
             int n = 0;
             CallbackRowSource failing([&n](QVariantList& row) {
                 if (++n > 300)
                     throw DbError(QStringLiteral("disk I/O error"));
                 row << n;
                 return true;
             });
             return exportGrid(&window, bookMessage, columnsOf(1), failing);
         },
         QStringLiteral("disk I/O error"), QStringLiteral("错误"), QMessageBox::Critical, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        opened.clear();
        openerWorks = true;
        EXPECT_EQ(c.run(), 0);
        // Stops the test here if no message came, since messages[0] below would be out of range.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].text, c.text);
        EXPECT_EQ(messages[0].title, c.title);
        EXPECT_EQ(messages[0].icon, c.icon);
        EXPECT_EQ(opened.size(), c.opens);
        // A workbook nothing could open is not left behind.
        for (const QString& path : opened)
            EXPECT_FALSE(QFileInfo::exists(path));
    }
}

// Finding out that nothing opens a workbook takes its own while: the
// hourglass stays until the answer, and the message comes without it.
TEST_F(GridExportActionTest, TheHourglassStaysUntilTheWorkbookIsOpenedOrCannotBe)
{
    for (const bool works : {true, false}) {
        SCOPED_TRACE(works ? "opened" : "no spreadsheet program");
        openerWorks = works;
        messages.clear();
        cursorAtMessage.clear();
        cursorAtOpen.clear();
        CallbackRowSource once = oneRow();
        EXPECT_EQ(exportGrid(&window, bookMessage, {{QStringLiteral("f"), QStringLiteral("列"), 64, ExportKind::Text}},
                             once),
                  works ? 1 : 0);
        // The hourglass is expected at the opener in both runs, whether it succeeds or not.
        EXPECT_EQ(cursorAtOpen, QList<int>({int(Qt::WaitCursor)}));
        // A successful run shows no message at all; in the failing run the single entry of -1
        // proves that the override was taken off before the box appeared.
        EXPECT_EQ(cursorAtMessage, works ? QList<int>() : QList<int>({-1}));
        if (!works)
            EXPECT_EQ(messages.value(0).text, QStringLiteral("没有安装Excel！"));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

// Rows of a statement of their own, readable on any thread. Half-way the
// source waits for the interface thread's event loop to turn a few times: it
// cannot while the export holds that thread.
class RowsWaitingForTheLoop : public ExportRowSource {
public:
    explicit RowsWaitingForTheLoop(int rows) : rows_(rows) {}
    qint64 expectedRows() const override { return rows_; }
    // This answer permits the export to call next() and value() away from the interface thread.
    bool readsOnAnyThread() const override { return true; }
    bool next() override
    {
        // Once set, the flag is never cleared, so even a single call on the interface thread is
        // caught.
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            onInterfaceThread = true;
        // True on one call only, since row_ grows with each call: with 3000 rows that is the
        // 1501st, when 1500 rows have been given.
        if (row_ == rows_ / 2) {
            // Counting starts from the present value, so turns made before the half-way row do not
            // help to pass.
            const int from = turns;
            // Bounded, so that a held loop fails the test instead of hanging it.
            for (int i = 0; i < 30000 && turns < from + 3; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            loopTurned = turns >= from + 3;
        }
        // Row numbers run from 1 to rows_; the call after the last row returns false.
        return ++row_ <= rows_;
    }
    // The column is ignored: the value is the row's own number, which makes the last cell easy to
    // check.
    QVariant value(int) const override { return row_; }

    // Atomic because the timer raises it on the interface thread while next() reads it on the
    // reading thread.
    std::atomic<int> turns{0};
    std::atomic<bool> onInterfaceThread{false};
    // Written while the rows are read and looked at only after exportGrid has returned.
    bool loopTurned = false;

private:
    int rows_;
    int row_ = 0;
};

// The whole workbook, its compression at the end included, is written off the
// interface thread: the loop turns, the rest of the program takes no click,
// the display turns busy for the compression and reaches the total only at the
// end; a cancel leaves no file.
TEST_F(GridExportActionTest, AStatementsRowsAreWrittenOffTheInterfaceThreadToTheEnd)
{
    constexpr int kRows = 3000;
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "done");
        opened.clear();
        messages.clear();
        RowsWaitingForTheLoop rows(kRows);
        QTimer turn;
        // A zero interval makes the timer fire each time the event loop comes round with nothing
        // more urgent to do, so its count measures whether the loop runs.
        turn.setInterval(0);
        QObject::connect(&turn, &QTimer::timeout, [&rows] { ++rows.turns; });
        turn.start();
        QPushButton elsewhere(QStringLiteral("图书资料管理"));
        elsewhere.show();
        int clicks = 0;
        QObject::connect(&elsewhere, &QPushButton::clicked, [&clicks] { ++clicks; });
        QList<ProgressRecord> records;
        // The second report clicks a button outside the exporting window, while the export is
        // under way; the click must be swallowed. Returning false asks for a cancel, here as soon
        // as a report shows rows done.
        setProgressHook([&](const ProgressRecord& r) {
            records << r;
            if (records.size() == 2)
                QTest::mouseClick(&elsewhere, Qt::LeftButton);
            return !(cancel && r.done > 0);
        });
        const qint64 exported = exportGrid(&window, bookMessage, {{QStringLiteral("n"), QStringLiteral("序号"), 64, ExportKind::Integer}},
                                           rows, QStringLiteral("图书资料管理"));
        // The hook refers to locals of this pass of the loop, so it is removed before they go out
        // of scope.
        setProgressHook({});
        EXPECT_FALSE(rows.onInterfaceThread);
        EXPECT_EQ(clicks, 0);
        EXPECT_TRUE(messages.isEmpty());
        // A cancelled run may end before the half-way row, so loopTurned is checked for the
        // completed run alone.
        if (cancel) {
            EXPECT_EQ(exported, 0);
            EXPECT_TRUE(opened.isEmpty());
            continue;
        }
        EXPECT_TRUE(rows.loopTurned) << "the event loop stood while the rows were written";
        EXPECT_EQ(exported, kRows);
        ASSERT_EQ(opened.size(), 1);
        ASSERT_TRUE(book.ok);
        // One heading row comes first, so data row 3000 stands in A3001.
        EXPECT_EQ(book.sheets.at(0).at("A3001").value.toInt(), kRows);
        // The rows' count, then a busy display while the workbook is
        // compressed, and the total once it is written.
        ASSERT_GE(records.size(), 3);
        EXPECT_EQ(records.last().done, kRows);
        EXPECT_EQ(records.last().total, kRows);
        // The record before the last one is the busy display, marked by a total of 0. The size
        // check above keeps this index valid.
        const ProgressRecord closing = records.at(records.size() - 2);
        EXPECT_EQ(closing.total, 0);
        // Reports before the busy one know the full count but stay below it, so the display does
        // not look finished while compression is still to come.
        for (int i = 0; i < records.size() - 2; ++i) {
            EXPECT_EQ(records.at(i).total, kRows);
            EXPECT_LT(records.at(i).done, kRows);
        }
    }
}

} // namespace

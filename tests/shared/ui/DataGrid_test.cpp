// A grid over a list longer than it keeps in memory, its scroll bar dragged.
#include "shared/ui/DataGrid.h"

#include "shared/TDM.h"
#include "shared/db/KeptTotals.h"
#include "shared/db/QueryModel.h"
#include "shared/ui/ScanKeys.h"
#include "support/Fixture.h"
#include "support/ui/ScannerKeys.h"
#include "support/ui/WindowFixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

using namespace zorvik;

namespace {

constexpr int kRows = 30000;

class DataGridDragTest : public zorvik_test::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Row r in id order: number CD + r+1 in five digits, title 书名 + the
        // same digits.
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO book (tsbh, tsmc, zt) SELECT printf('CD%05d', i), printf('书名%05d', i), '在馆' FROM n")
                 .arg(kRows));
        grid = std::make_unique<DataGrid>(&dm().FDCon1);
        grid->resize(800, 400);
        grid->show();
    }
    void TearDown() override
    {
        grid.reset();
        Fixture::TearDown();
    }
    // The number shown in the row at the top of the view.
    QString topNumber() const
    {
        const QueryModel* m = grid->model();
        return m->data(m->index(grid->view()->rowAt(0), m->fieldIndex(QStringLiteral("tsbh")))).toString();
    }
    static QString number(qint64 row, bool descending)
    {
        return QStringLiteral("CD%1").arg(descending ? kRows - row : row + 1, 5, 10, QLatin1Char('0'));
    }
    // Drags the slider from where it is to `to` in steps, the view painting
    // the rows under it after each; every top row is checked on the way.
    void drag(int to, bool descending)
    {
        QScrollBar* bar = grid->view()->verticalScrollBar();
        const int from = bar->value();
        bar->setSliderDown(true);
        for (int i = 1; i <= 40; ++i) {
            bar->setSliderPosition(from + int(qint64(to - from) * i / 40));
            QApplication::processEvents();
            ASSERT_EQ(topNumber(), number(grid->view()->rowAt(0), descending)) << "position " << bar->value();
        }
        bar->setSliderDown(false);
        QApplication::processEvents();
    }

    std::unique_ptr<DataGrid> grid;
};

TEST_F(DataGridDragTest, RowsAreRightUnderADragAndAfterItWhereverTheViewGoes)
{
    // By key both ways (pages found from their neighbours' keys), by
    // another column (pages counted from the start), and by a column title
    // clicked (pages read from the sorted keys).
    for (const auto& [order, descending] :
         {std::pair{"id", false}, {"id desc", true}, {"tsmc", false}, {"clicked tsmc desc", true}}) {
        SCOPED_TRACE(order);
        const bool clicked = QLatin1String(order).startsWith(QLatin1String("clicked"));
        grid->setQuery(QStringLiteral("select * from book"), clicked ? QStringLiteral("id") : QString::fromLatin1(order));
        if (clicked) {
            grid->sortBy({{QStringLiteral("tsmc"), true}});
            ASSERT_TRUE(zorvik_test::waitUntil([&] { return !grid->isSorting(); }));
            ASSERT_EQ(grid->model()->orderBy(), QStringLiteral("tsmc DESC, id"));
        }
        grid->model()->ensureCount();
        QApplication::processEvents();
        QScrollBar* bar = grid->view()->verticalScrollBar();
        ASSERT_EQ(grid->model()->rowCount(), kRows);
        ASSERT_NO_FATAL_FAILURE(drag(bar->maximum(), descending));
        EXPECT_EQ(grid->view()->rowAt(grid->view()->viewport()->height() - 1), kRows - 1);
        // Back over the rows the drag passed, part of the way, then to the top.
        ASSERT_NO_FATAL_FAILURE(drag(bar->maximum() / 3, descending));
        ASSERT_NO_FATAL_FAILURE(drag(0, descending));
        EXPECT_EQ(topNumber(), number(0, descending));
        // Every row of the list still reads as it is stored, passed pages
        // and kept ones alike.
        const QueryModel* m = grid->model();
        const int c = m->fieldIndex(QStringLiteral("tsbh"));
        for (int r = 0; r < kRows; r += 61)
            ASSERT_EQ(m->data(m->index(r, c)).toString(), number(r, descending)) << "row " << r;
    }
}

// A number scanned into a long sorted list is looked up on the database's
// second connection: the keys reach the grid, the lookup is asked, and the
// answer comes through the event loop, the rows standing still meanwhile.
// A newer scan replaces an older one, a new statement drops it, and a
// number the list does not hold is named in the grid's message.
class DataGridLookupTest : public zorvik_test::WindowFixture {};

TEST_F(DataGridLookupTest, AScanIsAnsweredThroughTheEventLoopAndANewerOneReplacesIt)
{
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                        "INSERT INTO book (tsbh, tsmc, zt) SELECT printf('CD%05d', i), printf('书名%05d', i), '在馆' FROM n")
             .arg(kRows));
    DataGrid grid(&dm().FDCon1);
    grid.resize(800, 400);
    grid.show();
    grid.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    grid.setQuery(QStringLiteral("select * from book"), QStringLiteral("tsmc DESC, id"));
    grid.view()->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(grid.currentRow(), 0);
    QList<int> madeCurrent;
    QObject::connect(&grid, &DataGrid::currentRowChanged, [&](int row) { madeCurrent << row; });
    // Rows by title, last first: CD00001 is the last row.
    const auto rowOf = [](int i) { return kRows - i; };

    zorvik_test::scan(QStringLiteral("CD00001"));
    EXPECT_TRUE(grid.numberKeys()->asking());
    // Keys that would move the rows wait for the answer.
    zorvik_test::press(Qt::Key_Down);
    EXPECT_EQ(grid.currentRow(), 0);
    zorvik_test::scan(QStringLiteral("CD15000"));
    ASSERT_TRUE(zorvik_test::waitUntil([&] { return !grid.numberKeys()->asking(); }));
    EXPECT_EQ(madeCurrent, QList<int>{rowOf(15000)});
    EXPECT_EQ(grid.currentValue(QStringLiteral("tsbh")).toString(), QStringLiteral("CD15000"));

    // A new statement drops the lookup; the next one is answered alone.
    madeCurrent.clear();
    zorvik_test::scan(QStringLiteral("CD00001"));
    grid.setQuery(QStringLiteral("select * from book"), QStringLiteral("id desc"));
    EXPECT_FALSE(grid.numberKeys()->asking());
    grid.view()->setFocus();
    zorvik_test::scan(QStringLiteral("CD29000"));
    ASSERT_TRUE(zorvik_test::waitUntil([&] { return !grid.numberKeys()->asking(); }));
    EXPECT_EQ(grid.currentRow(), kRows - 29000);
    EXPECT_EQ(grid.currentValue(QStringLiteral("tsbh")).toString(), QStringLiteral("CD29000"));
    EXPECT_TRUE(messages.isEmpty());

    zorvik_test::scan(QStringLiteral("CD99999"));
    ASSERT_TRUE(zorvik_test::waitUntil([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages[0].text, ExactNumberKeys::missingText(QStringLiteral("CD99999"), QStringLiteral("图书")));
    EXPECT_EQ(grid.currentRow(), kRows - 29000);
}

// Counts the paints a widget receives.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* w) { w->installEventFilter(this); }
    int n = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        n += e->type() == QEvent::Paint;
        return false;
    }
};

// A click on a column title of a long list: the rows stay, under a sign,
// while the sorted keys are read on the second connection (the test holds the
// file locked meanwhile: the event loop turns, the grid paints); a newer
// click replaces the older; the header shows the order once the rows are in it.
TEST_F(DataGridDragTest, AClickOnAColumnTitleSortsAsideUnderASign)
{
    grid->setQuery(QStringLiteral("select * from book"), QStringLiteral("id"));
    QApplication::processEvents();
    QHeaderView* header = grid->view()->horizontalHeader();
    const int tsmc = grid->model()->fieldIndex(QStringLiteral("tsmc"));
    const int tsbh = grid->model()->fieldIndex(QStringLiteral("tsbh"));
    header->moveSection(header->visualIndex(tsmc), 0);
    header->moveSection(header->visualIndex(tsbh), 1);
    const auto clickTitle = [&](int logical) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(logical) + 5, header->height() / 2));
    };
    grid->setCurrentRow(2);
    const auto sign = [&] { return grid->view()->viewport()->findChild<QWidget*>(QStringLiteral("SortingSign")); };

    dm().FDCon1.execScript(QStringLiteral("BEGIN EXCLUSIVE"));
    clickTitle(tsbh);
    clickTitle(tsmc);
    clickTitle(tsmc); // the second click on a title turns its order
    PaintCount paints(grid->view()->viewport());
    grid->view()->viewport()->update();
    ASSERT_TRUE(zorvik_test::waitUntil([&] { return paints.n >= 1; }));
    EXPECT_TRUE(grid->isSorting());
    ASSERT_NE(sign(), nullptr);
    EXPECT_TRUE(sign()->isVisible());
    EXPECT_EQ(grid->view()->viewport()->cursor().shape(), Qt::BusyCursor);
    EXPECT_FALSE(header->isSortIndicatorShown());
    EXPECT_EQ(topNumber(), number(0, false));
    EXPECT_EQ(grid->currentValue(QStringLiteral("tsbh")).toString(), number(2, false));
    dm().FDCon1.execScript(QStringLiteral("COMMIT"));

    ASSERT_TRUE(zorvik_test::waitUntil([&] { return !grid->isSorting(); }));
    EXPECT_EQ(grid->model()->orderBy(), QStringLiteral("tsmc DESC, id"));
    EXPECT_FALSE(sign()->isVisible());
    EXPECT_NE(grid->view()->viewport()->cursor().shape(), Qt::BusyCursor);
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), tsmc);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // The record that was current stays current, where the order puts it.
    EXPECT_EQ(grid->currentValue(QStringLiteral("tsbh")).toString(), number(2, false));
    EXPECT_EQ(grid->currentRow(), kRows - 3);
    grid->setCurrentRow(0);
    EXPECT_EQ(grid->currentValue(QStringLiteral("tsbh")).toString(), number(0, true));
}

// A record removed from a list sorted aside: the list is sorted again, and
// the row that takes its place becomes current once it is.
TEST_F(DataGridDragTest, AfterARemovalFromASortedListItsSuccessorIsCurrent)
{
    grid->setQuery(QStringLiteral("select * from book"), QStringLiteral("id"));
    grid->sortBy({{QStringLiteral("tsmc"), true}});
    ASSERT_TRUE(zorvik_test::waitUntil([&] { return !grid->isSorting(); }));
    grid->setCurrentRow(5);
    ASSERT_EQ(grid->currentValue(QStringLiteral("tsbh")).toString(), number(5, true));
    exec(QStringLiteral("DELETE FROM book WHERE tsbh = :n"), {{QStringLiteral("n"), number(5, true)}});
    grid->refreshAfterChange();
    EXPECT_TRUE(grid->isSorting());
    ASSERT_TRUE(zorvik_test::waitUntil([&] { return !grid->isSorting(); }));
    EXPECT_EQ(grid->rowCount(), kRows - 1);
    EXPECT_EQ(grid->currentRow(), 5);
    EXPECT_EQ(grid->currentValue(QStringLiteral("tsbh")).toString(), number(6, true));
}

// A list whose count the database keeps takes every row with its first page:
// the footer's totals are there with the first rows, not after a paint, and
// the view still goes to the last of a million rows at Ctrl+End.
class DataGridKeptCountTest : public zorvik_test::Fixture {};

TEST_F(DataGridKeptCountTest, AMillionRowsComeWithTheFirstPageAndTheLastRowIsReached)
{
    constexpr int kMillion = 1000000;
    exec(QStringLiteral("CREATE TABLE big (id INTEGER PRIMARY KEY, tsbh TEXT, tsjg NUMERIC)"));
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                "INSERT INTO big SELECT i, printf('M%07d', i), 1 FROM n")
                     .arg(kMillion));
    // Kept as the lists' totals tables keep them: the count, then money in whole cents.
    exec(QStringLiteral("CREATE TABLE big_totals (n INTEGER, tsjg INTEGER)"));
    exec(QStringLiteral("INSERT INTO big_totals VALUES (%1, %2)").arg(kMillion).arg(qint64(kMillion) * 100));
    keepTotals(QStringLiteral("select * from big"), {}, {{QStringLiteral("tsjg"), true}},
               QStringLiteral("SELECT sum(n), sum(tsjg) FROM big_totals AS big"));
    {
        DataGrid grid(&dm().FDCon1);
        grid.setFixedColumns({{QStringLiteral("tsbh"), QStringLiteral("编号")}, {QStringLiteral("tsjg"), QStringLiteral("价格")}});
        grid.setFooter(QStringLiteral("合计："), {{QStringLiteral("tsjg"), true}});
        grid.resize(600, 400);
        grid.show();
        grid.setQuery(QStringLiteral("select * from big"), QStringLiteral("id"));
        grid.applyColumnSettings();
        EXPECT_TRUE(grid.model()->countKnown());
        EXPECT_EQ(grid.rowCount(), kMillion);
        EXPECT_EQ(grid.footerCountText(), QStringLiteral("1000000"));
        EXPECT_EQ(grid.footerText(QStringLiteral("tsjg")), QStringLiteral("1000000.00"));

        QApplication::processEvents();
        QTest::keyClick(grid.view(), Qt::Key_End, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(grid.currentRow(), kMillion - 1);
        EXPECT_EQ(grid.view()->rowAt(grid.view()->viewport()->height() - 1), kMillion - 1);
        EXPECT_EQ(grid.currentValue(QStringLiteral("tsbh")).toString(), QStringLiteral("M1000000"));
    }
}

// Columns laid on a grid already on screen, in an order and widths of their
// own, then otherwise over the same rows: the view shows them so, the columns
// at the places the header gives them, scrolling as far as they reach.
class DataGridColumnsTest : public zorvik_test::Fixture {};

TEST_F(DataGridColumnsTest, ColumnsLaidOnAShownGridReachTheView)
{
    exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, zt) VALUES ('CD1', '书名', '在馆')"));
    DataGrid grid(&dm().FDCon1);
    grid.resize(600, 300);
    grid.show();
    QApplication::processEvents();
    const QList<QVector<DataGrid::FixedColumn>> layouts = {
        {{QStringLiteral("zt"), QStringLiteral("状态"), 300}, {QStringLiteral("tsmc"), QStringLiteral("书名"), 400},
         {QStringLiteral("tsbh"), QStringLiteral("编号"), 200}},
        {{QStringLiteral("tsbh"), QStringLiteral("编号"), 60}, {QStringLiteral("zt"), QStringLiteral("状态"), 60}},
    };
    grid.setQuery(QStringLiteral("select id, tsbh, tsmc, zt from book"), QStringLiteral("id"));
    // Laid, then laid otherwise over the same rows (the columns' settings
    // changed), then back.
    for (const auto& layout : {layouts[0], layouts[1], layouts[0]}) {
        grid.setFixedColumns(layout);
        ASSERT_TRUE(grid.applyColumnSettings());
        QApplication::processEvents();
        QTableView* view = grid.view();
        QHeaderView* header = view->horizontalHeader();
        QStringList shown;
        int x = 0;
        for (const DataGrid::VisibleColumn& c : grid.visibleColumns()) {
            shown << c.field;
            const int logical = grid.model()->fieldIndex(c.field);
            EXPECT_EQ(view->columnViewportPosition(logical), x) << c.field.toStdString();
            x += header->sectionSize(logical);
        }
        QStringList laid;
        for (const DataGrid::FixedColumn& c : layout)
            laid << c.field;
        EXPECT_EQ(shown, laid);
        EXPECT_EQ(header->length(), x);
        // Scrolled a column at a time: as far as the columns that do not fit.
        EXPECT_EQ(view->horizontalScrollBar()->maximum() > 0, x > view->viewport()->width());
        EXPECT_EQ(grid.findChild<QScrollBar*>(QStringLiteral("GridHorizontalBar"))->isVisible(), x > view->viewport()->width());
    }
}

} // namespace

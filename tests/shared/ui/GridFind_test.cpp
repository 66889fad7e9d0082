// The grids' find box on a list longer than the grid ever keeps in memory.
#include "shared/ui/GridFind.h"

#include "shared/TDM.h"
#include "shared/db/QueryModel.h"
#include "shared/ui/DataGrid.h"
#include "support/Fixture.h"
#include "support/ui/UiRecorder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QTableView>

using namespace zorvik;

namespace {

// Large enough that a search which loaded the list into the grid would go over the page limit
// checked in the first test.
constexpr int kRows = 30000;

class GridFindTest : public zorvik_test::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Row r (0-based in id order): number CD + r+1 in five digits, title
        // 书名r, price r/100; row 29000 alone is titled 数据库原理.
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO book (tsbh, tsmc, tsjg, zt) SELECT printf('CD%05d', i), "
                            "CASE WHEN i = 29001 THEN '数据库原理' ELSE '书名' || (i - 1) END, (i - 1) / 100.0, '在馆' FROM n")
                 .arg(kRows));
        grid = std::make_unique<DataGrid>(&dm().FDCon1);
        // Makes the price a money column; the search for 289.99 relies on matching the price as
        // the grid shows it.
        grid->model()->setMoneyFields({QStringLiteral("tsjg")});
        grid->setColumnKind(QStringLiteral("book"));
        grid->setQuery(QStringLiteral("select * from book"), QStringLiteral("id"));
        grid->applyColumnSettings();
        grid->model()->ensureCount();
        grid->resize(800, 400);
        grid->show();
        QApplication::processEvents();
        find = GridFind::open(grid.get());
    }
    void TearDown() override
    {
        // The find box hangs below the grid as its child, so the pointer is dropped before the
        // grid goes. The grid in turn goes before the base fixture, since it was built on the data
        // module's connection.
        find = nullptr;
        grid.reset();
        Fixture::TearDown();
    }
    void look(const QString& text, const QString& field = {}, bool whole = false)
    {
        find->EdtFindText->setText(text);
        // An unmatched field name gives -1 from findData, which max turns into entry 0, the search
        // in all columns.
        find->CmbFindColumn->setCurrentIndex(std::max(0, find->CmbFindColumn->findData(field)));
        find->ChkWhole->setChecked(whole);
    }

    zorvik_test::UiRecorder ui;
    std::unique_ptr<DataGrid> grid;
    GridFind* find = nullptr;
};

TEST_F(GridFindTest, HitsByColumnAndMatch)
{
    ASSERT_GE(find->CmbFindColumn->count(), 3);
    EXPECT_EQ(find->CmbFindColumn->itemText(0), QStringLiteral("所有列"));
    // Rows follow from the filling rule: CD29990 is row 29989, and the price 289.99 is 28999 /
    // 100, so row 28999. For the last case, row 5 is current, row 1 lies behind it, and the next
    // title containing 书名1 is 书名10 in row 10.
    const struct {
        const char* text;
        const char* field;
        bool whole;
        int start;
        int row; // -1: not found
    } cases[] = {
        {"CD29990", "", false, -1, 29989},
        {"cd29990", "tsbh", true, -1, 29989},  // letters in either case
        {"数据库", "", false, 0, 29000},
        {"数据库", "tsmc", true, 0, -1},       // only part of the title
        {"数据库原理", "tsmc", true, 0, 29000},
        {"CD29990", "tsmc", false, -1, -1},    // not in that column
        {"289.99", "tsjg", true, 0, 28999},    // money as shown
        {"书名1", "", false, 5, 10},           // the next after the current row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ui.messages.clear();
        // Both the selection and the current index are cleared, otherwise the row found by the
        // previous case would remain as a starting point.
        if (c.start < 0)
            grid->clearRowSelection(), grid->view()->selectionModel()->clearCurrentIndex();
        else
            grid->setCurrentRow(c.start);
        look(QString::fromUtf8(c.text), QString::fromLatin1(c.field), c.whole);
        EXPECT_EQ(find->findNext(), c.row >= 0);
        if (c.row >= 0) {
            EXPECT_EQ(grid->currentRow(), c.row);
            EXPECT_TRUE(ui.messages.empty());
        } else {
            // Stops before back() is called on an empty list, which would be undefined.
            ASSERT_FALSE(ui.messages.empty());
            EXPECT_EQ(ui.messages.back().text, QStringLiteral("没有找到“%1”！").arg(QString::fromUtf8(c.text)));
        }
    }
    // The list was searched through the query, not loaded into the grid.
    EXPECT_LE(grid->model()->cachedPages(), 8);
}

TEST_F(GridFindTest, NextAndPreviousWrapWithAMessage)
{
    look(QStringLiteral("CD2999"), QStringLiteral("tsbh")); // CD29990 ... CD29999: rows 29989 ... 29998
    // Row 29995 is CD29996 and so a hit itself; finding 29996 shows that the search begins after
    // the current row.
    grid->setCurrentRow(29995);
    ASSERT_TRUE(find->findNext());
    EXPECT_EQ(grid->currentRow(), 29996);
    // This is CD29999, the last hit. Only CD30000 follows, so the search has to start over and
    // arrives at CD29990 in row 29989.
    grid->setCurrentRow(29998);
    ASSERT_TRUE(find->findNext());
    EXPECT_EQ(grid->currentRow(), 29989);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("已查找到表格末尾，将从表格开头继续查找。"));

    ui.messages.clear();
    // The current row is now the first hit, so going backwards wraps to the last one, row 29998.
    ASSERT_TRUE(find->findPrevious());
    EXPECT_EQ(grid->currentRow(), 29998);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("已查找到表格开头，将从表格末尾继续查找。"));
    ui.messages.clear();
    // Another hit lies directly before row 29998, so this step needs no wrap and must stay silent.
    ASSERT_TRUE(find->findPrevious());
    EXPECT_EQ(grid->currentRow(), 29997);
    EXPECT_TRUE(ui.messages.empty());

    // Empty text: asked for, nothing moves.
    look(QString());
    EXPECT_FALSE(find->findNext());
    EXPECT_EQ(ui.messages.back().text, QStringLiteral("请输入要查找的内容！"));
    EXPECT_EQ(grid->currentRow(), 29997);
}

TEST_F(GridFindTest, CtrlFOnTheGridOpensOneFindBoxAndEnterFinds)
{
    find->close();
    auto* ctrlF = grid->findChild<QShortcut*>();
    ASSERT_NE(ctrlF, nullptr);
    EXPECT_EQ(ctrlF->key(), QKeySequence(QKeySequence::Find));
    EXPECT_EQ(ctrlF->context(), Qt::WidgetWithChildrenShortcut);
    // Emitting the signal directly avoids depending on which window is active, as a real key press
    // would.
    emit ctrlF->activated();
    GridFind* opened = grid->findChild<GridFind*>();
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isVisible());
    // The fixture had opened a box already; opening it again must not leave a second one beside
    // it.
    EXPECT_EQ(grid->findChildren<GridFind*>().size(), 1);
    opened->EdtFindText->setText(QStringLiteral("CD00007"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Delivered at once to the text field, so the result can be checked on the next line. CD00007
    // is the seventh record, row 6.
    QApplication::sendEvent(opened->EdtFindText, &enter);
    EXPECT_EQ(grid->currentRow(), 6);
}

} // namespace

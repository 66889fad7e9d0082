// The shipped column widths, made for a smaller font, show typical values whole.
#include "shared/ui/ColumnWidths.h"

#include "shared/TDM.h"
#include "shared/db/QueryModel.h"
#include "shared/ui/DataGrid.h"
#include "support/Fixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

using namespace zorvik;

namespace {

class ColumnWidthsTest : public zorvik_test::Fixture {};

TEST_F(ColumnWidthsTest, TypicalBookValuesAndCaptionsShowWhole)
{
    DataGrid grid(&dm().FDCon1);
    grid.setColumnKind(QStringLiteral("book"));
    grid.setQuery(QStringLiteral("select * from book"), QStringLiteral("id"));
    ASSERT_TRUE(grid.applyColumnSettings());
    // Cells and header titles are measured with their own fonts, since the two need not be the
    // same.
    const QFontMetrics cells(grid.view()->font());
    const QFontMetrics titles(grid.view()->horizontalHeader()->font());
    const struct {
        const char* field;
        const char* value;
    } cases[] = {
        {"tsbh", "TS00000001"},
        {"isbn", "9787532712345"}, // with hyphens it did not fit the original either
        {"djrq", "2026-12-17"},
        {"cbrq", "2019-05-01"},
        {"tslb", "工业技术-自动化技术"},
        {"tsjg", "1234.50"},
        {"zt", "在馆"},
    };
    // A cell's text has a few pixels of margin on each side.
    const int margin = 8;
    // Each column must be wide enough for both its sample value and its caption, so the longer of
    // the two decides.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // sectionSize takes a logical index, so the check holds wherever the column is displayed.
        // A field the model lacks stops the test here.
        const int logical = grid.model()->fieldIndex(QString::fromLatin1(c.field));
        ASSERT_GE(logical, 0);
        const int width = grid.view()->horizontalHeader()->sectionSize(logical);
        EXPECT_GE(width, cells.horizontalAdvance(QString::fromUtf8(c.value)) + margin);
        EXPECT_GE(width, titles.horizontalAdvance(grid.model()->headerData(logical, Qt::Horizontal).toString()) + margin);
    }
}

// Converts widths in both directions. Stored to screen and back must be exact, or widths would
// creep each time they are loaded and saved.
TEST_F(ColumnWidthsTest, StoredWidthsComeBackAsSaved)
{
    QTableView view;
    const ColumnWidths w(&view);
    for (int stored : {0, 4, 20, 76, 90, 150, 500}) {
        EXPECT_GE(w.onScreen(stored), stored);
        EXPECT_EQ(w.stored(w.onScreen(stored)), stored) << stored;
    }
    // The other direction may lose a pixel: screen widths are never smaller than stored ones, so
    // neighbouring screen widths can share a stored value. A shown 101 may return as 100, 101 or
    // 102.
    for (int shown : {30, 101, 222, 333})
        EXPECT_LE(std::abs(w.onScreen(w.stored(shown)) - shown), 1) << shown;
}

} // namespace

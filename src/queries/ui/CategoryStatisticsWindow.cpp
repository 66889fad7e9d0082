/*
 * Counts the items of one kind per category and shows the result in a grid with totals. A search
 * closes the grid, walks the items behind a progress bar, sums the totals, writes the figures to a
 * table and then shows the rows from it. Export and print work on what the grid holds. The two
 * classes at the end differ only in the StatisticsKind they pass, which is kept by reference and
 * must outlive the window.
 */
#include "queries/ui/CategoryStatisticsWindow.h"

#include "queries/CategoryStatistics.h"
#include "shared/Hourglass.h"
#include "shared/TDM.h"
#include "shared/db/QueryModel.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/DataGridActions.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ReportPrinting.h"
#include "shared/ui/WorkWithBar.h"

namespace zorvik {

CategoryStatisticsWindow::CategoryStatisticsWindow(const StatisticsKind& kind, QWidget* parent)
    : StatisticsWindow(parent, kind.window, kind.noun + QStringLiteral("分类统计"),
                       QStringLiteral("统计指定登记日期的%1分类").arg(kind.noun),
                       QStringLiteral("统计所有登记日期的%1分类").arg(kind.noun), QStringLiteral("导出Excel(&E)")),
      kind_(kind)
{
    DBGridEh1->setFixedColumns({{QStringLiteral("flmc"), kind.noun + QStringLiteral("分类名称"), 220, true},
                                {kind.countField, kind.noun + QStringLiteral("总数量"), 90},
                                {kind.valueField, kind.noun + QStringLiteral("总金额"), 110},
                                {QStringLiteral("jczcs"), QStringLiteral("借出总次数"), 90},
                                {QStringLiteral("ltl"), QStringLiteral("流通率%"), 90},
                                {QStringLiteral("jczsl"), QStringLiteral("借出总数量"), 90},
                                {QStringLiteral("gczsl"), QStringLiteral("馆存总数量"), 90}});
    setFieldFormats({kind.valueField}, {QStringLiteral("ltl")});
    // The turnover column ltl is not summed, since rates do not add up: rows of 50 and 10 would
    // give 60, which is no rate of the whole. BtnSearchClick sets its footer text instead.
    DBGridEh1->setFooter(QStringLiteral("合计："), {{kind.countField, false},
                                                   {kind.valueField, true},
                                                   {QStringLiteral("jczcs"), false},
                                                   {QStringLiteral("jczsl"), false},
                                                   {QStringLiteral("gczsl"), false}});
    DBGridEh1->setFooterCountShown(false);
    setScratchTable(QStringLiteral("zv_category_stats"), false);
    resize(860, 520);
}

void CategoryStatisticsWindow::FormShow()
{
    // The range must be preset before the queued search runs, because the search reads it.
    presetAllTime();
    // Counted once the window is on the screen, which paints while the
    // items are walked.
    QMetaObject::invokeMethod(this, [this] { BtnSearchClick(); }, Qt::QueuedConnection);
}

void CategoryStatisticsWindow::BtnSearchClick()
{
    try {
        // The grid is closed before its table is refilled. If the count then fails, it stays
        // closed and shows no old figures beside a new range.
        DBGridEh1->close();
        // The range is read once, so the step count for the bar and the count itself cover the
        // same items.
        const StatisticsRange range{rangeChosen(), fromText(), toText()};
        QVector<CategoryFigures> rows;
        // A million items take seconds to walk: off the interface thread, the
        // bar moving with the items walked.
        runWithBar(this, windowTitle(), QStringLiteral("正在统计，请稍候……"),
                   categoryStatisticsSteps(DM->FDCon1, kind_, range),
                   [&](const WorkStep& step) { rows = categoryStatistics(DM->FDCon1, kind_, range, step); });
        Hourglass wait;
        // Reset for each search; without it a second count of 300 items would report 600. An error
        // during the count skips this line and leaves the previous totals.
        totalTimesLent_ = totalItems_ = 0;
        for (const CategoryFigures& r : rows) {
            totalTimesLent_ += r.timesLent;
            totalItems_ += r.items;
        }
        DBGridEh1->setFooterText(QStringLiteral("ltl"), overallTurnover(rows));
        // The table must be filled before showRows runs the grid's statement.
        fillStatisticsTable(DM->FDCon1, kind_, rows);
        showRows(statisticsGridSql());
    } catch (const DbError& e) {
        error(this, e.text());
    }
}

void CategoryStatisticsWindow::BtnExportClick()
{
    exportDataGrid(this, QStringLiteral("表格内没有要导出到EXCEL的%1分类统计数据！").arg(kind_.noun), DBGridEh1,
                   windowTitle());
}

void CategoryStatisticsWindow::BtnPrintClick()
{
    // A closed grid, as after a failed count, passes no model to the print request.
    PrintRequest r = PrintRequest::grid(kind_.templateName, DBGridEh1->isOpen() ? DBGridEh1->model() : nullptr, {},
                                        QStringLiteral("表格内没有要打印的%1分类统计数据！").arg(kind_.noun));
    r.values.insert(QStringLiteral("Meo_Date"), statisticsDateLine(kind_, rangeChosen(), fromText(), toText()));
    // Reuses the text from the grid's footer, so the printed overall turnover equals the one on
    // the screen.
    r.values.insert(QStringLiteral("Meo_ltl_tj"), DBGridEh1->footerText(QStringLiteral("ltl")));
    printReport(this, r);
}

Tfrmviewbooklb_tongji::Tfrmviewbooklb_tongji(QWidget* parent) : CategoryStatisticsWindow(bookStatistics(), parent) {}
Tfrmviewqikanlb_tongji::Tfrmviewqikanlb_tongji(QWidget* parent) : CategoryStatisticsWindow(qikanStatistics(), parent)
{
}

} // namespace zorvik

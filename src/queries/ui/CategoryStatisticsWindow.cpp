#include "queries/ui/CategoryStatisticsWindow.h"

#include "queries/CategoryStatistics.h"
#include "shared/Hourglass.h"
#include "shared/TDM.h"
#include "shared/db/QueryModel.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/DataGridActions.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ReportPrinting.h"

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
    presetAllTime();
    BtnSearchClick();
}

void CategoryStatisticsWindow::BtnSearchClick()
{
    Hourglass wait;
    try {
        DBGridEh1->close();
        const QVector<CategoryFigures> rows =
            categoryStatistics(DM->FDCon1, kind_, {rangeChosen(), fromText(), toText()});
        totalTimesLent_ = totalItems_ = 0;
        for (const CategoryFigures& r : rows) {
            totalTimesLent_ += r.timesLent;
            totalItems_ += r.items;
        }
        DBGridEh1->setFooterText(QStringLiteral("ltl"), overallTurnover(rows));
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
    PrintRequest r = PrintRequest::grid(kind_.templateName, DBGridEh1->isOpen() ? DBGridEh1->model() : nullptr, {},
                                        QStringLiteral("表格内没有要打印的%1分类统计数据！").arg(kind_.noun));
    r.values.insert(QStringLiteral("Meo_Date"), statisticsDateLine(kind_, rangeChosen(), fromText(), toText()));
    r.values.insert(QStringLiteral("Meo_ltl_tj"), DBGridEh1->footerText(QStringLiteral("ltl")));
    printReport(this, r);
}

Tfrmviewbooklb_tongji::Tfrmviewbooklb_tongji(QWidget* parent) : CategoryStatisticsWindow(bookStatistics(), parent) {}
Tfrmviewqikanlb_tongji::Tfrmviewqikanlb_tongji(QWidget* parent) : CategoryStatisticsWindow(qikanStatistics(), parent)
{
}

} // namespace zorvik

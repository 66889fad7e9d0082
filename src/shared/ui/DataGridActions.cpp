/*
 * Turns the list behind a grid into an export or a print preview. Both functions start from the
 * grid's visible columns and the model's money fields, then take different routes to the rows: the
 * export builds its own query from the model's base statement, sort order and parameters, while
 * printing hands the model to the report code and previews what comes back. A DbError caught on
 * the way is shown in a message box and ends the action.
 */
#include "shared/ui/DataGridActions.h"

#include "shared/GridExport.h"
#include "shared/db/QueryModel.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/GridExportAction.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/ReportPreview.h"
#include "shared/ui/ReportPrinting.h"
#include "shared/report/GridReport.h"
#include "shared/report/ReportDataset.h"
#include "shared/report/ReportEngine.h"
#include "shared/db/Database.h"

namespace zorvik {

qint64 exportDataGrid(QWidget* window, const QString& emptyMessage, DataGrid* grid, const QString& title)
{
    QueryModel* m = grid->model();
    const QStringList money = m->moneyFields();
    QVector<ExportColumn> columns;
    for (const DataGrid::VisibleColumn& c : grid->visibleColumns()) {
        ExportColumn e{c.field, c.caption, c.width, ExportKind::Text};
        // Money is tested first, ignoring case, so a listed field stays Money whatever type its
        // values have. Otherwise the first row decides: a 64-bit integer there makes the column
        // Integer, and a grid with no rows leaves it Text.
        if (money.contains(c.field, Qt::CaseInsensitive))
            e.kind = ExportKind::Money;
        else if (m->rowCount() > 0 && m->value(0, c.field).typeId() == QMetaType::LongLong)
            e.kind = ExportKind::Integer;
        columns << e;
    }
    if (!m->isActive() || m->baseSql().isEmpty()) {
        // With no statement to run, a source that ends at once still lets exportGrid work with the
        // columns and emptyMessage.
        CallbackRowSource none([](QVariantList&) { return false; }, 0);
        return exportGrid(window, emptyMessage, columns, none, title);
    }
    qint64 rows = 0;
    try {
        rows = m->totalRows();
    } catch (const DbError& e) {
        error(window, e.text(), QStringLiteral("出错了"));
        return 0;
    }
    // The base statement becomes a subquery, so the sort order can be put around it whatever
    // clauses it holds itself.
    QueryRowSource source(*m->database(),
                          QStringLiteral("SELECT * FROM (%1) ORDER BY %2").arg(m->baseSql(), m->orderBy()),
                          m->params(), columns, rows);
    return exportGrid(window, emptyMessage, columns, source, title);
}

void printDataGrid(QWidget* window, const QString& title, DataGrid* grid)
{
    QVector<GridReportColumn> columns;
    const QStringList money = grid->model()->moneyFields();
    for (const DataGrid::VisibleColumn& c : grid->visibleColumns()) {
        columns.append({c.field, c.caption, c.width, money.contains(c.field, Qt::CaseInsensitive)});
    }
    std::optional<PreparedReport> report;
    try {
        const ReportTemplate t = gridReportTemplate(title, columns);
        report = prepareGridReport(window, *grid->model(), {}, reportFields(t),
                                   [&t](const ReportDataset& data, const ReportProgress& progress) {
                                       return prepareReport(t, data, progress);
                                   });
    } catch (const DbError& e) {
        error(window, e.text(), QStringLiteral("出错了"));
        return;
    }
    // No report and no DbError: there is nothing to preview, and no message is shown here.
    if (!report)
        return;
    ReportPreview preview(*report, window);
    runModal(&preview);
}

} // namespace zorvik

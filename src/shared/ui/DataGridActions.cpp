#include "shared/ui/DataGridActions.h"

#include "shared/GridExport.h"
#include "shared/db/QueryModel.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/GridExportAction.h"

namespace zorvik {

qint64 exportDataGrid(QWidget* window, const QString& emptyMessage, DataGrid* grid, const QString& title)
{
    QueryModel* m = grid->model();
    const QStringList money = m->moneyFields();
    QVector<ExportColumn> columns;
    for (const DataGrid::VisibleColumn& c : grid->visibleColumns()) {
        ExportColumn e{c.field, c.caption, c.width, ExportKind::Text};
        if (money.contains(c.field, Qt::CaseInsensitive))
            e.kind = ExportKind::Money;
        else if (m->rowCount() > 0 && m->value(0, c.field).typeId() == QMetaType::LongLong)
            e.kind = ExportKind::Integer;
        columns << e;
    }
    if (!m->isActive() || m->baseSql().isEmpty()) {
        CallbackRowSource none([](QVariantList&) { return false; }, 0);
        return exportGrid(window, emptyMessage, columns, none, title);
    }
    const qint64 rows = m->totalRows();
    QueryRowSource source(*m->database(),
                          QStringLiteral("SELECT * FROM (%1) ORDER BY %2").arg(m->baseSql(), m->orderBy()),
                          m->params(), columns, rows);
    return exportGrid(window, emptyMessage, columns, source, title);
}

} // namespace zorvik

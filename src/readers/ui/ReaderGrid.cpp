/*
 * Prepares reader grids and fills them from one shared select, to which a caller or a tree node
 * adds the condition. filterReaderGrid turns the node into a where text with its parameters and
 * passes both to openReaderGrid. The two travel together, since the text may refer to the
 * parameters.
 */
#include "readers/ui/ReaderGrid.h"

#include "readers/Readers.h"
#include "readers/ui/ReaderTree.h"
#include "shared/Hourglass.h"
#include "shared/db/Database.h"
#include "shared/db/QueryModel.h"
#include "shared/state.h"
#include "shared/ui/Messages.h"
#include "shared/ui/DataGrid.h"

namespace zorvik {

void setUpReaderGrid(DataGrid* grid)
{
    grid->model()->setMoneyFields({QStringLiteral("syyj")});
    grid->setFooter(QStringLiteral("合计："), readerFooterSums());
    grid->setRowColor([](const QueryModel& m, int row) {
        // The invalid QColor stands for no colour of its own.
        return m.value(row, QStringLiteral("zt")).toString() != QStringLiteral("正常") ? QColor(255, 0, 0) : QColor();
    });
}

QVector<DataGrid::FooterSum> readerFooterSums()
{
    keepReaderListTotals();
    QVector<DataGrid::FooterSum> sums;
    for (const QueryModel::TotalField& f : readerFooterFields())
        sums.append({f.field, f.money});
    return sums;
}

void openReaderGrid(QWidget* window, DataGrid* grid, const QString& where, const QVariantMap& params)
{
    Hourglass wait;
    // A closed list lost its columns with its fields: they are laid out anew.
    const bool wasOpen = grid->isOpen();
    try {
        grid->setQuery(where.isEmpty() ? readerListSelect() : readerListSelect() + QStringLiteral(" where ") + where,
                       QStringLiteral("id"), params);
    } catch (const DbError& e) {
        error(window, e.text());
        return;
    }
    if (!wasOpen)
        grid->applyColumnSettings();
}

void filterReaderGrid(QWidget* window, DataGrid* grid, QTreeWidgetItem* node)
{
    // Closing first leaves the grid empty for a group node, and makes openReaderGrid see a closed
    // grid and lay out its columns again. SearchWhere is replaced in both cases.
    grid->close();
    ItemFilter f;
    const bool lists = ReaderTree::filterFor(node, &f);
    SearchWhere = f.where;
    if (lists)
        openReaderGrid(window, grid, f.where, f.params);
}

} // namespace zorvik

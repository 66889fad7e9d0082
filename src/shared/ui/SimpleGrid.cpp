/*
 * Builds a table view owned by its parent widget and leaves the model to the caller.
 */
#include "shared/ui/SimpleGrid.h"

#include <QHeaderView>
#include <QTableView>

namespace zorvik {

QTableView* makeSimpleGrid(QWidget* parent, const QString& objectName)
{
    auto* g = new QTableView(parent);
    g->setObjectName(objectName);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The last column takes the spare width, leaving no gap beside it.
    g->horizontalHeader()->setStretchLastSection(true);
    g->verticalHeader()->setDefaultSectionSize(22);
    return g;
}

} // namespace zorvik

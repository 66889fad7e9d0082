#pragma once

#include "queries/ui/BrowseWindow.h"
#include "shared/db/QueryModel.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/ReportPreview.h"

#include <QDialog>
#include <QStringList>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace zorvik_test {

// A field over every row of the grid, as stored or as shown; none when the
// grid is closed.
inline QStringList gridColumn(zorvik::DataGrid* g, const QString& field, bool shown = false)
{
    QStringList out;
    if (!g->isOpen())
        return out;
    zorvik::QueryModel* m = g->model();
    m->ensureCount();
    for (int r = 0; r < g->rowCount(); ++r)
        out << (shown ? m->data(m->index(r, m->fieldIndex(field))).toString() : g->value(r, field).toString());
    return out;
}

// Chooses the tree node of that text as a click would.
inline void clickTreeNode(zorvik::BrowseWindow* w, const QString& text)
{
    const auto found = w->treeWidget()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    w->treeWidget()->setCurrentItem(found.first());
    w->TreeView1Change(found.first());
}

// A modal hook that keeps the texts of a print preview's named objects
// (Meo_title, Meo_hj ...) and closes it.
inline std::function<void(QDialog*)> keepPrinted(zorvik::ReportValues* shown, const QStringList& names)
{
    return [shown, names](QDialog* d) {
        if (auto* p = qobject_cast<zorvik::ReportPreview*>(d))
            for (const QString& name : names)
                for (const zorvik::PreparedObject& o : p->report().named(name))
                    shown->insert(name, o.text);
        d->reject();
    };
}

} // namespace zorvik_test

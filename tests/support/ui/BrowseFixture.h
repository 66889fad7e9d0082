#pragma once

#include "queries/ui/BrowseWindow.h"
#include "shared/db/QueryModel.h"
#include "shared/ui/DataGrid.h"
#include "support/ui/WindowFixture.h"

#include <QApplication>
#include <QStringList>
#include <memory>

namespace zorvik_test {

// The window fixture with one browse window open at a time.
class BrowseFixture : public WindowFixture {
protected:
    void TearDown() override
    {
        w.reset();
        WindowFixture::TearDown();
    }
    // Opens a new W in place of the last window, shown.
    template <class W>
    W* open()
    {
        auto* win = new W;
        w.reset(win);
        w->show();
        QApplication::processEvents();
        return win;
    }
    // A field of every listed row, in list order (none while the list is closed).
    QStringList column(const QString& field)
    {
        QStringList out;
        zorvik::DataGrid* g = w->grid();
        if (!g->isOpen())
            return out;
        g->model()->ensureCount();
        for (int r = 0; r < g->rowCount(); ++r)
            out << g->value(r, field).toString();
        return out;
    }
    std::unique_ptr<zorvik::BrowseWindow> w;
};

} // namespace zorvik_test

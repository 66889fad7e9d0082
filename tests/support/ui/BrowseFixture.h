#pragma once

#include "queries/ui/BrowseWindow.h"
#include "shared/db/QueryModel.h"
#include "shared/report/ReportEngine.h"
#include "shared/ui/ReportPreview.h"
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
    // The count text (Meo_hj) of a print of the list; the preview is closed.
    QString printedCount()
    {
        QString count;
        onModal = [&count](QDialog* d) {
            if (auto* p = qobject_cast<zorvik::ReportPreview*>(d))
                for (const zorvik::PreparedObject& o : p->report().named(QStringLiteral("Meo_hj")))
                    count = o.text;
            d->reject();
        };
        w->TBtnPrintClick();
        onModal = {};
        return count;
    }
    // Export and print of the list closed: their messages, and the two
    // expected of a subject.
    QStringList closedListMessages()
    {
        w->grid()->close();
        takeMessages();
        w->TBtnExcelClick();
        w->TBtnPrintClick();
        return takeMessages();
    }
    static QStringList closedListTexts(const QString& subject)
    {
        return {QStringLiteral("表格内没有要导出到EXCEL的") + subject + QStringLiteral("数据！"),
                QStringLiteral("表格内没有要打印的") + subject + QStringLiteral("数据！")};
    }
    std::unique_ptr<zorvik::BrowseWindow> w;
};

} // namespace zorvik_test

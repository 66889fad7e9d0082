#pragma once

#include "queries/ui/BrowseWindow.h"
#include "shared/db/QueryModel.h"
#include "shared/report/ReportEngine.h"
#include "shared/ui/ReportPreview.h"
#include "shared/ui/DataGrid.h"
#include "support/ui/GridSelection.h"
#include "support/ui/WindowFixture.h"

#include <QApplication>
#include <QStringList>
#include <QTreeWidget>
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
    // A field of every listed row, in list order, as stored or as shown
    // (none while the list is closed).
    QStringList column(const QString& field, bool shown = false) { return zorvik_test::gridColumn(w->grid(), field, shown); }
    QTreeWidgetItem* node(const QString& text) { return zorvik_test::treeNode(w->treeWidget(), text); }
    // Chooses the tree node of that text as a click would.
    void click(const QString& text)
    {
        QTreeWidgetItem* n = node(text);
        ASSERT_NE(n, nullptr) << text.toStdString();
        w->treeWidget()->setCurrentItem(n);
        w->TreeView1Change(n);
    }
    // The texts of the named objects (Meo_title, Meo_hj) of a print of the
    // list; the preview is closed.
    zorvik::ReportValues printed(const QStringList& names)
    {
        zorvik::ReportValues shown;
        onModal = [&shown, &names](QDialog* d) {
            if (auto* p = qobject_cast<zorvik::ReportPreview*>(d))
                for (const QString& name : names)
                    for (const zorvik::PreparedObject& o : p->report().named(name))
                        shown.insert(name, o.text);
            d->reject();
        };
        w->TBtnPrintClick();
        onModal = {};
        return shown;
    }
    // The count text (Meo_hj) of a print of the list.
    QString printedCount() { return printed({QStringLiteral("Meo_hj")}).value(QStringLiteral("Meo_hj")); }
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

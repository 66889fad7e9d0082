#include "shared/report/GridReport.h"
#include "shared/report/ReportDataset.h"
#include "shared/ui/ReportPreview.h"

#include <QAction>
#include <QApplication>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace zorvik;

// The preview pages through a long report: the navigator moves the view and
// the page box follows it, never past the first or the last page.
TEST(ReportPreview, NavigatesThePagesOfALongReport)
{
    const ReportTemplate t = gridReportTemplate(QStringLiteral("出版社资料信息"),
                                                {{QStringLiteral("cbs"), QStringLiteral("出版社名称"), 200}});
    ReportDataset data;
    data.columns = {QStringLiteral("cbs")};
    for (int i = 0; i < 400; ++i)
        data.rows.append(QVariantList{QStringLiteral("出版社%1").arg(i)});
    const PreparedReport report = prepareReport(t, data);
    const int last = report.pageCount() - 1;
    ASSERT_GT(last, 3);
    ReportPreview preview(report);
    preview.show();
    QApplication::processEvents();
    auto* box = preview.findChild<QSpinBox*>();
    ASSERT_NE(box, nullptr);
    auto trigger = [&](const char* name) {
        QAction* a = preview.findChild<QAction*>(QLatin1String(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    };
    struct Step {
        const char* action;
        int page;
    };
    for (const Step& s : {Step{"PreviousPage", 0}, Step{"NextPage", 1}, Step{"NextPage", 2}, Step{"LastPage", last},
                          Step{"NextPage", last}, Step{"PreviousPage", last - 1}, Step{"FirstPage", 0},
                          Step{"ZoomIn", 0}, Step{"LastPage", last}, Step{"ZoomOut", last}, Step{"ZoomOut", last},
                          Step{"PreviousPage", last - 1}}) {
        trigger(s.action);
        EXPECT_EQ(preview.currentPage(), s.page) << s.action;
        EXPECT_EQ(box->value(), s.page + 1) << s.action;
    }
    box->setValue(3);
    emit box->editingFinished();
    EXPECT_EQ(preview.currentPage(), 2);
    EXPECT_NE(preview.findChild<QAction*>(QStringLiteral("ExportPdf")), nullptr);
}

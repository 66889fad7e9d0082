/*
 * Builds a template for a three-column grid, feeds it 120 rows and checks both halves of the
 * result. gridReportTemplate alone decides the column widths, so those are read from the
 * template's master band. Titles, cell texts and page breaks appear only once prepareReport has
 * laid the rows out, so those are read from the prepared pages.
 */
#include "shared/report/GridReport.h"
#include "shared/report/ReportDataset.h"
#include "shared/report/ReportEngine.h"

#include <gtest/gtest.h>

using namespace zorvik;

TEST(GridReport, TitleColumnsFittedAndEveryRow)
{
    const ReportTemplate t = gridReportTemplate(QStringLiteral("出版社资料信息"),
                                                {{QStringLiteral("cbs"), QStringLiteral("出版社名称"), 200},
                                                 {QStringLiteral("pyjm"), QStringLiteral("拼音简码"), 100},
                                                 {QStringLiteral("jg"), QStringLiteral("价格"), 100, true}});
    ReportDataset data;
    data.columns = {QStringLiteral("cbs"), QStringLiteral("pyjm"), QStringLiteral("jg")};
    for (int i = 0; i < 120; ++i)
        data.rows.append(QVariantList{QStringLiteral("出版社%1").arg(i), QStringLiteral("CBS"), 12.5});
    const PreparedReport r = prepareReport(t, data);
    ASSERT_GT(r.pages.size(), 1);
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join(u',').toStdString();
    // The title heads every page; the columns fill the printable width.
    for (int p = 0; p < r.pages.size(); ++p) {
        bool titled = false;
        for (const PreparedObject& o : r.objects(p, ObjectKind::Text))
            titled = titled || o.text == QStringLiteral("出版社资料信息");
        EXPECT_TRUE(titled) << "page " << p;
    }
    const ReportBand* rows = t.band(BandKind::MasterData);
    ASSERT_NE(rows, nullptr);
    // Object positions count from the left margin, so the last cell's right edge equals the paper
    // width less both margins. The widths asked for are shares: 200 of 400 gives the first column
    // half the line, twice the second.
    EXPECT_NEAR(rows->objects.last().rect.right(), t.paperWidth() - t.marginLeft - t.marginRight, 0.01);
    EXPECT_NEAR(rows->objects.at(0).rect.width(), 2 * rows->objects.at(1).rect.width(), 0.01);
    QStringList cells;
    // The title and the first column's heading begin with the same characters as the cells, so
    // both are left out of the count.
    for (const PreparedPage& page : r.pages)
        for (const PreparedObject& o : page.objects)
            if (o.text.startsWith(QStringLiteral("出版社")) && o.text != QStringLiteral("出版社资料信息") && o.text != QStringLiteral("出版社名称"))
                cells << o.text;
    EXPECT_EQ(cells.size(), 120);
    EXPECT_TRUE(r.named(QStringLiteral("Cell3")).isEmpty() || r.named(QStringLiteral("Cell3")).first().text == QStringLiteral("12.50"));
}

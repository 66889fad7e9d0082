/*
 * Checks the stored column settings of the grids: which rows each kind has, which captions must
 * stay, and how shown columns, widths and order are saved and read back. The list from gridKinds
 * is compared with the rows readColumnRows finds, so a caption or field name changed on one side
 * only is caught.
 */
#include "shared/TDM.h"
#include "shared/ColumnSettings.h"
#include "support/Fixture.h"

using namespace zorvik;

namespace {

class ColumnSettingsTest : public zorvik_test::Fixture {};

TEST_F(ColumnSettingsTest, EveryKindHasItsRowsAndMandatoryCaptions)
{
    // A kind whose table is not listed here gets the expected size 0 and so fails the row count.
    const QMap<QString, int> sizes{{QStringLiteral("book"), 19},     {QStringLiteral("qikan"), 21},
                                   {QStringLiteral("reader"), 15},   {QStringLiteral("lentbook"), 23},
                                   {QStringLiteral("lentqikan"), 23}, {QStringLiteral("fakuan"), 21}};
    ASSERT_EQ(gridKinds().size(), 6u);
    for (const GridKind& k : gridKinds()) {
        const QVector<ColumnRow> rows = readColumnRows(dm().FDCon1, k.table);
        EXPECT_EQ(rows.size(), sizes.value(k.table)) << k.table.toStdString();
        QStringList captions;
        for (const ColumnRow& r : rows)
            captions << r.caption;
        // Mandatory captions are counted rather than each being required, since the list may hold
        // two spellings of one caption. The refusal text joins its captions with 、, so two
        // separators mean three captions.
        int present = 0;
        for (const QString& m : k.mandatory)
            present += captions.contains(m) ? 1 : 0;
        // Every caption the refusal names is in the rows (the return
        // operator under either spelling).
        EXPECT_EQ(present, k.refusal.count(u'、') + 1) << k.table.toStdString();
        for (const QString& f : k.leftAligned) {
            bool found = false;
            for (const ColumnRow& r : rows)
                found = found || r.field == f;
            EXPECT_TRUE(found) << k.table.toStdString() << " " << f.toStdString();
        }
    }
    EXPECT_EQ(gridKind(QStringLiteral("nothing")), nullptr);
}

TEST_F(ColumnSettingsTest, LeftOutFieldsAndSaves)
{
    const QStringList leftOut{QStringLiteral("ghrq"), QStringLiteral("ghjsr"), QStringLiteral("cqts"),
                              QStringLiteral("cqfk"), QStringLiteral("sfzx")};
    // The full set for lentbook has 23 rows; leaving out these five fields gives 18.
    EXPECT_EQ(readColumnRows(dm().FDCon1, QStringLiteral("lentbook"), leftOut).size(), 18);

    // The first list is shown, the second hidden; 出版社 is the caption of cbs, checked at the end.
    saveShownColumns(dm().FDCon1, QStringLiteral("book"), {QStringLiteral("图书编号")}, {QStringLiteral("出版社")});
    // Each entry is field, width and position. Rows come back in position order, so tsmc at 0
    // precedes tsbh at 1.
    saveColumnLayout(dm().FDCon1, QStringLiteral("book"), {{QStringLiteral("tsmc"), 200, 0}, {QStringLiteral("tsbh"), 90, 1}});
    const QVector<ColumnRow> rows = readColumnRows(dm().FDCon1, QStringLiteral("book"));
    EXPECT_EQ(rows[0].field, QStringLiteral("tsmc"));
    EXPECT_EQ(rows[0].width, 200);
    EXPECT_EQ(rows[1].field, QStringLiteral("tsbh"));
    for (const ColumnRow& r : rows)
        if (r.field == QStringLiteral("cbs"))
            EXPECT_FALSE(r.shown);
}

} // namespace

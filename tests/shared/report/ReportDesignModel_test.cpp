/*
 * Checks the helpers that edit a template as data, without laying out a page. One label sheet goes
 * through the XML reader, and the tests then compare, reorder, rename and query the template that
 * comes out. The sheet's bands stand in the file out of page order, which is what gives the
 * ordering checks something to do.
 */
#include "shared/report/ReportDesignModel.h"

#include <gtest/gtest.h>

using namespace zorvik;

namespace {

// A failed read is recorded with its reason, but the template is still returned and the calling
// test runs on.
ReportTemplate parse(const char* xml)
{
    ReportTemplate t;
    QString err;
    EXPECT_TRUE(ReportTemplate::parse(QByteArray(xml), &t, &err)) << err.toStdString();
    return t;
}

// The sizes fill the page exactly: 4 columns of 48.5 make the 194 left between the side margins,
// and 10 rows of 25.4 make the 254 left between top and bottom.
const char* labelSheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="sheet" dataset="frxDBDataset1">
  <page width="210" height="297" orientation="portrait" left="8" top="21.5" right="8" bottom="21.5"/>
  <band type="MasterData" height="25.4" columns="4" columnwidth="48.5" rows="10">
    <text name="Meo_tsgname" x="1" y="1.2" w="46.5" h="4.5" size="8" bold="true">[frxDBDataset1."flh"] [frxDBDataset1."tsmc"]</text>
    <barcode name="BarCode1" field="tsbh" symbology="code39" font="Noto Sans" size="7.5" bold="true" x="4" y="6.5" w="40.5" h="17"/>
    <picture name="Picture1" field="photo" x="0" y="0" w="10" h="12"/>
  </band>
  <band type="PageFooter" height="8"/>
  <band type="ReportTitle" height="12"/>
</report>
)";

// What the writer puts out reads back as the same template, and writing it
// again gives the same bytes.
TEST(ReportDesignModel, WriterKeepsEverythingItReads)
{
    const ReportTemplate t = parse(labelSheet);
    const ReportTemplate back = parse(t.toXml().constData());
    EXPECT_TRUE(sameTemplate(t, back));
    EXPECT_EQ(back.toXml(), t.toXml());
    // The barcode's number font is printed, so it must survive a save.
    const ReportObject* bc = back.findObject(QStringLiteral("BarCode1"));
    ASSERT_NE(bc, nullptr);
    EXPECT_EQ(bc->fontSize, 7.5);
    EXPECT_EQ(bc->fontFamily, QStringLiteral("Noto Sans"));
    EXPECT_TRUE(bc->bold);

    ReportTemplate moved = back;
    // In binary 0.1 + 0.2 is not quite 0.3. The shift is rounded first, so that the moved position
    // still compares equal after going through text.
    moved.findObject(QStringLiteral("Picture1"))->rect.translate(roundMm(0.1 + 0.2), 0);
    EXPECT_FALSE(sameTemplate(moved, back));
    EXPECT_TRUE(sameTemplate(parse(moved.toXml().constData()), moved));
}

TEST(ReportDesignModel, BandsStandInPageOrder)
{
    const ReportTemplate t = parse(labelSheet); // MasterData, PageFooter, ReportTitle
    // The result lists positions in t.bands: the title (2) comes first, then the master band (0),
    // then the page footer (1).
    EXPECT_EQ(bandsInPageOrder(t), QVector<int>({2, 0, 1}));
    struct Case {
        BandKind kind;
        int index;
    } cases[] = {
        {BandKind::PageHeader, 0},   // before the master band in the file
        {BandKind::ColumnHeader, 0},
        {BandKind::Summary, 1},
        {BandKind::MasterData, -1},  // already there
        {BandKind::ReportTitle, -1},
    };
    // The index is the place in the file's band list where a new band goes. Summary gets 1,
    // between the master band at 0 and the footer at 1; -1 means that the template already has a
    // band of that kind.
    for (const Case& c : cases)
        EXPECT_EQ(bandInsertIndex(t, c.kind), c.index) << bandCaption(c.kind).toStdString();
    EXPECT_EQ(bandInsertIndex(ReportTemplate(), BandKind::Summary), 0);
}

TEST(ReportDesignModel, NamesAndFields)
{
    ReportTemplate t = parse(labelSheet);
    EXPECT_EQ(uniqueObjectName(t, ObjectKind::Barcode), QStringLiteral("BarCode2"));
    EXPECT_EQ(uniqueObjectName(t, ObjectKind::Text), QStringLiteral("Memo1"));
    t.bands[0].objects[0].name = QStringLiteral("memo1"); // names match without regard to case
    EXPECT_EQ(uniqueObjectName(t, ObjectKind::Text), QStringLiteral("Memo2"));
    // Fields are gathered from text expressions as well as from the barcode's and picture's field
    // attributes, in the order they occur.
    EXPECT_EQ(templateFields(t), QStringList({QStringLiteral("flh"), QStringLiteral("tsmc"), QStringLiteral("tsbh"),
                                              QStringLiteral("photo")}));
    EXPECT_EQ(fieldExpression(QStringLiteral("frxDBDataset1"), QStringLiteral("tsmc")),
              QStringLiteral("[frxDBDataset1.\"tsmc\"]"));
    // An object with a name is captioned by it; the unnamed line below falls back to the caption
    // of its kind.
    EXPECT_EQ(objectCaption(t.bands[0].objects[2]), QStringLiteral("Picture1"));
    ReportObject line;
    line.kind = ObjectKind::Line;
    EXPECT_EQ(objectCaption(line), QStringLiteral("直线"));
}

} // namespace

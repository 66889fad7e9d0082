/*
 * Ties the catalogue of operator rights to the pass table and checks how a single right is looked
 * up. The first test needs no database and fixes the catalogue's size, order and grouping. The
 * others use the fixture's database to compare the catalogue with the real columns and to call
 * operatorHasRight with varied values, operators and column names.
 */
#include "shared/Rights.h"

#include "shared/TDM.h"
#include "shared/db/Query.h"
#include "support/Fixture.h"

#include <QMap>
#include <QSet>

using namespace zorvik;

TEST(RightsCatalogue, HoldsThe127RightsInTreeOrder)
{
    const auto& rights = rightsCatalogue();
    ASSERT_EQ(rights.size(), 127u);
    QSet<QString> columns;
    QMap<QString, int> perGroup;
    int lastOrder = 0;
    for (const RightInfo& r : rights) {
        EXPECT_FALSE(columns.contains(r.column)) << r.column.toStdString();
        columns.insert(r.column);
        EXPECT_TRUE(isRightColumn(r.column));
        EXPECT_FALSE(r.caption.isEmpty());
        // Strictly rising, so no two rights share a position. Starting from 0 also keeps position
        // 0 free for the first group node.
        EXPECT_GT(r.order, lastOrder);
        lastOrder = r.order;
        ++perGroup[r.group];
    }
    // The group nodes take the positions between the groups and carry no column.
    const std::vector<std::tuple<QString, int, int>> groups = {
        {QStringLiteral("系统管理"), 0, 4},   {QStringLiteral("系统设置"), 5, 8},
        {QStringLiteral("数据管理"), 14, 45}, {QStringLiteral("基本业务"), 60, 12},
        {QStringLiteral("数据查询"), 73, 34}, {QStringLiteral("今日信息"), 108, 12},
        {QStringLiteral("统计排名"), 121, 8}, {QStringLiteral("数据维护"), 130, 4},
    };
    for (const auto& [group, node, count] : groups) {
        // The eight counts add up to 127, the size checked above, so no right can carry a group
        // outside this list.
        EXPECT_EQ(perGroup.value(group), count) << group.toStdString();
        for (const RightInfo& r : rights) {
            EXPECT_NE(r.order, node);
            // A group fills the positions right after its node: 系统设置 has node 5 and 8 rights,
            // hence 6 to 13, and 14 is the next node.
            if (r.order > node && r.order <= node + count)
                EXPECT_EQ(r.group, group) << r.column.toStdString();
        }
    }
    EXPECT_EQ(rights.front().column, QStringLiteral("xtgl_pwd_edit"));
    EXPECT_EQ(rights.back().column, QStringLiteral("data_clear"));
    EXPECT_EQ(rights.back().order, 134);
    // Names kept exactly as the database spells them.
    for (const char* odd : {"sjgl_fakuanmanage_setgird", "sjgl_fakuanmanage_savegird", "xtgl_user_quxian",
                            "set_dwbm", "view_lentbook_desiger", "sjgl_readermanage_jsz_designer"})
        EXPECT_TRUE(isRightColumn(QLatin1String(odd))) << odd;
    // czy is a column of pass but not a right, and the upper-case name shows that case counts.
    EXPECT_FALSE(isRightColumn(QStringLiteral("czy")));
    EXPECT_FALSE(isRightColumn(QStringLiteral("SJGL_BOOKMANAGE")));
}

class RightCheck : public zorvik_test::Fixture {};

TEST_F(RightCheck, EveryCatalogueRightIsAColumnOfPass)
{
    Query info(&dm().FDCon1);
    info.setSql(QStringLiteral("pragma table_info(pass)"));
    info.open();
    QSet<QString> columns;
    for (; !info.eof(); info.next())
        columns.insert(info.text(QStringLiteral("name")));
    for (const RightInfo& r : rightsCatalogue())
        EXPECT_TRUE(columns.contains(r.column)) << r.column.toStdString();
    // Three columns of pass are no rights, czy and pwd among them. A column added to the table
    // without a catalogue entry breaks this count.
    EXPECT_EQ(columns.size(), 127 + 3);
}

TEST_F(RightCheck, OnlyTheValueOneGrants)
{
    struct Case {
        const char* stored; // SQL literal put into the column
        bool granted;
    };
    // Being nonzero is not enough, and 1.5 must not be cut down to 1. SQLite can keep such values,
    // even text, in a numeric column.
    const Case cases[] = {
        {"1", true}, {"0", false}, {"NULL", false}, {"2", false}, {"-1", false}, {"1.5", false}, {"'是'", false},
    };
    for (const Case& c : cases) {
        // Without the delete, the row granted by the first case would still be there when the
        // later ones are read.
        exec(QStringLiteral("delete from pass where czy='操作员'"));
        exec(QStringLiteral("insert into pass (czy, pwd, sjgl_bookmanage_add) values ('操作员', '', %1)")
                 .arg(QLatin1String(c.stored)));
        EXPECT_EQ(operatorHasRight(dm().FDCon1, QStringLiteral("操作员"), QStringLiteral("sjgl_bookmanage_add")),
                  c.granted)
            << c.stored;
    }
    // Another right of the same operator keeps its default, refused.
    EXPECT_FALSE(operatorHasRight(dm().FDCon1, QStringLiteral("操作员"), QStringLiteral("sjgl_bookmanage_delete")));
}

TEST_F(RightCheck, UnknownOperatorOrColumnRefuses)
{
    const QString admin = QStringLiteral("系统管理员");
    // The granted case comes first, to show that this operator and right exist; each refusal below
    // then comes from the one argument that was changed.
    EXPECT_TRUE(operatorHasRight(dm().FDCon1, admin, QStringLiteral("data_clear")));
    EXPECT_FALSE(operatorHasRight(dm().FDCon1, QStringLiteral("无此人"), QStringLiteral("data_clear")));
    EXPECT_FALSE(operatorHasRight(dm().FDCon1, admin + QLatin1Char(' '), QStringLiteral("data_clear")));
    // A column name cannot be bound as a parameter, so anything that is no right has to be refused
    // by name. The union text would select a 1 if it became part of the statement.
    for (const char* column : {"no_such_right", "id", "czy", "1 from pass union select 1 --", ""})
        EXPECT_FALSE(operatorHasRight(dm().FDCon1, admin, QLatin1String(column))) << column;
    // The name is a parameter, never statement text.
    EXPECT_FALSE(operatorHasRight(dm().FDCon1, QStringLiteral("' or '1'='1"), QStringLiteral("data_clear")));
}

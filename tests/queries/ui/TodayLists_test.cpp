#include "queries/ui/TodayWindow.h"
#include "shared/Environment.h"
#include "shared/TDM.h"
#include "shared/db/QueryModel.h"
#include "shared/report/ReportEngine.h"
#include "shared/state.h"
#include "shared/ui/CategoryTree.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/ReportPreview.h"
#include "support/ui/BrowseFixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

using namespace zorvik;

namespace {

// Yesterday's records and today's, every kind, with the clock at 2026-12-17.
class TodayTest : public zorvik_test::BrowseFixture {
protected:
    void SetUp() override
    {
        BrowseFixture::SetUp();
        CurrentOperator = QStringLiteral("系统管理员");
        exec(QStringLiteral("DELETE FROM booklb"));
        exec(QStringLiteral("INSERT INTO booklb (id, flh, flmc, pid, haschild) VALUES (1, 'A', '甲类', 0, 0), (2, 'B', '乙类', 0, 0)"));
        const QVariantMap days{{"t", "2026-12-17"}, {"y", "2026-12-16"}};
        exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, flh, djrq, zt, tsjg) VALUES ('B0', '零', 'A1', :y, '在馆', 1),"
                            " ('B1', '一', 'A11', :t, '借出', 2), ('B2', '二', 'B2', :t, '在馆', 3)"),
             days);
        exec(QStringLiteral("INSERT INTO qikan (qkbh, qkmc, flh, djrq, zt, qkjg) VALUES ('Q0', '刊零', 'A1', :y, '在馆', 1),"
                            " ('Q1', '刊一', 'A11', :t, '借出', 2), ('Q2', '刊二', 'B2', :t, '在馆', 3)"),
             days);
        exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, dzxb, dzlb, regdate, zt) VALUES"
                            " ('R0', '零', '女', '普通读者', :y, '正常'), ('R1', '一', '男', '普通读者', :t, '挂失'),"
                            " ('R2', '二', '女', '普通读者', :t, '正常')"),
             days);
        // Lent and returned yesterday; lent today; lent and returned today;
        // lent earlier and returned today.
        for (const auto& [loans, number, date, item] : {std::tuple{"lentbook", "tsbh", "jsrq", "B"},
                                                        std::tuple{"lentqikan", "qkbh", "jcrq", "Q"}})
            exec(QStringLiteral("INSERT INTO %1 (dzbh, %2, %3, yhrq, ghrq, %4, sfzx) VALUES"
                                " ('R0', '%5' || '0', :y, '2027-01-01', :y, '已还', 0),"
                                " ('R1', '%5' || '1', :t, '2027-01-01', NULL, '未还', 0),"
                                " ('R2', '%5' || '2', :t, '2027-01-01', :t, '已还', 0),"
                                " ('R1', '%5' || '0', '2026-12-01', '2027-01-01', :t, '已还', 0)")
                     .arg(loans, number, date, QString::fromLatin1(loans) == "lentbook" ? "tszt" : "qkzt", item),
                 days);
    }
    void open(const QString& name)
    {
        for (const TodayMember& m : todayMembers())
            if (m.name == name) {
                w = std::make_unique<TodayWindow>(m);
                w->show();
                QApplication::processEvents();
                return;
            }
        ADD_FAILURE() << name.toStdString();
    }
};

struct MemberCase {
    const char* name;
    const char* caption;
    const char* key;
    QStringList rows; // today's, in the list's order
    const char* templateName;
    bool tree;
};

TEST_F(TodayTest, EveryMemberListsTodaysRowsWithItsTexts)
{
    const QList<MemberCase> cases = {
        {"Tfrmviewtodayaddbook", "今日新增图书", "tsbh", {"B1", "B2"}, "book", true},
        {"Tfrmviewtodayaddqikan", "今日新增期刊", "qkbh", {"Q1", "Q2"}, "qikan", true},
        {"Tfrmviewtodayaddreader", "今日新增读者", "dzbh", {"R1", "R2"}, "reader", true},
        {"Tfrmviewtodaylentbook", "今日借出图书", "tsbh", {"B2", "B1"}, "lentbook", false},
        {"Tfrmviewtodaylentqikan", "今日借出期刊", "qkbh", {"Q2", "Q1"}, "lentqikan", false},
        {"Tfrmviewtodayhuanbook", "今日归还图书", "tsbh", {"B0", "B2"}, "lentbook", false},
        {"Tfrmviewtodayhuanqikan", "今日归还期刊", "qkbh", {"Q0", "Q2"}, "lentqikan", false},
    };
    zorvik_test::installReportTemplates(folder());
    QStringList names;
    for (const TodayMember& m : todayMembers())
        names << m.name;
    for (const MemberCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(names.contains(QString::fromLatin1(c.name)));
        open(QString::fromLatin1(c.name));
        const QString caption = QString::fromUtf8(c.caption);
        const QString subject = caption + QStringLiteral("资料");
        EXPECT_EQ(w->objectName(), QString::fromLatin1(c.name));
        EXPECT_EQ(w->windowTitle(), caption);
        EXPECT_EQ(column(c.key), c.rows);
        EXPECT_EQ(w->treeWidget() != nullptr, c.tree);
        QStringList buttons;
        for (QToolButton* b : w->toolBar()->findChildren<QToolButton*>())
            if (!b->text().isEmpty())
                buttons << b->text();
        EXPECT_EQ(buttons, c.tree ? QStringList({"刷新(&R)", "打印(&P)", "导出Excel(&E)", "关闭(&X)"})
                                  : QStringList({"打印(&P)", "导出Excel(&E)", "关闭(&X)"}));

        const ReportValues shown = printed({QStringLiteral("Meo_title"), QStringLiteral("Meo_hj")});
        EXPECT_EQ(shown.value("Meo_title"), subject);
        EXPECT_EQ(shown.value("Meo_hj"), QStringLiteral("  共打印记录数：2"));

        // The next day the same list is empty.
        setToday(QDate(2026, 12, 18));
        open(QString::fromLatin1(c.name));
        EXPECT_FALSE(w->grid()->hasRows());
        takeMessages();
        w->TBtnExcelClick();
        w->TBtnPrintClick();
        EXPECT_EQ(takeMessages(), QStringList({QStringLiteral("表格内没有要导出的") + subject + QStringLiteral("数据！"),
                                               QStringLiteral("表格内没有要打印的") + subject + QStringLiteral("数据！")}));
        setToday(QDate(2026, 12, 17));
    }
}

TEST_F(TodayTest, LoansMadeTodayLeaveOutReturnColumnsAndSumThePriceOnly)
{
    open(QStringLiteral("Tfrmviewtodaylentbook"));
    QueryModel* m = w->grid()->model();
    for (const char* hidden : {"ghrq", "ghjsr", "cqts", "cqfk", "sfzx"})
        EXPECT_TRUE(w->grid()->view()->isColumnHidden(m->fieldIndex(QLatin1String(hidden)))) << hidden;
    // A book lent and returned today shows as returned, and is not red.
    EXPECT_EQ(column("tszt"), QStringList({"已还", "未还"}));
    EXPECT_FALSE(m->data(m->index(1, 0), Qt::ForegroundRole).isValid());
    w->grid()->updateFooter();
    EXPECT_EQ(w->grid()->footerCountText(), QStringLiteral("2"));
    EXPECT_EQ(w->grid()->footerText("tsjg"), QStringLiteral("5.00"));
    EXPECT_EQ(w->grid()->footerText("cqfk"), QString());

    open(QStringLiteral("Tfrmviewtodayhuanbook"));
    m = w->grid()->model();
    EXPECT_FALSE(w->grid()->view()->isColumnHidden(m->fieldIndex("sfzx")));
    EXPECT_EQ(m->data(m->index(0, m->fieldIndex("sfzx")), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_EQ(w->findChild<QObject*>(QStringLiteral("Pop_GridSet")), nullptr);
}

TEST_F(TodayTest, CategoryTreeKeepsTodayAndItsWidthIsOnlyRead)
{
    exec(QStringLiteral("UPDATE zvset SET bookmanage_treeview_width = 233, viewallbook_treeview_width = 150"));
    open(QStringLiteral("Tfrmviewtodayaddbook"));
    EXPECT_EQ(w->treeWidth(), 233);
    EXPECT_EQ(w->findChild<QAction*>(QStringLiteral("pop_savetreeviewwidth")), nullptr);
    auto* hint = w->findChild<QLabel*>(QStringLiteral("LblRedHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), QStringLiteral("红色表示未在馆"));
    QueryModel* m = w->grid()->model();
    EXPECT_TRUE(m->data(m->index(0, 0), Qt::ForegroundRole).isValid());
    click(QStringLiteral("A-甲类"));
    EXPECT_EQ(column("tsbh"), QStringList({"B1"}));
    click(QStringLiteral("B-乙类"));
    EXPECT_EQ(column("tsbh"), QStringList({"B2"}));
    click(QStringLiteral("书籍分类表"));
    EXPECT_EQ(column("tsbh"), QStringList({"B1", "B2"}));
    EXPECT_TRUE(takeMessages().isEmpty());
}

TEST_F(TodayTest, ReaderTreeOpensOnSexWithAllOfTodaysReadersAndGroupsEmptyTheGrid)
{
    open(QStringLiteral("Tfrmviewtodayaddreader"));
    EXPECT_EQ(w->treeWidget()->currentItem()->text(0), QStringLiteral("性别"));
    EXPECT_EQ(column("dzbh"), QStringList({"R1", "R2"}));
    click(QStringLiteral("女"));
    EXPECT_EQ(column("dzbh"), QStringList({"R2"}));
    click(QStringLiteral("读者类别"));
    EXPECT_FALSE(w->grid()->isOpen());
    click(QStringLiteral("普通读者"));
    EXPECT_EQ(column("dzbh"), QStringList({"R1", "R2"}));
    click(QStringLiteral("性别"));
    EXPECT_FALSE(w->grid()->isOpen());
    click(QStringLiteral("所有读者"));
    EXPECT_EQ(column("dzbh"), QStringList({"R1", "R2"}));
    // Refresh: the day's new readers, the tree back on 性别.
    exec(QStringLiteral("INSERT INTO reader (dzbh, dzxb, dzlb, regdate, zt) VALUES ('R3', '男', '普通读者', '2026-12-17', '正常')"));
    w->TBtnRefreshClick();
    EXPECT_EQ(column("dzbh"), QStringList({"R1", "R2", "R3"}));
    EXPECT_EQ(w->treeWidget()->currentItem()->text(0), QStringLiteral("性别"));
    EXPECT_TRUE(takeMessages().isEmpty());
}

} // namespace

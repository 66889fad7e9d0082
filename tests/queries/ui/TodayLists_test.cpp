/*
 * Exercises the windows that list what happened today: items and readers added, loans, returns,
 * losses, withdrawals and deposit movements. SetUp lays down records of yesterday and today for
 * all of them, so a list that ignores the date shows too many rows. open() finds a member by name
 * and puts its window into the fixture's w, from which the tests read the grid, tree, toolbar and
 * messages. A list is loaded when its window opens, so tests reopen it after changing the clock or
 * undoing a record.
 */
#include "catalogue/ItemOperations.h"
#include "queries/RecordUndo.h"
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
    // The expected rows depend on the order of the inserts here, because the lists of loans,
    // returns, losses, withdrawals and deposits show the row entered last first.
    void SetUp() override
    {
        BrowseFixture::SetUp();
        CurrentOperator = QStringLiteral("系统管理员");
        // Leaves exactly two top categories, so that the tree has the nodes A-甲类 and B-乙类 which
        // the tests click.
        exec(QStringLiteral("DELETE FROM booklb"));
        exec(QStringLiteral("INSERT INTO booklb (id, flh, flmc, pid, haschild) VALUES (1, 'A', '甲类', 0, 0), (2, 'B', '乙类', 0, 0)"));
        // Bound as :t and :y below, today and the day before, so the two dates stand in one place.
        const QVariantMap days{{"t", "2026-12-17"}, {"y", "2026-12-16"}};
        // B1 has the longer number A11, so category A has to match by prefix to find it. B0 also
        // belongs to A but is yesterday's, which shows whether a click on the tree keeps the
        // restriction to today.
        exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, flh, djrq, zt, tsjg) VALUES ('B0', '零', 'A1', :y, '在馆', 1),"
                            " ('B1', '一', 'A11', :t, '借出', 2), ('B2', '二', 'B2', :t, '在馆', 3)"),
             days);
        exec(QStringLiteral("INSERT INTO qikan (qkbh, qkmc, flh, djrq, zt, qkjg) VALUES ('Q0', '刊零', 'A1', :y, '在馆', 1),"
                            " ('Q1', '刊一', 'A11', :t, '借出', 2), ('Q2', '刊二', 'B2', :t, '在馆', 3)"),
             days);
        // R0 and R2 share a sex and a category but differ in the day, so choosing either must
        // still leave R0 out.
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
        // Item 3 lost by R1 and item 1 by R2 today, item 0 by R0 yesterday;
        // items 4 and 5 withdrawn today, item 0 yesterday. $1 items, $2
        // number, $3 title, $4 loans, $5 status, $6 loan date, $7 losses,
        // $8 withdrawals, $9 number prefix.
        for (const QStringList& a : {QStringList{"book", "tsbh", "tsmc", "lentbook", "tszt", "jsrq", "lostbook", "zxbook", "B"},
                                     QStringList{"qikan", "qkbh", "qkmc", "lentqikan", "qkzt", "jcrq", "lostqikan", "zxqikan", "Q"}}) {
            // Replaces $1 to $9 by the entries of a, so one text serves books and periodicals.
            // "$93" is the prefix $9 followed by the digit 3 and becomes B3 or Q3. A tenth entry
            // would break this: $1 is replaced first and would eat the start of $10.
            auto sql = [&a](const char* text) {
                QString out = QString::fromUtf8(text);
                for (int i = 0; i < a.size(); ++i)
                    out.replace(QStringLiteral("$%1").arg(i + 1), a[i]);
                return out;
            };
            // These items are registered in January, which keeps them out of the lists of items
            // added today.
            exec(sql("INSERT INTO $1 ($2, $3, zt, djrq) VALUES ('$93', '$93', '遗失', '2026-01-01'),"
                     " ('$94', '$94', '注销', '2026-01-01'), ('$95', '$95', '注销', '2026-01-01')"));
            // The loan behind the loss of item 3. It was made in November and gets no return date,
            // so it belongs neither to today's loans nor to today's returns.
            exec(sql("INSERT INTO $4 (dzbh, $2, $6, yhrq, $5, sfzx) VALUES ('R1', '$93', '2026-11-01', '2026-12-01', '遗失', 1)"));
            // Item 3 is entered before item 1, so the expected order B1, B3 is the order of entry
            // reversed.
            exec(sql("INSERT INTO $7 (dzbh, $2, clrq, fkje, fjzf, $6, yhrq) VALUES"
                     " ('R0', '$90', :y, 1, '以后再罚', '2026-11-01', '2026-12-01'),"
                     " ('R1', '$93', :t, 3, '以后再罚', '2026-11-01', '2026-12-01'),"
                     " ('R2', '$91', :t, 2, '现金支付', '2026-11-02', '2026-12-02')"),
                 days);
            exec(sql("INSERT INTO $8 ($2, zxrq, zxyy) VALUES ('$90', :y, '旧'), ('$94', :t, '破损'), ('$95', :t, '丢弃')"), days);
        }
        // Today a top-up and a refund, a movement of a reader no longer
        // registered; yesterday a top-up. The names are the movement's own.
        exec(QStringLiteral("INSERT INTO chongzhi (czrq, dzbh, dzxm, czje) VALUES (:y, 'R0', '旧名', 5), (:t, 'R1', '旧名一', 100),"
                            " (:t, 'R9', '已退卡', 7), (:t, 'R2', '旧名二', -30)"),
             days);
    }
    void open(const QString& name)
    {
        for (const TodayMember& m : todayMembers())
            if (m.name == name) {
                // The new window is built before the assignment destroys the previous one, so
                // pointers taken from the old window or its model are dead after open().
                w = std::make_unique<TodayWindow>(m);
                w->show();
                QApplication::processEvents();
                return;
            }
        // A misspelt name is reported as a failure here, but the test goes on with whatever w held
        // before.
        ADD_FAILURE() << name.toStdString();
    }
};

// What one window must show with the records of SetUp. The rows are given as values of the key
// field, two in each case, so a single expected record count serves the prints of all of them.
struct MemberCase {
    const char* name;
    const char* caption;
    const char* key;
    QStringList rows; // today's, in the list's order
    const char* templateName;
    // Also decides the toolbar: windows with a tree have a refresh button, the others do not.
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
        {"Tfrmviewtodaylostbook", "今日遗失图书", "tsbh", {"B1", "B3"}, "lostbook", false},
        {"Tfrmviewtodaylostqikan", "今日遗失期刊", "qkbh", {"Q1", "Q3"}, "lostqikan", false},
        {"Tfrmviewtodayzhuxiaobook", "今日注销图书", "tsbh", {"B5", "B4"}, "zhuxiaobook", false},
        {"Tfrmviewtodayzhuxiaoqikan", "今日注销期刊", "qkbh", {"Q5", "Q4"}, "zhuxiaoqikan", false},
        {"Tfrmviewtodayreaderyajin", "今日读者充退押金", "dzbh", {"R2", "R1"}, "chongzhi", false},
    };
    zorvik_test::installReportTemplates(folder());
    QStringList names, expected;
    // Compares names and order with the cases, so a member added to todayMembers() fails here
    // until it gets a case of its own.
    for (const TodayMember& m : todayMembers())
        names << m.name;
    for (const MemberCase& c : cases)
        expected << QString::fromLatin1(c.name);
    EXPECT_EQ(names, expected);
    for (const MemberCase& c : cases) {
        SCOPED_TRACE(c.name);
        open(QString::fromLatin1(c.name));
        const QString caption = QString::fromUtf8(c.caption);
        const QString subject = caption + QStringLiteral("资料");
        EXPECT_EQ(w->objectName(), QString::fromLatin1(c.name));
        EXPECT_EQ(w->windowTitle(), caption);
        EXPECT_EQ(column(c.key), c.rows);
        EXPECT_EQ(w->treeWidget() != nullptr, c.tree);
        QStringList buttons;
        // Buttons without text are passed over, since a QToolBar has an internal overflow button
        // of that kind.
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
        // Reopened because the window on the screen still holds the rows of the 17th. On the 18th
        // those are yesterday's, so an empty grid also shows that the list takes one day, not a
        // day and all after it.
        open(QString::fromLatin1(c.name));
        EXPECT_FALSE(w->grid()->hasRows());
        // Drops earlier messages, so that the next call returns just those of the export and the
        // print, in that order.
        takeMessages();
        w->TBtnExcelClick();
        w->TBtnPrintClick();
        EXPECT_EQ(takeMessages(), QStringList({QStringLiteral("表格内没有要导出的") + subject + QStringLiteral("数据！"),
                                               QStringLiteral("表格内没有要打印的") + subject + QStringLiteral("数据！")}));
        // The next case expects the rows of the 17th again.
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
    // Row 1 is B1, still out and due on 2027-01-01. An invalid foreground means the model asks for
    // no colour of its own.
    EXPECT_FALSE(m->data(m->index(1, 0), Qt::ForegroundRole).isValid());
    w->grid()->updateFooter();
    EXPECT_EQ(w->grid()->footerCountText(), QStringLiteral("2"));
    // B1 costs 2 and B2 costs 3. The hidden cqfk column must give an empty footer text, not a zero
    // sum.
    EXPECT_EQ(w->grid()->footerText("tsjg"), QStringLiteral("5.00"));
    EXPECT_EQ(w->grid()->footerText("cqfk"), QString());

    open(QStringLiteral("Tfrmviewtodayhuanbook"));
    // Fetched anew, as the earlier model went with its window.
    m = w->grid()->model();
    EXPECT_FALSE(w->grid()->view()->isColumnHidden(m->fieldIndex("sfzx")));
    EXPECT_EQ(m->data(m->index(0, m->fieldIndex("sfzx")), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_EQ(w->findChild<QObject*>(QStringLiteral("Pop_GridSet")), nullptr);
}

TEST_F(TodayTest, CategoryTreeKeepsTodayAndItsWidthIsOnlyRead)
{
    // The two widths differ, so 233 shows which of the columns the window reads.
    exec(QStringLiteral("UPDATE zvset SET bookmanage_treeview_width = 233, viewallbook_treeview_width = 150"));
    open(QStringLiteral("Tfrmviewtodayaddbook"));
    EXPECT_EQ(w->treeWidth(), 233);
    EXPECT_EQ(w->findChild<QAction*>(QStringLiteral("pop_savetreeviewwidth")), nullptr);
    auto* hint = w->findChild<QLabel*>(QStringLiteral("LblRedHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), QStringLiteral("红色表示未在馆"));
    QueryModel* m = w->grid()->model();
    // Row 0 is B1, which is on loan and so takes the colour the hint explains.
    EXPECT_TRUE(m->data(m->index(0, 0), Qt::ForegroundRole).isValid());
    // A11 falls under A. B0 does too, but it was registered yesterday and must not come back with
    // the click.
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
    // The tree starts on the group 性别 with all of today's readers listed, while clicking that same
    // group later closes the grid. The opening state is therefore a case of its own, not the
    // result of a click.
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
    // The node chosen before was 所有读者, so finding 性别 current afterwards shows that refreshing
    // resets the tree as well as reading the new reader R3.
    w->TBtnRefreshClick();
    EXPECT_EQ(column("dzbh"), QStringList({"R1", "R2", "R3"}));
    EXPECT_EQ(w->treeWidget()->currentItem()->text(0), QStringLiteral("性别"));
    EXPECT_TRUE(takeMessages().isEmpty());
}

TEST_F(TodayTest, ALossOrWithdrawalUndoneTodayIsGone)
{
    open(QStringLiteral("Tfrmviewtodaylostbook"));
    ASSERT_EQ(column("tsbh"), QStringList({"B1", "B3"}));
    // Row 1 is B3, the loss that has a matching loan marked 遗失. The id is taken from the grid, as
    // the undo needs the key of the loss record and not the book's number.
    undoLoss(DM->FDCon1, bookTables(), ListedLoss{w->grid()->value(1, "id").toLongLong(), QStringLiteral("以后再罚"), 300});
    open(QStringLiteral("Tfrmviewtodaylostbook"));
    EXPECT_EQ(column("tsbh"), QStringList({"B1"}));

    open(QStringLiteral("Tfrmviewtodayzhuxiaoqikan"));
    ASSERT_EQ(column("qkbh"), QStringList({"Q5", "Q4"}));
    // Row 1 is Q4, as Q5 was entered later. Two keys are involved: id for the item and zxid for
    // its withdrawal. SetUp used the number as the title too, hence Q4 twice.
    const ListedItem q4{w->grid()->value(1, "id").toLongLong(), QStringLiteral("Q4"), QStringLiteral("Q4"),
                        QStringLiteral("注销")};
    EXPECT_TRUE(cancelWithdrawal(DM->FDCon1, qikanTables(), q4, w->grid()->value(1, "zxid").toLongLong()).ok());
    open(QStringLiteral("Tfrmviewtodayzhuxiaoqikan"));
    EXPECT_EQ(column("qkbh"), QStringList({"Q5"}));
    EXPECT_TRUE(takeMessages().isEmpty());
}

TEST_F(TodayTest, DepositMovementsWithTheirSignsAndOwnReaderColumns)
{
    open(QStringLiteral("Tfrmviewtodayreaderyajin"));
    // The names are those stored with the movement, not the 二 and 一 in the reader table. R9 has a
    // movement today but no reader row, and is left out.
    EXPECT_EQ(column("dzxm"), QStringList({"旧名二", "旧名一"}));
    EXPECT_EQ(column("czje", true), QStringList({"-30.00", "100.00"}));
    w->grid()->updateFooter();
    // The refund counts as negative: -30 + 100 = 70. The 7 of R9 is not listed and so not summed.
    EXPECT_EQ(w->grid()->footerText("czje"), QStringLiteral("70.00"));
    EXPECT_TRUE(takeMessages().isEmpty());
}

} // namespace

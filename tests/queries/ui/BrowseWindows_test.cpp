/*
 * Drives the five browse windows and the loan search dialog as real Qt windows over rows written
 * by SQL, and checks grids, messages and shared globals afterwards. BrowseTest seeds the tables,
 * and LoanSearchTest builds on it by opening the book loan list before each test. Tests call the
 * window handlers directly, then read the grid column by column and take the messages collected so
 * far. Modal dialogs are handled by the onModal hook and questions by answer, so both must be set
 * before the call that leads to them. Globals such as SearchWhere, HandoverKey and LentBookOneItem
 * carry state between windows, which is why tests set them by hand.
 */
#include "catalogue/ui/CatalogueKinds.h"
#include "catalogue/ui/CatalogueListWindow.h"
#include "queries/ui/BrowseWindows.h"
#include "readers/ui/ReaderTree.h"
#include "shared/TDM.h"
#include "shared/db/QueryModel.h"
#include "shared/report/ReportEngine.h"
#include "shared/state.h"
#include "shared/ui/CategoryTree.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/FieldViewSet.h"
#include "shared/ui/ReportPreview.h"
#include "shared/ui/SearchDialog.h"
#include "support/ui/BrowseFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QTreeWidget>
#include <functional>
#include <memory>

using namespace zorvik;

namespace {

// Seeds a small set of rows whose statuses, codes and dates differ just enough for each filter to
// give a different result. Expected lists throughout the tests depend on these rows, so changing
// one means going through all the expectations.
class BrowseTest : public zorvik_test::BrowseFixture {
protected:
    void SetUp() override
    {
        BrowseFixture::SetUp();
        CurrentOperator = QStringLiteral("系统管理员");
        // Emptied first because the rows below use fixed ids 1 to 3 and the tree tests look nodes
        // up by their text.
        exec(QStringLiteral("DELETE FROM booklb"));
        // A is a top category (pid 0) with two children. The child code is Q followed by a quote,
        // doubled only for SQL, so a filter that pasted the code into its statement would break on
        // it.
        exec(QStringLiteral("INSERT INTO booklb (id, flh, flmc, pid, haschild) VALUES (1, 'A', '甲类', 0, 1),"
                            " (2, 'A1', '甲一', 1, 0), (3, 'Q''', '引号类', 1, 0)"));
        // B2's code B1A1 contains A1 without starting with A, which separates a match at the start
        // from a match anywhere. Two of the four books are not 在馆, giving two red rows.
        exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, flh, zt, tsjg, jccs) VALUES"
                            " ('B1', '一', 'A11', '在馆', 10, 1), ('B2', '二', 'B1A1', '借出', 20.5, 2),"
                            " ('B3', '三', 'C2', '遗失', 5, 0), ('B4', '四', 'Q''1', '在馆', 1, 0)"));
        exec(QStringLiteral("INSERT INTO qikan (qkbh, qkmc, flh, zt, qkjg) VALUES ('Q1', '刊一', 'A1', '在馆', 8)"));
        // The reader category also holds a quote, so filtering by it exercises the same quoting
        // case as the book category Q'.
        exec(QStringLiteral("INSERT INTO dzlb (lbmc) VALUES ('教''师')"));
        exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, dzxb, dzlb, zt, dzbm) VALUES"
                            " ('R1', '甲', '男', '普通读者', '正常', '一部'), ('R2', '乙', '女', '教''师', '挂失', '二部'),"
                            " ('R3', '丙', '男', '教''师', '正常', '一部')"));
        // Oldest first: B1 returned, B2 open, B3 lost and written off.
        exec(QStringLiteral("INSERT INTO lentbook (dzbh, tsbh, jsrq, jsjsr, yhrq, tszt, cqts, cqfk, sfzx) VALUES"
                            " ('R1', 'B1', '2026-01-02', '系统管理员', '2026-02-01', '已还', 3, 1.5, 0),"
                            " ('R2', 'B2', '2026-03-01', '系统管理员', '2026-04-01', '未还', 0, 0, 0),"
                            " ('R3', 'B3', '2026-03-05', '系统管理员', '2026-04-05', '遗失', 0, 0, 1)"));
        exec(QStringLiteral("INSERT INTO lentqikan (dzbh, qkbh, jcrq, yhrq, qkzt, sfzx) VALUES"
                            " ('R1', 'Q1', '2026-03-01', '2026-04-01', '未还', 0)"));
        // These flags are globals that outlive a window, so a value left by an earlier test would
        // open the loan lists on one item.
        LentBookOneItem = 0;
        LentQikanOneItem = 0;
    }
};

struct WindowCase {
    // A factory rather than a window, so that construction happens inside the loop, after
    // SearchWhere has been given its stale value.
    std::function<BrowseWindow*()> make;
    const char* caption;
    // Empty for a window without a LblRedHint label; the loan windows carry the hint in their
    // caption instead.
    const char* redHint;
    const char* subject;
    const char* templateName;
    // Text in front of the printed record count. The loan windows use four leading spaces and the
    // others two, so it can't be shared.
    const char* prefix;
    QStringList red; // the status of each row drawn red, in list order
    // Serves three checks: the rows on opening, the number in the printed count, and the rows
    // after a refresh.
    int rows;
};

TEST_F(BrowseTest, FrameOfEveryWindow)
{
    const QList<WindowCase> cases = {
        {[] { return new Tfrmviewallbook; }, "图书资料查询", "红色表示未在馆", "图书", "book", "  共打印记录数：",
         {"0", "1", "1", "0"}, 4},
        {[] { return new Tfrmviewallqikan; }, "期刊资料查询", "红色表示未在馆", "期刊", "qikan", "  共打印记录数：", {"0"}, 1},
        {[] { return new Tfrmviewallreader; }, "读者资料查询", "红色表示非“正常”状态", "读者", "reader",
         "  共打印记录数：", {"0", "1", "0"}, 3},
        {[] { return new Tfrmviewalllentbook; }, "图书借阅情况查询  (红色表示“未还”)", "", "借阅图书", "lentbook",
         "    共打印记录数：", {"1", "1", "0"}, 3},
        {[] { return new Tfrmviewalllentqikan; }, "期刊借阅情况查询  (红色表示“未还”)", "", "借阅期刊", "lentqikan",
         "    共打印记录数：", {"1"}, 1},
    };
    zorvik_test::installReportTemplates(folder());
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.caption);
        // Opening a window has to clear a search condition left behind by another one; a non-empty
        // value makes that visible.
        SearchWhere = QStringLiteral("stale");
        w.reset(c.make());
        w->show();
        QApplication::processEvents();
        EXPECT_EQ(SearchWhere, QString());
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.caption));
        auto* hint = w->findChild<QLabel*>(QStringLiteral("LblRedHint"));
        EXPECT_EQ(hint ? hint->text() : QString(), QString::fromUtf8(c.redHint));
        // An assertion that stops the test, since the loop below indexes the model up to c.rows.
        ASSERT_EQ(w->grid()->rowCount(), c.rows);
        QStringList red;
        // The model returns a foreground value only for a coloured row, so validity stands for
        // red. For the readers only R2, who is 挂失, gives "1", hence 0, 1, 0.
        for (int r = 0; r < c.rows; ++r)
            red << (w->grid()->model()->data(w->grid()->model()->index(r, 0), Qt::ForegroundRole).isValid() ? "1" : "0");
        EXPECT_EQ(red, c.red);

        EXPECT_EQ(printedCount(), QString::fromUtf8(c.prefix) + QString::number(c.rows));
        EXPECT_EQ(closedListMessages(), closedListTexts(QString::fromUtf8(c.subject)));
        // Run after the closed-list messages were collected, so the refresh must bring back the
        // full list whatever state the grid was left in.
        w->TBtnRefreshClick();
        EXPECT_EQ(w->grid()->rowCount(), c.rows);
        w->close();
        // The query belongs to the shared data module, not to the window, so closing the window
        // has to leave it inactive for the next user.
        EXPECT_FALSE(DM->FDQuery1.isActive());
    }
}

TEST_F(BrowseTest, CategoryTreeFiltersByLevelWithTheCodeBound)
{
    open<Tfrmviewallbook>();
    EXPECT_EQ(w->treeWidget()->currentItem()->text(0), QStringLiteral("书籍分类表"));
    // At the top level the code must match from the start: A finds A11 but not B1A1, although that
    // contains an A.
    click(QStringLiteral("A-甲类"));
    EXPECT_EQ(column(QStringLiteral("tsbh")), QStringList({"B1"}));
    // The expand handler is called directly on the parent before its children A1 and Q' are
    // clicked.
    w->tree()->TreeView1Expanding(node(QStringLiteral("A-甲类")));
    click(QStringLiteral("A1-甲一"));
    // At the second level the code may sit anywhere: A1 is found at the start of A11 and at the
    // end of B1A1.
    EXPECT_EQ(column(QStringLiteral("tsbh")), QStringList({"B1", "B2"}));
    click(QStringLiteral("Q'-引号类"));
    EXPECT_EQ(column(QStringLiteral("tsbh")), QStringList({"B4"}));
    click(QStringLiteral("书籍分类表"));
    EXPECT_EQ(column(QStringLiteral("tsbh")).size(), 4);
    EXPECT_TRUE(takeMessages().isEmpty());
}

TEST_F(BrowseTest, ReaderTreeOpensOnSexWithEveryReaderAndFiltersByExactText)
{
    open<Tfrmviewallreader>();
    // On opening, the group heading 性别 is current and all readers are listed. Clicking that same
    // heading later closes the grid, so the opening state differs from a click.
    EXPECT_EQ(w->treeWidget()->currentItem()->text(0), QStringLiteral("性别"));
    EXPECT_EQ(column(QStringLiteral("dzbh")), QStringList({"R1", "R2", "R3"}));
    click(QStringLiteral("男"));
    EXPECT_EQ(column(QStringLiteral("dzbh")), QStringList({"R1", "R3"}));
    click(QStringLiteral("读者类别"));
    // A heading has no value to filter by, so the list is closed instead of showing every reader.
    EXPECT_FALSE(w->grid()->isOpen());
    click(QStringLiteral("教'师"));
    EXPECT_EQ(column(QStringLiteral("dzbh")), QStringList({"R2", "R3"}));
    click(QStringLiteral("性别"));
    EXPECT_FALSE(w->grid()->isOpen());
    EXPECT_TRUE(takeMessages().isEmpty());
}

TEST_F(BrowseTest, SearchRewritesTheBrowseAndRefreshResetsTree)
{
    open<Tfrmviewallbook>();
    // Set to a non-zero value to show that launching the search from this window puts it back to
    // 0.
    BookSearchForManage = 1;
    click(QStringLiteral("A-甲类"));
    onModal = [](QDialog* d) {
        // Title 三 belongs to B3 with code C2, outside category A. Finding it proves that the
        // search replaces the category condition instead of adding to it.
        d->findChild<QLineEdit*>(QStringLiteral("Edttsmc"))->setText(QStringLiteral("三"));
        static_cast<SearchDialog*>(d)->BtnSearchClick();
    };
    w->TBtnSearchClick();
    EXPECT_EQ(BookSearchForManage, 0);
    EXPECT_EQ(column(QStringLiteral("tsbh")), QStringList({"B3"}));
    // The tree keeps its selection after a search, so it may point at a category the list no
    // longer follows; only the refresh brings both back together.
    EXPECT_EQ(w->treeWidget()->currentItem()->text(0), QStringLiteral("A-甲类"));
    w->TBtnRefreshClick();
    EXPECT_EQ(column(QStringLiteral("tsbh")).size(), 4);
    EXPECT_EQ(w->treeWidget()->currentItem()->text(0), QStringLiteral("书籍分类表"));
}

TEST_F(BrowseTest, LoanBrowseNewestFirstWithWriteOffTicked)
{
    open<Tfrmviewalllentbook>();
    EXPECT_EQ(takeMessages(), QStringList());
    // The loans were inserted in date order, so the expected order is exactly the reverse of
    // insertion.
    EXPECT_EQ(column(QStringLiteral("tsbh")), QStringList({"B3", "B2", "B1"}));
    // The loan rows hold only the reader number; the names have to come from the reader table.
    EXPECT_EQ(column(QStringLiteral("dzxm")), QStringList({"丙", "乙", "甲"}));
    QueryModel* m = w->grid()->model();
    const int sfzx = m->fieldIndex(QStringLiteral("sfzx"));
    // Row 0 is B3, the loan with sfzx 1. The field shows as a check box, and its display text must
    // be empty so that no digit stands beside the tick.
    EXPECT_EQ(m->data(m->index(0, sfzx), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(m->data(m->index(1, sfzx), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_EQ(m->data(m->index(0, sfzx), Qt::DisplayRole).toString(), QString());
    // Only B1 has a fine, so 1.5 + 0 + 0 is shown with two decimals.
    EXPECT_EQ(w->grid()->footerText(QStringLiteral("cqfk")), QStringLiteral("1.50"));
}

TEST_F(BrowseTest, CatalogueListsOpenTheLoanBrowseForOneItemUntilRefresh)
{
    struct Case {
        const CatalogueKind& kind;
        QString number;
        int row;
        // Points at the global that limits the loan list to one item, so the hook can read it
        // after the refresh.
        uint8_t* flag;
        QString field;
        int all;
    };
    for (const Case& c : {Case{bookKind(), "B2", 1, &LentBookOneItem, "tsbh", 3},
                          Case{qikanKind(), "Q1", 0, &LentQikanOneItem, "qkbh", 1}}) {
        SCOPED_TRACE(c.number.toStdString());
        CatalogueListWindow list(c.kind);
        list.show();
        QApplication::processEvents();
        // The launcher works on the current row, so the row is set and its number confirmed before
        // the loan list is opened.
        list.grid()->setCurrentRow(c.row);
        ASSERT_EQ(list.grid()->currentValue(c.field).toString(), c.number);
        QStringList seen, afterRefresh;
        onModal = [&](QDialog* d) {
            auto* browse = qobject_cast<BrowseWindow*>(d);
            // Inside the lambda a failed assertion leaves only the lambda, so the comparisons
            // after the launcher would then fail on the empty lists.
            ASSERT_NE(browse, nullptr);
            browse->show();
            QApplication::processEvents();
            seen << browse->grid()->value(0, c.field).toString() << QString::number(browse->grid()->rowCount());
            browse->TBtnRefreshClick();
            // Makes the model complete its count first, since rowCount is compared with the full
            // number of loans.
            browse->grid()->model()->ensureCount();
            afterRefresh << QString::number(browse->grid()->rowCount()) << QString::number(*c.flag);
            // Ends the modal call so that the launcher returns. For B2 the hook has by then
            // recorded "B2", "1" and, after the refresh, "3", "0".
            d->reject();
        };
        list.TBtnViewLentInfoClick();
        EXPECT_EQ(seen, QStringList({c.number, "1"}));
        EXPECT_EQ(afterRefresh, QStringList({QString::number(c.all), "0"}));
        // The hook refers to locals of this pass, so it is cleared before they go out of scope.
        onModal = {};
    }
}

TEST_F(BrowseTest, LoanColumnEditorRefusesMandatoryAndSavedLayoutIsApplied)
{
    open<Tfrmviewalllentbook>();
    onModal = [&](QDialog* d) {
        auto* ed = qobject_cast<FieldViewSet*>(d);
        ASSERT_TRUE(ed);
        EXPECT_EQ(ed->objectName(), QStringLiteral("Tfrmviewlentbookfieldset"));
        QListWidget* shown = ed->shownList();
        // Sets the selection of every item, so exactly the two named columns are selected whatever
        // was selected before.
        for (int i = 0; i < shown->count(); ++i)
            shown->item(i)->setSelected(shown->item(i)->text() == QStringLiteral("附件")
                                        || shown->item(i)->text() == QStringLiteral("读者姓名"));
        ed->BitBtn2Click();
        ed->BtnokClick();
    };
    w->Pop_Grid_FieldViewClick();
    onModal = {};
    // 读者姓名 comes first in the list: the walk stops there and 附件 stays.
    EXPECT_EQ(messages.value(0).title, QStringLiteral("提醒"));
    EXPECT_TRUE(messages.value(0).text.startsWith(QStringLiteral("借出日期、借出经手人")));
    // 附件 could have been hidden by itself; it is still marked as shown even though the editor was
    // confirmed with OK.
    EXPECT_EQ(scalar(QStringLiteral("SELECT is_show FROM fieldshow WHERE table_name='lentbook' AND field_name='fujian'")).toInt(), 1);

    QTableView* view = w->grid()->view();
    const int cbs = w->grid()->model()->fieldIndex(QStringLiteral("cbs"));
    view->setColumnWidth(cbs, 171);
    w->Pop_Grid_SaveClick();
    EXPECT_EQ(lastMessage().text, QStringLiteral("借阅图书资料表格属性保存成功！"));
    // Only a departure from 120 is checked here, as the stored figure need not equal the pixel
    // width. The reopened window proves the round trip by coming back at 171.
    EXPECT_NE(scalar(QStringLiteral("SELECT f_width FROM fieldshow WHERE table_name='lentbook' AND field_name='cbs'")).toInt(), 120);
    open<Tfrmviewalllentbook>();
    EXPECT_EQ(w->grid()->view()->columnWidth(w->grid()->model()->fieldIndex(QStringLiteral("cbs"))), 171);
}

TEST_F(BrowseTest, LossLauncherRefusesThenAsksThenHandsOver)
{
    open<Tfrmviewalllentbook>();
    exec(QStringLiteral("UPDATE pass SET view_lentbook_lostfakuan = 0 WHERE czy = '系统管理员'"));
    takeMessages();
    // Row 2 is B1, which is returned. Without the right the refusal is about permission, so the
    // right is checked before the status of the loan.
    w->grid()->setCurrentRow(2);
    auto* loans = static_cast<LoanBrowseWindow*>(w.get());
    loans->TBtnlost_fakuanClick();
    exec(QStringLiteral("UPDATE pass SET view_lentbook_lostfakuan = 1 WHERE czy = '系统管理员'"));
    loans->TBtnlost_fakuanClick();
    EXPECT_EQ(lastMessage().title, QStringLiteral("提醒"));
    // Row 1 is B2, still open, so the question is asked. Answering no must leave BookLostPrefilled
    // false.
    w->grid()->setCurrentRow(1);
    answer = QMessageBox::No;
    BookLostPrefilled = false;
    loans->TBtnlost_fakuanClick();
    EXPECT_FALSE(BookLostPrefilled);
    answer = QMessageBox::Yes;
    QString shown;
    // Records which form opened and the book number on it, showing that the selected row reached
    // the form.
    onModal = [&](QDialog* d) { shown = d->objectName() + u' ' + d->findChild<QLabel*>(QStringLiteral("Lbltsbh"))->text(); };
    loans->TBtnlost_fakuanClick();
    onModal = {};
    EXPECT_TRUE(BookLostPrefilled);
    EXPECT_EQ(shown, QStringLiteral("Tfrmbooklost B2"));
    EXPECT_EQ(takeMessages(),
              QStringList({"对不起，您没有这个权限！", "该图书已经归还了，不能再从借阅图书资料里遗失！",
                           "读者【乙】所借图书〖B2〗，《二》遗失罚款，确认吗？",
                           "读者【乙】所借图书〖B2〗，《二》遗失罚款，确认吗？"}));
    // With the grid closed there is no current row to work on, and the launcher says so without
    // asking anything.
    w->grid()->close();
    loans->TBtnlost_fakuanClick();
    EXPECT_EQ(lastMessage().text, QStringLiteral("表格内没有可操作“遗失罚款”的图书数据！"));
}

} // namespace

#include "queries/ui/LoanSearchDialog.h"
#include "shared/Environment.h"
#include "shared/FakeIcReader.h"
#include "shared/IcReaderLibrary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QRadioButton>

namespace {

class LoanSearchTest : public BrowseTest {
protected:
    void SetUp() override
    {
        BrowseTest::SetUp();
        open<Tfrmviewalllentbook>();
    }
    // A dialog shown with its presets, its fields set by `fill`, then searched.
    QStringList search(const std::function<void(LoanSearchDialog&)>& fill, bool exact = false)
    {
        Tfrmviewalllentbook_search d(w.get());
        d.show();
        QApplication::processEvents();
        (exact ? d.Opt2 : d.Opt1)->setChecked(true);
        // Runs after the presets and the match mode are set, so a test can override either.
        fill(d);
        d.BtnSearchClick();
        return column(QStringLiteral("tsbh"));
    }
    static void set(LoanSearchDialog& d, const char* name, const QString& text)
    {
        // Tries a line edit first and then an editable combo box. The name must belong to one of
        // the two, as the second lookup is used without a check.
        if (auto* e = d.findChild<QLineEdit*>(QLatin1String(name)))
            e->setText(text);
        else
            d.findChild<QComboBox*>(QLatin1String(name))->setEditText(text);
    }
    static void op(LoanSearchDialog& d, const char* name, int index) { d.findChild<QComboBox*>(QLatin1String(name))->setCurrentIndex(index); }
};

TEST_F(LoanSearchTest, EachFieldKindInBothModes)
{
    struct Case {
        const char* field;
        const char* text;
        bool exact;
        QStringList found;
    };
    // 一 is part of 一部, so it finds the loans of R1 and R3 in the partial mode and nothing in the
    // exact one. The sfzx choices give the same result as a flag would, whatever the mode.
    const QList<Case> cases = {
        {"Edttsmc", "二", true, {"B2"}},
        {"Edttsbh", "B", false, {"B3", "B2", "B1"}},
        {"Edttsbh", "B", true, {}},
        {"Cmbdept", "一", false, {"B3", "B1"}},
        {"Cmbdept", "一", true, {}},
        {"Cmbtszt", "遗失", true, {"B3"}},
        {"Cmbsfzx", "已注销", false, {"B3"}},
        {"Cmbsfzx", "未注销", false, {"B2", "B1"}},
        {"Cmbjcjsr", "系统管理员", true, {"B3", "B2", "B1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        EXPECT_EQ(search([&](LoanSearchDialog& d) { set(d, c.field, QString::fromUtf8(c.text)); }, c.exact), c.found);
    }
    // Overdue conditions never match an open loan, even at ">= 0".
    EXPECT_EQ(search([](LoanSearchDialog& d) { op(d, "Cmbcqts_tj", 5); }), QStringList({"B1"}));
    EXPECT_EQ(search([](LoanSearchDialog& d) {
                  op(d, "Cmbcqfk_tj", 1);
                  set(d, "Edtcqfk", QStringLiteral("1.5"));
              }),
              QStringList({"B1"}));
    // B1 costs exactly 10 and stays out, so index 3 is a strict "greater than"; only B2 at 20.5 is
    // found.
    EXPECT_EQ(search([](LoanSearchDialog& d) {
                  op(d, "Cmbprice_tj", 3);
                  set(d, "Edtprice", QStringLiteral("10"));
              }),
              QStringList({"B2"}));
    exec(QStringLiteral("INSERT INTO lentbook (dzbh, tsbh, jsrq, tszt, sfzx) VALUES ('R1', 'B4', :d, '未还', 0)"),
         {{"d", today().toString(QStringLiteral("yyyy-MM-dd"))}});
    // Ticking the box applies the preset lending dates, which take in today but none of the seeded
    // loans.
    EXPECT_EQ(search([](LoanSearchDialog& d) { d.findChild<QCheckBox*>(QStringLiteral("Chk_jcrq"))->setChecked(true); }),
              QStringList({"B4"}));
    EXPECT_TRUE(takeMessages().isEmpty());
}

TEST_F(LoanSearchTest, RefusalsLeaveTheListAndTheOneItemModeIsIgnored)
{
    HandoverKey = QStringLiteral("B2");
    LentBookOneItem = 1;
    // Called by hand because the window was already shown in SetUp, before the one-item mode was
    // switched on.
    w->FormShow();
    ASSERT_EQ(column(QStringLiteral("tsbh")), QStringList({"B2"}));
    const QList<std::function<void(LoanSearchDialog&)>> refused = {
        [](LoanSearchDialog& d) {
            op(d, "Cmbprice_tj", 1);
            set(d, "Edtprice", QString());
        },
        [](LoanSearchDialog& d) {
            op(d, "Cmbcqts_tj", 1);
            set(d, "Edtcqts", QString());
        },
        [](LoanSearchDialog& d) {
            op(d, "Cmbcqfk_tj", 1);
            set(d, "Edtcqfk", QString());
        },
        [](LoanSearchDialog& d) { set(d, "Cmbsfzx", QStringLiteral("是")); },
    };
    // A refused search must leave the single B2 row in place; had it run, all three loans could
    // have appeared.
    for (const auto& fill : refused)
        EXPECT_EQ(search(fill), QStringList({"B2"}));
    EXPECT_EQ(takeMessages(), QStringList({"请输入图书价格！", "请输入超期天数！", "请输入超期罚款金额！",
                                           "请在“是否注销”下拉栏内选取！"}));
    // An empty search lists every loan although the one-item flag stays 1. Only the refresh clears
    // the flag.
    EXPECT_EQ(search([](LoanSearchDialog&) {}), QStringList({"B3", "B2", "B1"}));
    EXPECT_EQ(LentBookOneItem, 1);
    w->TBtnRefreshClick();
    EXPECT_EQ(LentBookOneItem, 0);
}

TEST_F(LoanSearchTest, F8PutsTheCardNumberIntoTheReaderField)
{
    FakeIcReader fake;
    fake.card = 0x12345;
    setIcReader(&fake);
    // Switched on before the dialog is built, because its caption already shows the F8 hint.
    exec(QStringLiteral("UPDATE zvset SET Is_IC_Read = 1"));
    Tfrmviewalllentbook_search d(w.get());
    d.show();
    QApplication::processEvents();
    EXPECT_TRUE(d.windowTitle().endsWith(QStringLiteral("  --按F8键读IC卡")));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier);
    // The key goes to the name field, yet the card number lands in the number field, in decimal:
    // 0x12345 becomes 74565.
    QCoreApplication::sendEvent(d.findChild<QLineEdit*>(QStringLiteral("Edtdzxm")), &press);
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("Edtdzbh"))->text(), QString::number(0x12345));
    d.close();
    // The fake lives on the stack, so the global pointer to it is cleared before it goes away.
    setIcReader(nullptr);
}

} // namespace

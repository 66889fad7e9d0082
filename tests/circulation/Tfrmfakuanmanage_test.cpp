/*
 * Drives the fine ledger window, its collection dialog and its search dialog as an operator would,
 * against a seeded database. Handlers are called directly; a dialog opened on the way is worked by
 * the function in onModal, questions are answered from answer, and the texts shown are collected
 * until takeMessages() empties them. Because of that, onModal has to be set before the click that
 * opens the dialog, and leftover messages would show up in the next comparison. Results are
 * checked both in the grid and in the tables behind it.
 */
#include "circulation/FineRows.h"
#include "circulation/Fines.h"
#include "circulation/Tfrmfakuanmanage.h"
#include "circulation/Tfrmfakuanmanage_fk.h"
#include "circulation/Tfrmfakuanmanage_search.h"
#include "shared/FakeIcReader.h"
#include "shared/TDM.h"
#include "shared/ui/IcCardReader.h"
#include "shared/db/QueryModel.h"
#include "shared/state.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/FieldViewSet.h"
#include "support/ui/GridSelection.h"
#include "support/ui/WindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTreeWidget>
#include <memory>

using namespace zorvik;

namespace {

// Fixture with two readers, five fines and an open ledger window. The helpers work on the window's
// grid and tree, so a test can name rows by item number and tree nodes by their text.
class FineLedgerTest : public FineRows<zorvik_test::WindowFixture> {
protected:
    void SetUp() override
    {
        FineRows::SetUp();
        // 1 grants a right; tests take rights away by writing other values.
        exec(QStringLiteral("UPDATE pass SET sjgl_fakuanmanage_fk=1, sjgl_fakuanmanage_delete=1, sjgl_fakuanmanage_report_designer=1, "
                            "sjgl_fakuanmanage_setgird=1, sjgl_fakuanmanage_savegird=1"));
        addReader(QStringLiteral("R1"), QStringLiteral("张三"), QStringLiteral("10"));
        addReader(QStringLiteral("R2"), QStringLiteral("李四"), QStringLiteral("5"));
        // ids 1..5, listed 5 first; F3's reader is gone.
        addFine(QStringLiteral("R1"), QStringLiteral("B1"), QStringLiteral("图书逾期归还"), kFineDeferred, QStringLiteral("2.5"),
                QStringLiteral("图书"), QStringLiteral("2026-03-01"));
        addFine(QStringLiteral("R2"), QStringLiteral("Q1"), QStringLiteral("期刊遗失"), kFineCash, QStringLiteral("20"),
                QStringLiteral("期刊"));
        addFine(QStringLiteral("GONE"), QStringLiteral("B9"), QStringLiteral("图书遗失"), kFineDeferred, QStringLiteral("9"));
        addFine(QStringLiteral("R1"), QStringLiteral("B2"), QStringLiteral("图书遗失"), kFineDeferred, QStringLiteral("35"));
        addFine(QStringLiteral("R2"), QStringLiteral("B3"), QStringLiteral("图书逾期归还"), kFineFromDeposit, QStringLiteral("1.25"),
                QStringLiteral("图书"), QStringLiteral("2026-03-02"));
        // Created after the seeds, so its first list already holds them.
        w = std::make_unique<Tfrmfakuanmanage>();
        w->show();
        QApplication::processEvents();
        // Drops whatever opening the window reported, so that each test starts with no messages.
        takeMessages();
    }
    void TearDown() override
    {
        // The window goes first, while the fixture and its database are still there.
        w.reset();
        FineRows::TearDown();
    }
    DataGrid* grid() { return w->grid(); }
    QStringList items() { return zorvik_test::gridColumn(grid(), QStringLiteral("zlid")); }
    QTreeWidgetItem* node(const QString& text) { return zorvik_test::treeNode(w->treeWidget(), text); }
    // Selects a tree node by its text and lets pending events run, so the list has followed before
    // the test reads it.
    void choose(const char* text)
    {
        w->treeWidget()->setCurrentItem(node(QString::fromUtf8(text)));
        QApplication::processEvents();
    }
    // Asks the model for the text colour of a row, so nothing has to be painted. Pure red marks a
    // fine still to be paid.
    bool red(int row)
    {
        QueryModel* m = grid()->model();
        return m->data(m->index(row, m->fieldIndex(QStringLiteral("zlid"))), Qt::ForegroundRole).value<QColor>()
            == QColor(255, 0, 0);
    }
    // Selects exactly the given rows and makes the first of them current. NoUpdate matters in the
    // last step, since moving the current index must not disturb the selection. The list must not
    // be empty, because its first element is read.
    void select(std::initializer_list<int> rows)
    {
        auto* sm = grid()->view()->selectionModel();
        sm->clearSelection();
        for (int r : rows)
            sm->select(grid()->model()->index(r, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        sm->setCurrentIndex(grid()->model()->index(*rows.begin(), 1), QItemSelectionModel::NoUpdate);
    }
    // Collection through the dialog: amount and way index, then 确定.
    void collectWith(const QString& amount, int way)
    {
        // Captures by value, as the function stays in onModal after this helper has returned. Way
        // 0 takes the fine from the deposit, way 1 is cash.
        onModal = [amount, way](QDialog* d) {
            auto* fk = qobject_cast<Tfrmfakuanmanage_fk*>(d);
            ASSERT_TRUE(fk);
            fk->Edtssfj->setText(amount);
            fk->Cmbzffs->setCurrentIndex(way);
            fk->BtnSureClick();
        };
        w->TBtnFakuanClick();
    }
    std::unique_ptr<Tfrmfakuanmanage> w;
};

// Five fines are seeded but four are listed: B9 belongs to a reader that does not exist and drops
// out of the join with the reader table.
TEST_F(FineLedgerTest, ListsJoinedFinesNewestFirstWithRedRowsFooterAndTree)
{
    EXPECT_EQ(w->windowTitle(), QStringLiteral("罚款管理"));
    EXPECT_EQ(w->treeWidget()->currentItem()->text(0), QStringLiteral("资料类别"));
    EXPECT_TRUE(w->treeWidget()->currentItem()->isExpanded());
    EXPECT_EQ(items(), QStringList({"B3", "B2", "Q1", "B1"}));
    EXPECT_EQ(grid()->visibleColumns().size(), 21);
    EXPECT_EQ(grid()->value(0, QStringLiteral("dzxm")).toString(), QStringLiteral("李四"));
    // Rows 1 and 3 are B2 and B1, the two deferred fines; the paid ones keep their normal colour.
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(red(r), r == 1 || r == 3) << r;
    QueryModel* m = grid()->model();
    EXPECT_EQ(m->data(m->index(0, m->fieldIndex(QStringLiteral("fkje")))).toString(), QStringLiteral("1.25"));
    grid()->updateFooter();
    EXPECT_EQ(grid()->footerLabelText(), QStringLiteral("合计："));
    EXPECT_EQ(grid()->footerCountText(), QStringLiteral("4"));
    // 1.25 + 35 + 20 + 2.50 = 58.75. The fine of 9 for B9 is left out of the sum just as it is
    // left out of the list.
    EXPECT_EQ(grid()->footerText(QStringLiteral("fkje")), QStringLiteral("58.75"));
    EXPECT_EQ(grid()->footerText(QStringLiteral("price")), QStringLiteral("140.00"));

    // Leaf nodes filter the list, while group nodes such as 罚金支付 close it. That is why open is
    // checked apart from the rows: a closed list and an empty result both have no items.
    const struct {
        const char* node;
        QStringList want;
        bool open;
    } cases[] = {
        {"期刊", {"Q1"}, true},           {"罚款原因", {}, false},      {"图书遗失", {"B2"}, true},
        {"罚金支付", {}, false},          {"以后再罚", {"B2", "B1"}, true}, {"所有罚款记录", {"B3", "B2", "Q1", "B1"}, true},
        {"资料类别", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        choose(c.node);
        EXPECT_EQ(grid()->isOpen(), c.open);
        EXPECT_EQ(items(), c.want);
    }
    // A group: every button says the list is empty, in its own words.
    w->TBtnFakuanClick();
    w->TBtnDeleteClick();
    w->TBtnExcelClick();
    w->TBtnPrintClick();
    EXPECT_EQ(takeMessages(), QStringList({"表格内没有要罚款的记录！", "表格内没有要删除的罚款记录！", "表格内没有要导出的罚款资料数据！",
                                           "当前表格内没有要打印的罚款信息数据！"}));
}

// Sets the rights to 2, which must refuse just as 0 does. The order of the checks shows in which
// message appears when two conditions fail at once.
TEST_F(FineLedgerTest, EachActionChecksInItsOrderAndOnlyOneGrantsARight)
{
    // Collect: the right before the rows; delete: the rows before the right.
    exec(QStringLiteral("UPDATE pass SET sjgl_fakuanmanage_fk=2, sjgl_fakuanmanage_delete=2, sjgl_fakuanmanage_report_designer=2"));
    // A group node, so there are no rows: collecting still complains about the right, deleting
    // about the empty list.
    choose("罚金支付");
    w->TBtnFakuanClick();
    w->TBtnDeleteClick();
    choose("所有罚款记录");
    w->TBtnDeleteClick();
    // Design: the template before the right; print: the rows before the template.
    w->TBtnReportDesigeClick();
    EXPECT_EQ(takeMessages(), QStringList({"对不起，您没有这个权限！", "表格内没有要删除的罚款记录！", "对不起，您没有这个权限！",
                                           "找不到报表文件“fakuan.fr3”，重新安装软件可能会解决问题。"}));
    // With the templates in place the same click gets past the file check and now fails on the
    // right.
    zorvik_test::installReportTemplates(folder());
    w->TBtnReportDesigeClick();
    EXPECT_EQ(takeMessages(), QStringList({"对不起，您没有这个权限！"}));
    // Printing does not depend on the designer right, which is still 2 here: one dialog opens and
    // no message appears.
    QStringList opened;
    onModal = [&](QDialog* d) {
        opened << d->objectName();
        d->reject();
    };
    w->TBtnPrintClick();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(takeMessages().isEmpty());

    exec(QStringLiteral("UPDATE pass SET sjgl_fakuanmanage_fk=1"));
    // Row 0 is B3, already paid from the deposit, so the right is granted but the fine is refused.
    grid()->setCurrentRow(0);
    w->TBtnFakuanClick();
    EXPECT_EQ(takeMessages(), QStringList({"该罚款记录已经支付过罚金了！"}));
}

// With no rows selected the current one is deleted, and with several the question gives their
// number. Answering No must leave the list untouched.
TEST_F(FineLedgerTest, DeletesOneOrTheSelectedRowsAfterTheQuestion)
{
    answer = QMessageBox::No;
    grid()->setCurrentRow(1);
    w->TBtnDeleteClick();
    EXPECT_EQ(takeMessages(), QStringList({"确实要删除当前选中的这条罚款记录吗？"}));
    EXPECT_EQ(items().size(), 4);
    answer = QMessageBox::Yes;
    // A loss record for B2, which must outlive the deletion of its fine.
    addLoss(QStringLiteral("lostbook"), QStringLiteral("R1"), QStringLiteral("B2"), QStringLiteral("35"));
    // Rows 0, 1 and 3 are B3, B2 and B1, which leaves Q1.
    select({0, 1, 3});
    w->TBtnDeleteClick();
    EXPECT_EQ(takeMessages(), QStringList({"确实要删除这些选择的罚款数据吗？  (共：3条)", "所选罚款记录删除成功！"}));
    EXPECT_EQ(items(), QStringList({"Q1"}));
    // B9 never showed in the list, so it is still in the table next to Q1.
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(zlid) from (select zlid from fakuan order by zlid)")).toString(), QStringLiteral("B9,Q1"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from lostbook")).toInt(), 1);
    // 10 + 5: deleting a fine pays nothing back, not even for B3, which was taken from the
    // deposit.
    EXPECT_EQ(money(QStringLiteral("select sum(syyj) from reader")), QStringLiteral("15.00"));
    grid()->setCurrentRow(0);
    w->TBtnDeleteClick();
    EXPECT_EQ(items(), QStringList());
}

// Collects B2 from the deposit with the filter on deferred fines, then tries B1 after it was paid
// elsewhere. The first must update the row, the footer, the reader and the loss record together;
// the second must change none of them.
TEST_F(FineLedgerTest, CollectionChangesTheRowInPlaceAndKeepsTheFilter)
{
    addLoss(QStringLiteral("lostbook"), QStringLiteral("R1"), QStringLiteral("B2"), QStringLiteral("35"));
    choose("以后再罚");
    grid()->setCurrentRow(0);
    QStringList labels;
    onModal = [&](QDialog* d) {
        auto* fk = qobject_cast<Tfrmfakuanmanage_fk*>(d);
        ASSERT_TRUE(fk);
        // Collects what the dialog shows before anything is typed; the way of payment is still
        // blank.
        labels << fk->Lblreaderid->text() << fk->Lbldzxm->text() << fk->Lblsyyj->text() << fk->Lblysfj->text()
               << fk->Edtssfj->text() << fk->Lblshrq->text() << fk->Cmbzffs->currentText();
        // Nothing chosen, then a typed amount lower than due, from the deposit.
        fk->BtnSureClick();
        // 30 is less than the 35 due. The operator may lower the amount, and the typed figure is
        // what gets charged and stored.
        fk->Edtssfj->setText(QStringLiteral("30"));
        fk->Cmbzffs->setCurrentIndex(0);
        fk->BtnSureClick();
    };
    // Changed after the list was read. The dialog has to show 8.00 and not the seeded 10.00, so it
    // must fetch the deposit when it opens.
    exec(QStringLiteral("UPDATE reader SET syyj=8 WHERE dzbh='R1'")); // read fresh
    EXPECT_EQ(grid()->footerText(QStringLiteral("fkje")), QStringLiteral("37.50"));
    w->TBtnFakuanClick();
    EXPECT_EQ(labels, QStringList({"R1", "张三", "8.00", "35.00", "35.00", "", ""}));
    // The first click stops at the missing way and leaves the dialog open, so the second click can
    // go on to the question.
    EXPECT_EQ(takeMessages(), QStringList({"请选择罚金支付方式！", "确实要收取读者〖张三〗的罚金【30】元吗？\r\r罚金支付方式为：从押金里扣。",
                                           "操作成功！"}));
    // B2 is no longer deferred, yet it stays in the list filtered on deferred fines until that
    // list is read again.
    EXPECT_EQ(items(), QStringList({"B2", "B1"}));
    // The footer follows the row changed in place.
    EXPECT_EQ(grid()->footerText(QStringLiteral("fkje")), QStringLiteral("32.50"));
    EXPECT_EQ(grid()->currentRow(), 0);
    EXPECT_FALSE(red(0));
    EXPECT_EQ(grid()->value(0, QStringLiteral("fjzf")).toString(), kFineFromDeposit);
    EXPECT_EQ(grid()->value(0, QStringLiteral("fkrq")).toString(), QStringLiteral("2026-12-17"));
    EXPECT_EQ(grid()->value(0, QStringLiteral("fkjsr")).toString(), CurrentOperator);
    // 8 − 30 = -22: the deposit may go below zero.
    EXPECT_EQ(money(QStringLiteral("select syyj from reader where dzbh='R1'")), QStringLiteral("-22.00"));
    // The loss record of the item takes over the collected amount and the way, so it agrees with
    // the fine.
    EXPECT_EQ(text(QStringLiteral("select printf('%.2f', fkje) || fjzf from lostbook")), QStringLiteral("30.00从押金里扣"));

    // Collected elsewhere meanwhile: the error, the dialog stays, nothing changes.
    grid()->setCurrentRow(1);
    // Starts as true, so the check below also fails if the dialog never opens.
    bool accepted = true;
    onModal = [&](QDialog* d) {
        auto* fk = qobject_cast<Tfrmfakuanmanage_fk*>(d);
        // Plays a second desk: the fine is paid after the dialog opened but before it is
        // confirmed, so the state must be checked again when saving.
        exec(QStringLiteral("UPDATE fakuan SET fjzf='现金支付' WHERE zlid='B1'"));
        fk->Cmbzffs->setCurrentIndex(0);
        fk->BtnSureClick();
        accepted = fk->result() == QDialog::Accepted;
    };
    w->TBtnFakuanClick();
    EXPECT_FALSE(accepted);
    EXPECT_EQ(takeMessages().last(), QStringLiteral("该罚款记录已经支付过罚金了！"));
    EXPECT_EQ(money(QStringLiteral("select syyj from reader where dzbh='R1'")), QStringLiteral("-22.00"));
    // The row still shows the state it was read in, as the refused collection does not refresh the
    // list.
    EXPECT_TRUE(red(1));
}

// A list longer than its first page takes its footer from what the database
// keeps; a fine collected there stays listed as it is shown, and so does
// every row below it: the count holds and the sum moves by what was received
// beyond the fine due, wherever the collected row lies.
TEST_F(FineLedgerTest, ACollectionOnALongListKeepsItsRowsAndMovesTheSumByTheDifference)
{
    // Adds 300 deferred fines in one statement, enough for the list to run past a page; the guard
    // in the loop makes sure of that.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
                        " INSERT INTO fakuan (fkyy, fjzf, fkje, dzbh, zlid, price, zllb) SELECT '图书逾期归还', :w, 2.5, 'R2',"
                        " 'L' || i, 35, '图书' FROM n"),
         {{QStringLiteral("w"), kFineDeferred}});
    addFine(QStringLiteral("R1"), QStringLiteral("NEW"), QStringLiteral("图书逾期归还"), kFineDeferred, QStringLiteral("3"));
    // The footer shows … until its count has arrived, so wait for a real figure before reading it.
    const auto footerShown = [&] {
        zorvik_test::waitUntil([&] { return grid()->footerCountText() != QStringLiteral("…"); });
        return grid()->footerCountText();
    };
    // Compares in whole cents, since sums of doubles need not be exactly equal.
    const auto cents = [&](const QString& field) { return qRound(grid()->footerText(field).toDouble() * 100); };
    // The row collected, counted from the top; -1 is the last.
    const struct {
        const char* node;
        int row;
    } cases[] = {{"以后再罚", 0}, {"以后再罚", -1}, {"所有罚款记录", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " row " + std::to_string(c.row));
        // Two passes use the same node, and selecting the node that is already current signals no
        // change. The refresh makes each pass start from a newly read list.
        w->TBtnRefreshClick();
        choose(c.node);
        const QString count = footerShown();
        // If the list fitted on one page, the test would pass without touching the case it is
        // meant for.
        ASSERT_GT(count.toInt(), QueryModel::pageSize);
        ASSERT_EQ(grid()->rowCount(), count.toInt());
        const int fines = cents(QStringLiteral("fkje"));
        const int prices = cents(QStringLiteral("price"));
        const int last = grid()->rowCount() - 1;
        // Remembers the record in the last row, to show later that no row has shifted.
        const qint64 lastId = grid()->value(last, QStringLiteral("id")).toLongLong();
        const int row = c.row < 0 ? last : c.row;
        grid()->setCurrentRow(row);
        const int due = qRound(grid()->value(row, QStringLiteral("fkje")).toDouble() * 100);
        collectWith(QStringLiteral("5.00"), 1);
        EXPECT_EQ(takeMessages().last(), QStringLiteral("操作成功！"));
        EXPECT_EQ(footerShown(), count);
        // The footer moves by the difference alone: 500 cents received less what was due. Prices
        // have no part in a collection, so their sum stays.
        EXPECT_EQ(cents(QStringLiteral("fkje")), fines + 500 - due);
        EXPECT_EQ(cents(QStringLiteral("price")), prices);
        EXPECT_EQ(grid()->rowCount(), count.toInt());
        // If the collected row had dropped out of the filtered list, a different record would be
        // found here, or none.
        EXPECT_EQ(grid()->value(last, QStringLiteral("id")).toLongLong(), lastId);
        EXPECT_EQ(grid()->value(row, QStringLiteral("fjzf")).toString(), kFineCash);
        EXPECT_FALSE(red(row));
    }
}

// The validator must turn away wrong input while it is being typed, but let through unfinished
// text such as an empty field, "3." or ".5". That is why the check is for not being Invalid
// instead of for being Acceptable.
TEST_F(FineLedgerTest, AmountFieldTakesBoundedAmountsOnly)
{
    Tfrmfakuanmanage_fk d({{QStringLiteral("fkje"), 2.5}});
    const QValidator* v = d.Edtssfj->validator();
    for (const char* good : {"12.50", "0", "", "3.", "123456.78", ".5"}) {
        QString s = QString::fromLatin1(good);
        int pos = 0;
        EXPECT_NE(v->validate(s, pos), QValidator::Invalid) << good;
    }
    // Past six whole digits or two decimals: a card or an ISBN, never an amount.
    for (const char* bad : {"-1", "1.2.3", "1a", "1,5", "1234567", "1.234", "20230002", "9787111000012"}) {
        QString s = QString::fromLatin1(bad);
        int pos = 0;
        EXPECT_EQ(v->validate(s, pos), QValidator::Invalid) << bad;
    }
    // The amount due is filled in with two decimals, but no way is preselected, so the operator
    // has to choose one.
    EXPECT_EQ(d.Edtssfj->text(), QStringLiteral("2.50"));
    EXPECT_EQ(d.Cmbzffs->currentIndex(), -1);
}

// Hides one column through the field dialog, saves the grid and the tree width, then repeats the
// grid actions without the rights.
TEST_F(FineLedgerTest, GridMenusAndTreeWidthSayWhatTheyDid)
{
    onModal = [](QDialog* d) {
        auto* ed = qobject_cast<FieldViewSet*>(d);
        ASSERT_TRUE(ed);
        EXPECT_EQ(ed->objectName(), QStringLiteral("Tfrmfakuanfieldviewset"));
        QListWidget* shown = ed->shownList();
        // Selects just the 性别 column among the shown ones; the next click takes it out, so 21
        // columns become 20.
        for (int i = 0; i < shown->count(); ++i)
            shown->item(i)->setSelected(shown->item(i)->text() == QStringLiteral("性别"));
        ed->BitBtn2Click();
        ed->BtnokClick();
    };
    w->Pop_Grid_FieldViewClick();
    EXPECT_EQ(grid()->visibleColumns().size(), 20);
    w->Pop_Grid_SaveClick();
    w->pop_savetreeviewwidthClick();
    EXPECT_EQ(takeMessages(), QStringList({"罚款资料表格显示字段显示设置成功！", "罚款管理表格属性保存成功！", "导航栏宽度保存成功！"}));
    EXPECT_EQ(scalar(QStringLiteral("select fakuanmanage_treeview_width from zvset")).toInt(), w->treeWidget()->width());
    // One right is 0 and the other NULL; both have to count as not granted.
    exec(QStringLiteral("UPDATE pass SET sjgl_fakuanmanage_setgird=0, sjgl_fakuanmanage_savegird=NULL"));
    w->Pop_Grid_FieldViewClick();
    w->Pop_Grid_SaveClick();
    EXPECT_EQ(takeMessages(), QStringList(2, QStringLiteral("对不起，您没有这个权限！")));
}

// ---- The search -------------------------------------------------------------

TEST_F(FineLedgerTest, SearchNarrowsTheListAndKeepsTheTreeNode)
{
    // Gives R2 a category and dates the two paid fines a month apart, for the category and date
    // cases below.
    exec(QStringLiteral("INSERT INTO dzlb (lbmc, pyjm) VALUES ('研究生', 'YJS')"));
    exec(QStringLiteral("UPDATE reader SET dzlb='研究生' WHERE dzbh='R2'"));
    exec(QStringLiteral("UPDATE fakuan SET fkrq='2026-12-17' WHERE zlid='B3'"));
    exec(QStringLiteral("UPDATE fakuan SET fkrq='2026-11-17' WHERE zlid='Q1'"));
    choose("以后再罚");
    // Each case fills in the dialog and names the expected items. The same input 以 is tried twice:
    // a partial match finds the deferred fines, an exact one finds nothing.
    const struct {
        const char* name;
        std::function<void(Tfrmfakuanmanage_search&)> fill;
        bool exact;
        QStringList want;
    } cases[] = {
        {"nothing", [](Tfrmfakuanmanage_search&) {}, false, {"B3", "B2", "Q1", "B1"}},
        {"partial way",
         [](Tfrmfakuanmanage_search& d) { d.findChild<QComboBox*>(QStringLiteral("Cmbfjzf"))->setEditText(QStringLiteral("以")); },
         false, {"B2", "B1"}},
        {"exact way",
         [](Tfrmfakuanmanage_search& d) { d.findChild<QComboBox*>(QStringLiteral("Cmbfjzf"))->setEditText(QStringLiteral("以")); },
         true, {}},
        {"inclusive dates",
         [](Tfrmfakuanmanage_search& d) {
             // A date range counts only once its box is ticked. Q1 was paid on the very day the
             // range starts and must still be found.
             d.findChild<QCheckBox*>(QStringLiteral("Chk_fkrq"))->setChecked(true);
             d.findChild<QDateEdit*>(QStringLiteral("FK_DT1"))->setDate(QDate(2026, 11, 17));
         },
         false, {"B3", "Q1"}},
        {"return dates leave losses out",
         [](Tfrmfakuanmanage_search& d) {
             // B1 and B3 carry a return date; the fines for lost items have none, so even a wide
             // range leaves them out.
             d.findChild<QCheckBox*>(QStringLiteral("Chk_shrq"))->setChecked(true);
             d.findChild<QDateEdit*>(QStringLiteral("Shrq_DT1"))->setDate(QDate(2026, 1, 1));
         },
         false, {"B3", "B1"}},
        {"amount over zero",
         [](Tfrmfakuanmanage_search& d) {
             // The comparison is strict: B1, at exactly 2.50, is not found.
             d.findChild<QComboBox*>(QStringLiteral("Cmbfkje_tj"))->setCurrentText(QStringLiteral(">"));
             d.findChild<QLineEdit*>(QStringLiteral("Edtfkje"))->setText(QStringLiteral("2.5"));
         },
         false, {"B2", "Q1"}},
        {"reader category by exact name",
         [](Tfrmfakuanmanage_search& d) { d.findChild<QComboBox*>(QStringLiteral("Cmbdzlb"))->setEditText(QStringLiteral("研究生")); },
         true, {"B3", "Q1"}},
        {"a typed quote finds nothing",
         [](Tfrmfakuanmanage_search& d) { d.findChild<QLineEdit*>(QStringLiteral("Edtzlmc"))->setText(QStringLiteral("书'")); },
         false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs inside the click below, while the search dialog is open.
        onModal = [&c](QDialog* d) {
            auto* s = qobject_cast<Tfrmfakuanmanage_search*>(d);
            ASSERT_TRUE(s);
            (c.exact ? s->Opt2 : s->Opt1)->setChecked(true);
            c.fill(*s);
            s->BtnSearchClick();
        };
        w->TBtnSearchClick();
        EXPECT_EQ(items(), c.want);
        // No message may appear, so the typed quote must not end in a database error.
        EXPECT_TRUE(takeMessages().isEmpty());
        EXPECT_EQ(w->treeWidget()->currentItem()->text(0), kFineDeferred);
    }
    // An operator without an amount: the prompt, the list as it was.
    onModal = [](QDialog* d) {
        d->findChild<QComboBox*>(QStringLiteral("Cmbfkje_tj"))->setCurrentText(QStringLiteral("="));
        d->findChild<QLineEdit*>(QStringLiteral("Edtfkje"))->clear();
        static_cast<Tfrmfakuanmanage_search*>(d)->BtnSearchClick();
    };
    // An operator alone is no condition, so the dialog asks for the amount and does not search.
    w->TBtnSearchClick();
    EXPECT_EQ(takeMessages(), QStringList({"请输入罚款金额！"}));
    // The last case found nothing, and that empty list is what has to remain.
    EXPECT_EQ(items(), QStringList());
}

// Opens the search dialog on its own and checks its starting values: the operators in order of
// their id, an amount of 0, and date ranges that begin a month back but are switched off.
TEST_F(FineLedgerTest, SearchPresetsOperatorsAndQuickEntry)
{
    Tfrmfakuanmanage_search d;
    d.show();
    QApplication::processEvents();
    auto* ops = d.findChild<QComboBox*>(QStringLiteral("Cmbfkjsr"));
    ASSERT_TRUE(ops);
    EXPECT_GE(ops->count(), 1);
    EXPECT_EQ(ops->itemText(0), scalar(QStringLiteral("select czy from pass order by id")).toString());
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("Edtfkje"))->text(), QStringLiteral("0"));
    EXPECT_FALSE(d.findChild<QCheckBox*>(QStringLiteral("Chk_jcrq"))->isChecked());
    EXPECT_EQ(d.findChild<QDateEdit*>(QStringLiteral("Lent_DT1"))->date(), QDate(2026, 11, 17));
    EXPECT_TRUE(d.findChild<QLineEdit*>(QStringLiteral("Edtreaderid")));
}

// F8 reads a card. The key goes to the name field, yet only the reader number may change,
// whichever field has the focus.
TEST_F(FineLedgerTest, SearchF8FillsOnlyTheReaderNumber)
{
    FakeIcReader fake;
    setIcReader(&fake);
    IcDev = 0;
    // Switches card reading on; the dialog then shows it in its title.
    exec(QStringLiteral("UPDATE zvset SET Is_IC_Read = 1, IC_Ckh = 2, IC_Btl = 9600"));
    {
        // The inner scope destroys the dialog while the fake reader is still installed.
        Tfrmfakuanmanage_search d;
        d.show();
        QApplication::processEvents();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("罚款资料查询") + IcCardReader::captionSuffix());
        auto* number = d.findChild<QLineEdit*>(QStringLiteral("Edtreaderid"));
        auto* name = d.findChild<QLineEdit*>(QStringLiteral("Edtreadername"));
        const auto f8 = [&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier);
            QCoreApplication::sendEvent(name, &press);
        };
        fake.card = 7u;
        f8();
        EXPECT_EQ(number->text(), icCardNumberText(7));
        EXPECT_TRUE(name->text().isEmpty());
        EXPECT_TRUE(takeMessages().isEmpty());
        // No card on the reader: besides the message, the number read before has to be cleared, or
        // the search would run for the previous reader.
        fake.card.reset();
        f8();
        EXPECT_EQ(takeMessages(), QStringList({"无法读取IC卡的卡号！"}));
        EXPECT_TRUE(number->text().isEmpty());
        d.close();
    }
    // The fake is a local variable, so the global pointer must not outlast this test.
    setIcReader(nullptr);
}

} // namespace

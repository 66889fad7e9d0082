/*
 * Drives the book list window over six seeded books and a small category tree, and checks what
 * reaches the grid, the database and the message boxes. SetUp opens the window after the rows
 * exist and drops the messages of opening. Tests select rows, click tool buttons by object name or
 * call the menu handlers, and act inside modal dialogs through the onModal callback. takeMessages
 * hands over the texts recorded since its last call, so its place between the clicks decides which
 * action a message belongs to.
 */
#include "shared/TDM.h"
#include "catalogue/books/Tfrmbookmanage.h"
#include "catalogue/books/Tfrmbookzhuxiao.h"
#include "shared/db/QueryModel.h"
#include "shared/state.h"
#include "shared/ui/CategoryTree.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/FieldViewSet.h"
#include "shared/report/ReportEngine.h"
#include "shared/ui/GridExportAction.h"
#include "shared/ui/ReportPreview.h"
#include "support/DbRefusals.h"
#include "support/XlsxReader.h"
#include "support/ui/GridSelection.h"
#include "support/ui/WindowFixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSplitter>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

using namespace zorvik;

namespace {

// Owns the window under test in w. The six books differ in state, price and times lent, so a wrong
// filter, sum or colour shows up as a different digit.
class BookListTest : public zorvik_test::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // flh, zt, price, times lent
        const struct {
            const char* flh;
            const char* zt;
            double price;
            int lent;
        } books[] = {
            {"TP312", "在馆", 12.5, 3}, {"T1", "借出", 20.0, 1},  {"ATP", "在馆", 7.25, 0},
            {"I247", "注销", 30.1, 2},  {"TP3", "遗失", 15.0, 4}, {"H31", "在馆", 9.99, 0},
        };
        // Counted from 1, the books become TS0001 to TS0006 and row r of the unsorted list holds
        // number r + 1.
        int n = 0;
        for (const auto& b : books) {
            ++n;
            exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, isbn, yzz, cbs, flh, tslb, tsjg, jccs, zt)"
                                " VALUES (:n, :t, '978', '作者', '出版社', :f, '类', :p, :j, :z)"),
                 {{QStringLiteral("n"), QStringLiteral("TS%1").arg(n, 4, 10, QLatin1Char('0'))},
                  {QStringLiteral("t"), QStringLiteral("书名%1").arg(n)},
                  {QStringLiteral("f"), QString::fromUtf8(b.flh)},
                  {QStringLiteral("p"), b.price},
                  {QStringLiteral("j"), b.lent},
                  {QStringLiteral("z"), QString::fromUtf8(b.zt)}});
        }
        // T (id 18) gets the child TP and, under TP, a code made of SQL's special characters.
        exec(QStringLiteral("UPDATE booklb SET haschild = 1 WHERE id = 18"));
        exec(QStringLiteral("INSERT INTO booklb (id, flh, flmc, pid, haschild) VALUES (23, 'TP', '自动化', 18, 1),"
                            " (24, '%''_\\', '特殊', 23, 0)"));
        w = std::make_unique<Tfrmbookmanage>();
        w->show();
        QApplication::processEvents();
        takeMessages();
    }
    void TearDown() override
    {
        // The window is destroyed before the base fixture takes down what it runs on.
        w.reset();
        WindowFixture::TearDown();
    }
    DataGrid* grid() { return w->grid(); }
    // Last digit of each book number in grid order, so TS0003 gives 3. Numbers ending alike cannot
    // be told apart, which does not matter with six books.
    QStringList numbers()
    {
        QStringList out;
        for (int r = 0; r < grid()->rowCount(); ++r)
            out << grid()->value(r, QStringLiteral("tsbh")).toString().right(1);
        return out;
    }
    void select(std::initializer_list<int> rows) { zorvik_test::selectGridRows(grid(), rows); }
    void click(const char* name) { w->findChild<QToolButton*>(QString::fromLatin1(name))->click(); }
    int count(const QString& sql) { return scalar(sql).toInt(); }
    std::unique_ptr<Tfrmbookmanage> w;
};

TEST_F(BookListTest, TreeFiltersEachLevelWithBoundCodes)
{
    CategoryTree* tree = w->tree();
    ASSERT_EQ(tree->root()->text(0), QStringLiteral("书籍分类表"));
    EXPECT_EQ(numbers(), QStringList({"1", "2", "3", "4", "5", "6"}));
    QTreeWidgetItem* t = tree->findNode(QStringLiteral("T-工业技术"));
    ASSERT_TRUE(t);
    // ShowIndicator draws the arrow while the node has no child items yet; without it a node whose
    // children load on expansion could not be opened by hand.
    EXPECT_EQ(t->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    t->setExpanded(true); // loads TP
    QTreeWidgetItem* tp = tree->findNode(QStringLiteral("TP-自动化"));
    ASSERT_TRUE(tp);
    // The third level is loaded in the same way, so both parents have to be expanded before the
    // special node can be found.
    tp->setExpanded(true);
    QTreeWidgetItem* special = tree->findNode(QStringLiteral("%'_\\-特殊"));
    ASSERT_TRUE(special);

    const struct {
        QTreeWidgetItem* node;
        QStringList want;
    } cases[] = {
        {t, {"1", "2", "5"}},          // first character T
        {tp, {"1", "3", "5"}},         // TP anywhere
        {special, {}},                 // bound: nothing, and no error
        {tree->root(), {"1", "2", "3", "4", "5", "6"}},
    };
    // ATP is the row that tells the two rules apart: it contains TP but does not begin with T, so
    // book 3 is missing under T and present under its child TP.
    for (const auto& c : cases) {
        tree->setCurrentItem(c.node);
        EXPECT_EQ(numbers(), c.want) << c.node->text(0).toStdString();
    }
    // A code pasted into the SQL text would break it at the quote and raise an error message.
    EXPECT_TRUE(takeMessages().isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM book")), 6);

    // The grid shows the data module's book query, which the search dialog rewrites.
    DM->FDQy_Book.setQuery(QStringLiteral("select * from book where zt = :z"), QStringLiteral("id"),
                           {{QStringLiteral("z"), QStringLiteral("在馆")}});
    // The query was changed past the window, so pending events are let through before rows and
    // footer are compared.
    QApplication::processEvents();
    EXPECT_EQ(numbers(), QStringList({"1", "3", "6"}));
    EXPECT_EQ(grid()->footerCountText(), QStringLiteral("3"));
}

TEST_F(BookListTest, RedRowsFootersAndMinimumWidth)
{
    QueryModel* m = grid()->model();
    const int zt = m->fieldIndex(QStringLiteral("zt"));
    for (int r = 0; r < 6; ++r) {
        const QVariant color = m->data(m->index(r, zt), Qt::ForegroundRole);
        // A cell without a colour of its own yields an invalid QColor, which is unequal to red.
        // Books 2, 4 and 5 are the red ones: lent, withdrawn and lost.
        const bool red = color.value<QColor>() == QColor(255, 0, 0);
        EXPECT_EQ(red, m->value(r, QStringLiteral("zt")).toString() != QStringLiteral("在馆")) << r;
    }
    EXPECT_EQ(grid()->footerLabelText(), QStringLiteral("合计："));
    EXPECT_EQ(grid()->footerCountText(), QStringLiteral("6"));
    // 12.5 + 20 + 7.25 + 30.1 + 15 + 9.99 = 94.84, and the times lent are 3 + 1 + 0 + 2 + 4 + 0 =
    // 10.
    EXPECT_EQ(grid()->footerText(QStringLiteral("tsjg")), QStringLiteral("94.84"));
    EXPECT_EQ(grid()->footerText(QStringLiteral("jccs")), QStringLiteral("10"));
    w->tree()->setCurrentItem(w->tree()->findNode(QStringLiteral("T-工业技术")));
    QApplication::processEvents();
    EXPECT_EQ(grid()->footerCountText(), QStringLiteral("3"));
    // The sums follow the filter: TP312, T1 and TP3 cost 12.5 + 20 + 15 = 47.5, shown with both
    // decimals.
    EXPECT_EQ(grid()->footerText(QStringLiteral("tsjg")), QStringLiteral("47.50"));

    // Columns from the book rows of fieldshow, prices with two decimals.
    const auto cols = grid()->visibleColumns();
    ASSERT_EQ(cols.size(), 19);
    EXPECT_EQ(cols[0].caption, QStringLiteral("图书编号"));
    EXPECT_EQ(cols[8].field, QStringLiteral("tsjg"));
    EXPECT_EQ(m->data(m->index(0, m->fieldIndex(QStringLiteral("tsjg")))).toString(), QStringLiteral("12.50"));

    // 800 is below the window's minimum width, so the resize stops at 938.
    w->resize(800, 500);
    QApplication::processEvents();
    EXPECT_EQ(w->width(), 938);
}

TEST_F(BookListTest, DeleteSingleSeveralAndRefusedOnLoan)
{
    // TS0002 has an open loan and TS0001 a returned one. The returned loan must not block the
    // deletion, and its row has to disappear together with the book.
    exec(QStringLiteral("INSERT INTO lentbook (tsbh, tszt, sfzx) VALUES ('TS0002', '未还', 0), ('TS0001', '已还', 0)"));
    // One row, the current one.
    grid()->setCurrentRow(0);
    click("TBtnDelete");
    EXPECT_EQ(takeMessages(), QStringList({"确实要删除图书〖TS0001〗，《书名1》吗？\r\r同时将同步删除该图书的借阅等记录！",
                                           "所选图书删除成功！"}));
    EXPECT_EQ(numbers(), QStringList({"2", "3", "4", "5", "6"}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM lentbook WHERE tsbh = 'TS0001'")), 0);

    // Several with one on loan: nothing goes.
    select({0, 1, 2});
    click("TBtnDelete");
    EXPECT_EQ(takeMessages(),
              QStringList({"确实要删除这些选择的图书数据吗？  (共：3条)\r\r同时将同步删除这些所选图书的借阅等记录！",
                           "所选编号为〖TS0002〗的图书已有读者借阅，您暂时不能删除！\r\r所选的图书都没有被删除。"}));
    // TS0003 and TS0004 have no loan and were selected too, yet they stay: one refused book keeps
    // the whole selection.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM book")), 5);

    // The list now reads 2, 3, 4, 5, 6, so rows 1 and 3 are TS0003 and TS0005.
    select({1, 3});
    click("TBtnDelete");
    EXPECT_EQ(takeMessages().last(), QStringLiteral("所选图书数据批量删除成功！"));
    EXPECT_EQ(numbers(), QStringList({"2", "4", "6"}));
    EXPECT_TRUE(grid()->selectedRows().isEmpty());

    // No to the question deletes nothing.
    answer = QMessageBox::No;
    // Row 2 is now TS0006, which has no loan, so the answer alone is what keeps it.
    grid()->setCurrentRow(2);
    click("TBtnDelete");
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM book")), 3);
}

TEST_F(BookListTest, WithdrawAndCancelWithTheirMessages)
{
    grid()->setCurrentRow(0);
    // The caption of the button follows the state of the current row, and the same button
    // withdraws or cancels accordingly.
    EXPECT_EQ(w->zhuxiaoCaption(), QStringLiteral("图书注销"));
    QString reason = QStringLiteral("   ");
    onModal = [&](QDialog* d) {
        auto* dlg = qobject_cast<Tfrmbookzhuxiao*>(d);
        // A failed ASSERT returns from the callback, not from the test, which goes on after the
        // click.
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->Lbltsbh->text(), QStringLiteral("TS0001"));
        EXPECT_EQ(dlg->Lbltszt->text(), QStringLiteral("在馆"));
        dlg->Edtzxyy->setText(reason);
        dlg->Btnok->click(); // blanks only: refused, stays open
        reason = QStringLiteral("破损");
        dlg->Edtzxyy->setText(reason);
        dlg->Btnok->click();
    };
    click("TBtnZhuxiao");
    // The blank reason is refused before the question is asked, so the question appears once
    // although the button was pressed twice.
    EXPECT_EQ(takeMessages(), QStringList({"请填写注销原因！",
                                           "确实要注销图书〖TS0001〗，《书名1》吗？\r\r注销后，该图书将不能再被借阅！",
                                           "所选图书注销成功！"}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT zt FROM book WHERE tsbh = 'TS0001'")).toString(), QStringLiteral("注销"));
    // A withdrawal is stored twice, as the state in book and as a row in zxbook with reason, date
    // and user. Cancelling has to undo both.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM zxbook WHERE tsbh = 'TS0001' AND zxyy = '破损'"
                                   " AND zxrq = '2026-12-17' AND zxjsr = '系统管理员'")),
              1);
    // The current row stays on TS0001, which is why the next click acts on the same book without a
    // new selection.
    EXPECT_EQ(grid()->currentRow(), 0);
    EXPECT_EQ(w->zhuxiaoCaption(), QStringLiteral("取消注销"));

    // Cancelling asks a question but needs no reason. If the reason dialog opened, the callback
    // still set would press its button and add further messages.
    click("TBtnZhuxiao");
    EXPECT_EQ(takeMessages(), QStringList({"确实要将图书〖TS0001〗，《书名1》取消注销，恢复“在馆”状态吗？",
                                           "所选图书取消注销，恢复“在馆”状态成功！"}));
    EXPECT_EQ(messages.size(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT zt FROM book WHERE tsbh = 'TS0001'")).toString(), QStringLiteral("在馆"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM zxbook")), 0);
    EXPECT_EQ(w->zhuxiaoCaption(), QStringLiteral("图书注销"));

    // A lent book listed as such is refused by the single dialog.
    grid()->setCurrentRow(1);
    onModal = [](QDialog* d) {
        auto* dlg = qobject_cast<Tfrmbookzhuxiao*>(d);
        dlg->Edtzxyy->setText(QStringLiteral("x"));
        dlg->Btnok->click();
        // The refusal leaves the dialog open, so the callback closes it.
        dlg->reject();
    };
    click("TBtnZhuxiao");
    // TS0002 has no row in lentbook here; its state in book is enough for the refusal.
    EXPECT_EQ(takeMessages(), QStringList({"所选图书〖TS0002〗，《书名2》为 “借出” 状态，您暂时不能将其注销！"}));
}

TEST_F(BookListTest, BatchWithdrawalTakesTheSelectedRowsAllOrNothing)
{
    QStringList listed;
    onModal = [&](QDialog* d) {
        auto* dlg = qobject_cast<Tfrmbookzhuxiao_bookinfo*>(d);
        ASSERT_TRUE(dlg);
        // The callback serves both batches, so the list of the first one is dropped.
        listed.clear();
        for (int i = 0; i < dlg->LV1->topLevelItemCount(); ++i)
            listed << dlg->LV1->topLevelItem(i)->text(0);
        dlg->Edtzxyy->setText(QStringLiteral("旧"));
        dlg->Edtbz->setText(QStringLiteral("备注"));
        dlg->Btnok->click();
        // A refused batch leaves the dialog visible, while a finished one has already closed it.
        if (dlg->isVisible())
            dlg->reject();
    };
    select({5, 0, 1});
    click("TBtnZhuxiao");
    // Rows were selected as 5, 0, 1 but are handed to the dialog in grid order.
    EXPECT_EQ(listed, QStringList({"TS0001", "TS0002", "TS0006"}));
    EXPECT_EQ(takeMessages(), QStringList({"所选图书〖TS0002〗，《书名2》为 “借出” 状态，您暂时不能将其注销！"}));
    // TS0001 stands before the lent TS0002 in the list and could have been written first; no row
    // in zxbook shows that it was not kept.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM zxbook")), 0);
    EXPECT_TRUE(grid()->selectedRows().isEmpty());

    // The selection is cleared after the refusal as well, so it has to be made again, this time
    // without the lent book.
    select({0, 5});
    click("TBtnZhuxiao");
    EXPECT_EQ(takeMessages(),
              QStringList({"确实要注销表格内的这些图书吗？  (共注销：2本)\r\r注销后，这些图书将不能再被借阅！",
                           "表格内所有图书批量注销成功！"}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM zxbook WHERE zxyy = '旧' AND bz = '备注'")), 2);
    // The two books of the batch and TS0004, which was seeded as withdrawn.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM book WHERE zt = '注销'")), 3);
    EXPECT_TRUE(grid()->selectedRows().isEmpty());
}

TEST_F(BookListTest, OpenLoansOfABook)
{
    // For TS0001 neither the returned loan nor the lost one with sfzx 1 counts as open, so the
    // click reports that the book is not lent. TS0002 has an unreturned row.
    exec(QStringLiteral("INSERT INTO lentbook (tsbh, tszt, sfzx) VALUES ('TS0001', '已还', 0), ('TS0001', '遗失', 1),"
                        " ('TS0002', '未还', 0)"));
    grid()->setCurrentRow(0);
    click("TBtnViewLentInfo");
    EXPECT_EQ(takeMessages(), QStringList({"该图书没有被借出！"}));
    // Reset first, so that the 1 checked below can come only from the second click.
    LentBookOneItem = 0;
    grid()->setCurrentRow(1);
    QString opened;
    onModal = [&](QDialog* d) {
        opened = d->objectName();
        d->reject();
    };
    click("TBtnViewLentInfo");
    // The book number and the flag are left in shared globals by the click, and the dialog that
    // opens is recognised by its object name.
    EXPECT_EQ(HandoverKey, QStringLiteral("TS0002"));
    EXPECT_EQ(LentBookOneItem, 1);
    EXPECT_EQ(opened, QStringLiteral("Tfrmviewalllentbook"));
    EXPECT_TRUE(takeMessages().isEmpty());
}

TEST_F(BookListTest, ColumnEditorRefusesMandatoryAndSaveAppliesElsewhere)
{
    bool sawRefusal = false;
    onModal = [&](QDialog* d) {
        auto* ed = qobject_cast<FieldViewSet*>(d);
        ASSERT_TRUE(ed);
        EXPECT_EQ(ed->objectName(), QStringLiteral("Tfrmbookfieldviewset"));
        QListWidget* shown = ed->shownList();
        // Selects exactly the given captions; clearing first keeps an earlier pick from being
        // moved along.
        auto pick = [&](const QStringList& captions) {
            shown->clearSelection();
            for (int i = 0; i < shown->count(); ++i)
                shown->item(i)->setSelected(captions.contains(shown->item(i)->text()));
        };
        pick({QStringLiteral("附件"), QStringLiteral("图书编号")});
        ed->BitBtn2Click();
        // Title and icon are tested here, inside the callback, because takeMessages later returns
        // the texts alone.
        sawRefusal = messages.size() == 1 && messages[0].title == QStringLiteral("提醒")
            && messages[0].icon == QMessageBox::Warning;
        // The optional column was picked together with a mandatory one, and neither moved: the
        // refusal covers the whole pick.
        EXPECT_EQ(shown->count(), 19);
        pick({QStringLiteral("出版社")});
        ed->BitBtn2Click();
        EXPECT_EQ(shown->count(), 18);
        EXPECT_EQ(ed->hiddenList()->item(0)->text(), QStringLiteral("出版社"));
        ed->BtnokClick();
    };
    w->Pop_Grid_FieldViewClick();
    EXPECT_TRUE(sawRefusal);
    EXPECT_EQ(takeMessages(),
              QStringList({"图书编号、图书名称、图书价格、登记日期、图书状态 此5项\r\r为必须显示项，不能设置成不显示！",
                           "图书资料表格显示字段显示设置成功！"}));
    auto fields = [](DataGrid* g) {
        QStringList out;
        for (const auto& c : g->visibleColumns())
            out << c.field;
        return out;
    };
    // The grid of the window already open loses the column as soon as the editor is saved.
    EXPECT_FALSE(fields(grid()).contains(QStringLiteral("cbs")));

    // Move the title first and save the layout; a window opened later shows both.
    QHeaderView* header = grid()->view()->horizontalHeader();
    // moveSection takes positions on screen while resizeSection takes the model's column, so just
    // the first call needs visualIndex.
    header->moveSection(header->visualIndex(grid()->model()->fieldIndex(QStringLiteral("tsmc"))), 0);
    header->resizeSection(grid()->model()->fieldIndex(QStringLiteral("tsmc")), 222);
    w->Pop_Grid_SaveClick();
    EXPECT_EQ(takeMessages(), QStringList({"图书资料表格属性保存成功！"}));
    EXPECT_EQ(count(QStringLiteral("SELECT index_id FROM fieldshow WHERE table_name = 'book' AND field_name = 'tsmc'")), 0);
    // The first window is gone before the second is built, so the layout found there can come only
    // from the database.
    w.reset();
    Tfrmbookmanage other;
    other.show();
    QApplication::processEvents();
    const auto cols = other.grid()->visibleColumns();
    // 19 columns less the hidden publisher. The title now stands before the book number, which had
    // been first.
    ASSERT_EQ(cols.size(), 18);
    EXPECT_EQ(cols[0].field, QStringLiteral("tsmc"));
    EXPECT_EQ(cols[0].width, 222);
    EXPECT_EQ(cols[1].field, QStringLiteral("tsbh"));
    EXPECT_FALSE(fields(other.grid()).contains(QStringLiteral("cbs")));
}

TEST_F(BookListTest, RightsAreCheckedAtTheClick)
{
    // NULL, 2 and 0 are three values that do not grant a right. They are written after the window
    // opened, so rights read at opening would let the clicks through.
    exec(QStringLiteral("UPDATE pass SET sjgl_bookmanage_delete = NULL, sjgl_bookmanage_zhuxiao = 2,"
                        " sjgl_bookmanage_setgrid = 0"));
    grid()->setCurrentRow(0);
    click("TBtnDelete");
    click("TBtnZhuxiao");
    w->Pop_Grid_FieldViewClick();
    // Three refusals and no question: the right is checked before the user is asked to confirm.
    EXPECT_EQ(takeMessages(), QStringList(3, QStringLiteral("对不起，您没有这个权限！")));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM book")), 6);
}

TEST_F(BookListTest, SortsByTheQueryAndSavesTheTreeWidth)
{
    const int tsjg = grid()->model()->fieldIndex(QStringLiteral("tsjg"));
    // Emitting the header's signal replaces a mouse click and needs no position on the screen.
    emit grid()->view()->horizontalHeader()->sectionClicked(tsjg);
    // The id is added as a second key, which gives books of equal price a fixed order.
    EXPECT_EQ(grid()->model()->orderBy(), QStringLiteral("tsjg, id"));
    EXPECT_EQ(numbers().first(), QStringLiteral("3"));
    emit grid()->view()->horizontalHeader()->sectionClicked(tsjg);
    // The second click turns the order round: first the cheapest, TS0003 at 7.25, now the dearest,
    // TS0004 at 30.1.
    EXPECT_EQ(numbers().first(), QStringLiteral("4"));

    w->splitter()->setSizes({250, 700});
    w->pop_savetreeviewwidthClick();
    EXPECT_EQ(takeMessages(), QStringList({"导航栏宽度保存成功！"}));
    // The splitter may adjust the requested sizes to the window, so the stored value is compared
    // with the tree's real width and not with 250.
    EXPECT_EQ(count(QStringLiteral("SELECT bookmanage_treeview_width FROM zvset")), w->tree()->width());
}

} // namespace

// Export, print and design reach their shared actions with the grid's rows.
TEST_F(BookListTest, ExportWritesEveryRowOfTheGridsQuery)
{
    QString written;
    // The opener receives the path of the written file in place of a spreadsheet program, and true
    // reports that it was opened.
    setExportOpener([&](const QString& path) {
        written = path;
        return true;
    });
    w->TBtnExcelClick();
    // The opener refers to a local variable, so it is removed before that goes out of scope.
    setExportOpener({});
    ASSERT_FALSE(written.isEmpty());
    const zorvik_test::XlsxBook book = zorvik_test::readXlsx(written);
    ASSERT_TRUE(book.ok);
    const zorvik_test::XlsxSheet& sheet = book.sheets.at(0);
    EXPECT_EQ(sheet.rowCount, 7); // the header and six books
    EXPECT_EQ(sheet.at(QStringLiteral("A1")).value, grid()->visibleColumns().at(0).caption);
    QStringList column;
    // Row 1 holds the captions, so the books fill rows 2 to 7. Column A is the first visible
    // column, the book number.
    for (int r = 2; r <= 7; ++r)
        column << sheet.at(QStringLiteral("A%1").arg(r)).value;
    EXPECT_TRUE(column.contains(QStringLiteral("TS0001")));
}

// A list longer than its first page takes its count and sums from what the
// database keeps, once its rows are painted: the whole list and a category
// node, with the rows added since the window opened.
TEST_F(BookListTest, TheFooterOfALongListFollowsItsPaintedRows)
{
    // 300 more books at 0.25, each lent once and with a code beginning with T. They add 75.00 to
    // the price sums and 300 to the times lent.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
                        " INSERT INTO book (tsbh, tsmc, zt, flh, tsjg, jccs) SELECT 'X' || i, 'x', '在馆', 'T' || i, 0.25, 1 FROM n"));
    // Waits while the footer still shows its ellipsis, for at most 200 rounds of up to 20 ms each.
    // On a timeout the ellipsis itself is returned, so the test fails by comparison and does not
    // hang.
    const auto footerShown = [&] {
        for (int i = 0; i < 200 && grid()->footerCountText() == QStringLiteral("…"); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return grid()->footerCountText();
    };
    // The rows were inserted past the window, so the list has to be read again.
    w->TBtnRefreshClick();
    EXPECT_EQ(footerShown(), QStringLiteral("306"));
    // 94.84 + 300 * 0.25 = 169.84, and 10 + 300 = 310 times lent.
    EXPECT_EQ(grid()->footerText(QStringLiteral("tsjg")), QStringLiteral("169.84"));
    EXPECT_EQ(grid()->footerText(QStringLiteral("jccs")), QStringLiteral("310"));
    EXPECT_EQ(grid()->rowCount(), 306);
    w->tree()->setCurrentItem(w->tree()->findNode(QStringLiteral("T-工业技术")));
    // 3 seeded books under T and the 300 new ones; their prices give 47.50 + 75.00 = 122.50.
    EXPECT_EQ(footerShown(), QStringLiteral("303"));
    EXPECT_EQ(grid()->footerText(QStringLiteral("tsjg")), QStringLiteral("122.50"));
}

// A list longer than one page whose count cannot be taken (the file busy
// elsewhere): the export says so instead of throwing out of the click.
TEST_F(BookListTest, ExportOfAListWhoseCountFailsShowsTheError)
{
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
                        " INSERT INTO book (tsbh, tsmc, zt) SELECT 'X' || i, 'x', '在馆' FROM n"));
    // The list's count is kept by the database; refused, the list opens and
    // reads it in the background. Clicked before that can arrive, the
    // export counts the rows itself, and that fails.
    zorvik_test::refuseColumnReads(DM->FDCon1, "book_totals", "n");
    w->TBtnRefreshClick();
    bool opened = false;
    setExportOpener([&](const QString&) { return opened = true; });
    // Whatever the refresh reported is dropped, so the single message counted below belongs to the
    // export.
    takeMessages();
    EXPECT_NO_THROW(w->TBtnExcelClick());
    setExportOpener({});
    // Lifted before the checks, because a failing ASSERT leaves the test at once and would keep
    // the connection refusing reads.
    zorvik_test::refuseNothing(DM->FDCon1);
    EXPECT_FALSE(opened);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
}

TEST_F(BookListTest, PrintsTheListAndTheSelectedBarcodesInGridOrder)
{
    zorvik_test::installReportTemplates(folder());
    QStringList printed;
    bool shown = false;
    onModal = [&](QDialog* d) {
        auto* p = qobject_cast<ReportPreview*>(d);
        // Stays false for any dialog other than the preview, so opening something else does not
        // pass as printing.
        shown = p != nullptr;
        if (p)
            for (const PreparedObject& o : p->report().named(QStringLiteral("BarCode1")))
                printed << o.text;
        d->reject();
    };
    // Row 4 is selected before row 1 so that the order of selecting and the order of the grid
    // differ.
    select({4, 1});
    const QString first = grid()->value(4, QStringLiteral("tsbh")).toString();
    const QString second = grid()->value(1, QStringLiteral("tsbh")).toString();
    w->pop_barcode_printselectClick();
    EXPECT_EQ(printed, (QStringList{second, first})); // grid order, not the order of selecting
    // The barcode preview has set the flag, so it is reset before the full list is printed.
    shown = false;
    w->Pop_PrintAllBookClick();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(takeMessages().isEmpty());
}

// The library's name for the barcode sheets cannot be read: shown, nothing printed or designed.
TEST_F(BookListTest, BarcodesWhoseSheetValuesCannotBeReadShowTheError)
{
    zorvik_test::installReportTemplates(folder());
    bool opened = false;
    onModal = [&](QDialog* d) {
        opened = true;
        d->reject();
    };
    zorvik_test::refuseColumnReads(DM->FDCon1, "zvset", "tsgmc");
    EXPECT_NO_THROW(w->pop_barcode_printallClick());
    EXPECT_NO_THROW(w->pop_barcode_designerClick());
    zorvik_test::refuseNothing(DM->FDCon1);
    EXPECT_FALSE(opened);
    ASSERT_EQ(messages.size(), 2);
    // The word comes from SQLite's error text for a column whose reading is denied; printing and
    // designing have to report the same cause.
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("prohibited")));
    EXPECT_EQ(messages[1].text, messages[0].text);
}

TEST_F(BookListTest, DesignChecksTheTemplateThenTheRight)
{
    w->Pop_ReportSjClick();
    // No templates are installed at this point and the right is still held, so the missing file is
    // what gets reported.
    EXPECT_EQ(messages.last().title, QStringLiteral("报表文件丢失"));
    zorvik_test::installReportTemplates(folder());
    exec(QStringLiteral("UPDATE pass SET sjgl_bookmanage_reportdesigner = 0"));
    takeMessages();
    w->Pop_ReportSjClick();
    EXPECT_EQ(takeMessages(), QStringList{QStringLiteral("对不起，您没有这个权限！")});
}

// Each change reported and stored though the list cannot be reloaded after it
// (another client committing at the wrong moment; here reading book.isbn is refused).
TEST_F(BookListTest, AFailedReloadAfterAChangeIsShownNotThrown)
{
    // The row numbers refer to the list as the earlier cases left it. Once TS0001 is deleted, rows
    // 1 and 4 are TS0003 and TS0006, row 3 is TS0005 and row 2 is TS0004. Each check counts the
    // books the change has missed, so 0 means it was stored.
    const struct {
        const char* what;
        std::initializer_list<int> rows;
        const char* button;
        const char* done;
        const char* check;
    } cases[] = {
        {"delete", {0}, "TBtnDelete", "所选图书删除成功！", "SELECT count(*) FROM book WHERE tsbh = 'TS0001'"},
        {"batch", {1, 4}, "TBtnZhuxiao", "表格内所有图书批量注销成功！", "SELECT count(*) FROM book WHERE tsbh IN ('TS0003', 'TS0006') AND zt <> '注销'"},
        {"withdraw", {3}, "TBtnZhuxiao", "所选图书注销成功！", "SELECT count(*) FROM book WHERE tsbh = 'TS0005' AND zt <> '注销'"},
        {"cancel", {2}, "TBtnZhuxiao", "所选图书取消注销，恢复“在馆”状态成功！", "SELECT count(*) FROM book WHERE tsbh = 'TS0004' AND zt = '注销'"},
    };
    // TS0005 is seeded as lost and is put back on the shelf for the withdrawal case.
    exec(QStringLiteral("UPDATE book SET zt = '在馆' WHERE tsbh IN ('TS0005', 'TS0006')"));
    onModal = [](QDialog* d) {
        if (auto* single = qobject_cast<Tfrmbookzhuxiao*>(d)) {
            single->Edtzxyy->setText(QStringLiteral("破损"));
            single->Btnok->click();
        } else if (auto* batch = qobject_cast<Tfrmbookzhuxiao_bookinfo*>(d)) {
            batch->Edtzxyy->setText(QStringLiteral("破损"));
            batch->Btnok->click();
        }
        if (d->isVisible())
            d->reject();
    };
    // The refusal begins at the Yes/No question. Until then list and dialogs read normally, and
    // the reload that follows the change is what runs into it.
    onMessage = [](const MessageRecord& r) {
        if (r.buttons.testFlag(QMessageBox::Yes))
            zorvik_test::refuseColumnReads(DM->FDCon1, "book", "isbn");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Reads the list that the previous case could not reload; without this the row numbers
        // would point into the old rows.
        w->TBtnRefreshClick();
        select(c.rows);
        takeMessages();
        EXPECT_NO_THROW(click(c.button));
        zorvik_test::refuseNothing(DM->FDCon1);
        const QStringList texts = takeMessages();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.done))) << texts.join(u'|').toStdString();
        // The failed reload is reported exactly once, next to the success message and not in its
        // place.
        EXPECT_TRUE(texts.filter(QStringLiteral("prohibited")).size() == 1) << texts.join(u'|').toStdString();
        EXPECT_EQ(count(QString::fromUtf8(c.check)), 0);
    }
}

/*
 * Opens the reader management window on four seeded readers and drives it through its tree, grid,
 * toolbar and popup actions. An action that opens a modal dialog blocks until that dialog ends, so
 * a test first puts its steps in onModal, then triggers the action, and afterwards checks the
 * grid, the database and the messages collected by takeMessages(). Rows are addressed by position,
 * which equals the insertion order R1 to R4 until a test filters, sorts or deletes. Taking the
 * messages also empties the list, so each check sees just what came since the last one.
 */
#include "readers/Tfrmreader_yajin.h"
#include "readers/Tfrmreadermanage.h"
#include "readers/Tfrmreadermanage_add.h"
#include "readers/Tfrmsetzhuangtai.h"
#include "readers/ui/ReaderTree.h"
#include "shared/TDM.h"
#include "shared/db/QueryModel.h"
#include "shared/report/ReportEngine.h"
#include "shared/state.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/FieldViewSet.h"
#include "shared/ui/ReportPreview.h"
#include "support/ui/GridSelection.h"
#include "support/ui/WindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <functional>
#include <memory>

using namespace zorvik;

namespace {

class ReaderListTest : public zorvik_test::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        exec(QStringLiteral("INSERT INTO dzlb (lbmc) VALUES ('教师')"));
        // number, sex, category, status, deposit, loans now, loans in all, overdue
        exec(QStringLiteral(
            "INSERT INTO reader (dzbh, dzxm, dzxb, dzlb, zt, syyj, bcjs, ljjs, cqcs, photo) VALUES"
            " ('R1', '甲', '男', '普通读者', '正常', 100, 1, 5, 0, x'FFD8FFE000'),"
            " ('R2', '乙', '女', '教师', '挂失', 50.5, 0, 3, 1, NULL),"
            " ('R3', '丙', '男', '教师', '停用', 0, 2, 2, 2, NULL),"
            " ('R4', '丁', '女', '普通读者', '正常', 20.25, 0, 0, 0, NULL)"));
        w = std::make_unique<Tfrmreadermanage>();
        w->show();
        QApplication::processEvents();
        // Messages from opening the window are dropped so that tests see just those of their own
        // actions.
        takeMessages();
    }
    void TearDown() override
    {
        // The window is destroyed while the base fixture is still up, because it works on what
        // that fixture provides.
        w.reset();
        WindowFixture::TearDown();
    }
    DataGrid* grid() { return w->grid(); }
    QStringList numbers() { return zorvik_test::gridColumn(grid(), QStringLiteral("dzbh")); }
    QTreeWidgetItem* node(const QString& text) { return zorvik_test::treeNode(w->readerTree(), text); }
    void select(std::initializer_list<int> rows) { zorvik_test::selectGridRows(grid(), rows); }
    int count(const QString& sql) { return scalar(sql).toInt(); }
    std::unique_ptr<Tfrmreadermanage> w;
};

TEST_F(ReaderListTest, OpensOnAllReadersWithSexSelectedAndFiltersByEachLevel)
{
    EXPECT_EQ(Tfrmreadermanage::instance(), w.get());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("读者资料管理"));
    ReaderTree* tree = w->readerTree();
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("性别"));
    EXPECT_TRUE(tree->currentItem()->isExpanded());
    EXPECT_EQ(numbers(), QStringList({"R1", "R2", "R3", "R4"}));
    EXPECT_EQ(node(QStringLiteral("读者类别"))->childCount(), 2);
    EXPECT_EQ(node(QStringLiteral("读者状态")), nullptr);
    // The photo is never read into the list.
    EXPECT_EQ(grid()->model()->fieldIndex(QStringLiteral("photo")), -1);

    // The two group nodes, 读者类别 and 性别, close the list instead of showing everything, while their
    // children and 所有读者 open it. The order switches between the two kinds, so reopening after a
    // close is covered as well.
    const struct {
        const char* node;
        QStringList want;
        bool open;
    } cases[] = {
        {"女", {"R2", "R4"}, true},       {"读者类别", {}, false}, {"教师", {"R2", "R3"}, true},
        {"性别", {}, false},              {"男", {"R1", "R3"}, true}, {"所有读者", {"R1", "R2", "R3", "R4"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        tree->setCurrentItem(node(QString::fromUtf8(c.node)));
        QApplication::processEvents();
        EXPECT_EQ(grid()->isOpen(), c.open);
        EXPECT_EQ(numbers(), c.want);
        if (c.open)
            EXPECT_EQ(grid()->visibleColumns().size(), 15);
    }
    EXPECT_TRUE(takeMessages().isEmpty());

    // Without categories the group has no children and all readers are listed.
    exec(QStringLiteral("DELETE FROM dzlb"));
    // The rows were deleted behind the window, so the tree and list learn of it through this
    // refresh.
    w->TBtnRefreshClick();
    EXPECT_EQ(node(QStringLiteral("读者类别"))->childCount(), 0);
    EXPECT_EQ(numbers().size(), 4);
}

TEST_F(ReaderListTest, RedRowsFootersAndMinimumWidth)
{
    QueryModel* m = grid()->model();
    for (int r = 0; r < 4; ++r)
        for (const char* field : {"dzbh", "syyj"}) {
            // Rows 1 and 2 are R2 (挂失) and R3 (停用). Two columns are checked because the colour
            // belongs to the row, not to the status cell.
            const QVariant color = m->data(m->index(r, m->fieldIndex(QString::fromLatin1(field))), Qt::ForegroundRole);
            EXPECT_EQ(color.value<QColor>() == QColor(255, 0, 0), r == 1 || r == 2) << r << field;
        }
    grid()->updateFooter();
    EXPECT_EQ(grid()->footerLabelText(), QStringLiteral("合计："));
    EXPECT_EQ(grid()->footerCountText(), QStringLiteral("4"));
    // The sum is 100 + 50.5 + 0 + 20.25 = 170.75. The counters below add up in the same way, for
    // example 5 + 3 + 2 + 0 = 10 for ljjs.
    EXPECT_EQ(grid()->footerText(QStringLiteral("syyj")), QStringLiteral("170.75"));
    EXPECT_EQ(grid()->footerText(QStringLiteral("bcjs")), QStringLiteral("3"));
    EXPECT_EQ(grid()->footerText(QStringLiteral("ljjs")), QStringLiteral("10"));
    EXPECT_EQ(grid()->footerText(QStringLiteral("cqcs")), QStringLiteral("3"));
    // The stored 50.5 is shown with two decimals.
    EXPECT_EQ(m->data(m->index(1, m->fieldIndex(QStringLiteral("syyj")))).toString(), QStringLiteral("50.50"));
    // A width below the minimum is asked for, and the window stops at 938.
    w->resize(800, 500);
    QApplication::processEvents();
    EXPECT_EQ(w->width(), 938);

    // The list's smaller page cache lasts as long as the window.
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA cache_size")).toInt(), -65536);
    // In SQLite a negative cache_size is an amount in KiB, so -65536 is 64 MiB. Closing alone must
    // restore the default; the window object still exists here.
    w->close();
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA cache_size")).toInt(), -Database::kDefaultCacheKib);
}

TEST_F(ReaderListTest, ColumnEditorRefusesAMandatoryCaption)
{
    onModal = [&](QDialog* d) {
        auto* ed = qobject_cast<FieldViewSet*>(d);
        ASSERT_TRUE(ed);
        EXPECT_EQ(ed->objectName(), QStringLiteral("Tfrmreaderfieldviewset"));
        QListWidget* shown = ed->shownList();
        // A mandatory and an optional column are selected together. The whole move is refused, so
        // the optional one stays too and the count remains 15.
        for (int i = 0; i < shown->count(); ++i)
            shown->item(i)->setSelected(shown->item(i)->text() == QStringLiteral("备注")
                                        || shown->item(i)->text() == QStringLiteral("登记日期"));
        ed->BitBtn2Click();
        EXPECT_EQ(shown->count(), 15);
        // With 备注 alone selected the move goes through, which leaves 14 columns once the dialog is
        // confirmed.
        for (int i = 0; i < shown->count(); ++i)
            shown->item(i)->setSelected(shown->item(i)->text() == QStringLiteral("备注"));
        ed->BitBtn2Click();
        ed->BtnokClick();
    };
    w->Pop_Grid_FieldViewClick();
    EXPECT_EQ(takeMessages(),
              QStringList({"读者编号、读者姓名、读者类别、读者状态、登记日期 此5项为\r\r必须显示项，不能设置成不显示！",
                           "读者资料表格显示字段显示设置成功！"}));
    EXPECT_EQ(grid()->visibleColumns().size(), 14);
}

TEST_F(ReaderListTest, DeleteOneAndSeveralWithTheirRefusals)
{
    // R3 has a book out, R2 has a periodical out, and R1 has a deposit record but no open loan. So
    // the single and the batch deletion each meet a blocked reader, and R1 shows whether dependent
    // records go with it.
    exec(QStringLiteral("INSERT INTO lentbook (dzbh, tszt) VALUES ('R3', '未还')"));
    exec(QStringLiteral("INSERT INTO lentqikan (dzbh, qkzt) VALUES ('R2', '未还')"));
    exec(QStringLiteral("INSERT INTO chongzhi (dzbh, czje) VALUES ('R1', 100)"));

    // Answering No must leave the table alone; the count of 4 further down covers this as well.
    answer = QMessageBox::No;
    grid()->setCurrentRow(0);
    w->TBtnDeleteClick();
    EXPECT_EQ(takeMessages(), QStringList{QStringLiteral("确实要删除读者〖R1〗，【甲】吗？同时系统将删除\r\r"
                                                         "与该读者有关的借阅、押金充退等各项数据记录！")});
    answer = QMessageBox::Yes;
    // Rows 3 and 1 are R4 and R2. R2's periodical blocks the batch, and R4, which could have been
    // deleted alone, stays too: a batch is carried out whole or not at all.
    select({3, 1});
    w->TBtnDeleteClick();
    EXPECT_EQ(takeMessages(), QStringList({"确实要删除这些选中的读者数据吗？  (共：2条)，同时系统将删除\r\r"
                                           "与这些选中的读者有关的借阅、押金充退等各项数据记录！",
                                           "所选读者编号为〖R2〗的读者还借有期刊未还，您暂时不能删除！"}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from reader")), 4);

    // A row selection would make this a batch deletion. Without one, the current row R3 is meant,
    // and the message names the reader.
    grid()->clearRowSelection();
    grid()->setCurrentRow(2);
    w->TBtnDeleteClick();
    EXPECT_EQ(takeMessages().last(), QStringLiteral("读者〖R3〗，【丙】还借有图书未还，您暂时不能删除！"));

    // R4 is removed behind the list, which still shows it in row 3. The batch of R1 and R4 is
    // refused because R4 is missing, and R1's deposit record must survive.
    exec(QStringLiteral("DELETE FROM reader WHERE dzbh = 'R4'"));
    select({0, 3});
    w->TBtnDeleteClick();
    EXPECT_EQ(takeMessages().last(), QStringLiteral("所选择读者编号为：R4 的读者数据不存在，可能已被其它客户端删除！"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from chongzhi")), 1);

    exec(QStringLiteral("UPDATE lentqikan SET qkzt = '已还'"));
    // After the refresh R4 is gone from the list and rows 0 and 1 are R1 and R2. The periodical is
    // now returned, so both can be deleted, and R1's deposit record goes with them.
    w->TBtnRefreshClick();
    select({0, 1});
    w->TBtnDeleteClick();
    EXPECT_EQ(takeMessages().last(), QStringLiteral("所选读者数据批量删除成功！"));
    EXPECT_EQ(numbers(), QStringList({"R3"}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from chongzhi")), 0);
    grid()->setCurrentRow(0);
    // Just 未还 blocks a deletion. A book marked 遗失 does not, so R3 can now go.
    exec(QStringLiteral("UPDATE lentbook SET tszt = '遗失'"));
    w->TBtnDeleteClick();
    EXPECT_EQ(takeMessages().last(), QStringLiteral("所选读者记录删除成功！"));
    EXPECT_EQ(numbers(), QStringList());
}

// Each change made from the list reads the list again; the next action still
// falls on the reader the change was made for, and on none once it is gone.
TEST_F(ReaderListTest, TheCurrentReaderStaysCurrentAcrossTheListsReloads)
{
    // Each change names the action that opens a dialog and the steps taken inside it. All three
    // are made on R4, the last row, so a reload that fell back to the first row would show up as
    // R1.
    const struct {
        const char* change;
        std::function<void()> make;
        std::function<void(QDialog*)> inWindow;
    } changes[] = {
        {"状态设置", [this] { w->Pop_ZhuangtaiClick(); },
         [](QDialog* d) {
             auto* status = qobject_cast<Tfrmsetzhuangtai*>(d);
             ASSERT_TRUE(status);
             status->Cmbzhuangtai->setCurrentText(QStringLiteral("停用"));
             status->BtnOKClick();
         }},
        {"充退押金", [this] { w->Pop_YajinClick(); },
         [](QDialog* d) {
             auto* deposit = qobject_cast<Tfrmreader_yajin*>(d);
             ASSERT_TRUE(deposit);
             deposit->Edtyajin->setText(QStringLiteral("10"));
             deposit->BtnOKClick();
         }},
        {"修改", [this] { w->TBtnModifyClick(); },
         [](QDialog* d) {
             auto* editor = qobject_cast<Tfrmreadermanage_add*>(d);
             ASSERT_TRUE(editor);
             editor->Edtdzxm->setText(QStringLiteral("丁丁"));
             editor->BtnSave->click();
         }},
    };
    QString opened;
    // Finds out which reader the next action would take by opening the editor and reading its
    // number. The editor is rejected, so nothing is saved, and opened stays empty if no editor
    // appears. This replaces onModal, which is why the loop sets it again for each change.
    const auto modify = [&] {
        opened.clear();
        onModal = [&](QDialog* d) {
            if (auto* editor = qobject_cast<Tfrmreadermanage_add*>(d))
                opened = editor->Edtdzbh->text();
            d->reject();
        };
        w->TBtnModifyClick();
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        // The current row is set once per change, before the action; the modify() afterwards
        // relies on the window having kept it through the reload.
        grid()->setCurrentRow(3);
        onModal = c.inWindow;
        c.make();
        ASSERT_EQ(grid()->value(3, QStringLiteral("dzbh")).toString(), QStringLiteral("R4"));
        modify();
        EXPECT_EQ(opened, QStringLiteral("R4"));
    }
    // All three changes must have landed on R4: the status, the new name, and the deposit raised
    // from 20.25 by 10 to 30.25.
    EXPECT_EQ(count(QStringLiteral("select count(*) from reader where dzbh = 'R4' and zt = '停用' and syyj = 30.25 "
                                   "and dzxm = '丁丁'")),
              1);
    // A new order puts it elsewhere, and it stays current there.
    grid()->sortBy({{QStringLiteral("syyj"), true}});
    modify();
    EXPECT_EQ(opened, QStringLiteral("R4"));

    // Gone meanwhile: after the reload no action takes another reader.
    exec(QStringLiteral("DELETE FROM reader WHERE dzbh = 'R4'"));
    // The current reader no longer exists after this reload. Edit, delete and deposit each have to
    // report that no record is chosen, and the remaining three readers stay.
    grid()->refresh();
    takeMessages();
    modify();
    w->TBtnDeleteClick();
    w->Pop_YajinClick();
    EXPECT_EQ(opened, QString());
    EXPECT_EQ(takeMessages(), QStringList(3, noRecordChosenText()));
    EXPECT_EQ(count(QStringLiteral("select count(*) from reader")), 3);
}

TEST_F(ReaderListTest, EmptyListAndRefusedRightsSayWhy)
{
    // The window opens with 性别 already current while listing everyone, and selecting the current
    // item again changes nothing. Going through 男 first makes the second line a real change, which
    // closes the list.
    w->readerTree()->setCurrentItem(node(QStringLiteral("男")));
    w->readerTree()->setCurrentItem(node(QStringLiteral("性别")));
    // Two rights are withdrawn while the list is empty. The deposit action then reports the
    // missing right and not the empty list, so the right is checked first. The import does not
    // depend on the list at all.
    exec(QStringLiteral("UPDATE pass SET base_yajin = 0, sjgl_readermanage_in_excel = 0"));
    w->TBtnModifyClick();
    w->TBtnDeleteClick();
    w->TBtnViewReaderLentInfoClick();
    w->Pop_FK_InfoClick();
    w->Pop_YajinClick();
    w->Pop_ZhuangtaiClick();
    w->TBtnInExcelClick();
    w->Pop_PrintAllReaderClick();
    w->pop_jsz_printallClick();
    // One message per call, in the order of the calls above.
    EXPECT_EQ(takeMessages(), QStringList({"表格里没有要修改的读者资料！", "表格内没有要删除的读者资料！",
                                           "表格内没有要查询借书的读者！", "表格内没有要查询罚款记录的读者！",
                                           "对不起，您没有这个权限！", "表格内没有要设置状态的读者！",
                                           "对不起，您没有这个权限！", "表格内没有可打印的读者资料！",
                                           "表格内没有可打印借书证的读者数据！"}));
}

TEST_F(ReaderListTest, LoansAndFinesAreCheckedBeforeTheirWindows)
{
    grid()->setCurrentRow(0);
    // R1 carries loan counters of 1 and 5 in its own row, yet is reported as never having
    // borrowed. The check looks at the loan records, not at these counters.
    w->TBtnViewReaderLentInfoClick();
    w->Pop_FK_InfoClick();
    EXPECT_EQ(takeMessages(), QStringList({"该读者没有借过书！", "没有该读者的罚款记录！"}));
    // A single periodical loan, without any book, is enough for the loan window to open.
    exec(QStringLiteral("INSERT INTO lentqikan (dzbh, qkzt) VALUES ('R1', '未还')"));
    exec(QStringLiteral("INSERT INTO fakuan (dzbh) VALUES ('R1')"));
    // Emptied so that the R1 seen below can come just from the click.
    HandoverKey.clear();
    QStringList opened;
    // The key is recorded while the dialog is open, which shows that it was set before the window
    // appeared and not afterwards.
    onModal = [&](QDialog* d) {
        opened << d->objectName() + ":" + HandoverKey;
        d->reject();
    };
    w->TBtnViewReaderLentInfoClick();
    EXPECT_EQ(HandoverKey, QStringLiteral("R1"));
    w->Pop_FK_InfoClick();
    EXPECT_EQ(opened, QStringList({"Tfrmviewreaderlentinfo:R1", "Tfrmviewreaderfakuaninfo:R1"}));
    opened.clear();
    w->Pop_YajinClick();
    // The flag tells the dialog that it was opened from this list; it is still set after the
    // dialog has closed.
    EXPECT_EQ(YajinFromReaderGrid, 1);
    w->Pop_ZhuangtaiClick();
    EXPECT_EQ(ZhuangtaiFromReaderGrid, 1);
    EXPECT_EQ(opened, QStringList({"Tfrmreader_yajin:R1", "Tfrmsetzhuangtai:R1"}));
    EXPECT_TRUE(takeMessages().isEmpty());
}

// The import opens behind its right and shows the list again afterwards.
TEST_F(ReaderListTest, ImportShowsTheNewReaders)
{
    exec(QStringLiteral("INSERT INTO dzlb (lbmc) VALUES ('学生')"));
    const int before = grid()->rowCount();
    // Inside the modal dialog the import runs first and the dialog is then rejected, because the
    // click alone is not relied on to end it.
    onModal = [&](QDialog* d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("Tfrmreadermanage_in_excel"));
        d->findChild<QLineEdit*>(QStringLiteral("Edtexcelpath"))
            ->setText(zorvik_test::sourcePath(QStringLiteral("data/templates/读者数据导入模板.xls")));
        d->findChild<QPushButton*>(QStringLiteral("Btnok"))->click();
        d->reject();
    };
    w->TBtnInExcelClick();
    EXPECT_EQ(takeMessages(), QStringList({"数据导入成功！本次共导入正确数据 1 条，摒弃 0条。"}));
    // The test does not refresh the list itself, so the new row proves that the window reloads it
    // after the import.
    EXPECT_EQ(grid()->rowCount(), before + 1);
}

TEST_F(ReaderListTest, SelectedBarcodesInListOrderAndCardsWithPhotos)
{
    // No templates are installed yet, so the first print attempt ends in the message about the
    // missing file.
    w->pop_barcode_printselectClick();
    EXPECT_EQ(lastMessage().text, QStringLiteral("找不到报表文件“reader_barcode.fr3”，重新安装软件可能会解决问题。"));
    EXPECT_EQ(lastMessage().title, QStringLiteral("报表文件丢失"));
    zorvik_test::installReportTemplates(folder());
    takeMessages();
    QStringList printed;
    int photos = 0;
    // One handler serves the barcode sheet and the cards: it collects the barcode texts in print
    // order and counts the pictures that really hold an image.
    onModal = [&](QDialog* d) {
        if (auto* p = qobject_cast<ReportPreview*>(d)) {
            for (const PreparedObject& o : p->report().named(QStringLiteral("BarCode1")))
                printed << o.text;
            for (const PreparedObject& o : p->report().named(QStringLiteral("Picture1")))
                photos += o.image.isEmpty() ? 0 : 1;
        }
        d->reject();
    };
    // The rows are selected as 3, then 0, but the print follows the list order and gives R1 before
    // R4.
    select({3, 0});
    w->pop_barcode_printselectClick();
    EXPECT_EQ(printed, QStringList({"R1", "R4"}));
    printed.clear();
    w->pop_jsz_printselectClick();
    EXPECT_EQ(printed, QStringList({"R1", "R4"}));
    // Of the two cards only R1's has a photo. The list has no photo column, so the image has to be
    // read separately for the cards.
    EXPECT_EQ(photos, 1);
    printed.clear();
    photos = 0;
    // Printing all means the readers now listed: with the filter on 男 these are R1 and R3, not the
    // whole table.
    w->readerTree()->setCurrentItem(node(QStringLiteral("男")));
    w->pop_jsz_printallClick();
    EXPECT_EQ(printed, QStringList({"R1", "R3"}));
    EXPECT_EQ(photos, 1);
    EXPECT_TRUE(takeMessages().isEmpty());
}

} // namespace

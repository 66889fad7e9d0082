/*
 * Drives three code-table windows by calling their click handlers directly, against tables that
 * the tests fill and read back with SQL. A handler that opens a dialog or message box does not
 * wait for a user: the modal hook works the dialog, and the message hook records the text and
 * supplies the button. Both must be in place before the click, and anything asked of a dialog is
 * asked inside the hook. Hooks and the registered pick editor outlive a single window, so they are
 * cleared again.
 */
#include "shared/TDM.h"
#include "catalogue/books/Tfrmsetkaiben.h"
#include "catalogue/books/Tfrmsetplace.h"
#include "catalogue/books/Tfrmsetpublish.h"
#include "shared/db/QueryModel.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/GridExportAction.h"
#include "shared/state.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/PickTargets.h"
#include "shared/ui/ReportPreview.h"
#include "shared/report/ReportEngine.h"
#include "support/DbRefusals.h"
#include "support/Fixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <functional>
#include <memory>

using namespace zorvik;

namespace {

// Message boxes answer themselves here: each one is appended to `messages` in order and gets the
// value `answer` has at that moment. A test that wants a refusal sets `answer` before the click.
class CodeTableWindowTest : public zorvik_test::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        setMessageHook([this](const MessageRecord& m) {
            messages.push_back(m);
            return answer;
        });
    }
    void TearDown() override
    {
        // The message hook holds `this`, and a dialog hook may hold a test's locals, so both are
        // removed before those objects are gone and a later message could call into them.
        setMessageHook({});
        setModalHook({});
        Fixture::TearDown();
    }
    template <typename Window>
    std::unique_ptr<Window> show()
    {
        auto w = std::make_unique<Window>();
        w->show();
        QCoreApplication::processEvents();
        return w;
    }
    // Runs the next dialog through `act` (which gets the dialog's edits by name).
    void onDialog(std::function<void(CodeTableDialog*)> act)
    {
        // A dialog of another type fails the test and leaves the hook before `act` runs. Whatever
        // `act` captures by reference must still live when the dialog opens.
        setModalHook([act](QDialog* d) {
            auto* dialog = qobject_cast<CodeTableDialog*>(d);
            ASSERT_NE(dialog, nullptr);
            act(dialog);
        });
    }
    void save(CodeTableDialog* d) { d->findChild<QPushButton*>(QStringLiteral("BtnSave"))->click(); }
    QString footer(CodeTableWindow& w) { return w.footerText(); }
    QString lastText() const { return messages.empty() ? QString() : messages.back().text; }

    std::vector<MessageRecord> messages;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
};

TEST_F(CodeTableWindowTest, AddStaysOpenForTheNextValue)
{
    auto w = show<Tfrmsetkaiben>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("书籍开本设置"));
    EXPECT_FALSE(w->TBtnSelect->isEnabled());
    EXPECT_EQ(w->grid()->view()->toolTip(), QStringLiteral("双击修改，单击列表头进行排序！"));
    EXPECT_EQ(footer(*w), QStringLiteral("共5条记录"));
    bool stillOpen = false;
    onDialog([&](CodeTableDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("新增书籍开本"));
        // Blanks around the name do not hide a duplicate: " 16开 " is reported as the existing
        // 〖16开〗. The refused save leaves the dialog open for another try.
        d->edit(QStringLiteral("Edtkaiben"))->setText(QStringLiteral(" 16开 "));
        save(d);
        EXPECT_EQ(lastText(), QStringLiteral("您添加的书籍开本名称〖16开〗已经存在，请核对！"));
        EXPECT_EQ(messages.back().title, QStringLiteral("提醒"));
        EXPECT_EQ(messages.back().icon, QMessageBox::Critical);
        d->edit(QStringLiteral("Edtkaiben"))->setText(QStringLiteral("10开"));
        save(d);
        EXPECT_EQ(lastText(), QStringLiteral("保存成功！"));
        EXPECT_TRUE(d->edit(QStringLiteral("Edtkaiben"))->text().isEmpty());
        d->edit(QStringLiteral("Edtkaiben"))->setText(QStringLiteral("12开"));
        save(d);
        // Read inside the hook, where the dialog can still be asked; afterwards only this copy is
        // used.
        stillOpen = d->isVisible();
    });
    w->TBtnAddClick();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(KaibenAddMode, 1);
    // Five rows at the start plus 10开 and 12开 make seven; the refused 16开 adds none.
    EXPECT_EQ(footer(*w), QStringLiteral("共7条记录"));
    EXPECT_EQ(w->currentValue(QStringLiteral("kaiben")).toString(), QStringLiteral("12开"));
}

TEST_F(CodeTableWindowTest, ModifyRenamesTheCopiesAndCloses)
{
    // These tables store the format as text, not as a key, so a rename in the code table has to be
    // carried into them.
    exec(QStringLiteral("INSERT INTO book (tsbh, tskb) VALUES ('B1', '32开')"));
    exec(QStringLiteral("INSERT INTO qikan (qkbh, kaiben) VALUES ('Q1', '32开')"));
    auto w = show<Tfrmsetkaiben>();
    w->grid()->setCurrentRow(1);
    int result = -1;
    onDialog([&](CodeTableDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("修改书籍开本"));
        EXPECT_EQ(d->edit(QStringLiteral("Edtkaiben"))->text(), QStringLiteral("32开"));
        d->edit(QStringLiteral("Edtkaiben"))->setText(QStringLiteral("16开"));
        save(d);
        EXPECT_EQ(lastText(), QStringLiteral("所修改的书籍开本名称重复！"));
        d->edit(QStringLiteral("Edtkaiben"))->setText(QStringLiteral("小32开"));
        save(d);
        result = d->result();
    });
    w->DBGridEh1DblClick(); // maintenance mode: a double-click modifies
    EXPECT_EQ(lastText(), QStringLiteral("修改成功！"));
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(scalar(QStringLiteral("SELECT tskb FROM book")).toString(), QStringLiteral("小32开"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT kaiben FROM qikan")).toString(), QStringLiteral("小32开"));
    EXPECT_EQ(w->currentValue(QStringLiteral("kaiben")).toString(), QStringLiteral("小32开"));
}

// A row deleted by another client while its dialog was open, with the list
// then unreadable: both are said, nothing leaves the click.
TEST_F(CodeTableWindowTest, ModifyOfAVanishedRowWithAnUnreadableList)
{
    exec(QStringLiteral("INSERT INTO publish (cbs, pyjm, isbn) VALUES ('科学出版社', 'KXCBS', '7-03')"));
    auto w = show<Tfrmsetpublish>();
    w->grid()->setCurrentRow(0);
    onDialog([&](CodeTableDialog* d) {
        // The row is deleted only now because the window had to load it and the dialog had to open
        // on it first. The save then finds nothing to change, and the list read that follows fails
        // on the refused `isbn` column. Neither failure may escape as an exception.
        exec(QStringLiteral("DELETE FROM publish"));
        zorvik_test::refuseColumnReads(DM->FDCon1, "publish", "isbn");
        d->edit(QStringLiteral("Edtcbs"))->setText(QStringLiteral("新出版社"));
        EXPECT_NO_THROW(save(d));
        zorvik_test::refuseNothing(DM->FDCon1);
    });
    w->TBtnModifyClick();
    // Asserted because the next lines index both entries; the missing row is reported before the
    // read error.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, QStringLiteral("准备修改的记录已不存在，请检查！"));
    EXPECT_TRUE(messages[1].text.contains(QStringLiteral("prohibited")));
}

// More publishers than one page and a count that cannot be taken: the
// buttons still answer from the rows that were read.
TEST_F(CodeTableWindowTest, ACountThatFailsLeavesTheButtonsWorking)
{
    // The recursive query counts i from 1 to 300 and stores the names P1 to P300.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
                        " INSERT INTO publish (cbs) SELECT 'P' || i FROM n"));
    // Refused before the window is created, so the total is missing from the start and Modify has
    // to find its row among those loaded.
    zorvik_test::refuseFunction(DM->FDCon1, "count");
    auto w = show<Tfrmsetpublish>();
    bool opened = false;
    setModalHook([&](QDialog* d) {
        opened = true;
        d->reject();
    });
    EXPECT_NO_THROW(w->TBtnModifyClick());
    zorvik_test::refuseNothing(DM->FDCon1);
    EXPECT_TRUE(opened);
}

TEST_F(CodeTableWindowTest, DeleteAsksAndLeavesTheCopies)
{
    exec(QStringLiteral("INSERT INTO book (tsbh, tskb) VALUES ('B1', '16开')"));
    auto w = show<Tfrmsetkaiben>();
    answer = QMessageBox::No;
    w->TBtnDeleteClick();
    EXPECT_EQ(lastText(), QStringLiteral("确实要删除图书开本〖16开〗吗？"));
    EXPECT_EQ(w->rowCount(), 5);
    answer = QMessageBox::Yes;
    w->TBtnDeleteClick();
    EXPECT_EQ(w->rowCount(), 4);
    EXPECT_EQ(footer(*w), QStringLiteral("共4条记录"));
    // Unlike a rename, a deletion leaves the copy in `book` alone: it keeps 16开 although the code
    // table has lost it.
    EXPECT_EQ(scalar(QStringLiteral("SELECT tskb FROM book")).toString(), QStringLiteral("16开"));
}

TEST_F(CodeTableWindowTest, ExportOpensAWorkbookOfTheRows)
{
    QStringList opened;
    setExportOpener([&](const QString& path) {
        opened << path;
        return true;
    });
    auto w = show<Tfrmsetkaiben>();
    w->TBtnExportClick();
    setExportOpener({});
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(CodeTableWindowTest, EmptyTableAnswersEveryAction)
{
    exec(QStringLiteral("DELETE FROM tskb"));
    auto w = show<Tfrmsetkaiben>();
    EXPECT_EQ(footer(*w), QStringLiteral("共0条记录"));
    // Pointers to the base class's handlers let one loop run all four. Calling them directly also
    // reaches Select, whose button is disabled in maintenance mode. Each handler must stop at its
    // own notice, since there is no current row to work on.
    const std::pair<void (CodeTableWindow::*)(), QString> actions[] = {
        {&CodeTableWindow::TBtnModifyClick, QStringLiteral("表格内没有要修改的图书开本数据！")},
        {&CodeTableWindow::TBtnDeleteClick, QStringLiteral("表格内没有要删除的图书开本数据！")},
        {&CodeTableWindow::TBtnExportClick, QStringLiteral("表格内没有要导出的图书开本数据！")},
        {&CodeTableWindow::TBtnSelectClick, QStringLiteral("表格内没有要选择的图书开本！")},
    };
    for (const auto& [action, text] : actions) {
        (w.get()->*action)();
        EXPECT_EQ(lastText(), text);
        EXPECT_EQ(messages.back().title, QStringLiteral("提示"));
    }
}

TEST_F(CodeTableWindowTest, PublisherFilterDecidesWhatIsPicked)
{
    exec(QStringLiteral("INSERT INTO publish (cbs, pyjm, isbn) VALUES ('人民文学出版社', 'RMWXCBS', '7-02'), "
                        "('科学出版社', 'KXCBS', '7-03'), ('人民教育出版社', 'RMJYCBS', '7-107')"));
    // Declared before the window, so the pick target is still alive when a pick writes into it. It
    // owns the combo box.
    QWidget editor;
    auto* combo = new QComboBox(&editor);
    combo->setObjectName(QStringLiteral("Cmbcbs"));
    combo->setEditable(true);
    setPickEditor(PickEditor::Book, &editor);
    // Set before the window is created, which then opens in pick mode. A completed pick resets the
    // flag.
    PublishForBookEdit = true;
    auto w = show<Tfrmsetpublish>();
    EXPECT_TRUE(w->TBtnSelect->isEnabled());
    EXPECT_EQ(w->grid()->view()->toolTip(), QStringLiteral("单击列表头进行排序！双击选取。"));
    EXPECT_EQ(footer(*w), QStringLiteral("合计：|3"));
    // RMJY occurs only in the initials RMJYCBS, while 人民 further down matches two names: one edit
    // searches both columns.
    w->Edtcbs->setText(QStringLiteral("RMJY"));
    EXPECT_EQ(w->rowCount(), 1);
    w->Edtcbs->setText(QStringLiteral("人民'"));
    EXPECT_EQ(w->rowCount(), 0) << "a quote is searched for like any other character";
    // As a LIKE pattern, RM_Y would match the start of RMJYCBS and % would match all three rows,
    // so zero rows proves that both are escaped.
    for (const QString& wildcard : {QStringLiteral("RM_Y"), QStringLiteral("%")}) {
        w->Edtcbs->setText(wildcard);
        EXPECT_EQ(w->rowCount(), 0) << "\"%\" and \"_\" are found as typed";
    }
    w->Edtcbs->setText(QStringLiteral("人民"));
    EXPECT_EQ(footer(*w), QStringLiteral("合计：|2"));
    // Rows count from zero within the filtered list. The combo box receives both filtered names,
    // not just the picked one, and 科学出版社 stays out.
    w->grid()->setCurrentRow(1);
    w->DBGridEh1DblClick(); // pick mode: a double-click picks
    EXPECT_EQ(combo->currentText(), QStringLiteral("人民教育出版社"));
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("人民文学出版社"));
    EXPECT_FALSE(PublishForBookEdit);
    EXPECT_FALSE(w->isVisible());
    // The registration must end before `editor` is destroyed with this scope.
    clearPickEditor(PickEditor::Book, &editor);
}

TEST_F(CodeTableWindowTest, NameProposesInitialsAndPrintNeedsRows)
{
    auto w = show<Tfrmsetplace>();
    onDialog([&](CodeTableDialog* d) {
        // 中 gives Z, 国 gives G and the Latin letter is raised to A. The proposal may be
        // overwritten: the value stored is the typed one without its blanks, ZG1.
        d->edit(QStringLiteral("Edtcfwz"))->setText(QStringLiteral("中国a"));
        EXPECT_EQ(d->edit(QStringLiteral("edtspell"))->text(), QStringLiteral("ZGA"));
        d->edit(QStringLiteral("edtspell"))->setText(QStringLiteral(" ZG1 "));
        save(d);
    });
    w->TBtnAddClick();
    EXPECT_EQ(scalar(QStringLiteral("SELECT spell FROM place WHERE placename = '中国a'")).toString(),
              QStringLiteral("ZG1"));

    exec(QStringLiteral("DELETE FROM publish"));
    auto p = show<Tfrmsetpublish>();
    p->TBtnPrintClick();
    EXPECT_EQ(lastText(), QStringLiteral("表格内没有要打印的出版社信息数据！"));

    // With rows the grid prints directly, under its title.
    exec(QStringLiteral("INSERT INTO publish (cbs, pyjm, isbn) VALUES ('人民出版社', 'RMCBS', '7-01')"));
    auto q = show<Tfrmsetpublish>();
    QStringList printed;
    // The texts are copied while the preview is at hand; rejecting it then lets the print click
    // return.
    setModalHook([&](QDialog* d) {
        if (auto* preview = qobject_cast<ReportPreview*>(d))
            for (const PreparedPage& page : preview->report().pages)
                for (const PreparedObject& o : page.objects)
                    printed << o.text;
        d->reject();
    });
    q->TBtnPrintClick();
    setModalHook({});
    EXPECT_TRUE(printed.contains(QStringLiteral("出版社资料信息")));
    EXPECT_TRUE(printed.contains(QStringLiteral("人民出版社")));
    EXPECT_TRUE(printed.contains(QStringLiteral("RMCBS")));
}

} // namespace

/*
 * Drives the catalogue's list, import, withdrawal, editor, cycle and search windows against a test
 * database, and checks the messages they raise, the rows they leave and the texts they show. A
 * fixture's SetUp fills the tables; a test then presses buttons or calls the windows' handlers. A
 * window that opens a modal dialog is answered by the callback in onModal, which has to be set
 * before the triggering click and stays in place until replaced. Messages pile up until
 * takeMessages reads and empties them, so each comparison covers what was raised since the
 * previous call. Modes and targets travel through shared globals such as QikanAddMode,
 * ZhouqiForQikanEdit and QikanSearchForManage, set before the window is created.
 */
#include "shared/TDM.h"
#include "catalogue/books/Tfrmbookmanage.h"
#include "catalogue/books/Tfrmbookmanage_add.h"
#include "catalogue/periodicals/Tfrmqikanmanage.h"
#include "catalogue/periodicals/Tfrmqikanmanage_add.h"
#include "catalogue/periodicals/Tfrmqikanmanage_search.h"
#include "catalogue/periodicals/Tfrmqikanzhouqi_set.h"
#include "catalogue/periodicals/Tfrmqikanzhuxiao.h"
#include "catalogue/ui/CatalogueKinds.h"
#include "catalogue/ui/WithdrawalDialogs.h"
#include "shared/db/QueryModel.h"
#include "shared/state.h"
#include "shared/ui/CategoryTree.h"
#include "shared/ui/DataGrid.h"
#include "support/ui/GridSelection.h"
#include "support/ui/WindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

using namespace zorvik;

namespace {

// The catalogue windows of both kinds: every case runs on books and on
// periodical issues, its statements and texts written for books and
// translated ("图书" becomes "期刊").
class CatalogueWindowsTest : public zorvik_test::WindowFixture, public ::testing::WithParamInterface<bool> {
protected:
    bool periodical() const { return GetParam(); }
    const CatalogueKind& kind() const { return periodical() ? qikanKind() : bookKind(); }
    // Turns "lentbook (tsbh, tszt, sfzx)" into "lentqikan (qkbh, qkzt, sfzx)" for issues and
    // leaves book statements as they are. Columns outside the list, such as zt, cbs or jccs, have
    // the same name in both tables. A statement that uses another differing name needs a new pair
    // here.
    QString sql(QString s) const
    {
        if (!periodical())
            return s;
        static const QList<QPair<QString, QString>> names{
            {"lentbook", "lentqikan"}, {"lostbook", "lostqikan"}, {"zxbook", "zxqikan"}, {"tszt", "qkzt"},
            {"tsbh", "qkbh"},          {"tsmc", "qkmc"},           {"tsjg", "qkjg"},     {"isbn", "issn"},
            {"yzz", "zhubian"},        {"book", "qikan"}};
        // The word boundaries keep the "book" pair from matching inside "lentbook", and no
        // replacement yields a name that another pair looks for, so the order of the pairs does
        // not matter. Quoted literals in the statement are searched too.
        for (const auto& [from, to] : names)
            s.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(from)), to);
        return s;
    }
    // Also maps the number prefix, so "TS1" is "QK1" for issues. Wording without 图书 or TS passes
    // through unchanged, which is why titles like 书名1 are the same for both kinds.
    QString text(const char* bookText) const
    {
        QString s = QString::fromUtf8(bookText);
        return periodical() ? s.replace(QStringLiteral("图书"), QStringLiteral("期刊")).replace(QStringLiteral("TS"), QStringLiteral("QK")) : s;
    }
    QStringList texts(std::initializer_list<const char*> list) const
    {
        QStringList out;
        for (const char* t : list)
            out << text(t);
        return out;
    }
    // These three hide the base helpers and translate the statement first. Tables with one name
    // for both kinds, such as pass and fakuan, are reached through Fixture:: directly.
    int exec(const QString& s, const QVariantMap& p = {}) { return Fixture::exec(sql(s), p); }
    int count(const QString& s) { return Fixture::scalar(sql(s)).toInt(); }
    QString value(const QString& s) { return Fixture::scalar(sql(s)).toString(); }

    void SetUp() override
    {
        WindowFixture::SetUp();
        // The tests count on this order: rows 0 and 2 are in the library, row 1 is lent, and row 3
        // is already withdrawn but has no row in zxbook.
        const char* states[] = {"在馆", "借出", "在馆", "注销"};
        for (int n = 1; n <= 4; ++n)
            exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, isbn, yzz, cbs, flh, tsjg, jccs, zt)"
                                " VALUES (:n, :t, '978', '作者', '出版社', 'TP3', 12.5, 1, :z)"),
                 {{QStringLiteral("n"), text("TS%1").arg(n)},
                  {QStringLiteral("t"), QStringLiteral("书名%1").arg(n)},
                  {QStringLiteral("z"), QString::fromUtf8(states[n - 1])}});
        // The window is created after the inserts, so its first load already contains the four
        // items.
        if (periodical())
            w = std::make_unique<Tfrmqikanmanage>();
        else
            w = std::make_unique<Tfrmbookmanage>();
        w->show();
        QApplication::processEvents();
        // Drops whatever was raised while opening, so a test's first comparison sees only its own
        // messages.
        takeMessages();
    }
    void TearDown() override
    {
        // The window goes before the base fixture is torn down, while what it was built on still
        // exists.
        w.reset();
        WindowFixture::TearDown();
    }
    DataGrid* grid() { return w->grid(); }
    void select(std::initializer_list<int> rows) { zorvik_test::selectGridRows(grid(), rows); }
    // QAbstractButton::click does nothing on a disabled button, so a wrongly disabled button shows
    // up as missing messages.
    void click(const char* name) { w->findChild<QToolButton*>(QString::fromLatin1(name))->click(); }
    // Answers the withdrawal dialog, single or batch, with a reason.
    void withdrawWith(const QString& reason, QStringList* shown = nullptr)
    {
        // The handler serves later dialogs too, until another is assigned. The reason is copied
        // in, but shown is a bare pointer, so the caller's list must outlive every dialog the
        // handler answers.
        onModal = [this, reason, shown](QDialog* d) {
            ASSERT_TRUE(d->objectName() == kind().singleName || d->objectName() == kind().batchName)
                << d->objectName().toStdString();
            // The list is emptied for each dialog, so it describes the last one. Labels are stored
            // as "name=text"; the batch list LV1 adds just the first column, the number.
            if (shown) {
                shown->clear();
                for (QLabel* l : d->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^Lbl"))))
                    *shown << l->objectName() + u'=' + l->text();
                if (auto* lv = d->findChild<QTreeWidget*>(QStringLiteral("LV1")))
                    for (int i = 0; i < lv->topLevelItemCount(); ++i)
                        *shown << lv->topLevelItem(i)->text(0);
            }
            d->findChild<QLineEdit*>(QStringLiteral("Edtzxyy"))->setText(reason);
            d->findChild<QPushButton*>(QStringLiteral("Btnok"))->click();
            // A refused withdrawal can leave the dialog open; rejecting it ends the modal loop so
            // that the click that opened it returns.
            if (d->isVisible())
                d->reject();
        };
    }
    std::unique_ptr<CatalogueListWindow> w;
};

// The footers are sums over the four rows of SetUp: 4 × 12.50 gives 50.00 for the price, and 4 × 1
// gives 4 for the times lent.
TEST_P(CatalogueWindowsTest, ListFrame)
{
    EXPECT_EQ(w->windowTitle(), text("图书资料管理"));
    EXPECT_EQ(w->tree()->root()->text(0), periodical() ? QStringLiteral("期刊分类表") : QStringLiteral("书籍分类表"));
    EXPECT_EQ(grid()->rowCount(), 4);
    EXPECT_EQ(grid()->footerCountText(), QStringLiteral("4"));
    EXPECT_EQ(grid()->footerText(kind().price), QStringLiteral("50.00"));
    EXPECT_EQ(grid()->footerText(QStringLiteral("jccs")), QStringLiteral("4"));
    EXPECT_EQ(grid()->visibleColumns().value(0).caption, text("图书编号"));
    // The window is asked to become narrower than it allows; the width of 938 shows that its lower
    // bound held.
    w->resize(700, 500);
    QApplication::processEvents();
    EXPECT_EQ(w->width(), 938);
}

// The import opens behind its right and shows the list again afterwards.
TEST_P(CatalogueWindowsTest, ImportBehindItsRightShowsTheNewRows)
{
    const QString right = kind().rightPrefix + QStringLiteral("_in_excel");
    CurrentOperator = QStringLiteral("系统管理员");
    // A column name cannot be bound as a parameter, so it is put into the text. Without a WHERE
    // the update reaches every operator's row, whoever is current.
    Fixture::exec(QStringLiteral("UPDATE pass SET %1 = 0").arg(right));
    click("TBtnInExcel");
    EXPECT_EQ(takeMessages(), QStringList({"对不起，您没有这个权限！"}));
    Fixture::exec(QStringLiteral("UPDATE pass SET %1 = 1").arg(right));
    onModal = [&](QDialog* d) {
        EXPECT_EQ(d->objectName(), periodical() ? QStringLiteral("Tfrmqikanmanage_in_excel")
                                                : QStringLiteral("Tfrmbookmanage_in_excel"));
        // The template that users fill in serves as the import file; text() picks the one for the
        // kind. It is expected to yield one accepted row, hence 4 + 1 = 5 rows in the list below.
        d->findChild<QLineEdit*>(QStringLiteral("Edtexcelpath"))
            ->setText(zorvik_test::sourcePath(QStringLiteral("data/templates/") + text("图书数据导入模板.xls")));
        d->findChild<QPushButton*>(QStringLiteral("Btnok"))->click();
        d->reject();
    };
    click("TBtnInExcel");
    EXPECT_EQ(takeMessages(), texts({"数据导入成功！本次共导入正确数据 1 条，摒弃 0条。"}));
    EXPECT_EQ(grid()->rowCount(), 5);
}

// One refused row keeps the whole selection; an item with closed loans only
// takes its loan, loss and withdrawal rows, and its fines stay.
TEST_P(CatalogueWindowsTest, DeleteAllOrNothing)
{
    // Row 1 gets the open loan (未还) that blocks deletion, row 0 a closed one (已还) that does not.
    // Row 0 also gets a loss, a withdrawal and a fine, so each dependent table has something to
    // remove or keep.
    exec(QStringLiteral("INSERT INTO lentbook (tsbh, tszt, sfzx) VALUES (:b, '未还', 0), (:a, '已还', 0)"),
         {{QStringLiteral("a"), text("TS1")}, {QStringLiteral("b"), text("TS2")}});
    exec(QStringLiteral("INSERT INTO lostbook (tsbh) VALUES (:a)"), {{QStringLiteral("a"), text("TS1")}});
    exec(QStringLiteral("INSERT INTO zxbook (tsbh) VALUES (:a)"), {{QStringLiteral("a"), text("TS1")}});
    Fixture::exec(QStringLiteral("INSERT INTO fakuan (dzbh, zlid) VALUES ('R1', :a)"), {{QStringLiteral("a"), text("TS1")}});
    select({0, 1});
    click("TBtnDelete");
    // Two messages are expected: the question with the count of the selection, then the refusal
    // naming the item that blocks it.
    EXPECT_EQ(takeMessages(),
              texts({"确实要删除这些选择的图书数据吗？  (共：2条)\r\r同时将同步删除这些所选图书的借阅等记录！",
                     "所选编号为〖TS2〗的图书已有读者借阅，您暂时不能删除！\r\r所选的图书都没有被删除。"}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM book")), 4);

    // With one current row the question names the item by number and title instead of giving a
    // count.
    grid()->setCurrentRow(0);
    click("TBtnDelete");
    EXPECT_EQ(takeMessages(), texts({"确实要删除图书〖TS1〗，《书名1》吗？\r\r同时将同步删除该图书的借阅等记录！",
                                     "所选图书删除成功！"}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM book")), 3);
    // The loan left over is the open one of the second item.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM lentbook")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM lostbook")) + count(QStringLiteral("SELECT count(*) FROM zxbook")), 0);
    EXPECT_EQ(Fixture::scalar(QStringLiteral("SELECT count(*) FROM fakuan")).toInt(), 1);
}

// Follows one item through withdrawal and its undoing, then tries a mixed batch and a clean one.
// The later counts depend on the earlier steps: the undo puts row 0 back in the library, so the
// batches can use it again.
TEST_P(CatalogueWindowsTest, SingleBatchAndUndoWithdrawal)
{
    QStringList shown;
    grid()->setCurrentRow(0);
    EXPECT_EQ(w->zhuxiaoCaption(), text("图书注销"));
    withdrawWith(QStringLiteral("破损"), &shown);
    click("TBtnZhuxiao");
    // The status label is named differently per kind, so it is found by the end of its name in a
    // "name=text" entry; section then takes the text after the first equals sign.
    EXPECT_EQ(shown.filter(QRegularExpression(QStringLiteral("zt=|zkzt=|qkzt="))).value(0).section(u'=', 1),
              QStringLiteral("在馆"));
    EXPECT_EQ(takeMessages(), texts({"确实要注销图书〖TS1〗，《书名1》吗？\r\r注销后，该图书将不能再被借阅！",
                                     "所选图书注销成功！"}));
    EXPECT_EQ(value(QStringLiteral("SELECT zt FROM book WHERE id = 1")), QStringLiteral("注销"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM zxbook WHERE zxyy = '破损' AND zxjsr = '系统管理员'")), 1);
    // Row 0 is still current and now withdrawn, so the same button offers the undo.
    EXPECT_EQ(w->zhuxiaoCaption(), QStringLiteral("取消注销"));

    // The caption follows the current row, so the button does what it says.
    grid()->setCurrentRow(2);
    EXPECT_EQ(w->zhuxiaoCaption(), text("图书注销"));
    grid()->setCurrentRow(0);
    click("TBtnZhuxiao");
    EXPECT_EQ(takeMessages(), texts({"确实要将图书〖TS1〗，《书名1》取消注销，恢复“在馆”状态吗？",
                                     "所选图书取消注销，恢复“在馆”状态成功！"}));
    // Undoing removes the withdrawal row itself. Zero is right although the fourth item is
    // withdrawn, because SetUp gave that one a status only.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM zxbook")), 0);

    // A batch with one copy not in the library withdraws none.
    select({0, 1, 2});
    withdrawWith(QStringLiteral("旧"), &shown);
    click("TBtnZhuxiao");
    EXPECT_EQ(shown, texts({"TS1", "TS2", "TS3"}));
    // The refusal is the only message, so the check on the lent copy comes before any confirmation
    // question.
    EXPECT_EQ(takeMessages(), texts({"所选图书〖TS2〗，《书名2》为 “借出” 状态，您暂时不能将其注销！"}));
    // The one withdrawn item is the fourth, from SetUp.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM book WHERE zt = '注销'")), 1);

    // No new handler is set: the one installed for the refused batch answers this dialog too, with
    // the same reason 旧.
    select({0, 2});
    click("TBtnZhuxiao");
    EXPECT_EQ(takeMessages(), texts({"确实要注销表格内的这些图书吗？  (共注销：2本)\r\r注销后，这些图书将不能再被借阅！",
                                     "表格内所有图书批量注销成功！"}));
    // The two withdrawn here plus the fourth item from SetUp make 3; only these two have a row
    // with the reason 旧.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM book WHERE zt = '注销'")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM zxbook WHERE zxyy = '旧'")), 2);
}

// The item's text would compare equal even if the column cut it off on screen, so the widths are
// measured as well: the first column must be as wide as its content asks for and end inside the
// viewport.
TEST_P(CatalogueWindowsTest, BatchWithdrawalShowsWholeNumbers)
{
    BatchWithdrawalDialog d(kind(), nullptr, {});
    const QString number = text("TS2026000123");
    d.addItem(1, {number, QStringLiteral("书名"), QStringLiteral("作者"), QStringLiteral("出版社"), QStringLiteral("978"),
                  QStringLiteral("在馆")});
    d.show();
    QApplication::processEvents();
    QTreeWidget* list = d.LV1;
    // The cast is needed because QTreeView makes sizeHintForColumn protected, while the base class
    // has it public.
    EXPECT_GE(list->columnWidth(0), static_cast<QAbstractItemView*>(list)->sizeHintForColumn(0));
    EXPECT_LE(list->header()->sectionViewportPosition(0) + list->columnWidth(0), list->viewport()->width());
    EXPECT_EQ(list->topLevelItem(0)->text(0), number);
}

// The editor: a used number, the lookup not yet installed, a long value kept,
// and a renumbering carried into the loans.
TEST_P(CatalogueWindowsTest, EditorRefusalsLookupAndLongValues)
{
    *kind().addMode = 1;
    // createEditor hands back a bare pointer, and with no parent given the unique_ptr is what
    // deletes the editor.
    std::unique_ptr<CatalogueEditor> editor(kind().createEditor(nullptr));
    editor->show();
    QApplication::processEvents();
    EXPECT_EQ(editor->windowTitle(), text("新增图书资料"));
    editor->edit(kind().tables->number)->setText(text("TS1"));
    editor->edit(kind().tables->title)->setText(QStringLiteral("另一种"));
    editor->BtnSaveClick();
    // Stops the test before messages[0] is read from an empty list. The messages are read directly
    // here because the box title is checked too, and takeMessages gives only the texts.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, text("该图书编号已存在，请重新输入！"));
    EXPECT_EQ(messages[0].title, QStringLiteral("编号重复"));
    EXPECT_EQ(QApplication::focusWidget(), editor->edit(kind().tables->number));
    takeMessages();
    // A new number is added; the window stays open with emptied fields for the next copy.
    editor->edit(kind().tables->number)->setText(text("TS8"));
    editor->BtnSaveClick();
    EXPECT_EQ(takeMessages(), texts({"图书资料添加成功！"}));
    EXPECT_EQ(value(QStringLiteral("SELECT tsmc FROM book WHERE tsbh = '") + text("TS8") + QStringLiteral("'")),
              QStringLiteral("另一种"));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->edit(kind().tables->title)->text().isEmpty());
    EXPECT_EQ(editor->edit(QStringLiteral("zt"))->text(), QStringLiteral("在馆"));

    // The button and Enter in the code's field run the kind's lookup, with the text as typed.
    const CatalogueLookup installed = *kind().lookup;
    ASSERT_TRUE(installed);
    QStringList looked;
    *kind().lookup = [&](CatalogueEditor& e, const QString& code) {
        EXPECT_EQ(&e, editor.get());
        looked << code;
    };
    editor->lookupEdit->setText(QStringLiteral(" 9787111"));
    editor->BtnSearchID->click();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key at once and straight to the field, so focus does not matter and
    // the event can live on the stack.
    QApplication::sendEvent(editor->lookupEdit, &enter);
    // Without a lookup the editor says so.
    *kind().lookup = {};
    editor->BtnSearchID->click();
    *kind().lookup = installed;
    EXPECT_EQ(takeMessages(), QStringList({"该功能尚未安装。"}));
    // Two entries, one from the button and one from Enter, each with its leading blank; the third
    // press ran without a lookup and adds none.
    EXPECT_EQ(looked, QStringList({" 9787111", " 9787111"}));
    editor.reset();

    // Modify: a title longer than Qt's default limit is saved whole; the new number reaches the loans.
    const QString longTitle(40000, QChar(u'长'));
    exec(QStringLiteral("UPDATE book SET tsmc = :t WHERE id = 3"), {{QStringLiteral("t"), longTitle}});
    exec(QStringLiteral("INSERT INTO lentbook (tsbh, tszt, sfzx) VALUES (:n, '已还', 0)"), {{QStringLiteral("n"), text("TS3")}});
    // The title was changed by SQL behind the model's back; the rows are read again so that
    // loadItem passes the long title to the editor.
    kind().listModel()->refresh();
    *kind().addMode = 0;
    editor.reset(kind().createEditor(nullptr));
    // Row 2 is the item with id 3, whose title and loan were prepared above.
    editor->loadItem(*kind().listModel(), 2);
    editor->show();
    QApplication::processEvents();
    EXPECT_EQ(editor->windowTitle(), text("修改图书资料"));
    EXPECT_EQ(editor->edit(kind().price)->text(), QStringLiteral("12.50"));
    editor->edit(kind().tables->number)->setText(text("TS9"));
    editor->BtnSaveClick();
    EXPECT_EQ(takeMessages(), texts({"图书资料修改成功！"}));
    EXPECT_EQ(value(QStringLiteral("SELECT tsmc FROM book WHERE id = 3")).size(), 40000);
    // count takes no bound values, so the quoted number is put into the text. The loan was entered
    // under the old number, so finding it under the new one shows that it followed.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM lentbook WHERE tsbh = :n").replace(QStringLiteral(":n"), QStringLiteral("'") + text("TS9") + QStringLiteral("'"))), 1);
}

// The parameter is the answer of periodical(): false runs a case on books, true on issues. The
// lambda makes that readable at the end of the test name.
INSTANTIATE_TEST_SUITE_P(Kinds, CatalogueWindowsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Periodical" : "Book"; });

// ---- The periodical side's own windows ------------------------------------

class PeriodicalWindowsTest : public zorvik_test::WindowFixture {
protected:
    // Any cycles already present are removed so that row numbers and counts are known: 月刊, 周刊, 季刊
    // in that order. All three issues use 月刊, the cycle in row 0, so renaming it has to reach 3
    // rows.
    void SetUp() override
    {
        WindowFixture::SetUp();
        Fixture::exec(QStringLiteral("DELETE FROM zhouqi"));
        Fixture::exec(QStringLiteral("INSERT INTO zhouqi (cbzq) VALUES ('月刊'), ('周刊'), ('季刊')"));
        for (int n = 1; n <= 3; ++n)
            Fixture::exec(QStringLiteral("INSERT INTO qikan (qkbh, qkmc, cbzq, qkjg, jccs, zt) VALUES (:n, :t, '月刊', 5, 0, '在馆')"),
                          {{QStringLiteral("n"), QStringLiteral("QK%1").arg(n)}, {QStringLiteral("t"), QStringLiteral("刊%1").arg(n)}});
    }
    int count(const QString& s) { return scalar(s).toInt(); }
};

TEST_F(PeriodicalWindowsTest, CyclesAddRenameDeleteAndPick)
{
    // Must be set before the window is made; false stands for opening from the menu, where there
    // is no editor to pick for.
    ZhouqiForQikanEdit = false;
    Tfrmqikanzhouqi_set w;
    w.show();
    QApplication::processEvents();
    EXPECT_FALSE(w.TBtnSelect->isEnabled()) << "plain mode from the menu";
    EXPECT_EQ(w.rowCount(), 3);

    // Add: a duplicate is refused with its name.
    onModal = [&](QDialog* d) {
        // Both attempts use one opening of the dialog, which stays usable after the refusal. The
        // blanks around 周刊 are trimmed before the comparison, as the message shows the bare name.
        auto* e = d->findChild<QLineEdit*>(QStringLiteral("Edtcbzq"));
        e->setText(QStringLiteral(" 周刊 "));
        d->findChild<QPushButton*>(QStringLiteral("BtnSave"))->click();
        e->setText(QStringLiteral("半月刊"));
        d->findChild<QPushButton*>(QStringLiteral("BtnSave"))->click();
        d->reject();
    };
    w.TBtnAddClick();
    EXPECT_EQ(takeMessages(), QStringList({"您添加的出版周期〖周刊〗已经存在，请重新填写！", "保存成功！"}));
    EXPECT_EQ(w.rowCount(), 4);

    // Rename: to a name in use is refused; else the copies in qikan follow in the same transaction.
    w.grid()->setCurrentRow(0);
    // The handler captures this by reference, so assigning a new value changes what the next
    // opening types without a new handler.
    QString rename = QStringLiteral("季刊");
    onModal = [&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("修改出版周期"));
        d->findChild<QLineEdit*>(QStringLiteral("Edtcbzq"))->setText(rename);
        d->findChild<QPushButton*>(QStringLiteral("BtnSave"))->click();
        if (d->isVisible())
            d->reject();
    };
    w.TBtnModifyClick();
    EXPECT_EQ(takeMessages(), QStringList({"所修改的期刊出版周期重复！"}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM qikan WHERE cbzq = '月刊'")), 3);
    // Makes the update of zhouqi fail. RAISE(ABORT) undoes only the failing statement and leaves
    // an open transaction open, so a change already made to qikan goes away only if the window
    // rolls back.
    exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON zhouqi BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    rename = QStringLiteral("双月刊");
    w.TBtnModifyClick();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM qikan WHERE cbzq = '月刊'")), 3) << "rolled back";
    exec(QStringLiteral("DROP TRIGGER refuse"));
    // The failure's own messages are dropped without a check, so the next comparison sees just the
    // successful retry.
    takeMessages();
    w.TBtnModifyClick();
    EXPECT_EQ(takeMessages(), QStringList({"修改成功！"}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM qikan WHERE cbzq = '双月刊'")), 3);

    // Delete leaves the copies.
    w.grid()->setCurrentRow(0);
    w.TBtnDeleteClick();
    // Only the question is raised; a successful deletion gives no message of its own.
    EXPECT_EQ(takeMessages(), QStringList({"确实要删除出版周期〖双月刊〗吗？"}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM zhouqi")), 3);
    // The issues store the cycle's name as text, so they keep it after the entry is gone.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM qikan WHERE cbzq = '双月刊'")), 3);
}

// The editor's cycle button opens the cycles in pick mode; the pick fills
// Cmbcbzq with the grid's rows in their sorted order.
TEST_F(PeriodicalWindowsTest, EditorPicksACycleAfterSorting)
{
    QikanAddMode = 1;
    Tfrmqikanmanage_add editor;
    editor.show();
    QApplication::processEvents();
    EXPECT_EQ(editor.Cmbcbzq->count(), 3);
    QStringList shown;
    onModal = [&](QDialog* d) {
        auto* w = qobject_cast<Tfrmqikanzhouqi_set*>(d);
        ASSERT_TRUE(w);
        w->show();
        QApplication::processEvents();
        EXPECT_TRUE(w->TBtnSelect->isEnabled());
        // The sort must really change the order of entry, or the later comparison of the combo box
        // with the grid would prove nothing; the check marked "sorted" guards this.
        w->grid()->sortBy({{QStringLiteral("cbzq"), true}});
        for (int r = 0; r < w->rowCount(); ++r)
            shown << w->grid()->value(r, QStringLiteral("cbzq")).toString();
        // Picks the middle row, so a combo box that merely falls back to its first or last entry
        // fails.
        w->grid()->setCurrentRow(1);
        w->DBGridEh1DblClick();
        EXPECT_FALSE(w->isVisible());
    };
    editor.BtnSelectZhouqiClick();
    EXPECT_FALSE(ZhouqiForQikanEdit) << "cleared when the window closed";
    QStringList items;
    for (int i = 0; i < editor.Cmbcbzq->count(); ++i)
        items << editor.Cmbcbzq->itemText(i);
    // Also protects the read of shown[1] below, which would be out of range if the handler had not
    // run.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_NE(shown, QStringList({"月刊", "周刊", "季刊"})) << "sorted";
    EXPECT_EQ(items, shown);
    EXPECT_EQ(editor.Cmbcbzq->currentText(), shown[1]);

    // Without the right nothing opens.
    exec(QStringLiteral("UPDATE pass SET set_cbzq = 0"));
    bool opened = false;
    // Rejects the dialog if one does open, so a broken right check fails the test instead of
    // blocking it.
    onModal = [&](QDialog* d) { opened = true; d->reject(); };
    editor.BtnSelectZhouqiClick();
    EXPECT_FALSE(opened);
    EXPECT_EQ(takeMessages().value(0), QStringLiteral("对不起，您没有这个权限！"));
}

// The search writes the list's query when opened from the list, else the
// browse window's, and never the other.
TEST_F(PeriodicalWindowsTest, SearchWritesOnlyItsTarget)
{
    // Both models start with all three issues, so a search that writes to the wrong one shows as a
    // changed row count.
    DM->FDQy_Qikan.setQuery(QStringLiteral("select * from qikan"), QStringLiteral("id"));
    DM->FDQuery1.setQuery(QStringLiteral("select * from qikan"), QStringLiteral("id"));
    for (uint8_t flag : {uint8_t(1), uint8_t(0)}) {
        SCOPED_TRACE(flag);
        QikanSearchForManage = flag;
        Tfrmqikanmanage_search d;
        d.show();
        QApplication::processEvents();
        d.findChild<QLineEdit*>(QStringLiteral("Edtqkmc"))->setText(QStringLiteral("刊2"));
        d.BtnSearchClick();
        QueryModel& hit = flag == 1 ? DM->FDQy_Qikan : DM->FDQuery1;
        QueryModel& other = flag == 1 ? DM->FDQuery1 : DM->FDQy_Qikan;
        // 刊2 fits one of the titles 刊1 to 刊3, so the target drops to 1 row while the other keeps
        // 3.
        EXPECT_EQ(hit.rowCount(), 1);
        EXPECT_EQ(other.rowCount(), 3);
        // Restores the full list, because the model hit in the first round is the untouched one in
        // the second and must again hold 3 rows.
        hit.setQuery(QStringLiteral("select * from qikan"), QStringLiteral("id"));
    }
    // Times lent with an operator and no number is refused.
    QikanSearchForManage = 1;
    Tfrmqikanmanage_search d;
    d.show();
    QApplication::processEvents();
    d.findChild<QComboBox*>(QStringLiteral("Cmbjccs_tj"))->setCurrentText(QStringLiteral(">"));
    d.findChild<QLineEdit*>(QStringLiteral("Edtjccs"))->clear();
    d.BtnSearchClick();
    EXPECT_EQ(takeMessages().value(0), QStringLiteral("请输入借出次数！"));
    // The two models belong to DM and not to this test, so they are emptied rather than left
    // holding its queries.
    DM->FDQy_Qikan.clear();
    DM->FDQuery1.clear();
}

} // namespace

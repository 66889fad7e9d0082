/*
 * Drives the book editor through its widgets and click handlers, then checks the messages, the
 * stored rows and what the form holds afterwards. Messages go to a hook that records them and
 * answers Yes, and dialogs opened on the way are worked by a modal hook that the case sets. open()
 * chooses the mode, creates the editor and, for a modification, loads a row of the shared dataset
 * DM->FDQy_Book. Since that row comes from the dataset and not from the table, a case that inserts
 * books by SQL has to refresh the dataset before open() can load them.
 */
#include "shared/TDM.h"
#include "catalogue/books/Tfrmbookmanage.h"
#include "catalogue/books/Tfrmbookmanage_add.h"
#include "catalogue/books/Tfrmsetbooklb.h"
#include "catalogue/books/Tfrmsetkaiben.h"
#include "shared/ui/CategoryTree.h"
#include "shared/db/QueryModel.h"
#include "shared/ui/DataGrid.h"
#include "shared/state.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/UpperCaseEdit.h"
#include "support/DbRefusals.h"
#include "support/Fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>
#include <memory>

using namespace zorvik;

namespace {

class BookEditorTest : public zorvik_test::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The lambda captures this, so the hook must not outlive the fixture object; TearDown
        // removes it.
        setMessageHook([this](const MessageRecord& m) {
            messages.push_back(m);
            return QMessageBox::Yes;
        });
        DM->FDQy_Book.setQuery(QStringLiteral("SELECT * FROM book"), QStringLiteral("id"));
        // Numbering is off by default and cases type their own numbers. Once switched on, the
        // prefix TS and six digits give TS000001 as the first number.
        exec(QStringLiteral("UPDATE zvset SET bookid_auto = 0, bookid_len = 6, bookid_first = 'TS'"));
    }
    void TearDown() override
    {
        // Undoes SetUp backwards, the editor first and the base fixture last. The modal hook has
        // to go as well, because cases let it capture their local variables.
        editor.reset();
        setMessageHook({});
        setModalHook({});
        DM->FDQy_Book.clear();
        Fixture::TearDown();
    }
    // Opens the editor as the book list does and makes it the active window.
    void open(uint8_t mode, int row = -1)
    {
        // The mode travels in a global and not as an argument, so it is set before the editor is
        // created. 1 adds a book; 0 modifies one and needs row, counted from 0 in the dataset.
        BookAddMode = mode;
        editor = std::make_unique<Tfrmbookmanage_add>();
        if (mode == 0)
            editor->loadBook(DM->FDQy_Book, row);
        editor->show();
        editor->activateWindow();
        // Activation arrives through the event loop, so this waits up to 100 rounds of at most 10
        // ms each. The focus checks in the cases depend on it, as QApplication has no focus widget
        // without an active window.
        for (int i = 0; i < 100 && !editor->isActiveWindow(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(editor->isActiveWindow());
    }
    // setText bypasses key handling, so a case can enter text such as T'1 or 1.2.3 directly. The
    // times lent are left alone.
    void fill(const QString& number, const QString& title, const QString& price = QStringLiteral("12.5"))
    {
        editor->Edtbookid->setText(number);
        editor->Edtbookname->setText(title);
        editor->Edtprice->setText(price);
    }
    // Empty before the first message, so a message that did not come fails the comparison and
    // back() is not called on an empty vector.
    QString lastText() const { return messages.empty() ? QString() : messages.back().text; }
    qint64 count(const QString& sql, const QVariantMap& p = {}) { return scalar(sql, p).toLongLong(); }
    // sendEvent delivers at once, so the handler has finished when this returns. Characters need
    // text filled in; Return is sent without it.
    void press(QWidget* w, int key, const QString& text = QString())
    {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(w, &e);
    }

    // The fixture owns the editor, which must survive the save that closes it: cases read result()
    // and isVisible() afterwards.
    std::unique_ptr<Tfrmbookmanage_add> editor;
    std::vector<MessageRecord> messages;
};

TEST_F(BookEditorTest, AddStoresTheBookAndProposesTheNext)
{
    // Has to come before open(), because the proposed number is expected in the form as soon as it
    // is shown.
    exec(QStringLiteral("UPDATE zvset SET bookid_auto = 1"));
    open(1);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("新增图书资料"));
    EXPECT_EQ(editor->Edtbookid->text(), QStringLiteral("TS000001"));
    EXPECT_EQ(editor->Edttszt->text(), QStringLiteral("在馆"));
    EXPECT_TRUE(editor->Edtjccs->isReadOnly());
    EXPECT_EQ(editor->Cmbdjr->currentText(), QStringLiteral("系统管理员"));
    EXPECT_TRUE(editor->Cmbdjr->isEnabled());
    EXPECT_EQ(editor->Cmbkaiben->count(), 5);

    // 中国 gives ZG, and the Latin letters follow in upper case with the blank kept. Setting 中国
    // alone further down brings the initials to ZG, the value looked for in the stored row.
    editor->Edtbookname->setText(QStringLiteral("中国 abc"));
    EXPECT_EQ(editor->Edtpyjm->text(), QStringLiteral("ZG ABC"));
    editor->Edtbookname->setText(QStringLiteral("  "));
    EXPECT_EQ(editor->Edtpyjm->text(), QStringLiteral("ZG ABC")) << "an emptied title leaves the initials";
    editor->Edtbookname->setText(QStringLiteral("中国"));
    editor->Edtprice->setText(QStringLiteral("12.5"));
    // Upper case applies to text set by code as well as to typed keys.
    editor->Edtflh->setText(QStringLiteral("tp312"));
    EXPECT_EQ(editor->Edtflh->text(), QStringLiteral("TP312"));
    editor->Cmbkaiben->setCurrentText(QStringLiteral("32开"));
    // The outer blanks are dropped on saving, and the row holds 提要.
    editor->Edtmemo->setPlainText(QStringLiteral("  提要 "));
    editor->BtnSaveClick();

    EXPECT_EQ(lastText(), QStringLiteral("图书资料添加成功！"));
    EXPECT_EQ(messages.back().title, QStringLiteral("提示"));
    // Reads the row back with its own query, so these checks depend neither on the list nor on the
    // form, which has been emptied by now.
    Query q(&dm().FDCon1);
    q.setSql(QStringLiteral("SELECT * FROM book"));
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.text(QStringLiteral("tsbh")), QStringLiteral("TS000001"));
    EXPECT_EQ(q.text(QStringLiteral("tsmc")), QStringLiteral("中国"));
    EXPECT_EQ(q.text(QStringLiteral("pyjm")), QStringLiteral("ZG"));
    EXPECT_EQ(q.text(QStringLiteral("flh")), QStringLiteral("TP312"));
    EXPECT_EQ(q.text(QStringLiteral("tskb")), QStringLiteral("32开"));
    EXPECT_DOUBLE_EQ(q.number(QStringLiteral("tsjg")), 12.5);
    EXPECT_EQ(q.integer(QStringLiteral("jccs")), 0);
    EXPECT_EQ(q.text(QStringLiteral("nrty")), QStringLiteral("提要"));
    EXPECT_EQ(q.text(QStringLiteral("djrq")), QStringLiteral("2026-12-17"));
    EXPECT_EQ(q.text(QStringLiteral("djr")), QStringLiteral("系统管理员"));
    EXPECT_EQ(q.text(QStringLiteral("zt")), QStringLiteral("在馆"));
    q.close();
    // The dataset was filled in SetUp, when there was no book, so a count of 1 means the save has
    // reloaded it.
    EXPECT_EQ(DM->FDQy_Book.totalRows(), 1) << "the list shows the new book";

    // Emptied for the next book, with the next number proposed.
    EXPECT_TRUE(editor->Edtbookname->text().isEmpty());
    EXPECT_TRUE(editor->Cmbkaiben->currentText().isEmpty());
    EXPECT_TRUE(editor->Edtmemo->toPlainText().isEmpty());
    EXPECT_EQ(editor->Edtprice->text(), QStringLiteral("0"));
    EXPECT_EQ(editor->Edtbookid->text(), QStringLiteral("TS000002"));
    EXPECT_TRUE(editor->Edtbookname->hasFocus());
    // An add keeps the window open for the next book, while a successful modification closes it.
    EXPECT_TRUE(editor->isVisible());
}

// A book stored while the list cannot be read again (another client busy
// with the file) is still reported as added, and the form is emptied.
TEST_F(BookEditorTest, AnAddIsReportedThoughTheListCannotBeReloaded)
{
    open(1);
    fill(QStringLiteral("TS000001"), QStringLiteral("书"));
    // Storing the book does not need to read isbn, but the list's SELECT * does, so the insert
    // succeeds and the reload after it fails.
    zorvik_test::refuseColumnReads(DM->FDCon1, "book", "isbn");
    editor->BtnSaveClick();
    zorvik_test::refuseNothing(DM->FDCon1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM book WHERE tsbh = 'TS000001'")), 1);
    // The order counts: the reload error is shown first and the success message still follows.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("prohibited")));
    EXPECT_EQ(messages[1].text, QStringLiteral("图书资料添加成功！"));
    EXPECT_TRUE(editor->Edtbookname->text().isEmpty());
}

TEST_F(BookEditorTest, KeptValuesAreRefusedTheSecondTime)
{
    open(1);
    EXPECT_TRUE(editor->Edtbookid->text().isEmpty()) << "numbering is off";
    // With this box checked the form keeps its values after an add, so the second save below tries
    // 0001 again.
    editor->CheckBox1->setChecked(true);
    fill(QStringLiteral("0001"), QStringLiteral("Tom's"));
    editor->BtnSaveClick();
    EXPECT_EQ(lastText(), QStringLiteral("图书资料添加成功！"));
    // A straight quote in a title is replaced by ’, in the form as well as in the table. In a
    // number it is refused instead, as SaveChecksInOrder shows.
    EXPECT_EQ(editor->Edtbookname->text(), QStringLiteral("Tom’s"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT tsmc FROM book")).toString(), QStringLiteral("Tom’s"));
    editor->BtnSaveClick();
    EXPECT_EQ(lastText(), QStringLiteral("该图书编号已存在，请重新输入！"));
    EXPECT_EQ(messages.back().title, QStringLiteral("编号重复"));
    EXPECT_EQ(messages.back().icon, QMessageBox::Warning);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM book")), 1);
}

TEST_F(BookEditorTest, SaveChecksInOrder)
{
    // The number that the last case collides with. That case types it with blanks around it, so
    // the comparison has to use the trimmed text.
    exec(QStringLiteral("INSERT INTO book (tsbh, tsmc) VALUES ('0001', 'B')"));
    // The cases follow the order of the checks, and the early ones leave later fields blank too.
    // EmptyNumber has no title or price either, so a title check running first would give the
    // wrong message. focus is the object name of the field that must hold the focus afterwards.
    struct Case {
        const char* name;
        QString number, title, price, timesLent;
        QString message;
        QMessageBox::Icon icon;
        const char* focus;
    };
    const Case cases[] = {
        {"EmptyNumber", QStringLiteral("  "), QString(), QString(), QString(), QStringLiteral("图书编号不能为空！"),
         QMessageBox::Information, "Edtbookid"},
        {"QuoteInNumber", QStringLiteral("T'1"), QString(), QString(), QString(),
         QStringLiteral("图书编号中不能出现引号！"), QMessageBox::Information, "Edtbookid"},
        {"EmptyTitle", QStringLiteral("T1"), QStringLiteral(" "), QString(), QString(),
         QStringLiteral("图书名称不能为空！"), QMessageBox::Information, "Edtbookname"},
        {"EmptyPrice", QStringLiteral("T1"), QStringLiteral("A"), QStringLiteral(" "), QString(),
         QStringLiteral("图书价格不能为空！"), QMessageBox::Information, "Edtprice"},
        {"PriceNotMoney", QStringLiteral("T1"), QStringLiteral("A"), QStringLiteral("1.2.3"), QString(),
         QStringLiteral("图书价格栏内填写的不是货币型数据！请检查。"), QMessageBox::Critical, "Edtprice"},
        {"EmptyTimesLent", QStringLiteral("T1"), QStringLiteral("A"), QStringLiteral("3"), QStringLiteral(" "),
         QStringLiteral("借出次数不能为空！"), QMessageBox::Information, "Edtjccs"},
        {"NumberAnotherBookHas", QStringLiteral(" 0001 "), QStringLiteral("A"), QStringLiteral("3"),
         QStringLiteral("0"), QStringLiteral("该图书编号已存在，请重新输入！"), QMessageBox::Warning,
         "Edtbookid"},
    };
    open(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(c.number, c.title, c.price);
        editor->Edtjccs->setText(c.timesLent);
        // No case expects to end on this field, so moving here keeps the focus left by the
        // previous case from passing as this one's result.
        editor->EdtsearchIsbn->setFocus();
        editor->Edtprice->setText(c.price); // leaving the price may have put "0" into it
        // Leaving a bad price can itself produce a message, so the record is emptied right before
        // the save. Exactly one message then means that checking stopped at the first failure.
        messages.clear();
        editor->BtnSaveClick();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, c.message);
        EXPECT_EQ(messages[0].icon, c.icon);
        EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                  QLatin1String(c.focus));
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM book")), 1);
}

TEST_F(BookEditorTest, ModifyRenumbersTheBookEverywhere)
{
    // Every field differs from what a new book would get, so a value lost in loading or saving
    // shows up below.
    exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, tsjg, jccs, djrq, djr, zt) "
                        "VALUES ('TS1', 'A', 9.9, 4, '2025-01-02', '张三', '借出')"));
    exec(QStringLiteral("INSERT INTO book (tsbh, tsmc) VALUES ('TS2', 'B')"));
    // One row in each table that refers to a book by number; all three have to follow the change
    // to TS9.
    for (const char* t : {"lentbook", "lostbook", "zxbook"})
        exec(QStringLiteral("INSERT INTO %1 (tsbh) VALUES ('TS1')").arg(QLatin1String(t)));
    DM->FDQy_Book.refresh();
    open(0, 0);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("修改图书资料"));
    EXPECT_FALSE(editor->CheckBox1->isVisible());
    // The times lent are read-only when adding and can be edited when modifying. The price 9.9 is
    // shown with two decimals as 9.90.
    EXPECT_FALSE(editor->Edtjccs->isReadOnly());
    EXPECT_EQ(editor->Edtprice->text(), QStringLiteral("9.90"));
    EXPECT_EQ(editor->DTRegdate->date(), QDate(2025, 1, 2));
    EXPECT_EQ(editor->Edttszt->text(), QStringLiteral("借出"));

    // TS2 belongs to the other book, so this save is refused with a text of its own and the window
    // stays open for the next try with TS9, which is free.
    editor->Edtbookid->setText(QStringLiteral("TS2"));
    editor->BtnSaveClick();
    EXPECT_EQ(lastText(), QStringLiteral("准备修改的图书信息已在软件中存在，请检查！"));
    EXPECT_EQ(messages.back().title, QStringLiteral("提醒"));
    EXPECT_TRUE(editor->isVisible());

    editor->Edtbookid->setText(QStringLiteral("TS9"));
    editor->Edtjccs->setText(QStringLiteral("5"));
    editor->BtnSaveClick();
    EXPECT_EQ(lastText(), QStringLiteral("图书资料修改成功！"));
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_FALSE(editor->isVisible());
    for (const char* t : {"lentbook", "lostbook", "zxbook"})
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE tsbh = 'TS9'").arg(QLatin1String(t))), 1) << t;
    EXPECT_EQ(count(QStringLiteral("SELECT jccs FROM book WHERE tsbh = 'TS9'")), 5);
    // The registrar stays 张三 although someone else is saving.
    EXPECT_EQ(scalar(QStringLiteral("SELECT djr FROM book WHERE tsbh = 'TS9'")).toString(), QStringLiteral("张三"));
    EXPECT_EQ(DM->FDQy_Book.value(0, QStringLiteral("tsbh")).toString(), QStringLiteral("TS9"));
}

// An untouched save keeps the price to the cent at any size, and a book
// registered without a date shows none and keeps none.
TEST_F(BookEditorTest, AnUntouchedSaveKeepsThePriceAndAnEmptyDate)
{
    // Six significant digits would turn this price into 1.23457e+06, and saving that would lose
    // the cents, so the size is chosen to catch it.
    exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, tsjg, jccs, djrq) VALUES ('TS1', 'A', 1234567.89, 0, NULL)"));
    DM->FDQy_Book.refresh();
    open(0, 0);
    EXPECT_EQ(editor->Edtprice->text(), QStringLiteral("1234567.89"));
    // The text is trimmed because a date edit without a date may show blanks.
    EXPECT_EQ(editor->DTRegdate->text().trimmed(), QString());
    editor->BtnSaveClick();
    EXPECT_EQ(lastText(), QStringLiteral("图书资料修改成功！"));
    // quote() turns a missing date into the word NULL; joining a plain NULL with || would make the
    // whole result NULL.
    EXPECT_EQ(scalar(QStringLiteral("SELECT printf('%.2f', tsjg) || quote(djrq) FROM book")).toString(),
              QStringLiteral("1234567.89NULL"));
}

TEST_F(BookEditorTest, FailedModifyRollsTheCascadeBack)
{
    exec(QStringLiteral("INSERT INTO book (tsbh, tsmc) VALUES ('TS1', 'A')"));
    exec(QStringLiteral("INSERT INTO lentbook (tsbh) VALUES ('TS1')"));
    // Refuses the update of the book itself but not that of its loans, so the failure falls inside
    // the renumbering. RAISE(ABORT) reports a constraint error, which explains the start of the
    // message expected below.
    exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON book BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    DM->FDQy_Book.refresh();
    open(0, 0);
    editor->Edtbookid->setText(QStringLiteral("TS9"));
    editor->BtnSaveClick();
    EXPECT_EQ(lastText(), QStringLiteral("数据不符合数据库的约束：disk full"));
    EXPECT_TRUE(editor->isVisible());
    // The loan still has its old number, so nothing of the renumbering was kept. The transaction
    // must be over too, or later statements on this connection would run inside it.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM lentbook WHERE tsbh = 'TS1'")), 1);
    EXPECT_FALSE(dm().FDCon1.inTransaction());
}

TEST_F(BookEditorTest, RegistrarNeedsItsRight)
{
    // The row gives a name and no rights, so this operator cannot choose another registrar and the
    // book is stored under the operator's own name.
    exec(QStringLiteral("INSERT INTO pass (czy) VALUES ('李四')"));
    // Set before open(), because the registrar box is expected to be disabled once the editor is
    // shown.
    CurrentOperator = QStringLiteral("李四");
    open(1);
    EXPECT_FALSE(editor->Cmbdjr->isEnabled());
    fill(QStringLiteral("T1"), QStringLiteral("A"));
    editor->BtnSaveClick();
    EXPECT_EQ(scalar(QStringLiteral("SELECT djr FROM book")).toString(), QStringLiteral("李四"));
}

TEST_F(BookEditorTest, KeysAndEnterOrder)
{
    exec(QStringLiteral("INSERT INTO pass (czy) VALUES ('李四')"));
    CurrentOperator = QStringLiteral("李四");
    open(1);
    editor->Edtprice->clear();
    editor->Edtprice->setFocus();
    // The letter and the minus sign are dropped, so five keys leave 1.5.
    for (QChar c : QStringLiteral("1a.5-"))
        press(editor->Edtprice, c.unicode(), QString(c));
    EXPECT_EQ(editor->Edtprice->text(), QStringLiteral("1.5"));

    // Object names in pairs: Return in the first field must move the focus to the second. The
    // focus is set anew for each pair, so the pairs need not join up.
    const char* chain[][2] = {{"Edtbookid", "Edtbookname"}, {"Edtisbn", "Cmbcbs"}, {"Cmbcbs", "Edtcbrq"},
                              {"Edtprice", "Cmbkaiben"}, {"Cmbplace", "Edtjccs"}, {"DTRegdate", "Edttszt"},
                              {"Edttszt", "Edtmemo"}};
    for (const auto& step : chain) {
        QWidget* from = editor->findChild<QWidget*>(QLatin1String(step[0]));
        from->setFocus();
        press(from, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(step[1])) << step[0];
    }
    editor->EdtsearchIsbn->setFocus();
    press(editor->EdtsearchIsbn, Qt::Key_Return);
    EXPECT_TRUE(editor->Edtbookid->hasFocus());

    // Leaving an empty price puts 0 in; a bad one is refused and keeps the focus.
    editor->Edtprice->setText(QString());
    // The check runs when the price loses the focus, so the field must have it first.
    editor->Edtprice->setFocus();
    editor->Edtisbn->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(editor->Edtprice->text(), QStringLiteral("0"));
    editor->Edtprice->setText(QStringLiteral("1..2"));
    editor->Edtprice->setFocus();
    editor->Edtisbn->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(lastText(), QStringLiteral("输入的不是货币型数据！请检查。"));
    EXPECT_TRUE(editor->Edtprice->hasFocus());
}

TEST_F(BookEditorTest, PickFillsTheComboAndItsList)
{
    open(1);
    std::vector<QString> opened;
    // Takes the user's place in the dialog: it sorts, picks a row and confirms, all before
    // BtnSelectKaibenClick returns.
    setModalHook([&](QDialog* d) {
        opened.push_back(d->objectName());
        auto* window = qobject_cast<CodeTableWindow*>(d);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->TBtnSelect->isEnabled());
        // Sorted by the title, descending: the list follows the grid's order.
        const int column = window->model()->fieldIndex(QStringLiteral("kaiben"));
        // No mouse is involved, so the header signal is emitted by hand. The first click sorts
        // ascending, the second descending.
        emit window->grid()->view()->horizontalHeader()->sectionClicked(column);
        emit window->grid()->view()->horizontalHeader()->sectionClicked(column);
        window->grid()->setCurrentRow(1);
        window->TBtnSelectClick();
    });
    editor->BtnSelectKaibenClick();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QStringLiteral("Tfrmsetkaiben"));
    QStringList expected{QStringLiteral("8开"), QStringLiteral("64开"), QStringLiteral("32开"), QStringLiteral("16开"),
                         QStringLiteral("大32开")};
    // Compares by character code, which puts 大32开 first and 8开 second. Row 1 of the grid is
    // therefore 8开, the value the combo has to show.
    std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) { return a > b; });
    QStringList items;
    for (int i = 0; i < editor->Cmbkaiben->count(); ++i)
        items << editor->Cmbkaiben->itemText(i);
    EXPECT_EQ(items, expected);
    EXPECT_EQ(editor->Cmbkaiben->currentText(), expected[1]);
    // Both are globals, so a value left true would carry over into the next opening.
    EXPECT_FALSE(KaibenForBookEdit);
    EXPECT_FALSE(KaibenForQikanEdit);

    // Without the right nothing opens.
    exec(QStringLiteral("INSERT INTO pass (czy) VALUES ('李四')"));
    // The operator changes while the editor is already open, so the right has to be looked up at
    // the click and not just when the window is created.
    CurrentOperator = QStringLiteral("李四");
    editor->BtnSelectPlaceClick();
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(lastText(), QStringLiteral("对不起，您没有这个权限！"));
    EXPECT_EQ(messages.back().title, QStringLiteral("提示"));
}

TEST_F(BookEditorTest, CategoryPickFillsCodeAndName)
{
    // Clears the categories so that the one inserted next is certain to be the first child of the
    // tree's root.
    exec(QStringLiteral("DELETE FROM booklb"));
    exec(QStringLiteral("INSERT INTO booklb (id, flh, flmc, pid) VALUES (1, 'I', '文学', 0)"));
    open(1);
    setModalHook([](QDialog* d) {
        auto* window = qobject_cast<Tfrmsetbooklb*>(d);
        ASSERT_NE(window, nullptr);
        // Stops here if the tree is empty, before child(0) is used.
        ASSERT_GT(window->TreeView1->root()->childCount(), 0);
        window->TreeView1->setCurrentItem(window->TreeView1->root()->child(0));
        window->TBtnSelectClick();
    });
    editor->BtnSelectBooklbClick();
    EXPECT_EQ(editor->Edtflh->text(), QStringLiteral("I"));
    EXPECT_EQ(editor->Edtbooklb->text(), QStringLiteral("文学"));
    EXPECT_FALSE(BooklbForBookEdit);
}

TEST_F(BookEditorTest, TheBookListOpensItAndShowsTheSave)
{
    exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, tsjg) VALUES ('TS1', 'A', 1), ('TS2', 'B', 2)"));
    // Created after the insert, so the list can show both books; its row 1 is TS2.
    Tfrmbookmanage list;
    list.show();
    QCoreApplication::processEvents();
    list.grid()->setCurrentRow(1);
    QString opened;
    // The hook runs inside TBtnModifyClick, so opened is filled and the save is done when that
    // call returns. The editor here belongs to the list window and not to the fixture.
    setModalHook([&](QDialog* d) {
        auto* e = qobject_cast<Tfrmbookmanage_add*>(d);
        ASSERT_NE(e, nullptr);
        opened = e->Edtbookid->text();
        e->Edtbookname->setText(QStringLiteral("B2"));
        e->BtnSaveClick();
    });
    list.TBtnModifyClick();
    EXPECT_EQ(opened, QStringLiteral("TS2"));
    EXPECT_EQ(lastText(), QStringLiteral("图书资料修改成功！"));
    // Reloading after the save must not move the selection: row 1 stays current and shows the new
    // title.
    EXPECT_EQ(list.grid()->currentRow(), 1);
    EXPECT_EQ(list.grid()->currentValue(QStringLiteral("tsmc")).toString(), QStringLiteral("B2"));
}

} // namespace

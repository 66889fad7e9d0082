/*
 * Drives the windows for changing a password, adding or deleting operators and granting rights,
 * and checks the message shown, the focused field and what ends up in the `pass` table. The
 * fixture adds 张三 beside the super user, so a test starts with two operators, the super user in
 * grid row 0 and 张三 in row 1. A hook stands in for message boxes: it records each one in
 * `messages` and returns `answer`, so a test can confirm or decline a question and then read the
 * outcome from `last()`. Results are read back through `storedPwd`, `grantedRights` and `scalar`
 * rather than taken from the window alone.
 */
#include "app/Operators.h"
#include "shared/TDM.h"
#include "app/Tfrmsetquanxian.h"
#include "app/Tfrmsetquanxian_add.h"
#include "app/Tfrmsetquanxian_edit.h"
#include "shared/PasswordCipher.h"
#include "shared/Rights.h"
#include "shared/db/QueryModel.h"
#include "shared/state.h"
#include "shared/ui/Messages.h"
#include "support/Fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace zorvik;

namespace {

class OperatorWindows : public zorvik_test::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        setMessageHook([this](const MessageRecord& r) {
            messages << r;
            return answer;
        });
        // Needs the connection that Fixture::SetUp prepares. The row counts expected in the tests
        // start from the two operators present after this call.
        addOperator(dm().FDCon1, QStringLiteral("张三"), QStringLiteral("abc"), CipherPassPhrase);
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it has to go before the fixture does; a message
        // raised later would otherwise call into a destroyed object.
        setMessageHook({});
        Fixture::TearDown();
    }
    // Returns the password as stored, which is not the typed text, so callers compare it through
    // passwordMatches and not with ==.
    QString storedPwd(const QString& name)
    {
        return scalar(QStringLiteral("select pwd from pass where czy = :c"), {{QStringLiteral("c"), name}}).toString();
    }
    // With no message recorded this yields a default record, so an expectation on its text fails
    // normally instead of reading from an empty list.
    MessageRecord last() const { return messages.isEmpty() ? MessageRecord{} : messages.last(); }

    QList<MessageRecord> messages;
    // Questions are confirmed unless a test sets No first.
    QMessageBox::StandardButton answer = QMessageBox::Yes;
};

struct PwdCase {
    // Null stands for the correct initial password, which comes from the settings at run time and
    // so cannot be written in the table.
    const char* oldPwd;
    const char* new1;
    const char* new2;
    const char* message;
    const char* title;
    QMessageBox::Icon icon;
    // The objectName of the field that must hold the focus after the refusal.
    const char* focus;
};

TEST_F(OperatorWindows, PasswordChangeRefusalsAndSuccess)
{
    const QString initial = settings().initialPassword;
    // Each row gets one check further than the row before: wrong old password, blank new one,
    // missing confirmation, then two that differ. The two spaces in the second row show that
    // blanks count as empty.
    const PwdCase cases[] = {
        {"wrong", "n", "n", "输入的旧密码错误，您无权修改！", "出错了", QMessageBox::Warning, "Edtoldpass"},
        {nullptr, "  ", "n", "请输入要修改的新密码！", "提示", QMessageBox::Information, "Edtnewpass1"},
        {nullptr, "n", "", "请输入确认密码！", "提示", QMessageBox::Information, "Edtnewpass2"},
        {nullptr, "n1", "n2", "两次输入的密码不一致！", "提示", QMessageBox::Warning, "Edtnewpass1"},
    };
    for (const PwdCase& c : cases) {
        messages.clear();
        Tfrmsetquanxian_edit w;
        w.show();
        EXPECT_EQ(w.EdtName->text(), CurrentOperator);
        w.Edtoldpass->setText(c.oldPwd ? QString::fromUtf8(c.oldPwd) : initial);
        w.Edtnewpass1->setText(QString::fromUtf8(c.new1));
        w.Edtnewpass2->setText(QString::fromUtf8(c.new2));
        w.activateWindow();
        w.BtnOkClick();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(last().text, QString::fromUtf8(c.message));
        EXPECT_EQ(last().title, QString::fromUtf8(c.title));
        EXPECT_EQ(last().icon, c.icon);
        EXPECT_EQ(w.focusWidget() ? w.focusWidget()->objectName() : QString(), QString::fromUtf8(c.focus)) << c.message;
        // Every refusal must leave the stored password as it was, which also lets the next case
        // start from the same state.
        EXPECT_TRUE(passwordMatches(initial, storedPwd(kSuperUser), CipherPassPhrase));
    }
    messages.clear();
    Tfrmsetquanxian_edit w;
    w.show();
    // Blanks surround the old and the new password but not the confirmation. The change succeeds
    // only if the fields are trimmed before they are compared, and the stored result must match
    // the text without blanks.
    w.Edtoldpass->setText(QStringLiteral(" ") + initial + QStringLiteral(" "));
    w.Edtnewpass1->setText(QStringLiteral(" 新密码9 "));
    w.Edtnewpass2->setText(QStringLiteral("新密码9"));
    w.BtnOkClick();
    EXPECT_EQ(last().text, QStringLiteral("操作员密码修改成功！请牢记新密码。"));
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(passwordMatches(QStringLiteral("新密码9"), storedPwd(kSuperUser), CipherPassPhrase));
    EXPECT_FALSE(passwordMatches(initial, storedPwd(kSuperUser), CipherPassPhrase));
}

TEST_F(OperatorWindows, AddRefusalsAndSuccess)
{
    // The blanks around 张三 in the last row show that the name is trimmed before the search for a
    // duplicate; compared as typed, it would pass as a new name.
    struct {
        const char* name;
        const char* pwd;
        const char* message;
        const char* title;
        const char* focus;
    } cases[] = {
        {"  ", "x", "请填写操作员名！", "提示", "UserEdt"},
        {"O'Neil", "x", "操作员名称中不能出现引号！", "提示", "UserEdt"},
        {"李四", " ", "请填写该操作员的登陆密码！", "提示", "PassEdt"},
        {" 张三 ", "x", "操作员名称重复，请检查！", "提醒", "UserEdt"},
    };
    Tfrmsetquanxian_add w;
    w.show();
    for (const auto& c : cases) {
        messages.clear();
        w.UserEdt->setText(QString::fromUtf8(c.name));
        w.PassEdt->setText(QString::fromUtf8(c.pwd));
        w.AddBtnClick();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(last().text, QString::fromUtf8(c.message));
        EXPECT_EQ(last().title, QString::fromUtf8(c.title));
        EXPECT_EQ(w.focusWidget() ? w.focusWidget()->objectName() : QString(), QString::fromUtf8(c.focus));
    }
    // Still the super user and 张三: none of the four refusals inserted a row.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from pass")).toInt(), 2);
    messages.clear();
    w.UserEdt->setText(QStringLiteral(" 李四 "));
    w.PassEdt->setText(QStringLiteral(" pw "));
    w.AddBtnClick();
    EXPECT_EQ(last().text, QStringLiteral("操作员添加成功！"));
    EXPECT_TRUE(w.UserEdt->text().isEmpty());
    // The third row shows that the window reloads its list by itself after an add; the test calls
    // no refresh here.
    EXPECT_EQ(w.list()->rowCount(), 3);
    EXPECT_TRUE(passwordMatches(QStringLiteral("pw"), storedPwd(QStringLiteral("李四")), CipherPassPhrase));
    EXPECT_TRUE(grantedRights(dm().FDCon1, QStringLiteral("李四")).isEmpty());
}

TEST_F(OperatorWindows, DeleteRules)
{
    Tfrmsetquanxian_add w;
    w.show();
    // Row 0 is the super user, who is logged in: the current-operator rule comes first.
    w.DBGrid1->selectRow(0);
    w.DeleteBtnClick();
    EXPECT_EQ(last().text, QStringLiteral("不能删除当前登陆操作员！"));
    // Takes the current-operator rule out of the way, so that the same selected row now reaches
    // the super-user rule.
    CurrentOperator = QStringLiteral("张三");
    w.DeleteBtnClick();
    EXPECT_EQ(last().text, QStringLiteral("不能删除超级用户——系统管理员！"));
    w.DBGrid1->selectRow(1);
    w.DeleteBtnClick();
    EXPECT_EQ(last().text, QStringLiteral("不能删除当前登陆操作员！"));
    // This row goes straight into the database behind the window's back, so the list must be
    // refreshed before row 2 exists to be selected.
    addOperator(dm().FDCon1, QStringLiteral("王五"), QStringLiteral("x"), CipherPassPhrase);
    w.list()->refresh();
    w.DBGrid1->selectRow(2);
    answer = QMessageBox::No;
    w.DeleteBtnClick();
    EXPECT_EQ(last().text, QStringLiteral("确实要删除操作员〖王五〗吗？"));
    // Three rows are the super user, 张三 and 王五: answering No deleted nothing.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from pass")).toInt(), 3);
    answer = QMessageBox::Yes;
    w.DBGrid1->selectRow(2);
    w.DeleteBtnClick();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from pass")).toInt(), 2);
    EXPECT_EQ(w.list()->rowCount(), 2);
}

TEST_F(OperatorWindows, ALostConnectionIsShownNotThrownOutOfTheButtons)
{
    Tfrmsetquanxian_add w;
    w.show();
    w.DBGrid1->selectRow(1);
    // Closes the connection under an open window with a row selected, so both button handlers
    // below meet a database error. Reaching the expectations at all shows that neither let it
    // escape as an exception.
    dm().FDCon1.close();
    messages.clear();
    w.DeleteBtnClick();
    w.UserEdt->setText(QStringLiteral("王五"));
    w.PassEdt->setText(QStringLiteral("x"));
    w.AddBtnClick();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(last().title, QStringLiteral("出错了"));
    QString err;
    // Opens the connection closed above again, so the data module is left connected as the test
    // found it.
    ASSERT_EQ(dm().open(&err), TDM::OpenResult::Ok) << err.toStdString();
}

TEST_F(OperatorWindows, RightsSavedAreExactlyTheTickedItems)
{
    Tfrmsetquanxian w;
    w.show();
    // The super user's rights show, all ticked, but are never saved.
    EXPECT_EQ(w.checkedRights().size(), int(rightsCatalogue().size()));
    w.BitBtn1Click();
    EXPECT_EQ(last().text, QStringLiteral("不能给超级用户——系统管理员授权！"));

    w.DBGrid1->selectRow(1);
    w.DBGrid1CellClick();
    EXPECT_TRUE(w.checkedRights().isEmpty());
    EXPECT_FALSE(operatorHasRight(dm().FDCon1, QStringLiteral("张三"), QStringLiteral("sjgl_bookmanage")));
    // Every other right, so load and save are shown to be inverse over the whole tree.
    QSet<QString> pick;
    // Takes the catalogue entries at positions 0, 2, 4 and so on. The right checked by name below
    // is inserted separately, whatever its position; a set makes a second insertion harmless.
    int i = 0;
    for (const RightInfo& r : rightsCatalogue())
        if (i++ % 2 == 0)
            pick.insert(r.column);
    pick.insert(QStringLiteral("sjgl_bookmanage"));
    w.setCheckedRights(pick);
    w.BitBtn1Click();
    // A save raises two messages, the question and then the result, so the question is the last
    // but one.
    EXPECT_EQ(messages.at(messages.size() - 2).text, QStringLiteral("确实要给操作员【张三】授权吗？"));
    EXPECT_EQ(last().text, QStringLiteral("操作员【张三】授权成功！"));
    EXPECT_EQ(last().title, QStringLiteral("提醒"));
    EXPECT_EQ(grantedRights(dm().FDCon1, QStringLiteral("张三")), pick);
    EXPECT_TRUE(operatorHasRight(dm().FDCon1, QStringLiteral("张三"), QStringLiteral("sjgl_bookmanage")));
    // Empties the tree before the row is loaded again, so the ticks compared next can only have
    // come from the database.
    w.setCheckedRights({});
    w.DBGrid1CellClick();
    EXPECT_EQ(w.checkedRights(), pick);
}

TEST_F(OperatorWindows, TreeFollowsTheRowHoweverItMovesAndSavingNamesThatOperator)
{
    addOperator(dm().FDCon1, QStringLiteral("李四"), QStringLiteral("x"), CipherPassPhrase);
    // The two operators and the super user hold different sets, so the ticks shown identify whose
    // rights the tree has loaded.
    const QSet<QString> zhang{QStringLiteral("sjgl_bookmanage")};
    const QSet<QString> li{QStringLiteral("set_place"), QStringLiteral("xtgl_setxtcs")};
    saveRights(dm().FDCon1, QStringLiteral("张三"), zhang);
    saveRights(dm().FDCon1, QStringLiteral("李四"), li);
    const QSet<QString> all = grantedRights(dm().FDCon1, kSuperUser);
    Tfrmsetquanxian w;
    w.show();
    const auto press = [&](int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(w.DBGrid1, &e);
    };
    // The moves build on each other. From row 0 they lead to rows 1, 2, 0, 2, 1, 0, 2, 0, and the
    // typed 李 then jumps to 李四 in row 2. `shown` is a reference, so the sets above must outlive
    // this table.
    struct {
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
        const QSet<QString>& shown;
    } moves[] = {
        {Qt::Key_Down, Qt::NoModifier, "", zhang},      {Qt::Key_Down, Qt::NoModifier, "", li},
        {Qt::Key_Home, Qt::ControlModifier, "", all},   {Qt::Key_End, Qt::ControlModifier, "", li},
        {Qt::Key_Up, Qt::NoModifier, "", zhang},        {Qt::Key_PageUp, Qt::NoModifier, "", all},
        {Qt::Key_PageDown, Qt::NoModifier, "", li},     {Qt::Key_Home, Qt::ControlModifier, "", all},
        {0, Qt::NoModifier, "李", li},
    };
    for (const auto& m : moves) {
        press(m.key, QString::fromUtf8(m.text), m.mods);
        EXPECT_EQ(w.checkedRights(), m.shown) << m.key << m.text;
    }
    // Two presses of the arrow, then the save: the rights shown go to the operator named.
    press(Qt::Key_Up);
    // The last move of the table left row 2. The three presses lead to rows 1, 0 and 1 again, so
    // the save must go to 张三.
    press(Qt::Key_Up);
    press(Qt::Key_Down);
    ASSERT_EQ(w.checkedRights(), zhang);
    w.setCheckedRights({QStringLiteral("set_publish")});
    w.BitBtn1Click();
    EXPECT_EQ(last().text, QStringLiteral("操作员【张三】授权成功！"));
    EXPECT_EQ(grantedRights(dm().FDCon1, QStringLiteral("张三")), QSet<QString>{QStringLiteral("set_publish")});
    // The other operator's rights are checked too, since a save that used a row passed earlier
    // would show up there.
    EXPECT_EQ(grantedRights(dm().FDCon1, QStringLiteral("李四")), li);
}

TEST_F(OperatorWindows, FailingSaveChangesNothing)
{
    saveRights(dm().FDCon1, QStringLiteral("张三"), {QStringLiteral("set_place")});
    // Makes the database refuse any update of `pass`, so the save passes the window's own checks
    // and fails only when it writes. The rights of 张三 are stored before this, as the trigger would
    // block them as well.
    exec(QStringLiteral("CREATE TRIGGER no_update BEFORE UPDATE ON pass BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    Tfrmsetquanxian w;
    w.show();
    w.DBGrid1->selectRow(1);
    w.setCheckedRights({QStringLiteral("sjgl_bookmanage"), QStringLiteral("xtgl_setxtcs")});
    w.BitBtn1Click();
    EXPECT_EQ(last().text, QStringLiteral("数据不符合数据库的约束：locked"));
    EXPECT_EQ(grantedRights(dm().FDCon1, QStringLiteral("张三")), QSet<QString>{QStringLiteral("set_place")});
    // A transaction left open by the failed save would draw later statements on this connection
    // into it.
    EXPECT_FALSE(dm().FDCon1.inTransaction());
}

} // namespace

namespace {

TEST_F(OperatorWindows, ShownAgainTheRightsWindowKeepsUnsavedTicks)
{
    Tfrmsetquanxian w;
    w.show();
    w.DBGrid1->selectRow(1);
    w.DBGrid1CellClick();
    const QSet<QString> ticked{QStringLiteral("set_place")};
    // These ticks are never saved and 张三 has no stored rights, so a reload on the second show
    // would leave the tree empty and be noticed.
    w.setCheckedRights(ticked);
    w.hide();
    w.show();
    EXPECT_EQ(w.checkedRights(), ticked);
    EXPECT_EQ(w.DBGrid1->currentIndex().row(), 1);
}

// Sends the key press straight to the widget, so it is handled before this returns and needs no
// running event loop.
void pressEnter(QWidget* w)
{
    w->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
}

TEST_F(OperatorWindows, EnterOnAFocusedButtonPressesIt)
{
    {
        Tfrmsetquanxian_edit w;
        w.show();
        w.activateWindow();
        w.Edtoldpass->setText(QStringLiteral("wrong"));
        pressEnter(w.BtnOk);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(last().text, QStringLiteral("输入的旧密码错误，您无权修改！"));
        // BitBtn2 closes the window, although the password entered is still wrong.
        pressEnter(w.BitBtn2);
        EXPECT_FALSE(w.isVisible());
    }
    messages.clear();
    Tfrmsetquanxian_add w;
    w.show();
    w.activateWindow();
    pressEnter(w.AddBtn);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(last().text, QStringLiteral("请填写操作员名！"));
}

} // namespace

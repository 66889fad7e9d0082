// The login, the change of operator and the lock screen, driven offscreen.

#include "shared/TDM.h"
#include "app/TfrmMain.h"
#include "app/Tfrmlikai.h"
#include "app/Tfrmlogin.h"
#include "app/Tfrmrelogin.h"
#include "app/ui/MainTasks.h"
#include "shared/Environment.h"
#include "shared/PasswordCipher.h"
#include "shared/state.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/ProgramEnd.h"
#include "support/Fixture.h"
#include "support/OpeningGate.h"
#include "support/ui/UiRecorder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

using namespace zorvik;
using zorvik_test::UiRecorder;

namespace {

const QString kSuper = QStringLiteral("系统管理员");
const QString kClerk = QStringLiteral("张三");

// Every test here works the same way: it puts a callback in ui.onDialog, opens a window with
// runModal() or a main window task, and the callback then acts on the live dialog. Messages and
// calls to end the program are collected in ui, and the checks read them after the call has
// returned. Global state such as CurrentOperator and FromLockScreen is set by hand before a run.
class LoginTest : public zorvik_test::Fixture {
protected:
    void SetUp() override
    {
        // The base goes first, because the insert below needs its open database. The added row
        // makes two operators, the count the login tests expect in the drop-down.
        Fixture::SetUp();
        // A second operator whose password is not the initial one.
        exec(QStringLiteral("insert into pass (czy, pwd) values (:c, :p)"),
             {{QStringLiteral("c"), kClerk}, {QStringLiteral("p"), encipherPassword(QStringLiteral("abc"), settings().cipherPassPhrase)}});
        registerInstalledWindows();
    }

    // Types into the dialog's password field and presses its first button.
    static void typeAndConfirm(QDialog* d, const char* field, const QString& password)
    {
        // The field is passed by name because it differs: "PasswordEdt" in the login and the
        // change of operator, "EdtPass" on the lock screen. The name must exist, since the result
        // is used directly. click() runs the handler before it returns, so callers can check the
        // outcome on the next line.
        d->findChild<QLineEdit*>(QString::fromLatin1(field))->setText(password);
        d->findChild<QPushButton*>(QStringLiteral("SureBtn"))->click();
    }

    // A new fixture is made for each test but not for each pass of a loop, so loops over cases
    // reset messages and programEnds themselves when they count them.
    UiRecorder ui;
};

using Way = std::pair<const char*, std::function<void(QDialog*)>>;

// The ways of closing a dialog without its confirm button.
std::vector<Way> closingWays(const char* button)
{
    // The lambda keeps its own copy of the name, so the returned list does not depend on the
    // caller's pointer.
    const QString name = QString::fromLatin1(button);
    return {
        {"its button", [name](QDialog* d) { d->findChild<QPushButton*>(name)->click(); }},
        {"window manager or Alt+F4", [](QDialog* d) { d->close(); }},
        {"Esc", [](QDialog* d) {
             // The event is sent to the dialog itself and handled before sendEvent() returns, so
             // it can live on the stack.
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(d, &esc);
         }},
    };
}

// One password attempt against the stored "123". Blanks, tabs and control characters at the ends
// are dropped, so "  123\t " becomes "123" and passes, while a leading U+3000 stays and makes a
// different, refused text. The literal "\x01" "123" is split because a hex escape would otherwise
// swallow the digits after it.
struct Typed {
    const char* name;
    QString typed;
    bool accepted;
};

// The initial password is "123" in the test installation's settings file.
const Typed kTyped[] = {
    {"exact", QStringLiteral("123"), true},
    {"blanks and tabs around", QStringLiteral("  123\t "), true},
    {"control characters around", QStringLiteral("\x01" "123\x1f"), true},
    {"other digits", QStringLiteral("124"), false},
    {"longer", QStringLiteral("1234"), false},
    {"empty", QString(), false},
    {"ideographic blank is not trimmed", QStringLiteral("\u3000" "123"), false},
    {"no-break blank is not trimmed", QStringLiteral("123\u00a0"), false},
    {"full-width digits", QStringLiteral("１２３"), false},
};

TEST_F(LoginTest, PasswordsAcceptedAndRefused)
{
    // The whole table is built around this value; with another initial password its accepted and
    // refused columns would mean nothing, so the test stops here.
    ASSERT_EQ(settings().initialPassword, QStringLiteral("123"));
    for (const Typed& c : kTyped) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        ui.programEnds = 0;
        // The globals start opposite to what an accepted login leaves: no operator, and
        // FromLockScreen set. Acceptance must change both and refusal must leave both alone. The
        // pass phrase is emptied too, because it has to be filled from the settings in either
        // case.
        CurrentOperator.clear();
        CipherPassPhrase.clear();
        FromLockScreen = true;
        Tfrmlogin login;
        bool stillOpen = false;
        ui.onDialog = [&](QDialog* d) {
            auto* users = d->findChild<QComboBox*>(QStringLiteral("UserCmb"));
            // A failed ASSERT inside the callback leaves only the callback; the test body goes on
            // after runModal().
            ASSERT_EQ(users->count(), 2);
            EXPECT_EQ(users->currentText(), kSuper);
            typeAndConfirm(d, "PasswordEdt", c.typed);
            // A refused password leaves the dialog open, so it has to be cancelled, which accounts
            // for the one program end expected below. After an accepted one it is already closed
            // and nothing more is pressed.
            stillOpen = d->isVisible();
            if (stillOpen)
                d->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        };
        runModal(&login);
        EXPECT_EQ(CipherPassPhrase, settings().cipherPassPhrase);
        if (c.accepted) {
            EXPECT_TRUE(login.loginAccepted());
            EXPECT_EQ(CurrentOperator, kSuper);
            EXPECT_FALSE(FromLockScreen);
            EXPECT_TRUE(ui.messages.empty());
            EXPECT_EQ(ui.programEnds, 0);
        } else {
            EXPECT_TRUE(stillOpen);
            EXPECT_FALSE(login.loginAccepted());
            EXPECT_TRUE(CurrentOperator.isEmpty());
            EXPECT_TRUE(FromLockScreen);
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].title, QStringLiteral("密码错误"));
            EXPECT_EQ(ui.messages[0].icon, QMessageBox::Warning);
            EXPECT_EQ(ui.programEnds, 1); // the cancel after it
        }
    }
}

TEST_F(LoginTest, CreatesTheBackupAndPictureFolders)
{
    // The folders are removed before the login is constructed, so it does not matter whether its
    // constructor or the confirm button creates them.
    QDir(folder()).rmdir(QStringLiteral("backup"));
    QDir(folder()).rmdir(QStringLiteral("pic"));
    Tfrmlogin login;
    ui.onDialog = [&](QDialog* d) { typeAndConfirm(d, "PasswordEdt", QStringLiteral("123")); };
    runModal(&login);
    EXPECT_TRUE(QFileInfo(programPath(QStringLiteral("backup"))).isDir());
    EXPECT_TRUE(QFileInfo(programPath(QStringLiteral("pic"))).isDir());
}

// At start the login is shown while the database still opens: the operators
// come once it has opened, and the button (or Enter) waits for it without
// freezing the window, under the hourglass.
TEST_F(LoginTest, WaitsForTheDatabaseStillOpening)
{
    for (const bool byEnter : {false, true}) {
        SCOPED_TRACE(byEnter ? "Enter" : "button");
        CurrentOperator.clear();
        // The order matters: the gate has to stand before the background opening starts, and the
        // login is built while the opening is held, so it begins with an empty operator list.
        zorvik_test::OpeningGate gate;
        dm().openInBackground();
        Tfrmlogin login;
        bool waitedOpening = false, buttonOff = false, hourglass = false;
        // Starts at -1 so that a callback that never ran is not mistaken for an empty list.
        int operatorsWhileOpening = -1;
        ui.onDialog = [&](QDialog* d) {
            auto* users = d->findChild<QComboBox*>(QStringLiteral("UserCmb"));
            operatorsWhileOpening = users->count();
            auto* password = d->findChild<QLineEdit*>(QStringLiteral("PasswordEdt"));
            password->setText(QStringLiteral("123"));
            // Runs inside the wait for the opening.
            QTimer::singleShot(0, d, [&, d] {
                // The timer is queued before the click and can fire only if the wait keeps
                // handling events. It also releases the gate, so the opening is let through from
                // inside the very wait being tested. The references stay valid because the outer
                // callback is still running then.
                waitedOpening = DM->openPending() && !login.loginAccepted();
                buttonOff = !d->findChild<QPushButton*>(QStringLiteral("SureBtn"))->isEnabled();
                // overrideCursor() is null when no override is set, so it is tested before its
                // shape is read.
                hourglass = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
                gate.release();
            });
            if (byEnter) {
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(password, &enter);
            } else {
                d->findChild<QPushButton*>(QStringLiteral("SureBtn"))->click();
            }
            // By now the click or key has returned, so the wait is over and both operators must be
            // listed.
            EXPECT_EQ(users->count(), 2);
        };
        runModal(&login);
        EXPECT_EQ(operatorsWhileOpening, 0);
        EXPECT_TRUE(waitedOpening);
        EXPECT_TRUE(buttonOff);
        EXPECT_TRUE(hourglass);
        EXPECT_TRUE(login.loginAccepted());
        EXPECT_EQ(CurrentOperator, kSuper);
        EXPECT_FALSE(DM->openPending());
        EXPECT_TRUE(DM->connected());
        EXPECT_TRUE(ui.messages.empty());
    }
}

TEST_F(LoginTest, EveryWayOfLeavingWithoutAnOperatorEndsTheProgram)
{
    const std::vector<Way> ways = closingWays("BitBtn1");
    for (const auto& [name, way] : ways) {
        SCOPED_TRACE(name);
        ui.programEnds = 0;
        ui.messages.clear();
        Tfrmlogin login;
        ui.onDialog = way;
        runModal(&login);
        EXPECT_FALSE(login.loginAccepted());
        // Exactly one, so a way of closing that passes through two handlers must not end the
        // program twice.
        EXPECT_EQ(ui.programEnds, 1);
        EXPECT_TRUE(ui.messages.empty()); // no exit question
    }
}

TEST_F(LoginTest, ChangeOfOperator)
{
    TfrmMain main;
    CurrentOperator = kSuper;
    // Fills the panels in their long form, where panel 2 begins with "公历：". That prefix surviving
    // the cancelled attempt shows the bar was not rewritten; after the successful change the same
    // panel holds the bare date.
    main.writeStatusPanels(true);

    // Wrong password: nothing changes.
    ui.onDialog = [&](QDialog* d) {
        auto* users = d->findChild<QComboBox*>(QStringLiteral("UserCmb"));
        EXPECT_EQ(users->currentText(), kSuper); // the first name, not the operator
        users->setCurrentText(kClerk);
        // Differs from the stored "abc" only in case, so it also shows that passwords are
        // case-sensitive.
        typeAndConfirm(d, "PasswordEdt", QStringLiteral("ABC"));
        EXPECT_TRUE(d->isVisible());
        d->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    };
    // The result is true for the cancelled change as well as the successful one, so it does not
    // tell whether the operator changed.
    ASSERT_TRUE(main.runTask(QStringLiteral("Menu_system_reloginClick")));
    EXPECT_EQ(CurrentOperator, kSuper);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, QStringLiteral("密码错误"));
    EXPECT_EQ(ui.programEnds, 0); // cancelling keeps the program and the operator
    EXPECT_TRUE(main.panelText(2).startsWith(QStringLiteral("公历：")));

    // Right password: the new operator and the plain date in the status bar.
    ui.messages.clear();
    FromLockScreen = true;
    ui.onDialog = [&](QDialog* d) {
        d->findChild<QComboBox*>(QStringLiteral("UserCmb"))->setCurrentText(kClerk);
        typeAndConfirm(d, "PasswordEdt", QStringLiteral(" abc "));
    };
    ASSERT_TRUE(main.runTask(QStringLiteral("Menu_system_reloginClick")));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(CurrentOperator, kClerk);
    EXPECT_FALSE(FromLockScreen);
    EXPECT_EQ(main.panelText(0), QStringLiteral("当前操作员：张三"));
    // The date is a fixed one, so the program's clock has to be held on it; 17 December 2026 is a
    // Thursday, which gives "星期四" in the next panel.
    EXPECT_EQ(main.panelText(2), QStringLiteral("2026-12-17"));
    EXPECT_EQ(main.panelText(3), QStringLiteral("星期四"));
}

class LockScreenTest : public LoginTest {
protected:
    void SetUp() override
    {
        LoginTest::SetUp();
        main = std::make_unique<TfrmMain>();
        // The window has to be visible first, or its being hidden by the lock could not be seen.
        main->show();
    }
    void TearDown() override
    {
        // The main window goes before the base teardown, while everything it was built on still
        // exists.
        main.reset();
        LoginTest::TearDown();
    }
    std::unique_ptr<TfrmMain> main;
};

TEST_F(LockScreenTest, WrongThenRightPasswordUnlocks)
{
    // Unlocking must set this flag, whereas a login clears it, so it starts false here. The locals
    // below likewise start at the values that would fail if the callback never ran.
    FromLockScreen = false;
    bool hiddenWhileLocked = false;
    QString shownOperator;
    bool nameEditable = true;
    ui.onDialog = [&](QDialog* d) {
        hiddenWhileLocked = !main->isVisible();
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("EdtUserName"));
        shownOperator = name->text();
        nameEditable = name->isEnabled();
        // "12" is only the beginning of "123" and must be refused. The second attempt goes into
        // the same open dialog, so the single message counted later belongs to the first.
        typeAndConfirm(d, "EdtPass", QStringLiteral("12"));
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(main->isVisible());
        typeAndConfirm(d, "EdtPass", QStringLiteral("123"));
    };
    main->runTask(QStringLiteral("Menu_system_likaiClick"));
    EXPECT_TRUE(hiddenWhileLocked);
    EXPECT_EQ(shownOperator, kSuper);
    EXPECT_FALSE(nameEditable);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("请输入正确的登陆密码解除锁定！"));
    EXPECT_EQ(ui.messages[0].title, QStringLiteral("密码错误"));
    EXPECT_EQ(ui.messages[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(FromLockScreen);
    EXPECT_EQ(ui.programEnds, 0);
    EXPECT_EQ(ui.dialogs, QStringList{QStringLiteral("Tfrmlikai")}); // no login after unlocking
}

TEST_F(LockScreenTest, EveryOtherWayOutEndsTheProgram)
{
    std::vector<Way> ways = closingWays("CloseBtn");
    ways.push_back({"reject", [](QDialog* d) { d->reject(); }});
    // accept() closes the dialog with a positive result but no password check, so that result
    // alone must not unlock the main window.
    ways.push_back({"accept without the password", [](QDialog* d) { d->accept(); }});
    for (const auto& [name, way] : ways) {
        SCOPED_TRACE(name);
        // Each way out closes the database and leaves the main window hidden, so the next pass has
        // to restore both.
        if (!DM->connected()) {
            QString err;
            ASSERT_EQ(DM->open(&err), TDM::OpenResult::Ok);
        }
        main->show();
        ui.programEnds = 0;
        FromLockScreen = false;
        ui.onDialog = way;
        main->runTask(QStringLiteral("Menu_system_likaiClick"));
        EXPECT_EQ(ui.programEnds, 1);
        EXPECT_FALSE(main->isVisible()); // the process ends; nothing is unlocked
        EXPECT_FALSE(FromLockScreen);
        EXPECT_FALSE(DM->connected());
    }
}

TEST_F(LockScreenTest, HintOnlyWhileThePasswordIsTheInitialOne)
{
    struct Case {
        QString op;
        QString password;
        bool hint;
    } cases[] = {
        {kSuper, QStringLiteral("123"), true},
        {kSuper, QStringLiteral("456"), false},
        {kClerk, QStringLiteral("abc"), false},
        {kClerk, QStringLiteral("123"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op.toStdString() + " " + c.password.toStdString());
        // The stored password is replaced directly, enciphered as in SetUp(). The hint follows
        // that password and not the operator: 张三 has none with "abc" but gets it with "123".
        exec(QStringLiteral("update pass set pwd=:p where czy=:c"),
             {{QStringLiteral("p"), encipherPassword(c.password, settings().cipherPassPhrase)}, {QStringLiteral("c"), c.op}});
        CurrentOperator = c.op;
        bool shown = false;
        ui.onDialog = [&](QDialog* d) {
            // isHidden() reports the label's own state, independent of its parents. That matters
            // again after the loop, where the label is read once runModal() has returned and the
            // dialog may no longer be on screen.
            shown = !d->findChild<QLabel*>(QStringLiteral("LblHint"))->isHidden();
            typeAndConfirm(d, "EdtPass", c.password);
        };
        main->runTask(QStringLiteral("Menu_system_likaiClick"));
        EXPECT_EQ(shown, c.hint);
        EXPECT_TRUE(main->isVisible());
    }
    // The login and the change of operator always carry their hint.
    for (OperatorDialog* d : std::initializer_list<OperatorDialog*>{new Tfrmlogin, new Tfrmrelogin}) {
        // "999" matches neither stored password, so both dialogs refuse it and CurrentOperator
        // stays as it was.
        ui.onDialog = [](QDialog* dlg) { typeAndConfirm(dlg, "PasswordEdt", QStringLiteral("999")); };
        runModal(d);
        EXPECT_FALSE(d->LblHint->isHidden());
        delete d;
    }
}

// Run in a child process: the real event loops, no seam. The lock screen is
// closed in the way named by the environment; the process must come back
// from its main loop with the main window hidden.
TEST_F(LoginTest, LockScreenChildProcess)
{
    const QString way = qEnvironmentVariable("ZORVIK_LOCK_CHILD");
    if (way.isEmpty())
        GTEST_SKIP() << "runs only as the child of LockScreenClosingEndsTheProcess";
    // Empty functions take out the recorder's hooks, so dialogs, messages and the end of the
    // program run for real.
    setModalHook({});
    setMessageHook({});
    zorvik::setProgramEndHook({});
    TfrmMain main;
    main.show();
    // Queued so that it runs inside the main loop started below; the lock screen then blocks in a
    // modal loop of its own, in which the poll timer keeps ticking.
    QTimer::singleShot(0, &main, [&main] { main.lockScreen(); });
    // Acts once the lock screen is up, however long that takes.
    auto* poll = new QTimer(&main);
    QObject::connect(poll, &QTimer::timeout, &main, [way, poll] {
        auto* d = qobject_cast<Tfrmlikai*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        // Stopped before acting, so that no later tick can act on a lock screen that is already
        // closing.
        poll->stop();
        if (way == QLatin1String("button"))
            d->CloseBtn->click();
        else if (way == QLatin1String("close"))
            d->close();
        else {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(d, &esc);
        }
    });
    poll->start(10);
    QApplication::exec();
    std::printf("loop ended, main window %s\n", main.isVisible() ? "visible" : "hidden");
    // _Exit() does not flush stdio, and the parent reads this line. It also skips destructors and
    // the test framework's own result, leaving the exit code to say just one thing: 0 for hidden,
    // 4 for visible.
    std::fflush(stdout);
    std::_Exit(main.isVisible() ? 4 : 0);
}

TEST(LockScreenProcess, LockScreenClosingEndsTheProcess)
{
    for (const char* way : {"button", "close", "esc"}) {
        SCOPED_TRACE(way);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZORVIK_LOCK_CHILD"), QString::fromLatin1(way));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        // Runs this same executable, limited to the child test by name, so the two names must be
        // changed together.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=LoginTest.LockScreenChildProcess")});
        // A bound for a hang only; a loop that never ends is killed.
        if (!child.waitForFinished(300000)) {
            child.kill();
            child.waitForFinished();
            FAIL() << "the main loop never ended";
        }
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        // The exit code is not enough: a skipped test, or a filter that matches nothing, also
        // exits with 0. Only this line proves that the main loop ran and ended.
        EXPECT_TRUE(out.contains(QStringLiteral("loop ended, main window hidden"))) << out.toStdString();
    }
}

} // namespace

namespace {

TEST_F(LoginTest, CentredAtItsFixedFullSize)
{
    Tfrmlogin d;
    d.show();
    // Lets the events queued by show() take effect before the geometry is read.
    QCoreApplication::processEvents();
    // Fixed, so no window manager can map it smaller.
    EXPECT_EQ(d.minimumSize(), d.maximumSize());
    EXPECT_EQ(d.size(), d.minimumSize());
    EXPECT_EQ(d.width(), 400);
    EXPECT_GE(d.height(), d.findChild<QLineEdit*>(QStringLiteral("PasswordEdt"))->height() * 4);
    const QPoint centre = d.screen()->availableGeometry().center();
    // The distance is |dx| + |dy|, so one pixel off in both directions still passes, which leaves
    // room for rounding when a size is odd.
    EXPECT_LE((d.frameGeometry().center() - centre).manhattanLength(), 2);
    d.reject();
}

} // namespace

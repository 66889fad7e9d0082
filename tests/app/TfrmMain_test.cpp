/*
 * Runs the real main window through its menu actions, keys, login and exit, and checks what an
 * operator would see: messages, dialogs, lending desks, status panels and backup files. The
 * fixture builds a new window for each test, while a recorder keeps the messages and dialogs that
 * come up and supplies the answers. Tests that need a shown window with an operator call logIn()
 * first; the others call runTask() straight away. Task registrations, edit flags, the desktop
 * opener, environment variables and process limits are shared by the whole process, so what a test
 * changes there has to be put back before the next one relies on it. Desks are deleted through
 * posted events, so a closed desk counts as gone only after those have been delivered.
 */
#include "shared/TDM.h"
#include "app/TfrmMain.h"
#include "app/ui/MainTasks.h"
#include "app/ui/MainWindowLink.h"
#include "shared/LunarCalendar.h"
#include "shared/Environment.h"
#include "shared/InstallSettings.h"
#include "shared/db/Database.h"
#include "shared/state.h"
#include "shared/ui/DesktopOpen.h"
#include "circulation/Tfrmlentbook.h"
#include "readers/ui/ReaderPanel.h"
#include "support/Fixture.h"
#include "support/ui/NoActiveWindow.h"
#include "support/ui/UiRecorder.h"
#include "support/ui/MidWork.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QShortcut>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace zorvik;
using zorvik_test::UiRecorder;
using zorvik_test::leaveNoWindowActive;

namespace {

// The whole text is compared, so a change of wording in the program has to be made here too.
const QString kNoRight = QStringLiteral("对不起，您没有这个权限！");

// A closed desk is only marked for deletion, and processEvents() need not carry that out. Sending
// the DeferredDelete events does it at once, so that main->desk() and the sub-window list can be
// checked on the next line. The second pass is for objects whose deletion is asked for while the
// first one runs.
void deleteClosed()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Task handler names double as the keys for runTask() and desk().
const QString kLend = QStringLiteral("Menu_base_manage_lentbookClick");
const QString kReturn = QStringLiteral("Menu_base_manage_returbookClick");

// Keys as X hands them to the window's focus when the window is not active.
void pressInto(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // QWidget::focusWidget() gives the child that last took the focus inside this window, even
    // while the window is inactive, whereas QApplication::focusWidget() would be null then. With
    // no such child the window itself gets the key.
    QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key(key), modifiers);
}

// Holds one main window per test and the recorder that stands between the program and its message
// boxes and dialogs. The helpers log in, find actions, replace task windows by countable ones and
// watch the global flags.
class MainWindowTest : public zorvik_test::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Registration comes before the window is built, so that the tasks have their windows from
        // the start.
        registerInstalledWindows();
        main = std::make_unique<TfrmMain>();
    }
    void TearDown() override
    {
        // The window goes first, while the registrations and what the base fixture set up are
        // still there for its destructor.
        main.reset();
        for (const MainTask& t : mainTasks())
            unregisterTask(t.handler);
        registerInstalledWindows();
        Fixture::TearDown();
    }

    // Registers a stand-in window for every task that shows a window, so
    // that the test sees what would open.
    void registerStandIns()
    {
        for (const MainTask& t : mainTasks()) {
            if (t.kind == TaskKind::Modal)
                registerDialog(t.handler, [](QWidget* p) { return new QDialog(p); });
            else if (t.kind == TaskKind::Desk)
                registerDesk(t.handler, [this] {
                    // Counts desks made, not desks shown: bringing an open desk forward does not
                    // come through here, which is how a test tells the two apart.
                    ++desksMade;
                    auto* w = new QWidget;
                    w->resize(300, 200);
                    return w;
                });
        }
    }

    void logIn()
    {
        ui.onDialog = [](QDialog* d) {
            d->findChild<QLineEdit*>(QStringLiteral("PasswordEdt"))->setText(QStringLiteral("123"));
            d->findChild<QPushButton*>(QStringLiteral("SureBtn"))->click();
        };
        ASSERT_TRUE(main->startSession());
        // The hook expects the login's own controls and would dereference null in another dialog,
        // so it is removed at once. Emptying the list lets later checks count only the dialogs the
        // test itself caused.
        ui.onDialog = nullptr;
        ui.dialogs.clear();
    }

    // An action carries its handler's name without the closing "Click":
    // Menu_base_manage_lentbookClick is found as Menu_base_manage_lentbook. The result is null
    // when the window has no such action.
    QAction* action(const QString& handler)
    {
        QString name = handler;
        name.chop(5);
        return main->findChild<QAction*>(name);
    }

    // Every flag a menu handler resets, set to its non-plain value.
    static void dirtyFlags()
    {
        // Twelve flags here, one below, then two and five: twenty in all, the number the tests
        // compare dirtyCount() with. A new flag has to be added here, in dirtyCount() and to that
        // number.
        PlaceForBookEdit = PlaceForQikanEdit = KaibenForBookEdit = KaibenForQikanEdit = true;
        YuzhongForBookEdit = YuzhongForQikanEdit = PublishForBookEdit = PublishForQikanEdit = true;
        BooklbForBookEdit = BooklbForQikanEdit = ZhouqiForQikanEdit = DzbmForReaderEdit = true;
        // The integer flags are set to exactly 1 so that each weighs as much as a bool in the sum.
        DzlbForReaderEdit = 1;
        BookLostPrefilled = QikanLostPrefilled = true;
        YajinFromReaderGrid = ZhuangtaiFromReaderGrid = LentBookOneItem = LentQikanOneItem = YajinOneReader = 1;
    }
    static int dirtyCount()
    {
        // The sum is 20 right after dirtyFlags(), and 20 minus the sum tells how many flags a task
        // has reset since: a task that clears two leaves 18. This holds only while the integers
        // are 0 or 1.
        return PlaceForBookEdit + PlaceForQikanEdit + KaibenForBookEdit + KaibenForQikanEdit + YuzhongForBookEdit
            + YuzhongForQikanEdit + PublishForBookEdit + PublishForQikanEdit + BooklbForBookEdit + BooklbForQikanEdit
            + ZhouqiForQikanEdit + DzbmForReaderEdit + DzlbForReaderEdit + BookLostPrefilled + QikanLostPrefilled
            + YajinFromReaderGrid + ZhuangtaiFromReaderGrid + LentBookOneItem + LentQikanOneItem + YajinOneReader;
    }

    // Runs every guarded task with the flags dirty and the records empty.
    void walkGuardedTasks(const std::function<void(const MainTask&)>& check)
    {
        // The check runs inside this loop, so an ASSERT that fails in it leaves only the lambda
        // and the walk goes on with the next task; the trace then names the task concerned.
        for (const MainTask& t : mainTasks()) {
            // Tasks with no right attached are open to any operator and have nothing to refuse.
            if (t.right.isEmpty())
                continue;
            SCOPED_TRACE(t.handler.toStdString());
            ui.messages.clear();
            ui.dialogs.clear();
            // Desks opened by earlier tasks may still be open; only the count starts again, so the
            // check sees what this one task made.
            desksMade = 0;
            dirtyFlags();
            check(t);
        }
    }

    // Declared before main, so it is destroyed after the window and can still take whatever the
    // window shows while going down.
    UiRecorder ui;
    std::unique_ptr<TfrmMain> main;
    int desksMade = 0;
};

// What the menus, toolbar, side bar and status bar put into a main window
// (its dialogs left out).
std::string builtParts(const TfrmMain& w)
{
    // One line per part, its class and object name. Sorting makes the result independent of the
    // order of building, while parts of the same class and name stay as separate lines, so a part
    // built twice shows as a difference.
    QStringList out;
    for (const QObject* o : w.findChildren<QObject*>()) {
        // The walk goes up through all parents, because a label in the login dialog is also a
        // descendant of the main window. Counting it would make the lists differ merely because a
        // dialog is open.
        bool inDialog = false;
        for (const QObject* p = o; p && !inDialog; p = p->parent())
            inDialog = qobject_cast<const QDialog*>(p) != nullptr;
        if (!inDialog && (qobject_cast<const QAction*>(o) || qobject_cast<const QToolBar*>(o)
                          || qobject_cast<const QTreeWidget*>(o) || qobject_cast<const QLabel*>(o)))
            out << QString::fromLatin1(o->metaObject()->className()) + u' ' + o->objectName();
    }
    out.sort();
    return out.join(u'\n').toStdString();
}

// The program's own start builds the main window once the login has been
// painted, or when it is accepted before: the operator then finds the same
// window as one built at once.
TEST_F(MainWindowTest, BuiltAfterTheLoginIsShownItIsTheSameWindow)
{
    enum class Way { AtOnce, AfterPaint, AtAccept };
    std::string whole, wholeAfterLogin;
    // The window built at once has to come first, since it supplies the two texts the other ways
    // are compared with.
    for (const Way way : {Way::AtOnce, Way::AfterPaint, Way::AtAccept}) {
        SCOPED_TRACE(int(way));
        // The old window is destroyed before the next is built, so that two main windows never
        // exist together here.
        main.reset();
        main = std::make_unique<TfrmMain>(
            nullptr, way == Way::AtOnce ? TfrmMain::Build::Now : TfrmMain::Build::AfterLoginShown);
        // Taken before the session starts: for the two late ways this is the window with only what
        // its constructor made.
        const std::string made = builtParts(*main);
        std::string atLogin, afterPaint;
        // The hook sees the window at two moments, when the login comes up and just before it is
        // accepted, and only then logs in.
        ui.onDialog = [&](QDialog* d) {
            atLogin = builtParts(*main);
            d->show();
            // Painting the dialog and then running the event loop gives the postponed building its
            // chance. Left out for AtAccept, so that the password is accepted while the window is
            // still bare.
            if (way != Way::AtAccept) {
                d->repaint();
                QApplication::processEvents();
            }
            afterPaint = builtParts(*main);
            d->findChild<QLineEdit*>(QStringLiteral("PasswordEdt"))->setText(QStringLiteral("123"));
            d->findChild<QPushButton*>(QStringLiteral("SureBtn"))->click();
        };
        ASSERT_TRUE(main->startSession());
        ui.onDialog = nullptr;
        // The reference run only records: its parts at the login, and those after it, are kept
        // apart because starting the session may itself add some.
        if (way == Way::AtOnce) {
            whole = atLogin;
            wholeAfterLogin = builtParts(*main);
            continue;
        }
        // The texts list one part per line, so a shorter one means parts are still to come.
        // Without this the later comparisons would also pass for a window that ignored the
        // postponed build.
        EXPECT_LT(made.size(), whole.size());
        EXPECT_EQ(atLogin, made);
        // After the paint the window must be complete while the login still waits; without the
        // paint nothing may have been added yet.
        EXPECT_EQ(afterPaint, way == Way::AfterPaint ? whole : made);
        EXPECT_EQ(builtParts(*main), wholeAfterLogin);
        // The status bar may be built after the operator is known, so it must still show the
        // operator's name.
        EXPECT_TRUE(main->panelText(0).endsWith(QStringLiteral("系统管理员")));
    }
}

TEST_F(MainWindowTest, EveryEntryPointIsInTheTaskTable)
{
    // Goes from each way into a task (menu action, tool button, drop-down item, side bar entry,
    // function key) back to the task table, so that a misspelt handler name fails here and not
    // when an operator clicks it.
    int guarded = 0;
    for (const MainTask& t : mainTasks()) {
        SCOPED_TRACE(t.handler.toStdString());
        ASSERT_NE(action(t.handler), nullptr);
        EXPECT_EQ(action(t.handler)->text(), t.caption);
        // The bool adds 1 for a task with a right.
        guarded += !t.right.isEmpty();
    }
    EXPECT_EQ(guarded, 64); // every task but lock, change of operator, exit, help and about
    for (const ToolButtonDef& b : toolButtons()) {
        auto* button = main->findChild<QToolButton*>(b.name);
        ASSERT_NE(button, nullptr) << b.name.toStdString();
        EXPECT_EQ(button->text(), b.caption);
        EXPECT_EQ(button->toolTip(), b.hint);
        // A button has a menu exactly when its definition lists drop-down items. Then the items'
        // handlers must be known tasks; for a plain button it is the button's own handler.
        EXPECT_EQ(button->menu() != nullptr, !b.dropDown.empty());
        for (const ToolDropItem& i : b.dropDown)
            EXPECT_NE(findTask(i.handler), nullptr);
        if (b.dropDown.empty())
            EXPECT_NE(findTask(b.handler), nullptr);
    }
    auto* bar = main->findChild<QTreeWidget*>(QStringLiteral("RzGroupBar1"));
    // Asserted, not merely expected, because the loop below takes four groups for granted and
    // topLevelItem() gives null beyond the last.
    ASSERT_EQ(bar->topLevelItemCount(), 4);
    int entries = 0;
    for (int g = 0; g < 4; ++g) {
        EXPECT_TRUE(bar->topLevelItem(g)->isExpanded());
        // Side bar entries carry their handler name as user data in column 0. The running count
        // covers all groups together and is checked after the loop.
        for (int i = 0; i < bar->topLevelItem(g)->childCount(); ++i, ++entries)
            EXPECT_NE(findTask(bar->topLevelItem(g)->child(i)->data(0, Qt::UserRole).toString()), nullptr);
    }
    EXPECT_EQ(entries, 36);
    // Only the binding is checked here; that the keys really reach their tasks is tested further
    // down with key presses.
    const std::pair<const char*, Qt::Key> keys[] = {
        {"Menu_help_helpClick", Qt::Key_F1},           {"Menu_base_manage_lentbookClick", Qt::Key_F2},
        {"Menu_base_manage_xujiebookClick", Qt::Key_F3}, {"Menu_base_manage_returbookClick", Qt::Key_F4},
        {"Menu_base_manage_lentqikanClick", Qt::Key_F5}, {"Menu_base_manage_xujieqikanClick", Qt::Key_F6},
        {"Menu_base_manage_returqikanClick", Qt::Key_F7},
    };
    for (const auto& [handler, key] : keys)
        EXPECT_EQ(action(QString::fromLatin1(handler))->shortcut(), QKeySequence(key)) << handler;
}

TEST_F(MainWindowTest, WithoutRightsNoTaskOpensAnything)
{
    // The row names no right, so the table's defaults decide.
    exec(QStringLiteral("insert into pass (czy, pwd) values ('无权者', 'x')")); // every right at its default
    // The operator is switched directly, without a login, which is enough because the right is
    // looked up for the current operator when a task is run.
    CurrentOperator = QStringLiteral("无权者");
    registerStandIns();
    walkGuardedTasks([&](const MainTask& t) {
        // False means refused. The refusal must come before anything else the task does: no flag
        // reset, no dialog, no desk, just the one message.
        EXPECT_FALSE(main->runTask(t.handler));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, kNoRight);
        EXPECT_EQ(ui.messages[0].title, QStringLiteral("提示"));
        EXPECT_EQ(dirtyCount(), 20); // no flag touched
        EXPECT_TRUE(ui.dialogs.isEmpty());
        EXPECT_EQ(desksMade, 0);
    });
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
}

TEST_F(MainWindowTest, WithTheRightEveryTaskOpensItsWindowInPlainMode)
{
    registerStandIns();
    walkGuardedTasks([&](const MainTask& t) {
        // With the right the call gives true, also for the task that merely asks a question.
        EXPECT_TRUE(main->runTask(t.handler));
        const int opened = ui.dialogs.size() + desksMade;
        if (t.kind == TaskKind::Action) {
            EXPECT_EQ(opened, 0);
            ASSERT_FALSE(ui.messages.empty()); // the compaction asks first
            EXPECT_EQ(ui.messages[0].buttons, QMessageBox::Yes | QMessageBox::No);
        } else {
            EXPECT_EQ(opened, 1);
            EXPECT_TRUE(ui.messages.empty());
        }
    });
    // The flags the menu resets, task by task.
    const struct {
        // Each row gives a task, a test that its own flags are back to plain, and how many flags
        // it may reset. The two belong together: the first finds a flag forgotten, the second a
        // flag reset by mistake. The last row, with 0, covers a task that must leave all twenty
        // alone.
        const char* handler;
        std::function<bool()> plain;
        int flags;
    } resets[] = {
        {"Menu_stsz_placeClick", [] { return !PlaceForBookEdit && !PlaceForQikanEdit; }, 2},
        {"Menu_stsz_kaibenClick", [] { return !KaibenForBookEdit && !KaibenForQikanEdit; }, 2},
        {"Menu_stsz_languageClick", [] { return !YuzhongForBookEdit && !YuzhongForQikanEdit; }, 2},
        {"Menu_stsz_publishClick", [] { return !PublishForBookEdit && !PublishForQikanEdit; }, 2},
        {"Menu_stsz_booktypesetClick", [] { return !BooklbForBookEdit && !BooklbForQikanEdit; }, 2},
        {"Menu_stsz_qikanzhouqi_setClick", [] { return !ZhouqiForQikanEdit; }, 1},
        {"Menu_stsz_dzlbClick", [] { return DzlbForReaderEdit == 0; }, 1},
        {"Menu_stsz_danweiClick", [] { return !DzbmForReaderEdit; }, 1},
        {"Menu_base_manage_booklostClick", [] { return !BookLostPrefilled; }, 1},
        {"Menu_base_manage_qikanlostClick", [] { return !QikanLostPrefilled; }, 1},
        {"Menu_base_manage_yajinClick", [] { return YajinFromReaderGrid == 0; }, 1},
        {"Menu_base_manage_zhuangtaiClick", [] { return ZhuangtaiFromReaderGrid == 0; }, 1},
        {"Menu_View_AllLentBookClick", [] { return LentBookOneItem == 0; }, 1},
        {"Menu_View_AllLentQikanClick", [] { return LentQikanOneItem == 0; }, 1},
        {"Menu_View_AllMemberMoneyClick", [] { return YajinOneReader == 0; }, 1},
        {"Menu_base_bookmanageClick", [] { return true; }, 0},
    };
    for (const auto& r : resets) {
        // Dirtied anew for each row, so the count speaks of this task alone: after
        // Menu_stsz_placeClick the sum is 18, and 20 - 18 gives the 2 in its row.
        dirtyFlags();
        main->runTask(QString::fromLatin1(r.handler));
        EXPECT_TRUE(r.plain()) << r.handler;
        EXPECT_EQ(20 - dirtyCount(), r.flags) << r.handler; // and no other flag
    }
}

TEST_F(MainWindowTest, InstalledWindowsOpenAndOthersSayNotInstalled)
{
    // A task whose window is not there says so.
    unregisterTask(QStringLiteral("Menu_Today_addbookClick"));
    // Still true: the operator has the right, and a missing window is told by a message, not
    // treated as a refusal.
    EXPECT_TRUE(main->runTask(QStringLiteral("Menu_Today_addbookClick")));
    // Registered again at once, because this same task stands in the table of installed windows
    // below.
    registerInstalledWindows();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("该功能尚未安装。"));
    EXPECT_TRUE(ui.dialogs.isEmpty());

    // The windows that are installed open from their tasks.
    const std::pair<const char*, const char*> installed[] = {
        {"Menu_help_aboutClick", "Tfrmabout"},
        {"Menu_system_passeditClick", "Tfrmsetquanxian_edit"},
        {"Menu_system_czy_add_editClick", "Tfrmsetquanxian_add"},
        {"Menu_system_czy_quanxianClick", "Tfrmsetquanxian"},
        {"Menu_system_xtcs_setClick", "Tfrmsetxtcs"},
        {"Menu_data_backupClick", "Tfrmdatabackup"},
        {"Menu_data_restoreClick", "Tfrmdatarestore"},
        {"Menu_data_deletedataClick", "Tfrmdataclearall"},
        {"Menu_base_bookmanageClick", "Tfrmbookmanage"},
        {"Menu_stsz_booktypesetClick", "Tfrmsetbooklb"},
        {"Menu_base_qikanmanageClick", "Tfrmqikanmanage"},
        {"Menu_stsz_qikanzhouqi_setClick", "Tfrmqikanzhouqi_set"},
        {"Menu_stsz_placeClick", "Tfrmsetplace"},
        {"Menu_stsz_kaibenClick", "Tfrmsetkaiben"},
        {"Menu_stsz_languageClick", "Tfrmsetyuzhong"},
        {"Menu_stsz_publishClick", "Tfrmsetpublish"},
        {"Menu_Index_bookjccsClick", "Tfrmviewbooklentcs"},
        {"Menu_Index_qikanjccsClick", "Tfrmviewqikanlentcs"},
        {"Menu_Index_readerljjsClick", "Tfrmviewreaderlentcount"},
        {"Menu_Index_readlb_jccsClick", "Tfrmviewreaderlb_lentcount"},
        {"Menu_Index_readerdwbm_jccsClick", "Tfrmviewreaderdept_lentcount"},
        {"Menu_Index_readxb_jccsClick", "Tfrmviewreadersex_lentcount"},
        {"Menu_Index_bookfltjClick", "Tfrmviewbooklb_tongji"},
        {"Menu_Index_qikanfltjClick", "Tfrmviewqikanlb_tongji"},
        {"Menu_View_AllLentChaoBookClick", "Tfrmviewalllentbook_chaoqi"},
        {"Menu_View_AllLentChaoQikanClick", "Tfrmviewalllentqikan_chaoqi"},
        {"Menu_Today_addbookClick", "TodayWindow"},
        {"Menu_Today_huanqikanClick", "TodayWindow"},
        {"Menu_base_manage_yajinClick", "Tfrmreader_yajin"},
        {"Menu_base_manage_zhuangtaiClick", "Tfrmsetzhuangtai"},
        {"Menu_base_manage_changeClick", "Tfrmreadermanage_idchange"},
        {"Menu_base_manage_tuikaClick", "Tfrmreadermanage_tuika"},
    };
    for (const auto& [handler, window] : installed) {
        // Cleared per row, so that the list must hold exactly one name afterwards. Two rows share
        // TodayWindow: different tasks may open the same kind of window.
        ui.messages.clear();
        ui.dialogs.clear();
        main->runTask(QString::fromLatin1(handler));
        EXPECT_EQ(ui.dialogs, QStringList{QString::fromLatin1(window)}) << handler;
        EXPECT_TRUE(ui.messages.empty()) << handler;
    }
}

TEST_F(MainWindowTest, F2AndF5OpenTheirLendingDesksOnce)
{
    logIn();
    struct Case {
        const char* handler;
        int key;
        const char* window;
        ReaderCaller caller;
    };
    const Case cases[] = {
        {"Menu_base_manage_lentbookClick", Qt::Key_F2, "Tfrmlentbook", ReaderCaller::LentBook},
        {"Menu_base_manage_lentqikanClick", Qt::Key_F5, "Tfrmlentqikan", ReaderCaller::LentQikan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        const QString lend = QString::fromLatin1(c.handler);
        ASSERT_EQ(action(lend)->shortcut(), QKeySequence(c.key));
        // The second trigger must find the open desk and not make another one.
        action(lend)->trigger();
        action(lend)->trigger();
        EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
        auto* desk = qobject_cast<LendingDesk*>(main->desk(lend));
        ASSERT_NE(desk, nullptr);
        EXPECT_EQ(desk->objectName(), QString::fromLatin1(c.window));
        // While a desk is open, other code can look it up as the window that asks for a reader.
        // After closing, the same lookup must give null, or it would hand out a pointer to a
        // deleted desk.
        EXPECT_EQ(readerCallerWindow(c.caller), desk);
        desk->close();
        // The lookup and the sub-window list are right only once the deletion has been carried
        // out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(readerCallerWindow(c.caller), nullptr);
        EXPECT_EQ(main->mdiArea()->subWindowList().size(), 0);
    }
}

TEST_F(MainWindowTest, F2TwiceGivesOneDesk)
{
    registerStandIns();
    logIn();
    const QString lend = QStringLiteral("Menu_base_manage_lentbookClick");
    QAction* f2 = action(lend);
    ASSERT_EQ(f2->shortcut(), QKeySequence(Qt::Key_F2));
    f2->trigger();
    QWidget* first = main->desk(lend);
    ASSERT_NE(first, nullptr);
    // Kept from the first opening as the place a later one must return to.
    const QPoint standard = main->mdiArea()->subWindowList().first()->pos();
    f2->trigger();
    EXPECT_EQ(desksMade, 1);
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(main->desk(lend), first);
    EXPECT_EQ(main->mdiArea()->activeSubWindow()->widget(), first);

    // The return desk is a desk of its own; F2 then brings the lending desk forward.
    action(QStringLiteral("Menu_base_manage_returbookClick"))->trigger();
    // The return desk is now the active one, so the next F2 has something to bring the lending
    // desk in front of.
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 2);
    f2->trigger();
    EXPECT_EQ(main->mdiArea()->activeSubWindow()->widget(), first);

    // Closed, it is made anew at the standard place.
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main->desk(lend), nullptr);
    // The return desk stays open on purpose: the new lending desk must take its standard place
    // even so, and not be shifted along by a window already there.
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
    f2->trigger();
    // One lending desk, one return desk, and the lending desk made anew; the F2 presses that only
    // brought it forward added none.
    EXPECT_EQ(desksMade, 3);
    ASSERT_NE(main->desk(lend), nullptr);
    EXPECT_EQ(main->mdiArea()->activeSubWindow()->pos(), standard);
}

// The four desks in a main window of a common screen's size: each opens
// where its whole frame, buttons included, lies inside the client area.
TEST_F(MainWindowTest, DesksOpenWholeInsideTheClientArea)
{
    logIn();
    const char* desks[] = {"Menu_base_manage_lentbookClick", "Menu_base_manage_returbookClick",
                           "Menu_base_manage_lentqikanClick", "Menu_base_manage_returqikanClick"};
    for (const QSize screen : {QSize(1280, 800), QSize(1440, 900)}) {
        // Taken out of any maximised state first, so that the size asked for is the size the
        // window gets.
        main->showNormal();
        main->resize(screen);
        // Lets the layout settle; the client area read before that would still be the old one.
        QCoreApplication::processEvents();
        const QRect area = main->mdiArea()->viewport()->rect();
        auto* toolBar1 = main->findChild<QToolBar*>(QStringLiteral("ToolBar1"));
        auto* sideBar = main->findChild<QWidget*>(QStringLiteral("RzGroupBar1"));
        // The standard place is reckoned from the bars beside and above the client area: a side
        // bar 150 wide and a tool bar 60 high would give (250, 140).
        const QPoint standard(sideBar->width() + 100, toolBar1->height() + 80);
        for (const char* handler : desks) {
            SCOPED_TRACE(QStringLiteral("%1 %2x%3").arg(QString::fromLatin1(handler)).arg(screen.width()).arg(screen.height()).toStdString());
            ASSERT_TRUE(main->runTask(QString::fromLatin1(handler)));
            QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
            ASSERT_NE(sub, nullptr);
            // The sub-window's geometry, not that of the desk inside it, because the title bar
            // with its buttons must be in view too. It is in the viewport's coordinates, like the
            // area it is compared with.
            const QRect frame = sub->geometry();
            // Along each axis: whole inside the area and not past the
            // standard place, or at the area's start when it cannot fit.
            const auto placed = [](const char* axis, int start, int end, int size, int areaSize, int areaEnd, int standardStart) {
                // QRect's right() and bottom() name the last pixel inside, so an end equal to the
                // area's end still fits. Say the area is 700 high, the desk 600 and the standard
                // top 140: the desk would end at 739, past 699, so it has to move up to a top
                // between 0 and 100.
                SCOPED_TRACE(axis);
                if (size <= areaSize) {
                    EXPECT_GE(start, 0);
                    EXPECT_LE(end, areaEnd);
                    EXPECT_LE(start, standardStart);
                } else {
                    // A desk larger than the area starts at 0, which keeps its title bar and first
                    // controls within reach.
                    EXPECT_EQ(start, 0);
                }
            };
            placed("x", frame.left(), frame.right(), frame.width(), area.width(), area.right(), standard.x());
            placed("y", frame.top(), frame.bottom(), frame.height(), area.height(), area.bottom(), standard.y());
            // Where the standard place fits, the desk is there.
            if (QRect(standard, frame.size()).bottom() <= area.bottom() && QRect(standard, frame.size()).right() <= area.right())
                EXPECT_EQ(frame.topLeft(), standard);
            // Closed before the next handler runs, so that activeSubWindow() can only be the desk
            // just opened.
            main->desk(QString::fromLatin1(handler))->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// On a 1280 × 800 screen a window manager's title bar leaves the main window
// less than the screen's height: every desk still fits the client area's
// height whole, so no scroll bar shows, and keeps what its controls need.
TEST_F(MainWindowTest, DesksFitTheClientAreaOfTheSmallestScreenUnderATitleBar)
{
    logIn();
    const char* desks[] = {"Menu_base_manage_lentbookClick", "Menu_base_manage_returbookClick",
                           "Menu_base_manage_lentqikanClick", "Menu_base_manage_returqikanClick"};
    main->showNormal();
    // Thirty pixels stand for the title bar, leaving 770 for the window.
    main->resize(1280, 800 - 30);
    QCoreApplication::processEvents();
    const QRect area = main->mdiArea()->viewport()->rect();
    for (const char* handler : desks) {
        SCOPED_TRACE(handler);
        ASSERT_TRUE(main->runTask(QString::fromLatin1(handler)));
        QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
        ASSERT_NE(sub, nullptr);
        EXPECT_GE(sub->geometry().top(), 0);
        // Both ends must lie inside the area; a frame reaching past either would bring up the
        // client area's scroll bar.
        EXPECT_LE(sub->geometry().bottom(), area.bottom());
        EXPECT_GE(sub->geometry().left(), 0);
        EXPECT_LE(sub->geometry().right(), area.right());
        // Guards against fitting the desk by squeezing it: it may not become smaller than its
        // layout needs.
        EXPECT_GE(sub->widget()->height(), sub->widget()->minimumSizeHint().height());
        EXPECT_GE(sub->widget()->width(), sub->widget()->minimumSizeHint().width());
        // Every column in view without scrolling the list sideways.
        for (QTreeWidget* list : sub->widget()->findChildren<QTreeWidget*>()) {
            int columns = 0;
            for (int c = 0; c < list->columnCount(); ++c)
                columns += list->columnWidth(c);
            // The widths are added up and compared with the viewport, not the list, since the
            // viewport is what is left beside a vertical scroll bar and the frame.
            EXPECT_LE(columns, list->viewport()->width()) << list->objectName().toStdString();
        }
        main->desk(QString::fromLatin1(handler))->close();
        deleteClosed();
    }
}

// Alt keys on an active desk press its own buttons (Alt+S its 确定, not
// 系统管理, where Enter would lock the screen); a letter it carries nowhere
// opens the menu bar's menu of that letter, or does nothing when none has it;
// with no desk the menu bar has all its keys.
TEST_F(MainWindowTest, AltKeysOfAnActiveDeskStayWithTheDesk)
{
    logIn();
    // In an active window Qt's ordinary shortcut handling applies, and QApplication::focusWidget()
    // is set. Without the wait the keys below would test another path, the one for inactive
    // windows.
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    const QString lend = QStringLiteral("Menu_base_manage_lentbookClick");
    ASSERT_TRUE(main->runTask(lend));
    QWidget* desk = main->desk(lend);
    ASSERT_NE(desk, nullptr);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // The Alt keys belong to the desk only while the focus is inside it, so this must hold before
    // the keys are worth pressing.
    ASSERT_TRUE(desk->isAncestorOf(focus));

    // Emptied so that the one message expected next can only come from the Alt+S below.
    ui.messages.clear();
    QTest::keyClick(focus, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    ASSERT_EQ(ui.messages.size(), 1u); // 确定(&S) pressed: nobody to lend to
    EXPECT_EQ(ui.messages.front().text, QStringLiteral("没有要借书的读者，不能借出！"));

    ui.messages.clear();
    // The field is taken after the message, since answering it may have moved the focus. It must
    // be a line edit for the check on typed letters to mean anything.
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(field, nullptr);
    const QString typed = field->text();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(field->text(), typed); // never typed as a letter
    // Return after the unused Alt key must remain with the desk. Had that key opened a menu or
    // marked an entry, Return would run the entry, which could hide the window or bring up a
    // dialog.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(ui.dialogs.isEmpty());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::AltModifier);
    auto* view = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->title(), QStringLiteral("数据查询(&V)"));
    view->close();
    // Closing the popup alone can leave the menu bar with a marked entry and still taking keys,
    // which would upset the next press.
    main->menuBar()->setActiveAction(nullptr);

    // Closed, the menu bar takes Alt+S again.
    desk->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Sent to the main window itself, because the widget that had the focus was deleted with the
    // desk.
    QTest::keyClick(main.get(), Qt::Key_S, Qt::AltModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("系统管理(&S)"));
    menu->close();
}

TEST_F(MainWindowTest, FirstShowLogsInAndFillsTheWindow)
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    // The window was built in SetUp(), before this picture existed, so the path checked below also
    // shows that the picture is looked up at the start of the session and not on construction.
    ASSERT_TRUE(img.save(programPath(QStringLiteral("background.jpg")), "JPG"));
    logIn();
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("岚舟图书管理系统"));
    EXPECT_EQ(main->backgroundPath(), programPath(QStringLiteral("background.jpg")));
    EXPECT_EQ(main->panelText(0), QStringLiteral("当前操作员：系统管理员"));
    // The expected texts name one fixed day, so the program's date must be held at that day during
    // the test and not come from the machine's clock.
    EXPECT_EQ(main->panelText(2), QStringLiteral("公历：2026年12月17日  农历：") + LunarText(QDate(2026, 12, 17)));
    EXPECT_EQ(main->panelText(3), QStringLiteral("星期四"));
    EXPECT_EQ(main->panelText(4).size(), 8); // hh:mm:ss

    // The settings window changes caption and picture at once.
    MainWindowLink::setCaption(QStringLiteral("城东图书馆"));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("城东图书馆"));
    MainWindowLink::setLibraryName(QStringLiteral("城东分馆"));
    EXPECT_EQ(main->panelText(1), QStringLiteral("城东分馆"));
    // A null image takes the picture away.
    MainWindowLink::setBackground(QImage());
    EXPECT_FALSE(main->hasBackground());
    MainWindowLink::setBackground(img);
    EXPECT_TRUE(main->hasBackground());

    // Minimising and restoring never logs in again.
    main->showMinimized();
    // Lets the state change reach the window, whose show events must not start another login.
    // logIn() emptied ui.dialogs, so a second login would be found in it.
    QCoreApplication::processEvents();
    main->showNormal();
    main->showMaximized();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui.dialogs.isEmpty());
}

TEST_F(MainWindowTest, BackgroundPictureRule)
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::darkBlue);
    ASSERT_TRUE(img.save(programPath(QStringLiteral("background.jpg")), "JPG"));
    QDir().mkpath(programPath(QStringLiteral("pic")));
    ASSERT_TRUE(img.save(programPath(QStringLiteral("pic/lib.png")), "PNG"));
    // An empty path and the value 731 give background.jpg from the program folder. Another value
    // is looked up under pic, and if it gives no picture the path stays empty: background.jpg is
    // no fallback for a wrong name.
    const struct {
        const char* picpath;
        QString shown;
    } cases[] = {
        {"", programPath(QStringLiteral("background.jpg"))},
        {"731", programPath(QStringLiteral("background.jpg"))},
        {"lib.png", programPath(QStringLiteral("pic/lib.png"))},
        {"../zorvik.ini", QString()}, // not a picture: none shown
        {"missing.jpg", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picpath);
        // Written before the window is built and the session started, so that the new value is the
        // one read.
        exec(QStringLiteral("update zvset set picpath=:p"), {{QStringLiteral("p"), QString::fromLatin1(c.picpath)}});
        // The new window is complete before the assignment deletes the old one, so two exist for a
        // moment.
        main = std::make_unique<TfrmMain>();
        logIn();
        EXPECT_EQ(main->backgroundPath(), c.shown);
        // A picture that cannot be used is passed over without a message.
        EXPECT_TRUE(ui.messages.empty());
    }
}

TEST_F(MainWindowTest, BackgroundIsStretchedOverTheClientArea)
{
    // A wide picture with a dark border: stretched, the border lines every edge;
    // scaled to cover, two of them would be cut away.
    QImage img(80, 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    // Top and bottom rows here, left and right columns below: a border one pixel wide on a picture
    // eight times as wide as it is high.
    for (int x = 0; x < img.width(); ++x)
        img.setPixel(x, 0, qRgb(0, 0, 0)), img.setPixel(x, img.height() - 1, qRgb(0, 0, 0));
    for (int y = 0; y < img.height(); ++y)
        img.setPixel(0, y, qRgb(0, 0, 0)), img.setPixel(img.width() - 1, y, qRgb(0, 0, 0));
    QDir().mkpath(programPath(QStringLiteral("pic")));
    ASSERT_TRUE(img.save(programPath(QStringLiteral("pic/wide.png")), "PNG"));
    exec(QStringLiteral("update zvset set picpath='wide.png'"));
    logIn();
    main->resize(900, 700);
    QCoreApplication::processEvents();
    // Grabbed from the viewport, which is where the MDI area paints its background.
    const QImage shown = main->mdiArea()->viewport()->grab().toImage();
    ASSERT_GT(shown.height(), 100);
    const int w = shown.width(), h = shown.height();
    // Takes the middle of the four sides, one pixel in from the edge. The border row grows to
    // dozens of pixels when ten rows fill the height, so these points stay dark even with
    // smoothing. Scaled to cover a height of 600, the picture would be 4800 wide and its left and
    // right borders would lie outside.
    for (const QPoint& edge : {QPoint(1, h / 2), QPoint(w - 2, h / 2), QPoint(w / 2, 1), QPoint(w / 2, h - 2)})
        EXPECT_LT(qGray(shown.pixel(edge)), 128) << edge.x() << "," << edge.y();
    // The middle must be light, otherwise an area that is dark all over would pass.
    EXPECT_GT(qGray(shown.pixel(w / 2, h / 2)), 200);
}

TEST_F(MainWindowTest, CancelledLoginEndsWithoutTheExitQuestion)
{
    // Presses the login's cancel button in place of the password.
    ui.onDialog = [](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click(); };
    EXPECT_FALSE(main->startSession());
    // The recorder counts the request to end the program, so the test itself goes on running.
    EXPECT_EQ(ui.programEnds, 1);
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(ui.messages.empty());
}

// Adds the expected backup path to the fixture; the tests below differ in how the questions are
// answered and where the copy goes.
class ExitTest : public MainWindowTest {
protected:
    // The file is named after the day, so a second backup on the same day meets the first one's
    // file.
    QString backupFile() const { return programPath(QStringLiteral("backup/Bak20261217.mdb")); }
};

TEST_F(ExitTest, NoClosesNothing)
{
    logIn();
    // Answers are used in the order in which the questions come. With none left the recorder
    // agrees, which the tests that queue no answer rely on.
    ui.answers = {QMessageBox::No};
    main->close();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("确定要退出 岚舟图书管理系统 吗？"));
    EXPECT_EQ(ui.messages[0].title, QStringLiteral("提示"));
    EXPECT_EQ(ui.messages[0].icon, QMessageBox::Question);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(ui.programEnds, 0);
    // A refused exit must not have begun to shut anything down, and the database connection is the
    // first thing the operator would miss.
    EXPECT_TRUE(DM->connected());
}

TEST_F(ExitTest, WithoutBackupHintOnlyOneQuestion)
{
    // Switches the offer of a backup off, so the exit has a single question and makes no backup by
    // itself.
    exec(QStringLiteral("update zvset set back_hint=0"));
    logIn();
    // Leaves through the menu task instead of close(), so this way out is covered too.
    main->runTask(QStringLiteral("Menu_system_exitClick"));
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("确定要退出 岚舟图书管理系统 吗？")});
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(ui.programEnds, 1);
    EXPECT_FALSE(QFileInfo::exists(backupFile()));
}

TEST_F(ExitTest, BackupDeclined)
{
    logIn();
    // Yes to leaving, No to the backup.
    ui.answers = {QMessageBox::Yes, QMessageBox::No};
    main->close();
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1].text, QStringLiteral("您确实要备份数据吗？备份数据将存放在\r\r〖") + programPath(QStringLiteral("backup/"))
                                       + QStringLiteral("〗中！"));
    EXPECT_EQ(ui.messages[1].title, QStringLiteral("提示"));
    EXPECT_EQ(ui.messages[1].icon, QMessageBox::Question);
    EXPECT_FALSE(QFileInfo::exists(backupFile()));
    EXPECT_EQ(ui.programEnds, 1);
    // The connection is closed on the way out even when no copy was made.
    EXPECT_FALSE(DM->connected());
}

TEST_F(ExitTest, BackupWritesAnEncryptedCopy)
{
    logIn();
    QFile earlier(backupFile());
    // Opening a file does not create its folder, so the backup folder has to exist by now. The
    // file stands for an earlier backup of the day that must be replaced.
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier backup of the day");
    earlier.close();
    main->close();
    // Two questions and the result, in this order.
    ASSERT_EQ(ui.messages.size(), 3u);
    EXPECT_EQ(ui.messages[2].text, QStringLiteral("数据已成功备份为〖") + backupFile() + QStringLiteral("〗文件！"));
    EXPECT_EQ(ui.messages[2].title, QStringLiteral("退出备份提示"));
    EXPECT_EQ(ui.messages[2].icon, QMessageBox::Information);
    // The two checks together show that the old text was replaced by a database and that the copy
    // needs the key; the second alone would also hold for the old text file.
    EXPECT_TRUE(Database::opensWithKey(backupFile(), settings().databasePassword));
    EXPECT_FALSE(Database::opensWithoutKey(backupFile()));
    // One entry, hidden files included, so no temporary file is left beside the backup.
    EXPECT_EQ(QDir(programPath(QStringLiteral("backup"))).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_EQ(ui.programEnds, 1);
}

// The exit backup copies on BackgroundWork under its bar: a library of
// several copy steps, each shown by the interface thread while the copy goes
// on, the bar never going back.
TEST_F(ExitTest, BackupRunsUnderAMovingBarOffTheInterfaceThread)
{
    // The extra table gives 4000 rows of 4000 bytes, about 16 MB, enough for the copy to need
    // several steps. It is written before the session starts.
    exec(QStringLiteral("create table pad (x blob)"));
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 4000) "
                        "insert into pad select randomblob(4000) from n"));
    logIn();
    // The bar is made and shown by the exit itself: its values are taken
    // from the moment it shows.
    struct BarValues : QObject {
        QList<int> values;
        // Installed on the application, so it sees the bar's window when it is shown, although the
        // test has no pointer to it beforehand. Returning false lets every event go on as usual.
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Show && o->objectName() == QStringLiteral("WorkBar"))
                if (auto* bar = o->findChild<QProgressBar*>())
                    QObject::connect(bar, &QProgressBar::valueChanged, this, [this](int v) { values << v; });
            return false;
        }
    } seen;
    // close() comes back only when the exit is over, so the filter has to be in place before it.
    qApp->installEventFilter(&seen);
    main->close();
    qApp->removeEventFilter(&seen);
    ASSERT_EQ(ui.messages.size(), 3u);
    EXPECT_EQ(ui.messages[2].text, QStringLiteral("数据已成功备份为〖") + backupFile() + QStringLiteral("〗文件！"));
    // Values of 0 and 100 alone would come from a bar that jumps from start to end. An empty list
    // fails here, although it would pass as sorted below.
    EXPECT_TRUE(std::any_of(seen.values.begin(), seen.values.end(), [](int v) { return v > 0 && v < 100; }))
        << "the bar did not move with the copy";
    EXPECT_TRUE(std::is_sorted(seen.values.begin(), seen.values.end()));
    // The bar must be gone once the exit is done.
    EXPECT_EQ(zorvik_test::shownBar(QStringLiteral("WorkBar")), nullptr);
    EXPECT_TRUE(Database::opensWithKey(backupFile(), settings().databasePassword));
    EXPECT_EQ(ui.programEnds, 1);
}

TEST_F(ExitTest, BackupIntoTheStoredFolder)
{
    QTemporaryDir elsewhere;
    // Stored with its closing slash, as the question quotes the path in that form.
    exec(QStringLiteral("update zvset set backpath=:p"), {{QStringLiteral("p"), elsewhere.path() + QStringLiteral("/")}});
    logIn();
    main->close();
    ASSERT_EQ(ui.messages.size(), 3u);
    EXPECT_TRUE(ui.messages[1].text.contains(QStringLiteral("〖") + elsewhere.path() + QStringLiteral("/〗")));
    EXPECT_TRUE(Database::opensWithKey(elsewhere.filePath(QStringLiteral("Bak20261217.mdb")), settings().databasePassword));
}

TEST_F(ExitTest, AFailedBackupKeepsTheEarlierFileAndStillEnds)
{
    logIn();
    const QByteArray before = "earlier backup of the day";
    {
        // The inner scope closes the file, so its text is on disk before the exit begins.
        QFile earlier(backupFile());
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write(before);
    }
    // Writes beyond 4 KB fail while the copy runs, as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    // Going over the file size limit raises SIGXFSZ, which by default ends the process; with the
    // signal ignored the write fails with an error the program can report.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered. An ordinary process may raise it again up to the hard limit,
    // but could not raise a lowered hard limit.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    main->close();
    // Put back before any assertion, since a failing ASSERT returns at once and would leave the
    // limit on for the tests that follow.
    setrlimit(RLIMIT_FSIZE, &old);

    ASSERT_EQ(ui.messages.size(), 3u);
    EXPECT_EQ(ui.messages[2].icon, QMessageBox::Critical);
    EXPECT_FALSE(ui.messages[2].text.isEmpty());
    QFile earlier(backupFile());
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    // Byte for byte the same, so the failed copy never touched the day's earlier file.
    EXPECT_EQ(earlier.readAll(), before);
    // The half-written copy has been removed as well.
    EXPECT_EQ(QDir(programPath(QStringLiteral("backup"))).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_EQ(ui.programEnds, 1); // the program still ends
}

TEST_F(MainWindowTest, HelpOpensTheHelpFile)
{
    QList<QUrl> opened;
    // Takes the place of the desktop: the address is kept and no browser starts. True reports that
    // it was opened.
    setDesktopOpener([&](const QUrl& u) {
        opened << u;
        return true;
    });
    main->runTask(QStringLiteral("Menu_help_helpClick"));
    ASSERT_EQ(ui.messages.size(), 1u); // not in the test's program folder
    EXPECT_TRUE(ui.messages[0].text.contains(QStringLiteral("help.html")));
    EXPECT_TRUE(opened.isEmpty());

    ui.messages.clear();
    ASSERT_TRUE(QFile::copy(zorvik_test::sourcePath(QStringLiteral("data/help/help.html")), programPath(QStringLiteral("help.html"))));
    action(QStringLiteral("Menu_help_helpClick"))->trigger();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(programPath(QStringLiteral("help.html")))});
    // An empty function brings back the ordinary opener. The one above refers to the local list
    // and must not remain after the test.
    setDesktopOpener({});
}

TEST_F(MainWindowTest, HelpWithoutABrowserSaysSoWithThePath)
{
    ASSERT_TRUE(QFile::copy(zorvik_test::sourcePath(QStringLiteral("data/help/help.html")), programPath(QStringLiteral("help.html"))));
    // A desktop whose xdg-open starts fine but which has no program for pages.
    QTemporaryDir bin;
    // Writes a small executable shell script, replacing an earlier one of the same name, which
    // lets the test change what xdg-mime answers.
    auto script = [&](const char* name, const char* body) {
        QFile f(bin.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("#!/bin/sh\n") + body + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    script("xdg-open", "exit 0");
    // Prints nothing, as xdg-mime does when no program is set for a type. That silence is the sign
    // to go by, because xdg-open still reports success.
    script("xdg-mime", "exit 0");
    const QByteArray path = qgetenv("PATH"), browser = qgetenv("BROWSER");
    // With only this folder in PATH the machine's own tools cannot be found. The scripts still
    // run, since they name /bin/sh in full and use nothing but shell built-ins.
    qputenv("PATH", QFile::encodeName(bin.path()));
    // BROWSER could name a usable browser on the machine running the test, and the expected
    // message would not come.
    qunsetenv("BROWSER");
    setDesktopOpener({});
    main->runTask(QStringLiteral("Menu_help_helpClick"));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.contains(programPath(QStringLiteral("help.html"))));
    EXPECT_TRUE(ui.messages[0].text.contains(QStringLiteral("浏览器")));

    // With a program registered for pages the file is handed over.
    script("xdg-mime", "echo firefox-esr.desktop");
    EXPECT_TRUE(desktopCanOpen(programPath(QStringLiteral("help.html"))));
    // Changed for the whole process, so both variables go back. BROWSER is set only if it existed,
    // because an empty variable is not the same as none.
    qputenv("PATH", path);
    if (!browser.isNull())
        qputenv("BROWSER", browser);
}

// Where no window manager activates anything (a kiosk session), keys reach
// the window under the pointer while no window is active, and no focus-in
// comes when the focus is set.
// F-keys of the menu, Esc of the desks and the menu bar's Alt keys, each
// pressed while no window is active.
TEST_F(MainWindowTest, KeysOfTheWindowAndItsDesksWorkWhileNoWindowIsActive)
{
    logIn();
    // A case prepares with before(), gets one key, and is judged by done(), which may also tidy
    // up.
    struct Case {
        const char* name;
        std::function<void()> before;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::function<bool()> done;
    };
    const auto deskOpen = [this](const QString& handler) { return main->desk(handler) != nullptr; };
    const Case cases[] = {
        {"F2 opens the lending desk", [] {}, Qt::Key_F2, Qt::NoModifier, [&] { return deskOpen(kLend); }},
        {"F4 opens the return desk", [] {}, Qt::Key_F4, Qt::NoModifier, [&] { return deskOpen(kReturn); }},
        {"Esc closes the return desk", [this] { main->runTask(kReturn); }, Qt::Key_Escape, Qt::NoModifier,
         [&] {
             // Esc merely closes the desk; until the deletion is carried out it could still be
             // found.
             deleteClosed();
             return !deskOpen(kReturn);
         }},
        {"Esc closes the lending desk", [this] { main->runTask(kLend); }, Qt::Key_Escape, Qt::NoModifier,
         [&] {
             deleteClosed();
             return !deskOpen(kLend);
         }},
        {"Alt+S opens 系统管理", [] {}, Qt::Key_S, Qt::AltModifier,
         [] {
             auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
             // Read before the popup is closed. It has to be closed in any case, as an open menu
             // would take the key of the next case.
             const bool open = menu && menu->title() == QStringLiteral("系统管理(&S)");
             if (menu)
                 menu->close();
             return open;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        // Comes after before(), because opening a desk may activate the window again.
        leaveNoWindowActive();
        pressInto(main.get(), c.key, c.modifiers);
        EXPECT_TRUE(c.done());
        // Closes whatever the case left open, so the next one starts with no desk. subWindowList()
        // gives a copy, so closing does not disturb the loop.
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
            sub->widget()->close();
        deleteClosed();
    }
}

// Two takers of one key run neither, as Qt does in an active window; a key a
// control uses stays with the control.
TEST_F(MainWindowTest, AmbiguousKeysAndKeysAControlTakesRunNoShortcut)
{
    logIn();
    int first = 0, second = 0;
    // Both shortcuts belong to the main window and have the same key, which makes F11 ambiguous.
    auto* a = new QShortcut(QKeySequence(Qt::Key_F11), main.get(), [&] { ++first; });
    auto* b = new QShortcut(QKeySequence(Qt::Key_F11), main.get(), [&] { ++second; });
    leaveNoWindowActive();
    pressInto(main.get(), Qt::Key_F11);
    EXPECT_EQ(first + second, 0);
    // With one taker gone the same key must work again, which shows that it was the ambiguity that
    // held it back and not the inactive window.
    delete b;
    pressInto(main.get(), Qt::Key_F11);
    EXPECT_EQ(first, 1);

    // A plain letter is a valid shortcut, but a line edit claims letters as text, so with the
    // focus in the field the counter must stay at 1.
    a->setKey(QKeySequence(Qt::Key_Z));
    main->runTask(kLend);
    QWidget* field = main->desk(kLend)->findChild<QLineEdit*>(QStringLiteral("Edtdzbh"));
    field->setFocus();
    leaveNoWindowActive();
    pressInto(main.get(), Qt::Key_Z);
    EXPECT_EQ(first, 1);
}

// Desks opened by their keys while no window is active: the first scan
// replaces the prompt of the reader field, which has the focus.
TEST_F(MainWindowTest, AScanIntoADeskOpenedWhileNoWindowIsActiveReplacesThePrompt)
{
    logIn();
    for (const QString& handler : {kLend, kReturn}) {
        SCOPED_TRACE(handler.toStdString());
        // Done anew for both desks, before the key, so that the desk opens and sets its focus
        // without any window becoming active.
        leaveNoWindowActive();
        pressInto(main.get(), handler == kLend ? Qt::Key_F2 : Qt::Key_F4);
        QWidget* desk = main->desk(handler);
        ASSERT_NE(desk, nullptr);
        auto* field = desk->findChild<QLineEdit*>(QStringLiteral("Edtdzbh"));
        // The field must have the focus already, since a scanner types wherever the focus is and
        // nobody clicks first.
        ASSERT_EQ(main->focusWidget(), field);
        // Sent letter by letter, as a scanner does. The first letter must replace the prompt and
        // the others be added: a prompt left in place, or selected again between letters, would
        // give another text.
        QTest::keyClicks(main->focusWidget(), QStringLiteral("DZ0001"));
        EXPECT_EQ(field->text(), QStringLiteral("DZ0001"));
        desk->close();
        deleteClosed();
    }
}

} // namespace

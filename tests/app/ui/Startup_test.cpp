#include "app/Installation.h"
#include "app/Startup.h"
#include "shared/TDM.h"
#include "app/Tfrmabout.h"
#include "shared/Environment.h"
#include "shared/InstallSettings.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/QtTexts.h"
#include "app/ui/OperatorDialog.h"
#include "support/Fixture.h"
#include "support/OpeningGate.h"
#include "support/ui/UiRecorder.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTranslator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zorvik;

namespace {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        setProgramFolder(folder_.path());
    }
    void TearDown() override
    {
        setProgramFolder(QString());
        qputenv("XDG_RUNTIME_DIR", savedRuntime_);
    }
    int run() { return runProgram(*qobject_cast<QApplication*>(QCoreApplication::instance())); }

    QTemporaryDir folder_, runtime_;
    QByteArray savedRuntime_;
    zorvik_test::UiRecorder ui;
};

TEST_F(StartupTest, NoDatabaseFileEndsAtOnceAndCreatesNone)
{
    InstallSettings s;
    QString err;
    ASSERT_TRUE(ensureSettingsFile(folder_.path(), &s, &err));
    EXPECT_EQ(run(), 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("没有找到数据库文件，请重新安装软件！"));
    EXPECT_EQ(ui.messages[0].title, QStringLiteral("错误"));
    EXPECT_EQ(ui.messages[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(ui.dialogs.isEmpty()); // no login
    EXPECT_FALSE(QFileInfo::exists(QDir(folder_.path()).filePath(QStringLiteral("zorvik.mdb"))));
    EXPECT_EQ(DM, nullptr);
}

TEST_F(StartupTest, NoSettingsFileEndsWithItsMessage)
{
    EXPECT_EQ(run(), 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.contains(QStringLiteral("zorvik.ini")));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder_.path()).filePath(QStringLiteral("zorvik.mdb"))));
}

// The application as it is before the program's start: without Qt's Chinese
// texts. They are back when the test ends.
struct WithoutQtTexts {
    WithoutQtTexts() { drop(); }
    ~WithoutQtTexts()
    {
        if (qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly).isEmpty())
            loadQtTexts(*qApp, nullptr);
    }
    static void drop()
    {
        for (QTranslator* t : qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly)) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
};

// A start that cannot go on says why in a real box, and the box's buttons are
// Chinese: the settings file and the lock beside the database are the first
// things the program reads, and what it shows of them comes after Qt's texts.
TEST_F(StartupTest, ABrokenStartsBoxHasChineseButtons)
{
    const QByteArray cipher = "[cipher]\npassphrase=12345678\ninitialpassword=123\n";
    const struct {
        const char* name;
        QByteArray ini;
        bool lockTaken; // a folder lies where the lock file goes
        const char* named; // the file the box names
    } cases[] = {
        {"an empty settings file", "", false, "zorvik.ini"},
        {"a binary settings file", QByteArray("\x00\xff\xfe\x01[\x80\x81]\n=\x00\x02", 14), false, "zorvik.ini"},
        {"no [database] section", cipher, false, "zorvik.ini"},
        {"no password line", "[database]\nkey=1\n" + cipher, false, "zorvik.ini"},
        {"an empty password", "[database]\npassword=\n" + cipher, false, "zorvik.ini"},
        {"a password with a comma", "[database]\npassword=ab,cd\n" + cipher, false, "zorvik.ini"},
        {"a password with a quote", "[database]\npassword=\"ab\n" + cipher, false, "zorvik.ini"},
        {"no lock to be had", "[database]\npassword=abcd\n" + cipher, true, "zorvik.mdb.lock"},
    };
    setMessageHook({}); // the real boxes
    struct Seen {
        QString title, text;
        QStringList buttons;
    };
    std::vector<Seen> seen;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->buttons().isEmpty())
            return;
        Seen s{box->windowTitle(), box->text(), {}};
        for (QAbstractButton* b : box->buttons())
            s.buttons << b->text();
        seen.push_back(s);
        box->buttons().first()->click();
    });
    answer.start(10);
    const QString ini = QDir(folder_.path()).filePath(QStringLiteral("zorvik.ini"));
    const QString lock = QDir(folder_.path()).filePath(QStringLiteral("zorvik.mdb.lock"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WithoutQtTexts fresh;
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.ini);
        f.close();
        if (c.lockTaken)
            ASSERT_TRUE(QFile::remove(lock) && QDir().mkdir(lock)); // the earlier starts made the file
        seen.clear();
        EXPECT_EQ(run(), 1);
        QDir().rmdir(lock);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, QStringLiteral("错误"));
        EXPECT_TRUE(seen[0].text.contains(QString::fromLatin1(c.named))) << seen[0].text.toStdString();
        EXPECT_EQ(seen[0].buttons, QStringList{QStringLiteral("确定")});
        EXPECT_EQ(DM, nullptr);
    }
}

// A settings file others could read is narrowed with a warning; an empty
// database file then ends the program with the reason, before any login.
TEST_F(StartupTest, ExposedSettingsAreNarrowedAndAnEmptyDatabaseEndsTheProgram)
{
    InstallSettings s;
    QString err;
    ASSERT_TRUE(ensureSettingsFile(folder_.path(), &s, &err));
    const QString ini = QDir(folder_.path()).filePath(InstallSettings::fileName());
    QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile(QDir(folder_.path()).filePath(QStringLiteral("zorvik.mdb"))).open(QIODevice::WriteOnly);

    EXPECT_EQ(run(), 1);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_TRUE(ui.messages[0].text.contains(QStringLiteral("已改为只有本用户可以读写"))) << ui.messages[0].text.toStdString();
    EXPECT_EQ(ui.messages[0].icon, QMessageBox::Warning);
    EXPECT_EQ(QFileInfo(ini).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
    EXPECT_TRUE(ui.messages[1].text.startsWith(QStringLiteral("数据库文件已损坏："))) << ui.messages[1].text.toStdString();
    EXPECT_EQ(ui.messages[1].icon, QMessageBox::Critical);
    // The login waits for the opening: it never came.
    EXPECT_TRUE(ui.dialogs.isEmpty()) << ui.dialogs.join(u' ').toStdString();
    EXPECT_EQ(QFileInfo(QDir(folder_.path()).filePath(QStringLiteral("zorvik.mdb"))).size(), 0);
    EXPECT_EQ(DM, nullptr);
}

// The login is shown only once the database has opened: a file that does
// not open ends the program with the reason and no login, however long the
// opening takes.
TEST_F(StartupTest, OpeningFailureEndsTheProgramWithItsMessageBeforeAnyLogin)
{
    InstallSettings s;
    QString err;
    ASSERT_TRUE(ensureSettingsFile(folder_.path(), &s, &err));
    QFile db(QDir(folder_.path()).filePath(QStringLiteral("zorvik.mdb")));
    ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    db.write(QByteArray(8192, 'x'));
    db.close();
    zorvik_test::OpeningGate gate;
    // Runs once the program's loop turns with the opening held back.
    bool loginWhileOpening = true;
    QTimer::singleShot(0, [&] {
        loginWhileOpening = !ui.dialogs.isEmpty();
        gate.release();
    });
    EXPECT_EQ(run(), 1);
    EXPECT_FALSE(loginWhileOpening);
    EXPECT_TRUE(ui.dialogs.isEmpty()) << ui.dialogs.join(u' ').toStdString();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.startsWith(QStringLiteral("数据库文件已损坏或密码不符："))) << ui.messages[0].text.toStdString();
    EXPECT_EQ(ui.messages[0].title, QStringLiteral("错误"));
    EXPECT_EQ(ui.messages[0].icon, QMessageBox::Critical);
    EXPECT_EQ(DM, nullptr);
}

// The login's first paint is complete: the operators are listed in it, the
// opening having been held back until the loop turned without a login.
TEST_F(StartupTest, TheLoginsFirstPaintListsTheOperators)
{
    zorvik_test::makeInstallation(folder_.path());
    zorvik_test::OpeningGate gate;
    bool loginWhileOpening = true;
    QTimer::singleShot(0, [&] {
        loginWhileOpening = !ui.dialogs.isEmpty();
        gate.release();
    });
    // The operators listed when the login paints for the first time.
    struct FirstPaint : QObject {
        bool painted = false;
        QString operatorShown;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && !painted && o->isWidgetType()) {
                if (auto* login = qobject_cast<OperatorDialog*>(static_cast<QWidget*>(o)->window())) {
                    painted = true;
                    operatorShown = login->UserCmb->currentText();
                }
            }
            return false;
        }
    } firstPaint;
    qApp->installEventFilter(&firstPaint);
    ui.onDialog = [&](QDialog* d) {
        d->reject();
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    };
    run();
    qApp->removeEventFilter(&firstPaint);
    EXPECT_FALSE(loginWhileOpening);
    EXPECT_EQ(ui.dialogs, QStringList{QStringLiteral("Tfrmlogin")});
    EXPECT_TRUE(firstPaint.painted);
    EXPECT_EQ(firstPaint.operatorShown, QStringLiteral("系统管理员"));
    EXPECT_TRUE(ui.messages.empty());
}

TEST(CoreDumps, AreTurnedOffAtStart)
{
    const pid_t child = fork();
    if (child == 0) {
        rlimit core{};
        const bool ok = turnOffCoreDumps() && getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_cur == 0
            && core.rlim_max == 0 && prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(AboutBox, NameVersionAndEscCloses)
{
    zorvik_test::UiRecorder ui;
    Tfrmabout about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("关于本软件"));
    ui.onDialog = [](QDialog* d) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(d, &esc);
        EXPECT_FALSE(d->isVisible());
    };
    EXPECT_EQ(runModal(&about), QDialog::Rejected);
    QStringList texts;
    for (QLabel* l : about.findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("岚舟图书管理系统")));
    EXPECT_TRUE(texts.contains(QStringLiteral("V2.0")));
}

} // namespace

#include "app/Installation.h"
#include "app/Startup.h"
#include "shared/TDM.h"
#include "app/Tfrmabout.h"
#include "shared/Environment.h"
#include "shared/InstallSettings.h"
#include "shared/ui/ModalRunner.h"
#include "support/ui/UiRecorder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

#include "app/DataBackup.h"
#include "shared/TDM.h"
#include "app/Tfrmdatarestore.h"
#include "shared/Environment.h"
#include "support/ui/WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>

using namespace zorvik;

namespace {

class RestoreWindow : public zorvik_test::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        Tfrmdatarestore::setQuitHook([this] { ++quits; });
        exec(QStringLiteral("INSERT INTO book (tsbh) VALUES ('B1')"));
        QDir().mkpath(folder() + QStringLiteral("bk"));
        backup = backupIntoFolder(dm(), folder() + QStringLiteral("bk/"), today());
        exec(QStringLiteral("INSERT INTO book (tsbh) VALUES ('B2')"));
    }
    void TearDown() override
    {
        Tfrmdatarestore::setQuitHook({});
        WindowFixture::TearDown();
    }
    int books() { return scalar(QStringLiteral("SELECT count(*) FROM book")).toInt(); }

    QString backup; // holds B1; the live database holds B1 and B2
    int quits = 0;
};

TEST_F(RestoreWindow, FileDialogStartsInTheBackupFolder)
{
    Tfrmdatarestore w;
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("数据恢复"));
    EXPECT_FALSE(w.ProgressBar1->isVisible());
    chosenPath = backup;
    w.PathSearchBtn->click();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].kind, FileDialogRequest::OpenFile);
    EXPECT_EQ(dialogs[0].directory, folder() + QStringLiteral("backup/"));
    EXPECT_EQ(dialogs[0].filter, QStringLiteral("备份数据库文件 (*.mdb)"));
    EXPECT_EQ(w.RestorePathEdt->text(), backup);
    chosenPath.clear();
    w.PathSearchBtn->click();
    EXPECT_EQ(w.RestorePathEdt->text(), backup);
}

TEST_F(RestoreWindow, RefusesBeforeAskingAndChangesNothing)
{
    ASSERT_FALSE(folder().toUpper().contains(QStringLiteral("BAK"))) << "the temporary folder's name must not hold BAK";
    const QString invalid = kInvalidBackupMessage;
    QDir().mkpath(folder() + QStringLiteral("other"));
    const QString renamed = folder() + QStringLiteral("other/data.mdb");
    QFile::copy(backup, renamed);
    const QString junk = folder() + QStringLiteral("bk/Bak20261201.mdb");
    QFile j(junk);
    ASSERT_TRUE(j.open(QIODevice::WriteOnly));
    j.write(QByteArray(4096, 'x'));
    j.close();
    const QString link = folder() + QStringLiteral("bk/Bak_live.mdb");
    QFile::link(dbPath(), link);

    const struct {
        QString path;
        QString message;
        QMessageBox::Icon icon;
    } cases[] = {
        {QStringLiteral("  "), QStringLiteral("选择要恢复的备份数据文件！"), QMessageBox::Warning},
        {renamed, invalid, QMessageBox::Critical},  // a good backup, but no "BAK" in its path
        {junk, invalid, QMessageBox::Critical},     // named as a backup, not a database
        {link, invalid, QMessageBox::Critical},     // the live database itself
        {dbPath(), invalid, QMessageBox::Critical},
    };
    for (const auto& c : cases) {
        messages.clear();
        Tfrmdatarestore w;
        w.show();
        w.RestorePathEdt->setText(c.path);
        w.BackBtnClick();
        ASSERT_EQ(messages.size(), 1) << c.path.toStdString();
        EXPECT_EQ(lastMessage().text, c.message);
        EXPECT_EQ(lastMessage().title, QStringLiteral("提示"));
        EXPECT_EQ(lastMessage().icon, c.icon);
        EXPECT_EQ(w.focusWidget(), w.RestorePathEdt);
        EXPECT_TRUE(w.isVisible());
    }
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("backup")));
    EXPECT_EQ(books(), 2);
}

TEST_F(RestoreWindow, DecliningTheQuestionChangesNothing)
{
    Tfrmdatarestore w;
    w.show();
    w.RestorePathEdt->setText(backup);
    answer = QMessageBox::No;
    w.BackBtnClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(lastMessage().text, QStringLiteral("恢复数据将导致现在的数据文件被覆盖，确认吗？"));
    EXPECT_EQ(lastMessage().icon, QMessageBox::Question);
    EXPECT_EQ(lastMessage().buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("backup")));
    EXPECT_EQ(books(), 2);
}

TEST_F(RestoreWindow, RestoreReportsTheSafetyCopyAndEndsTheProgram)
{
    Tfrmdatarestore w;
    w.show();
    w.RestorePathEdt->setText(backup);
    w.BackBtnClick();
    ASSERT_EQ(messages.size(), 2);
    const QString safety = folder() + QStringLiteral("backup/Zv1217_bak.mdb");
    EXPECT_EQ(lastMessage().text, QStringLiteral("数据恢复成功！请重新登陆软件。。。为保证您的数据安全，软件在恢\r\r"
                                                 "复数据前已备份了一次数据，存放在：\r\r")
                                      + safety);
    EXPECT_EQ(lastMessage().title, QStringLiteral("提示"));
    EXPECT_EQ(lastMessage().icon, QMessageBox::Information);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(QFileInfo::exists(safety));
    EXPECT_EQ(books(), 1);
}

TEST_F(RestoreWindow, AFailedRestoreShowsTheErrorAndKeepsTheOldDatabase)
{
    Tfrmdatarestore w;
    w.show();
    w.RestorePathEdt->setText(backup);
    // The file disappears while the operator answers the question.
    onMessage = [this](const MessageRecord& r) {
        if (r.icon == QMessageBox::Question)
            QFile::remove(backup);
    };
    w.BackBtnClick();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(lastMessage().icon, QMessageBox::Critical);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(w.isVisible());
    ASSERT_TRUE(dm().connected());
    EXPECT_EQ(books(), 2);
}

} // namespace

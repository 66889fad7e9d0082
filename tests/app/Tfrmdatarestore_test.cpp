#include "app/DataBackup.h"
#include "shared/TDM.h"
#include "app/Tfrmdatarestore.h"
#include "shared/Environment.h"
#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "support/ui/BarWatch.h"
#include "support/ui/WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>
#include <algorithm>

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
    // A backup of many books, for a restore of several steps: the live
    // database then holds one book more.
    QString largeBackup()
    {
        exec(QStringLiteral("INSERT INTO book (tsbh, nrty) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                            "FROM n WHERE i < 20000) SELECT 'TS' || i, hex(randomblob(300)) FROM n"));
        QDir().mkpath(folder() + QStringLiteral("large"));
        const QString file = backupIntoFolder(dm(), folder() + QStringLiteral("large/"), today());
        exec(QStringLiteral("INSERT INTO book (tsbh) VALUES ('TS900001')"));
        return file;
    }
    // The restore's own copy beside the live database.
    QStringList temporaryCopies() const
    {
        return QDir(folder()).entryList({QStringLiteral(".zorvik.mdb.*.tmp*")}, QDir::Files | QDir::Hidden);
    }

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

// The check of the chosen file and its copy run off the interface thread: the
// event loop turns under the busy bar of the check, the bar moves with the
// copy, the rest of the program takes no click, and the bar is full only at
// the end.
TEST_F(RestoreWindow, TheRestoreRunsOffTheInterfaceThreadWithTheBarMoving)
{
    const QString chosen = largeBackup();
    const int restored = books() - 1;
    Tfrmdatarestore w;
    w.show();
    w.RestorePathEdt->setText(chosen);
    zorvik_test::BarWatch watch(w.ProgressBar1, onMessage);
    QList<int> liveBooks; // the live file's books at every value the bar took
    QStringList openErrors;
    watch.midWork = [&](int) {
        try {
            Database db;
            db.open(dbPath(), settings().databasePassword);
            liveBooks << zorvik::scalar(db, QStringLiteral("SELECT count(*) FROM book")).toInt();
        } catch (const DbError& e) {
            liveBooks << -1;
            openErrors << e.text();
        }
    };
    w.BackBtnClick();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(lastMessage().icon, QMessageBox::Information);
    watch.expectShownOffTheInterfaceThread(3);
    EXPECT_TRUE(std::any_of(watch.values.begin(), watch.values.end(), [](int v) { return v > 50 && v < 100; }))
        << "the bar did not move with the copy of the chosen file";
    // The live file is replaced in one step at the end, never copied over: it
    // is whole and old while the copy goes on (the bar shows a value a moment
    // after the work reached it, the last perhaps after the replacement).
    ASSERT_FALSE(liveBooks.isEmpty());
    EXPECT_EQ(liveBooks.first(), restored + 1);
    for (int n : liveBooks)
        EXPECT_TRUE(n == restored + 1 || n == restored) << n << ' ' << openErrors.join(u';').toStdString();
    EXPECT_TRUE(std::is_sorted(liveBooks.rbegin(), liveBooks.rend()));
    EXPECT_EQ(quits, 1);
    ASSERT_TRUE(dm().connected());
    EXPECT_EQ(books(), restored);
    EXPECT_TRUE(temporaryCopies().isEmpty());
}

// The copy of the chosen file goes missing half-way: the restore fails, the
// live database is opened again as it was, and nothing of the copy is left.
TEST_F(RestoreWindow, ACopyFailingHalfWayKeepsTheLiveDatabase)
{
    const QString chosen = largeBackup();
    const int before = books();
    Tfrmdatarestore w;
    w.show();
    w.RestorePathEdt->setText(chosen);
    zorvik_test::BarWatch watch(w.ProgressBar1, onMessage);
    QStringList removed;
    watch.midWork = [&](int value) {
        if (value <= 50)
            return;
        for (const QString& t : temporaryCopies())
            if (QFile::remove(folder() + t))
                removed << t;
    };
    w.BackBtnClick();
    ASSERT_FALSE(removed.isEmpty()) << "the copy was never seen under way";
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(lastMessage().icon, QMessageBox::Critical);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(w.isVisible());
    ASSERT_TRUE(dm().connected());
    EXPECT_EQ(books(), before);
    EXPECT_TRUE(temporaryCopies().isEmpty());
}

} // namespace

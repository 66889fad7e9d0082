/*
 * Drives the backup window through its widgets and checks what it tells the operator, what it
 * keeps in zvset.backpath and what it leaves on disk. A test that runs a backup fills the path
 * box, calls BackBtnClick and reads the message boxes the fixture recorded: a refusal gives one, a
 * confirmed run gives two, the question and then the outcome. The last two tests fill the book
 * table first, so that the copy lasts long enough to be looked at while it is under way.
 */
#include "shared/TDM.h"
#include "app/DataBackup.h"
#include "app/Tfrmdatabackup.h"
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

using namespace zorvik;

namespace {

class BackupWindow : public zorvik_test::WindowFixture {
protected:
    // A NULL column and an empty one both come back as an empty string, and QString compares the
    // two as equal, so tests on this value cannot tell them apart.
    QString storedBackpath() { return scalar(QStringLiteral("SELECT backpath FROM zvset")).toString(); }
    void storeBackpath(const QString& p) { exec(QStringLiteral("UPDATE zvset SET backpath = :p"), {{QStringLiteral(":p"), p}}); }
    QString makeFolder(const QString& name)
    {
        // mkpath also succeeds when the folder is already there. The name is joined straight onto
        // folder(), which therefore has to end in a separator; the result ends in one too, so
        // callers can append a file name directly.
        QDir().mkpath(folder() + name);
        return folder() + name + QStringLiteral("/");
    }
    // Books enough for a copy of several steps and a check that lasts.
    void fillBooks(int n)
    {
        // For n = 3 the recursion yields 1, 2, 3 and so TS1 to TS3. Each nrty is 600 hex
        // characters, so 20000 rows come to about 12 MB of text. The first row does not depend on
        // n: even 0 would insert one book.
        exec(QStringLiteral("INSERT INTO book (tsbh, nrty) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                            "FROM n WHERE i < :n) SELECT 'TS' || i, hex(randomblob(300)) FROM n"),
             {{QStringLiteral(":n"), n}});
    }
    int books() { return scalar(QStringLiteral("SELECT count(*) FROM book")).toInt(); }
    // Counts through a connection of its own, opened with the program's password, so a copy
    // written with another key would not pass. The free function needs its namespace because the
    // fixture's scalar member hides it.
    int booksIn(const QString& file)
    {
        Database db;
        db.open(file, settings().databasePassword);
        return zorvik::scalar(db, QStringLiteral("SELECT count(*) FROM book")).toInt();
    }
    // The temporary copies the backup writes beside the day's file.
    static QStringList temporaryCopies(const QString& dir)
    {
        // The names begin with a dot, which makes them hidden files on Unix; without QDir::Hidden
        // the list would be empty even while a copy is being written.
        return QDir(dir).entryList({QStringLiteral(".Bak*.tmp*")}, QDir::Files | QDir::Hidden);
    }
};

TEST_F(BackupWindow, ShowsTheStoredFolderOnlyTheMarkerMeaningTheDefault)
{
    const struct {
        QString stored, shown;
    } cases[] = {
        {QStringLiteral("731"), folder() + QStringLiteral("backup/")},
        {QString(), QString()},
        {QStringLiteral("/data/bk/"), QStringLiteral("/data/bk/")},
    };
    for (const auto& c : cases) {
        storeBackpath(c.stored);
        Tfrmdatabackup w;
        w.show();
        EXPECT_EQ(w.windowTitle(), QStringLiteral("数据备份"));
        EXPECT_EQ(w.BackPathEdt->text(), c.shown);
        EXPECT_TRUE(w.BackPathEdt->isReadOnly());
        // This tells something only after show(): the child of a window that is not shown is never
        // visible.
        EXPECT_FALSE(w.ProgressBar1->isVisible());
    }
}

TEST_F(BackupWindow, FolderDialogPutsTheFolderWithItsSeparator)
{
    // "/data/bk" gains its separator, "/" already ends in one and must not become "//", and an
    // empty choice must leave the earlier text alone.
    const struct {
        QString chosen, shown;
    } cases[] = {
        {QStringLiteral("/data/bk"), QStringLiteral("/data/bk/")},
        {QStringLiteral("/"), QStringLiteral("/")},
        {QString(), QStringLiteral("/before/")}, // cancelled
    };
    for (const auto& c : cases) {
        Tfrmdatabackup w;
        w.show();
        w.BackPathEdt->setText(QStringLiteral("/before/"));
        chosenPath = c.chosen;
        // The fixture gathers requests over all passes of the loop, so the list is emptied for the
        // count of one to mean this click.
        dialogs.clear();
        w.PathSearchBtn->click();
        ASSERT_EQ(dialogs.size(), 1);
        EXPECT_EQ(dialogs[0].kind, FileDialogRequest::Folder);
        EXPECT_EQ(dialogs[0].title, QStringLiteral("选择备份路径"));
        EXPECT_EQ(w.BackPathEdt->text(), c.shown);
    }
    EXPECT_EQ(Tfrmdatabackup().PathSearchBtn->toolTip(), QStringLiteral("选择备份数据存放位置"));
}

TEST_F(BackupWindow, RefusesAFolderInTheOrderOfTheChecks)
{
    // The rows follow the checks: nothing or only blanks, then relative paths, then an absolute
    // path to a folder that does not exist.
    const struct {
        QString folder;
        const char* message;
        const char* title;
        QMessageBox::Icon icon;
    } cases[] = {
        {QString(), "请选择数据备份路径！", "提示", QMessageBox::Information},
        {QStringLiteral("   "), "请选择数据备份路径！", "提示", QMessageBox::Information},
        {QStringLiteral("a/"), "备份路径不合法，请重新选择！", "提示", QMessageBox::Warning},
        {QStringLiteral("backup/old/"), "备份路径不合法，请重新选择！", "提示", QMessageBox::Warning},
        {folder() + QStringLiteral("nosuch/"), "存放备份文件的目标文件夹不存在，请重新选择！", "请检查", QMessageBox::Warning},
    };
    // The marker differs from the folder in each row, so a refused folder that was stored all the
    // same would show in the last check of the loop.
    storeBackpath(QStringLiteral("731"));
    for (const auto& c : cases) {
        messages.clear();
        Tfrmdatabackup w;
        w.show();
        w.BackPathEdt->setText(c.folder);
        w.BackBtnClick();
        // One message means the refusal came before the question whether to start.
        ASSERT_EQ(messages.size(), 1) << c.message;
        EXPECT_EQ(lastMessage().text, QString::fromUtf8(c.message));
        EXPECT_EQ(lastMessage().title, QString::fromUtf8(c.title));
        EXPECT_EQ(lastMessage().icon, c.icon);
        // focusWidget() asks the window for its own focus child, which works even when the window
        // is not the active one.
        EXPECT_EQ(w.focusWidget(), w.PathSearchBtn) << c.message;
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(storedBackpath(), QStringLiteral("731"));
    }
}

TEST_F(BackupWindow, DecliningTheQuestionChangesNothing)
{
    const QString bk = makeFolder(QStringLiteral("bk"));
    Tfrmdatabackup w;
    w.show();
    w.BackPathEdt->setText(bk);
    answer = QMessageBox::No;
    w.BackBtnClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(lastMessage().text, QStringLiteral("确实要开始备份数据吗？"));
    EXPECT_EQ(lastMessage().title, QStringLiteral("提示"));
    EXPECT_EQ(lastMessage().icon, QMessageBox::Question);
    EXPECT_EQ(lastMessage().buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(QDir(bk).isEmpty());
    EXPECT_TRUE(w.isVisible());
    // The folder is not stored when the operator says No, although it passed the checks.
    EXPECT_EQ(storedBackpath(), QString());
}

TEST_F(BackupWindow, BackupRemembersTheFolderReportsTheFileAndCloses)
{
    const QString bk = makeFolder(QStringLiteral("bk"));
    Tfrmdatabackup w;
    w.show();
    // The blanks around the path have to be gone from the file name, from the message and from the
    // stored folder.
    w.BackPathEdt->setText(QStringLiteral("  ") + bk + QStringLiteral(" "));
    w.BackBtnClick();
    const QString file = bk + QStringLiteral("Bak20261217.mdb");
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(lastMessage().text, QStringLiteral("数据已成功备份为〖%1〗文件！").arg(file));
    EXPECT_EQ(lastMessage().title, QStringLiteral("提示"));
    EXPECT_EQ(lastMessage().icon, QMessageBox::Information);
    EXPECT_TRUE(Database::opensWithKey(file, settings().databasePassword));
    EXPECT_EQ(storedBackpath(), bk);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(BackupWindow, TheProgramsOwnBackupFolderIsMadeWhenMissing)
{
    // The marker stands for backup/ under folder(). Unlike a missing folder typed by the operator,
    // which is refused, this one is created.
    storeBackpath(QStringLiteral("731"));
    Tfrmdatabackup w;
    w.show();
    w.BackBtnClick();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(lastMessage().text, QStringLiteral("数据已成功备份为〖%1backup/Bak20261217.mdb〗文件！").arg(folder()));
}

TEST_F(BackupWindow, AFailedBackupShowsTheErrorKeepsTheWindowAndTheFolder)
{
    const QString bk = makeFolder(QStringLiteral("bk"));
    // A folder where the file should go: the finished copy cannot take its name.
    QDir().mkpath(bk + QStringLiteral("Bak20261217.mdb"));
    Tfrmdatabackup w;
    w.show();
    w.BackPathEdt->setText(bk);
    w.BackBtnClick();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(lastMessage().icon, QMessageBox::Critical);
    EXPECT_FALSE(lastMessage().text.isEmpty());
    EXPECT_TRUE(w.isVisible());
    EXPECT_NE(w.result(), QDialog::Accepted);
    // The chosen folder is remembered even though the copy failed, so the operator finds it again
    // at the next try.
    EXPECT_EQ(storedBackpath(), bk);
    // Hidden entries are listed too, so a leftover dot-named temporary copy would show up next to
    // the blocking folder.
    EXPECT_EQ(QDir(bk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Bak20261217.mdb")});
    EXPECT_TRUE(dm().connected());
}

// The copy and its check run off the interface thread: the bar moves with
// the pages copied, the event loop turns while the check goes on under a busy
// bar, the rest of the program takes no click, and the bar is full only once
// the file is in place.
TEST_F(BackupWindow, TheCopyRunsOffTheInterfaceThreadWithTheBarMoving)
{
    fillBooks(20000);
    const QString bk = makeFolder(QStringLiteral("bk"));
    const QString file = bk + QStringLiteral("Bak20261217.mdb");
    Tfrmdatabackup w;
    w.show();
    w.BackPathEdt->setText(bk);
    zorvik_test::BarWatch watch(w.ProgressBar1, onMessage);
    bool inPlaceMidWork = false;
    // The flag stays set once the file has been seen, so one early sighting among many looks is
    // enough to fail the test.
    watch.midWork = [&](int) { inPlaceMidWork = inPlaceMidWork || QFileInfo::exists(file); };
    w.BackBtnClick();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(lastMessage().text, QStringLiteral("数据已成功备份为〖%1〗文件！").arg(file));
    watch.expectShownOffTheInterfaceThread(2);
    EXPECT_FALSE(inPlaceMidWork);
    EXPECT_EQ(booksIn(file), books());
    EXPECT_TRUE(temporaryCopies(bk).isEmpty());
}

// A copy whose file goes missing half-way fails; the day's earlier backup
// stays as it was and nothing of the failed copy is left.
TEST_F(BackupWindow, ACopyFailingHalfWayLeavesTheEarlierBackup)
{
    fillBooks(20000);
    const QString bk = makeFolder(QStringLiteral("bk"));
    // Made directly, with the same day as the window will use, so both backups aim at the same
    // file name.
    const QString file = backupIntoFolder(dm(), bk, today());
    const int earlier = booksIn(file);
    // This row sets the two states apart: a replaced backup would hold earlier + 1 books, the
    // untouched one holds earlier.
    exec(QStringLiteral("INSERT INTO book (tsbh) VALUES ('TS900001')"));
    Tfrmdatabackup w;
    w.show();
    w.BackPathEdt->setText(bk);
    zorvik_test::BarWatch watch(w.ProgressBar1, onMessage);
    QStringList removed;
    watch.midWork = [&](int) {
        for (const QString& t : temporaryCopies(bk))
            if (QFile::remove(bk + t))
                removed << t;
    };
    w.BackBtnClick();
    // Without this the test could pass or fail for the wrong reason, as the failure is provoked
    // only if a temporary copy was found and removed.
    ASSERT_FALSE(removed.isEmpty()) << "the copy was never seen under way";
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(lastMessage().icon, QMessageBox::Critical);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.ProgressBar1->isVisible());
    EXPECT_EQ(booksIn(file), earlier);
    EXPECT_TRUE(temporaryCopies(bk).isEmpty());
    EXPECT_TRUE(dm().connected());
    EXPECT_EQ(books(), earlier + 1);
}

} // namespace

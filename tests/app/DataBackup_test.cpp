/*
 * Exercises making a dated backup of the live database and restoring such a file over it. The
 * tests share one pattern: add books B1, B2 and so on around the operation, then read the book
 * numbers back through the live connection and from the files on disk, so that the numbers present
 * tell which state a file holds. Failures come from parameter tables whose callbacks spoil
 * something at a chosen moment; afterwards the connection, the live file and the folders must be
 * as they were. The last test plants what a killed run leaves and checks which of it the cleanup
 * removes.
 */
#include "app/Backup.h"
#include "app/DataBackup.h"
#include "shared/TDM.h"
#include "shared/Environment.h"
#include "shared/InstallSettings.h"
#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "shared/db/SchemaUpgrade.h"
#include "support/Fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/resource.h>

using namespace zorvik;

namespace {

class DataBackupTest : public zorvik_test::Fixture {
public:
    // Public because the lambdas in the RestoreCase table are not members of the test class and
    // still need the TDM to make their backup.
    TDM& dmForCase() { return dm(); }

protected:
    // The live file, its backups and the safety copies are all opened with this one password.
    QString key() const { return settings().databasePassword; }

    // Title and state are fixed, since the tests look at tsbh alone. The readers sort by id, so
    // the expected lists are written in the order of the calls.
    void addBook(const QString& number)
    {
        exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, zt) VALUES (:n, '书', '在馆')"), {{QStringLiteral(":n"), number}});
    }
    // Book numbers held by a database file other than the live one.
    QStringList booksIn(const QString& path)
    {
        // A separate connection reads what is really in the file and leaves the program's own
        // connection alone. The query is declared after the database, so it is destroyed first and
        // does not outlive the connection it points to.
        Database db;
        db.open(path, key());
        Query q(&db);
        q.setSql(QStringLiteral("SELECT tsbh FROM book ORDER BY id"));
        q.open();
        QStringList out;
        for (; !q.eof(); q.next())
            out << q.text(QStringLiteral("tsbh"));
        return out;
    }
    // Goes through the program's own connection, so it also proves that the connection still
    // works. It needs that connection to be open; after a disconnect use booksIn with dbPath().
    QStringList liveBooks()
    {
        QStringList out;
        for (const QVariantList& r : rowsOf(QStringLiteral("SELECT tsbh FROM book ORDER BY id")))
            out << r.value(0).toString();
        return out;
    }
    // The rows are returned by value and so stay usable after the query is gone.
    QVector<QVariantList> rowsOf(const QString& sql)
    {
        Query q(&dm().FDCon1);
        q.setSql(sql);
        q.open();
        return q.rows();
    }
    // The returned path must end in a slash, because callers append file names to it by plain
    // concatenation.
    QString makeFolder(const QString& name)
    {
        const QString f = folder() + name + QStringLiteral("/");
        QDir().mkpath(f);
        return f;
    }
    // Hidden files are included on purpose: the temporary copies have names beginning with a dot,
    // and without that flag a forgotten one would not be noticed.
    QStringList filesIn(const QString& dir)
    {
        return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

TEST_F(DataBackupTest, FolderRules)
{
    const QString def = folder() + QStringLiteral("backup/");
    EXPECT_EQ(defaultBackupFolder(), def);
    // The window treats only the marker as "not set"; the exit backup also an empty value.
    EXPECT_EQ(backupWindowFolder(QStringLiteral("731")), def);
    EXPECT_EQ(backupWindowFolder(QString()), QString());
    EXPECT_EQ(backupWindowFolder(QStringLiteral("/data/bak/")), QStringLiteral("/data/bak/"));
    EXPECT_EQ(exitBackupFolder(QStringLiteral("731")), def);
    EXPECT_EQ(exitBackupFolder(QString()), def);
    EXPECT_EQ(exitBackupFolder(QStringLiteral("/data/bak/")), QStringLiteral("/data/bak/"));
    // The slash between folder and name is added when missing and not doubled when present, so
    // "/data/bak" and "/data/bak/" give the same path and the root gives "/Bak20260309.mdb". Month
    // and day are padded to two digits: 9 March becomes 0309.
    EXPECT_EQ(dailyBackupPath(QStringLiteral("/data/bak/"), QDate(2026, 3, 9)), QStringLiteral("/data/bak/Bak20260309.mdb"));
    EXPECT_EQ(dailyBackupPath(QStringLiteral("/data/bak"), QDate(2026, 3, 9)), QStringLiteral("/data/bak/Bak20260309.mdb"));
    EXPECT_EQ(dailyBackupPath(QStringLiteral("/"), QDate(2026, 3, 9)), QStringLiteral("/Bak20260309.mdb"));
}

TEST_F(DataBackupTest, BackupIsEncryptedCompleteAndTheProgramKeepsUsingTheLiveFile)
{
    addBook(QStringLiteral("B1"));
    const QString dir = makeFolder(QStringLiteral("bk"));
    const QString file = backupIntoFolder(dm(), dir, today());
    EXPECT_EQ(file, dir + QStringLiteral("Bak20261217.mdb"));
    // Both checks are needed for "encrypted": the key must fit, and the file must not open without
    // one.
    EXPECT_TRUE(Database::opensWithKey(file, key()));
    EXPECT_FALSE(Database::opensWithoutKey(file));
    EXPECT_TRUE(isRestorableBackup(file, key()));
    EXPECT_EQ(booksIn(file), QStringList{QStringLiteral("B1")});
    EXPECT_EQ(filesIn(dir), QStringList{QStringLiteral("Bak20261217.mdb")}); // no temporary file left

    // Later writes go to zorvik.mdb, not to the backup.
    addBook(QStringLiteral("B2"));
    EXPECT_EQ(dm().FDCon1.path(), dbPath());
    EXPECT_EQ(booksIn(file), QStringList{QStringLiteral("B1")});
    // The program's connection is closed first, so B2 can only be found if it really reached the
    // file on disk.
    dm().disconnect();
    EXPECT_EQ(booksIn(dbPath()), (QStringList{QStringLiteral("B1"), QStringLiteral("B2")}));

    // A second backup on the same day replaces the first.
    QString err;
    ASSERT_EQ(dm().open(&err), TDM::OpenResult::Ok);
    EXPECT_EQ(backupIntoFolder(dm(), dir, today()), file);
    // The name depends on the day alone, so the path is the same as before; B2 in it proves that
    // the content was replaced rather than the old file kept.
    EXPECT_EQ(booksIn(file), (QStringList{QStringLiteral("B1"), QStringLiteral("B2")}));
}

TEST_F(DataBackupTest, TheProgramsOwnBackupFolderIsMadeWhenMissing)
{
    ASSERT_FALSE(QFileInfo::exists(defaultBackupFolder()));
    // A null setting leads to the program's own folder, which the backup creates by itself.
    // Another folder that is missing is an error instead, as the MissingFolder case shows.
    const QString file = backupIntoFolder(dm(), exitBackupFolder(QString()), today());
    EXPECT_EQ(file, folder() + QStringLiteral("backup/Bak20261217.mdb"));
    EXPECT_TRUE(Database::opensWithKey(file, key()));
}

// Each way a backup can fail keeps the day's earlier file and the live database.
struct BackupFailure {
    const char* name;
    // live: the program's connection; other: a second connection to the same file.
    std::function<void(Database& live, Database& other, const QString& path, const QString& key)> cause;
    // True sends the backup to a folder that does not exist; the cause then has nothing to do.
    bool missingFolder;
};
// GoogleTest finds this by the argument's type and prints the case name; otherwise a failing case
// would be shown as raw bytes of the struct.
void PrintTo(const BackupFailure& c, std::ostream* os) { *os << c.name; }

class BackupFailureTest : public DataBackupTest, public ::testing::WithParamInterface<BackupFailure> {};

TEST_P(BackupFailureTest, KeepsTheEarlierFile)
{
    addBook(QStringLiteral("B1"));
    const QString dir = makeFolder(QStringLiteral("bk"));
    const QString file = backupIntoFolder(dm(), dir, today());
    // B2 is added after the good backup, so that file holds B1 only. Had the failing backup
    // touched it, B2 would turn up there.
    addBook(QStringLiteral("B2"));

    Database other;
    GetParam().cause(dm().FDCon1, other, dbPath(), key());
    const QString target = GetParam().missingFolder ? folder() + QStringLiteral("nosuch/") : dir;
    EXPECT_THROW(backupIntoFolder(dm(), target, today()), DbError);
    // Both steps run for every cause and must come before the writes below: closing the second
    // connection frees its exclusive lock, and the rollback ends the transaction that
    // OpenTransaction left open.
    other.close();
    dm().FDCon1.rollback();

    EXPECT_EQ(booksIn(file), QStringList{QStringLiteral("B1")});
    EXPECT_EQ(filesIn(dir), QStringList{QStringLiteral("Bak20261217.mdb")});
    EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("nosuch")));
    // B2 was written before the cause began its transaction, so the rollback does not take it
    // away. B3 shows that the live connection can still write.
    addBook(QStringLiteral("B3"));
    EXPECT_EQ(liveBooks(), (QStringList{QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("B3")}));
}

INSTANTIATE_TEST_SUITE_P(
    Causes, BackupFailureTest,
    ::testing::Values(
        BackupFailure{"MissingFolder", [](Database&, Database&, const QString&, const QString&) {}, true},
        // Another program writing the file holds it locked for the whole copy.
        BackupFailure{"FileLockedByAnotherWriter",
                      [](Database&, Database& other, const QString& path, const QString& key) {
                          // BEGIN EXCLUSIVE takes the lock at once, without a write. The
                          // connection belongs to the test body, so the lock outlasts this lambda
                          // and is held until the test closes it.
                          other.open(path, key);
                          other.execScript(QStringLiteral("BEGIN EXCLUSIVE"));
                      },
                      false},
        // Uncommitted changes must not end up in a backup.
        BackupFailure{"OpenTransaction",
                      [](Database& live, Database&, const QString&, const QString&) { live.begin(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The disk fills up half-way through the copy: no temporary file and no
// journal stay behind, and the error says why.
TEST_F(DataBackupTest, ABackupOnAFullDiskLeavesNothingBehind)
{
    // The recursion counts i from 1 to 2000, and each row carries 100 random bytes as 200 hex
    // digits. That is about 400,000 characters, far over the 64 KB limit set below, so the copy is
    // sure to break off midway.
    exec(QStringLiteral("INSERT INTO book (tsbh, nrty) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                        "WHERE i < 2000) SELECT 'T' || i, hex(randomblob(100)) FROM n"));
    const QString dir = makeFolder(QStringLiteral("bk"));
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process. Ignored, it lets the write that passes the
    // limit fail with an error the backup can report.
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays, so the old value can be put back
    // without special rights.
    rlimit small = saved;
    small.rlim_cur = 64 * 1024; // files may not grow past this: as a full disk
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Only the text is kept in the handler; the checks wait until limit and signal handling are
    // restored, as both hold for the whole process and would affect later tests.
    QString failure;
    try {
        backupIntoFolder(dm(), dir, today());
    } catch (const DbError& e) {
        failure = e.text();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);
    // A write stopped by the size limit may be reported as a full disk or as a general read/write
    // error, so either beginning is accepted.
    EXPECT_TRUE(failure.startsWith(QStringLiteral("磁盘已满：")) || failure.startsWith(QStringLiteral("读写数据库文件时出错：")))
        << failure.toStdString();
    EXPECT_EQ(filesIn(dir), QStringList());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM book")).toInt(), 2000);
}

// Restoring --------------------------------------------------------------

QStringList tempFilesBeside(const QString& folder)
{
    // The first pattern matches temporary copies of the live file, the second those of a safety
    // copy. A folder that does not exist gives an empty list, so this can be asked of the backup
    // folder in any case.
    return QDir(folder).entryList({QStringLiteral(".zorvik.mdb.*"), QStringLiteral(".Zv*")}, QDir::Files | QDir::Hidden);
}

struct RestoreCase {
    const char* name;
    // Makes the file to restore (holding book B1 only) and returns its path.
    std::function<QString(DataBackupTest&)> chosen;
    // The name without its folder; it gets "_2" when the day's first name is already taken.
    QString expectedSafetyName;
};
void PrintTo(const RestoreCase& c, std::ostream* os) { *os << c.name; }

// The helpers are public because the case lambdas receive a DataBackupTest and cast it down to
// this class. The cast holds because this table is only used to instantiate RestoreTest.
class RestoreTest : public DataBackupTest, public ::testing::WithParamInterface<RestoreCase> {
public:
    QString backupFolder() { return makeFolder(QStringLiteral("bk")); }
    // The program's backup folder as a link to a folder on another file
    // system (memory), where the live file cannot take a second name.
    void backupFolderOnAnotherDisk()
    {
        otherDisk = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/zorvik-restore-XXXXXX"));
        ASSERT_TRUE(otherDisk->isValid());
        // The link stands where the default backup folder would be, so the restore writes its
        // safety copy to the other file system through the usual path. It must be made before
        // anything creates that folder, or linking fails.
        ASSERT_TRUE(QFile::link(otherDisk->path(), folder() + QStringLiteral("backup")));
        struct stat a {}, b {};
        ::stat(QFile::encodeName(otherDisk->path()).constData(), &a);
        ::stat(QFile::encodeName(folder()).constData(), &b);
        // Equal device numbers mean one file system, where a second name for the live file is
        // possible and the case would only repeat the ordinary one.
        if (a.st_dev == b.st_dev)
            GTEST_SKIP() << "no second file system at /dev/shm";
    }
    // A member rather than a local, because QTemporaryDir deletes its folder when destroyed and
    // the safety copy in it is read until the end of the test.
    std::unique_ptr<QTemporaryDir> otherDisk;
};

TEST_P(RestoreTest, ReplacesTheDatabaseAfterASafetyCopy)
{
    // B1 goes in before the file to restore is made and B2 after it. The restored database must
    // therefore hold B1 alone and the safety copy both.
    addBook(QStringLiteral("B1"));
    const QString chosen = GetParam().chosen(*this);
    // GTEST_SKIP and a failed ASSERT leave only the helper they stand in, so the case lambda has
    // still run to its end. The skip has to be acted on here.
    if (IsSkipped())
        return;
    addBook(QStringLiteral("B2"));
    bool closed = false;
    // The callback marks the point between closing the connection and replacing the file. The flag
    // stays false if it is not called, or is called while the connection is still open.
    const QString safety = restoreDatabase(dm(), chosen, today(), [&] { closed = !dm().connected(); });
    EXPECT_TRUE(closed);
    EXPECT_EQ(safety, folder() + QStringLiteral("backup/") + GetParam().expectedSafetyName);
    // The old live file, a file of its own now: later changes of the live
    // database do not reach it.
    EXPECT_FALSE(isSameFile(safety, dbPath()));
    EXPECT_EQ(booksIn(safety), (QStringList{QStringLiteral("B1"), QStringLiteral("B2")}));
    EXPECT_FALSE(Database::opensWithoutKey(safety));
    // The chosen file is untouched and the live database holds its data.
    EXPECT_EQ(booksIn(chosen), QStringList{QStringLiteral("B1")});
    ASSERT_TRUE(dm().connected());
    EXPECT_EQ(liveBooks(), QStringList{QStringLiteral("B1")});
    // B3 goes through the reopened connection and is then looked for in the file, which proves
    // that the program works on the restored database at the old path.
    addBook(QStringLiteral("B3"));
    dm().disconnect();
    EXPECT_EQ(booksIn(dbPath()), (QStringList{QStringLiteral("B1"), QStringLiteral("B3")}));
    EXPECT_FALSE(Database::opensWithoutKey(dbPath()));
    EXPECT_TRUE(tempFilesBeside(folder()).isEmpty());
    EXPECT_TRUE(tempFilesBeside(defaultBackupFolder()).isEmpty());
    // Read a second time, after B3: if the safety copy still shared its file with the live
    // database, B3 would show up here.
    EXPECT_EQ(booksIn(safety), (QStringList{QStringLiteral("B1"), QStringLiteral("B2")}));
}

INSTANTIATE_TEST_SUITE_P(
    Files, RestoreTest,
    ::testing::Values(
        RestoreCase{"DailyBackup",
                    [](DataBackupTest& t) {
                        // This backup lies in "bk", so the first safety name is still free in the
                        // program's own folder.
                        return backupIntoFolder(t.dmForCase(), static_cast<RestoreTest&>(t).backupFolder(), today());
                    },
                    QStringLiteral("Zv1217_bak.mdb")},
        // Today's safety copy is restored while a new one is taken beside it.
        RestoreCase{"TodaysSafetyCopy",
                    [](DataBackupTest& t) {
                        // The chosen file itself holds the day's first safety name. The new safety
                        // copy has to move on to "_2", or it would overwrite the file being
                        // restored.
                        QDir().mkpath(defaultBackupFolder());
                        const QString p = defaultBackupFolder() + QStringLiteral("Zv1217_bak.mdb");
                        backupDatabaseTo(t.dmForCase().FDCon1, p);
                        return p;
                    },
                    QStringLiteral("Zv1217_bak_2.mdb")},
        // The live file is then kept by a copy proven by its bytes.
        RestoreCase{"BackupFolderOnAnotherDisk",
                    [](DataBackupTest& t) {
                        auto& r = static_cast<RestoreTest&>(t);
                        r.backupFolderOnAnotherDisk();
                        // The chosen file stays in "bk" beside the live database; only the safety
                        // copy crosses to the other file system.
                        return backupIntoFolder(t.dmForCase(), r.backupFolder(), today());
                    },
                    QStringLiteral("Zv1217_bak.mdb")}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedFile {
    const char* name;
    // Returns the path to offer for restoring, which need not exist: "bk" is a folder for new
    // files, "live" the path of the database in use.
    std::function<QString(const QString& bk, const QString& live)> make;
};
void PrintTo(const RefusedFile& c, std::ostream* os) { *os << c.name; }

class RestoreRefusalTest : public DataBackupTest, public ::testing::WithParamInterface<RefusedFile> {};

TEST_P(RestoreRefusalTest, ChangesNothing)
{
    addBook(QStringLiteral("B1"));
    const QString chosen = GetParam().make(makeFolder(QStringLiteral("bk")), dbPath());
    // The check offered on its own and the one inside the restore must agree on each of these
    // files.
    EXPECT_FALSE(isRestorableBackup(chosen, key()));
    bool closed = false;
    try {
        restoreDatabase(dm(), chosen, today(), [&] { closed = true; });
        FAIL() << "the file should have been refused";
    } catch (const DbError& e) {
        EXPECT_EQ(e.text(), kInvalidBackupMessage);
    }
    // The refusal comes before any effect: the connection was not closed, and the folder for the
    // safety copy was not even made.
    EXPECT_FALSE(closed);
    EXPECT_FALSE(QFileInfo::exists(defaultBackupFolder()));
    ASSERT_TRUE(dm().connected());
    EXPECT_EQ(liveBooks(), QStringList{QStringLiteral("B1")});
}

// Replaces any earlier content and returns the path, so that a case can write and return in one
// step. ADD_FAILURE is used because the fatal macros work only in functions returning void. The
// file is closed on return.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    f.write(bytes);
    return path;
}

INSTANTIATE_TEST_SUITE_P(
    Files, RestoreRefusalTest,
    ::testing::Values(
        RefusedFile{"NotADatabase",
                    [](const QString& bk, const QString&) {
                        return writeFile(bk + QStringLiteral("Bak20261201.mdb"), QByteArray(8192, 'x'));
                    }},
        RefusedFile{"EmptyFile",
                    [](const QString& bk, const QString&) {
                        // SQLite opens an empty file as a new, empty database, so opening without
                        // an error is not enough to accept a backup.
                        return writeFile(bk + QStringLiteral("Bak20261201.mdb"), QByteArray());
                    }},
        RefusedFile{"Missing", [](const QString& bk, const QString&) { return bk + QStringLiteral("Bak20261201.mdb"); }},
        RefusedFile{"OtherPassword",
                    [](const QString& bk, const QString&) {
                        QTemporaryDir other;
                        zorvik_test::makeInstallation(other.path());
                        const QString p = bk + QStringLiteral("Bak20261201.mdb");
                        // The copy must be made inside the lambda, since the other installation's
                        // folder is deleted when the QTemporaryDir goes out of scope.
                        QFile::copy(other.filePath(QStringLiteral("zorvik.mdb")), p);
                        return p;
                    }},
        RefusedFile{"OtherSystem",
                    [](const QString& bk, const QString&) {
                        const QString p = bk + QStringLiteral("Bak20261201.mdb");
                        Database db;
                        db.create(p, InstallSettings::current().databasePassword);
                        // The password is right and the file is a sound database with a book
                        // table, so only a look at its structure can refuse it.
                        db.execScript(QStringLiteral("CREATE TABLE book (id INTEGER PRIMARY KEY, tsbh TEXT)"));
                        return p;
                    }},
        RefusedFile{"LiveDatabase", [](const QString&, const QString& live) { return live; }},
        RefusedFile{"LiveDatabaseThroughALink",
                    [](const QString& bk, const QString& live) {
                        // The link has another name in another folder, so comparing paths would
                        // not show that it leads to the live database. Restoring it would mean
                        // replacing the file by itself.
                        const QString p = bk + QStringLiteral("Bak20261201.mdb");
                        QFile::link(live, p);
                        return p;
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// The restore fails after the connection was closed: the chosen file goes
// away or is changed after its check, its copy comes out different from it,
// or the live file cannot be kept as the safety copy. The live file is opened
// again byte for byte as it was, and nothing of the restore is left.
struct LateFailure {
    const char* name;
    // Run as the restore's callback, which is after the chosen file has passed its check.
    std::function<void(const QString& chosen)> spoil;
    QString says; // in the error's text
};
void PrintTo(const LateFailure& c, std::ostream* os) { *os << c.name; }

class RestoreLateFailureTest : public DataBackupTest, public ::testing::WithParamInterface<LateFailure> {
protected:
    // The write fault is set outside the test object and would spoil the copies of later tests. It
    // is cleared here too, since a failed ASSERT can end the test body before its own reset.
    void TearDown() override
    {
        setCopyWriteFault({});
        DataBackupTest::TearDown();
    }
};

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, so a vanished live file shows up as a
    // difference from the bytes taken before.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_P(RestoreLateFailureTest, ReopensTheOldDatabase)
{
    addBook(QStringLiteral("B1"));
    const QString chosen = backupIntoFolder(dm(), makeFolder(QStringLiteral("bk")), today());
    addBook(QStringLiteral("B2"));
    const QByteArray before = bytesOf(dbPath());
    try {
        restoreDatabase(dm(), chosen, today(), [&] { GetParam().spoil(chosen); });
        ADD_FAILURE() << "the restore must fail";
    } catch (const DbError& e) {
        // Each cause has its own wording, so a restore that failed for some other reason does not
        // pass.
        EXPECT_TRUE(e.text().contains(GetParam().says)) << e.text().toStdString();
    }
    setCopyWriteFault({});
    ASSERT_TRUE(dm().connected());
    EXPECT_EQ(dm().FDCon1.path(), dbPath());
    EXPECT_EQ(liveBooks(), (QStringList{QStringLiteral("B1"), QStringLiteral("B2")}));
    EXPECT_TRUE(tempFilesBeside(folder()).isEmpty());
    EXPECT_TRUE(tempFilesBeside(defaultBackupFolder()).isEmpty());
    EXPECT_TRUE(QDir(defaultBackupFolder()).entryList({QStringLiteral("Zv*")}, QDir::Files).isEmpty());
    // The comparison is made with the connection closed and before B3 is added, because that write
    // changes the file.
    dm().disconnect();
    EXPECT_EQ(bytesOf(dbPath()), before);
    QString err;
    ASSERT_EQ(dm().open(&err), TDM::OpenResult::Ok);
    addBook(QStringLiteral("B3"));
    EXPECT_EQ(liveBooks().size(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, RestoreLateFailureTest,
    ::testing::Values(LateFailure{"ChosenFileRemoved", [](const QString& p) { QFile::remove(p); },
                                  QStringLiteral("无法读取文件")},
                      LateFailure{"ChosenFileReplaced",
                                  [](const QString& p) {
                                      // The path can still be read after this, unlike in the case
                                      // above; what gives it away is that the content is no longer
                                      // what was checked.
                                      QFile::remove(p);
                                      writeFile(p, QByteArray(65536, 'x'));
                                  },
                                  QStringLiteral("备份文件在检查之后被替换或改动了")},
                      LateFailure{"ChosenFileChangedInPlace",
                                  [](const QString& p) {
                                      // ReadWrite keeps the rest of the content, where WriteOnly
                                      // would empty the file. The name still leads to the very
                                      // file that was checked, with only a part in its middle
                                      // changed.
                                      QFile f(p);
                                      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                                      f.seek(f.size() / 2);
                                      f.write(QByteArray(4096, 'x'));
                                  },
                                  QStringLiteral("备份文件在检查之后被替换或改动了")},
                      // A byte written wrong by the copy: its bytes read back differ.
                      LateFailure{"CopyComesOutDifferent",
                                  [](const QString&) {
                                      setCopyWriteFault([](qint64 offset, QByteArray& chunk) {
                                          // Only the chunk at the start of the file is altered.
                                          // Flipping one bit changes the byte whatever it was, for
                                          // example 0x41 to 0x61, while a fixed value might happen
                                          // to match.
                                          if (offset == 0 && chunk.size() > 5000)
                                              chunk[5000] = char(chunk[5000] ^ 0x20);
                                      });
                                  },
                                  QStringLiteral("复制出的文件与原文件不一致")},
                      LateFailure{"BackupFolderTakenByAFile",
                                  [](const QString&) {
                                      QDir(defaultBackupFolder()).removeRecursively();
                                      // The folder has to go before a file can take its name, and
                                      // cleanPath drops the trailing slash, with which the path
                                      // could not be opened as a file.
                                      writeFile(QDir::cleanPath(defaultBackupFolder()), "x");
                                  },
                                  QStringLiteral("无法在")}),
    [](const auto& info) { return std::string(info.param.name); });

// Garbage in the middle of a backup: the tables can still be listed, so only
// reading every page finds it.
TEST_F(DataBackupTest, ADamagedBackupIsRefusedAndTheLiveFileUntouched)
{
    exec(QStringLiteral("INSERT INTO book (tsbh, nrty) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                        "WHERE i < 2000) SELECT 'T' || i, hex(randomblob(100)) FROM n"));
    const QString chosen = backupIntoFolder(dm(), makeFolder(QStringLiteral("bk")), today());
    addBook(QStringLiteral("B2"));
    {
        // The inner scope closes the file, so the damage is written out before the checks below
        // read it.
        QFile f(chosen);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // A file of this size has its middle well past the first pages. In a small one the damage
        // could reach the table list, and the quick check would then fail too.
        ASSERT_GT(f.size(), 200 * 1024);
        f.seek(f.size() / 2);
        f.write(QByteArray(4096, 'x'));
    }
    ASSERT_TRUE(isRestorableBackup(chosen, key())); // the quick check cannot see it
    EXPECT_THROW(Database::verifyFile(chosen, key()), DbError);

    // The bytes are taken with the database closed, and again closed at the end, so both readings
    // see the file in the same state.
    dm().disconnect();
    QFile live(dbPath());
    ASSERT_TRUE(live.open(QIODevice::ReadOnly));
    const QByteArray before = live.readAll();
    live.close();
    QString err;
    ASSERT_EQ(dm().open(&err), TDM::OpenResult::Ok);

    bool closed = false;
    try {
        restoreDatabase(dm(), chosen, today(), [&] { closed = true; });
        ADD_FAILURE() << "a damaged backup must be refused";
    } catch (const DbError& e) {
        // The fixed refusal message comes first, then a blank line and the reason.
        EXPECT_TRUE(e.text().startsWith(kInvalidBackupMessage + QStringLiteral("\r\r"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("数据库文件已损坏或密码不符："))) << e.text().toStdString();
    }
    EXPECT_FALSE(closed);
    EXPECT_FALSE(QFileInfo::exists(defaultBackupFolder())); // no safety copy taken
    ASSERT_TRUE(dm().connected());
    // The 2000 generated books and B2.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM book")).toInt(), 2001);
    dm().disconnect();
    ASSERT_TRUE(live.open(QIODevice::ReadOnly));
    EXPECT_EQ(live.readAll(), before);
    EXPECT_TRUE(tempFilesBeside(folder()).isEmpty());
}

// The backup of a newer program would be refused at the next start.
TEST_F(DataBackupTest, ABackupOfANewerProgramIsRefused)
{
    const QString chosen = backupIntoFolder(dm(), makeFolder(QStringLiteral("bk")), today());
    {
        Database db;
        db.open(chosen, key());
        // One above the program's own version is the lowest that has to be refused. Nothing else
        // in the backup is changed, so the refusal rests on the version alone.
        db.execScript(QStringLiteral("PRAGMA user_version = %1").arg(programSchemaVersion() + 1));
    }
    EXPECT_FALSE(isRestorableBackup(chosen, key()));
    EXPECT_THROW(restoreDatabase(dm(), chosen, today()), DbError);
    EXPECT_FALSE(QFileInfo::exists(defaultBackupFolder()));
    EXPECT_TRUE(dm().connected());
}

// The old database cannot be opened again after a failed restore: said as
// such, so that the program ends instead of running without a connection.
TEST_F(DataBackupTest, ARestoreWhoseReopeningFailsSaysTheDatabaseIsLost)
{
    addBook(QStringLiteral("B1"));
    const QString chosen = backupIntoFolder(dm(), makeFolder(QStringLiteral("bk")), today());
    try {
        // Both files are spoiled in the callback because the check has passed by then and the live
        // file is closed.
        restoreDatabase(dm(), chosen, today(), [&] {
            QFile::remove(chosen);               // the restore fails ...
            QFile::resize(dbPath(), 0);          // ... and the old file is gone too
        });
        ADD_FAILURE() << "the restore must fail";
    } catch (const DatabaseLost& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("原数据库也无法重新打开"))) << e.text().toStdString();
    } catch (const DbError& e) {
        // A plain DbError stands for a failed restore after which the old database is open again,
        // as in the late failures above.
        ADD_FAILURE() << "not reported as lost: " << e.text().toStdString();
    }
    EXPECT_FALSE(dm().connected());
}

// What a killed backup or restore leaves, by the program's own names only.
TEST_F(DataBackupTest, LeftoversOfAKilledCopyAreRemovedAtStart)
{
    const QString stored = makeFolder(QStringLiteral("bk"));
    QDir().mkpath(defaultBackupFolder());
    // An hour is old enough to count as left behind; a temporary file with the current time is
    // taken for one still being written.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    auto plant = [&](const QString& path, const QByteArray& bytes, const QDateTime& when) {
        writeFile(path, bytes);
        // Opened again after the writing, because writing sets the modification time anew.
        // ReadWrite leaves the content in place.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        EXPECT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
        return path;
    };
    // The temporary names are a dot, the target's name, eight hex digits and ".tmp", with
    // "-journal" after it for a journal. They are planted in the live file's folder, the stored
    // backup folder and the default one, so all three must be searched.
    QStringList leftovers = {
        plant(folder() + QStringLiteral(".zorvik.mdb.0a1b2c3d.tmp"), "x", old),
        plant(folder() + QStringLiteral(".zorvik.mdb.0a1b2c3d.tmp-journal"), "x", old),
        plant(stored + QStringLiteral(".Bak20261217.mdb.deadbeef.tmp"), "x", old),
        plant(defaultBackupFolder() + QStringLiteral(".Bak20261216.mdb.00000001.tmp-journal"), "x", old),
        plant(defaultBackupFolder() + QStringLiteral(".Zv1217_bak.mdb.12345678.tmp"), "x", old),
        plant(defaultBackupFolder() + QStringLiteral("Zv1217_bak_2.mdb"), QByteArray(), old), // a claimed name
    };
    // Each of these misses being a leftover by one point: its age, a foreign database name, no
    // leading dot, the folder, having content, or being a daily backup rather than a safety copy.
    const QStringList kept = {
        plant(folder() + QStringLiteral(".zorvik.mdb.99999999.tmp"), "x", QDateTime::currentDateTime()), // at work
        plant(folder() + QStringLiteral(".other.mdb.0a1b2c3d.tmp"), "x", old),
        plant(folder() + QStringLiteral("zorvik.mdb.0a1b2c3d.tmp"), "x", old),
        plant(stored + QStringLiteral("Zv1217_bak.mdb"), QByteArray(), old), // not the program's folder
        plant(defaultBackupFolder() + QStringLiteral("Zv1216_bak.mdb"), "data", old),
        plant(defaultBackupFolder() + QStringLiteral("Bak20261216.mdb"), QByteArray(), old),
    };
    // A restore killed between keeping the live file under a safety-copy name
    // and putting its copy in place: that name is the live file itself.
    const QString secondName = defaultBackupFolder() + QStringLiteral("Zv1218_bak.mdb");
    // A hard link gives the live file a second name. Unlike Zv1216_bak.mdb, which has content of
    // its own and stays, this name may go, since the data remains under the first one.
    ASSERT_EQ(::link(QFile::encodeName(dbPath()).constData(), QFile::encodeName(secondName).constData()), 0);
    leftovers << secondName;
    QStringList removed = removeLeftoverFiles(stored);
    // Both lists are sorted because the order of removal does not matter.
    removed.sort();
    QStringList expected = leftovers;
    expected.sort();
    EXPECT_EQ(removed, expected);
    for (const QString& f : leftovers)
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    for (const QString& f : kept)
        EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dbPath()));
    // No book was added in this test, so zero is the unchanged content, and the query shows that
    // the live connection still reads.
    EXPECT_EQ(liveBooks().size(), 0);
}

} // namespace

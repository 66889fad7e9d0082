/*
 * Runs the encrypted database layer against real files in temporary directories: opening and keys,
 * transactions, bound values, backup, locking and error texts, and also the install settings file
 * and the conversion between money text and cents. The database tests share a fixture that creates
 * a new file with an empty table t, so row counts start at zero and ids at one. They write through
 * execSql, Query or TableWriter and read back through scalar or a Query on the same connection.
 * The lock tests add a second connection on its own thread, which has to be told to release its
 * lock before it is joined. The error text and money tests need no file and walk tables of cases.
 */
#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "shared/db/TableWriter.h"
#include "shared/db/Transaction.h"
#include "shared/Environment.h"
#include "shared/InstallSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <thread>

using namespace zorvik;

namespace {

// GoogleTest builds a new object for each test, so no rows, open transactions or busy timeouts
// carry over from one to the next.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // folder to work in.
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("t.mdb"));
        // create() leaves the connection open under the key; the script below already runs on it.
        db.create(path, key);
        // Ids ascend in the order of insertion, which the tests that read with ORDER BY id count
        // on. NUMERIC lets 12.5 stay a real and -3 an integer.
        db.execScript(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, amount NUMERIC)"));
    }
    // Reads through the test's own connection, so inside an open transaction it would count
    // uncommitted rows too.
    int count() { return scalar(db, QStringLiteral("SELECT count(*) FROM t")).toInt(); }

    // Declared before db so that it is destroyed after it: the connection closes before the folder
    // is removed.
    QTemporaryDir dir;
    QString path;
    // Holds both kinds of quote, so a key put into a statement without escaping would break the
    // tests here.
    QString key = QStringLiteral("Abc'd\"efgh12");
    Database db;
};

// SQLite by default creates a file that is missing, so the disk is checked as well as the
// exception.
TEST(DatabaseOpen, MissingFileIsRefusedAndNotCreated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zorvik.mdb"));
    Database db;
    EXPECT_THROW(db.open(path, QStringLiteral("x")), DbError);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(db.isOpen());
}

TEST_F(DatabaseTest, WrongPasswordAndDamagedFileAreRefused)
{
    db.close();
    Database other;
    // The same object is opened again right after the refusal: a failed open must leave it closed
    // and ready for another try.
    EXPECT_THROW(other.open(path, QStringLiteral("wrong")), DbError);
    EXPECT_FALSE(other.isOpen());
    EXPECT_NO_THROW(other.open(path, key));
    other.close();

    const QString junk = dir.filePath(QStringLiteral("junk.mdb"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 8192 bytes make whole pages at any SQLite page size up to that, so the refusal comes from
    // the content and not from a page cut short.
    f.write(QByteArray(8192, 'x'));
    f.close();
    EXPECT_THROW(other.open(junk, key), DbError);
}

TEST_F(DatabaseTest, FileIsEncrypted)
{
    db.close();
    EXPECT_TRUE(Database::opensWithKey(path, key));
    EXPECT_FALSE(Database::opensWithoutKey(path));
}

TEST_F(DatabaseTest, FailureAtLastStatementLeavesNothingBehind)
{
    try {
        Transaction t(db);
        execSql(db, QStringLiteral("INSERT INTO t (name) VALUES ('a')"));
        execSql(db, QStringLiteral("INSERT INTO t (name) VALUES ('b')"));
        // Throws, so commit() is not reached. The Transaction is destroyed as the exception leaves
        // the block, and that rolls back the two inserts that had succeeded.
        execSql(db, QStringLiteral("INSERT INTO nosuch (name) VALUES ('c')"));
        t.commit();
        FAIL() << "the last statement should have failed";
    } catch (const DbError&) {
    }
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(db.inTransaction());
    // The connection stays usable.
    execSql(db, QStringLiteral("INSERT INTO t (name) VALUES ('d')"));
    EXPECT_EQ(count(), 1);
}

// SQLite refuses a BEGIN inside a transaction, so a second Transaction on the same connection
// takes part in the one already open, and joined() tells which case it is.
TEST_F(DatabaseTest, OpenTransactionIsJoinedNotNested)
{
    Transaction outer(db);
    EXPECT_FALSE(outer.joined());
    execSql(db, QStringLiteral("INSERT INTO t (name) VALUES ('a')"));
    {
        Transaction inner(db);
        EXPECT_TRUE(inner.joined());
        execSql(db, QStringLiteral("INSERT INTO t (name) VALUES ('b')"));
        inner.commit(); // ends the joined transaction
    }
    EXPECT_FALSE(db.inTransaction());
    // Nothing is open any more at this point; the outer commit must pass quietly, and both rows
    // are still there after it.
    outer.commit();
    EXPECT_EQ(count(), 2);
}

TEST_F(DatabaseTest, JoinedScopeLeftWithoutCommitRollsEverythingBack)
{
    {
        Transaction outer(db);
        execSql(db, QStringLiteral("INSERT INTO t (name) VALUES ('a')"));
        {
            Transaction inner(db);
            execSql(db, QStringLiteral("INSERT INTO t (name) VALUES ('b')"));
        }
        // The inner scope has rolled back the shared transaction, the outer row included. The
        // outer destructor then runs with nothing left to roll back and must accept that.
        EXPECT_FALSE(db.inTransaction());
    }
    EXPECT_EQ(count(), 0);
}

TEST_F(DatabaseTest, NullIsNotEmptyText)
{
    execSql(db, QStringLiteral("INSERT INTO t (name) VALUES (NULL)"));
    // Built from an empty literal, the string is empty but not null; a default QString() would be
    // null, and the test would no longer set the two cases apart.
    execSql(db, QStringLiteral("INSERT INTO t (name) VALUES (:n)"), {{QStringLiteral("n"), QString(QLatin1String(""))}});
    Query q(&db);
    q.setSql(QStringLiteral("SELECT name FROM t ORDER BY id"));
    q.open();
    // open() already stands on the first row, so this is read before any next().
    EXPECT_TRUE(q.isNull(QStringLiteral("name")));
    // Qt compares a null string and an empty one as equal, so text() gives the same for both rows
    // and only isNull() tells them apart.
    EXPECT_EQ(q.text(QStringLiteral("name")), QString());
    q.next();
    // The upper-case spelling checks that columns are found without regard to case.
    EXPECT_FALSE(q.isNull(QStringLiteral("NAME")));
    EXPECT_EQ(q.text(QStringLiteral("name")), QString());
    q.next();
    EXPECT_TRUE(q.eof());
}

TEST_F(DatabaseTest, BoundValuesAreTakenLiterally)
{
    const QStringList values = {QStringLiteral("O'Brien"), QStringLiteral("\"quoted\""), QStringLiteral("x'); DROP TABLE t; --"),
                                QStringLiteral("50%_off"), QStringLiteral("中文’")};
    for (const QString& v : values)
        execSql(db, QStringLiteral("INSERT INTO t (name) VALUES (:v)"), {{QStringLiteral("v"), v}});
    // A count of exactly 1 shows that the value was stored unchanged and equals none of the
    // others; the % and _ in one of them must not act as wildcards.
    for (const QString& v : values)
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM t WHERE name = :v"), {{QStringLiteral("v"), v}}).toInt(), 1)
            << v.toStdString();
    // Also shows that the DROP TABLE inside one value was kept as text and not run.
    EXPECT_EQ(count(), values.size());
}

// A statement kept prepared and run row after row from values bound as they
// stand: empty text stays text, each kind keeps its type, a wrong count is
// refused.
TEST_F(DatabaseTest, ValuesBoundAsTheyStand)
{
    Query insert(&db);
    insert.setSql(QStringLiteral("INSERT INTO t (name, amount) VALUES (?, ?)"));
    insert.setKeepPrepared(true);
    const QByteArray text = QStringLiteral("中文’").toUtf8();
    const std::vector<std::pair<ParamValue, ParamValue>> rows = {
        {ParamValue::ofText(text), ParamValue::ofReal(12.5)},
        {ParamValue::ofText({}), ParamValue::ofInteger(-3)},
        {ParamValue(), ParamValue()},
    };
    for (const auto& [name, amount] : rows) {
        const ParamValue values[] = {name, amount};
        // exec() returns the number of rows changed, one for each insert, though the statement is
        // prepared once and run three times.
        EXPECT_EQ(insert.exec(values), 1);
    }
    Query q(&db);
    // typeof() shows the type that was really stored. In SQL, joining anything to NULL gives NULL,
    // so the third row comes back as one null value and not as text with gaps.
    q.setSql(QStringLiteral("SELECT name || '|' || typeof(name) || '|' || amount || '|' || typeof(amount) AS v "
                            "FROM t ORDER BY id"));
    q.open();
    EXPECT_EQ(q.rows(), (QVector<QVariantList>{{QStringLiteral("中文’|text|12.5|real")},
                                                {QStringLiteral("|text|-3|integer")},
                                                {QVariant()}}));
    Query find(&db);
    find.setSql(QStringLiteral("SELECT id FROM t WHERE name = ?"));
    // Hides the fixture's key for the rest of the test; it is the search value here.
    const ParamValue key = ParamValue::ofText(text);
    find.open({&key, 1});
    EXPECT_EQ(find.integer(QStringLiteral("id")), 1);
    // One value for two placeholders: the missing one must not be filled in quietly.
    EXPECT_THROW(insert.exec({&key, 1}), DbError);
}

TEST_F(DatabaseTest, MissingParameterIsAnError)
{
    // SQLite itself treats an unbound parameter as NULL, and name = NULL matches no row. Without
    // the error a forgotten value would look like an empty result.
    Query q(&db);
    q.setSql(QStringLiteral("SELECT * FROM t WHERE name = :v"));
    EXPECT_THROW(q.open(), DbError);
}

TEST_F(DatabaseTest, BackupOpensWithKeyOnlyAndHoldsTheData)
{
    execSql(db, QStringLiteral("INSERT INTO t (name, amount) VALUES ('x', 12.5)"));
    const QString target = dir.filePath(QStringLiteral("Bak.mdb"));
    db.backupTo(target);
    EXPECT_TRUE(Database::opensWithKey(target, key));
    EXPECT_FALSE(Database::opensWithoutKey(target));
    EXPECT_FALSE(Database::opensWithKey(target, QStringLiteral("other")));
    Database copy;
    // Stays open while the original is written to below, so the later counts of 2 and 1 show that
    // the backup is a separate file.
    copy.open(target, key);
    EXPECT_EQ(scalar(copy, QStringLiteral("SELECT name FROM t")).toString(), QStringLiteral("x"));
    // Later statements still go to the original.
    execSql(db, QStringLiteral("INSERT INTO t (name) VALUES ('y')"));
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(scalar(copy, QStringLiteral("SELECT count(*) FROM t")).toInt(), 1);
    // An existing target is never overwritten.
    EXPECT_THROW(db.backupTo(target), DbError);
}

TEST_F(DatabaseTest, AppendAndRequireChanged)
{
    TableWriter w(db);
    const qint64 id = w.append(QStringLiteral("t"), {{QStringLiteral("name"), QStringLiteral("it's")}, {QStringLiteral("amount"), 3.25}});
    EXPECT_GT(id, 0);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT name FROM t WHERE id = :id"), {{QStringLiteral("id"), id}}).toString(), QStringLiteral("it's"));
    // A table name cannot be a bound parameter, so a name that carries more SQL has to be refused.
    EXPECT_THROW(w.append(QStringLiteral("t; DROP TABLE t"), {}), DbError);
    // No row has the id -1, so the update changes nothing, and requireChanged() turns that zero
    // into an error.
    EXPECT_THROW(requireChanged(execSql(db, QStringLiteral("UPDATE t SET name='z' WHERE id = -1")), QStringLiteral("gone")), DbError);
}

TEST_F(DatabaseTest, VacuumWithOpenStatement)
{
    for (int i = 0; i < 10; ++i)
        execSql(db, QStringLiteral("INSERT INTO t (name) VALUES ('r')"));
    Query q(&db);
    q.setSql(QStringLiteral("SELECT * FROM t"));
    q.open();
    // The query must still stand on a row: SQLite refuses VACUUM while a statement is in progress,
    // and vacuum() has to succeed all the same.
    ASSERT_FALSE(q.eof());
    EXPECT_NO_THROW(db.vacuum());
    EXPECT_EQ(count(), 10);
}

TEST(EngineErrors, ReachTheUserAsAChineseSentenceWithTheEngineText)
{
    // SQLITE_IOERR_WRITE is an extended code, 778 = 10 + 3 * 256; its low byte 10 is SQLITE_IOERR,
    // which decides the sentence. SQLITE_ERROR gets the general one.
    const struct {
        int code;
        const char* sentence;
    } cases[] = {
        {SQLITE_NOTADB, "数据库文件已损坏或密码不符"},
        {SQLITE_CORRUPT, "数据库文件已损坏或密码不符"},
        {SQLITE_FULL, "磁盘已满"},
        {SQLITE_IOERR_WRITE, "读写数据库文件时出错"},
        {SQLITE_BUSY, "数据库正被其他程序占用，请稍后再试"},
        {SQLITE_READONLY, "数据库文件不能写入"},
        {SQLITE_CANTOPEN, "无法打开数据库文件"},
        {SQLITE_ERROR, "数据库操作失败"},
    };
    for (const auto& c : cases) {
        const DbError e = engineError(c.code, QStringLiteral("engine says"));
        EXPECT_EQ(e.text(), QString::fromUtf8(c.sentence) + QStringLiteral("：engine says")) << c.code;
        // The code is kept whole, with its extended part, so callers can still tell the exact
        // failure.
        EXPECT_EQ(e.code(), c.code);
    }
    // What failed inside a function comes as SQLITE_ERROR with the engine's text for it.
    for (const auto& c : cases)
        if (c.code != SQLITE_ERROR)
            EXPECT_EQ(engineErrorMessage(SQLITE_ERROR, QString::fromUtf8(sqlite3_errstr(c.code))),
                      QString::fromUtf8(c.sentence) + QStringLiteral("：") + QString::fromUtf8(sqlite3_errstr(c.code)))
                << c.code;
}

TEST(FileErrors, ReachTheUserAsAChineseSentenceWithTheSystemText)
{
    // A full disk and a used-up quota share one sentence; EBADF stands for the errors that have
    // none of their own.
    const struct {
        int error;
        const char* sentence;
    } cases[] = {
        {ENOSPC, "磁盘已满"},
        {EDQUOT, "磁盘已满"},
        {EFBIG, "文件超过了系统允许的大小"},
        {EROFS, "磁盘是只读的，不能写入"},
        {EACCES, "没有读写权限"},
        {ENOENT, "文件或文件夹不存在"},
        {EIO, "读写磁盘时出错"},
        {EBADF, "文件操作失败"},
    };
    // The expected text calls strerror() too, so the comparison does not depend on the wording or
    // language of the system.
    for (const auto& c : cases)
        EXPECT_EQ(fileErrorMessage(c.error), QString::fromUtf8(c.sentence) + QStringLiteral("（")
                      + QString::fromLocal8Bit(std::strerror(c.error)) + QStringLiteral("）"))
            << c.error;
}

TEST_F(DatabaseTest, StatementErrorsCarryTheSentence)
{
    try {
        execSql(db, QStringLiteral("SELECT * FROM no_such_table"));
        ADD_FAILURE() << "must throw";
    } catch (const DbError& e) {
        // The part after the colon is the connection's own message, which names the table; the
        // general text for SQLITE_ERROR would not.
        EXPECT_EQ(e.text(), QStringLiteral("数据库操作失败：no such table: no_such_table"));
    }
}

// An empty file is taken by the engine for a new database: it must be
// refused like any other file that is not a database, and not grow.
TEST_F(DatabaseTest, EmptyOrForeignFileIsRefused)
{
    const QString empty = dir.filePath(QStringLiteral("empty.mdb"));
    // The temporary QFile is closed at the end of the statement, leaving a file of 0 bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    const QString text = dir.filePath(QStringLiteral("text.mdb"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("This is not a database.\n");
    }
    // Only the start of the message is compared, since the engine's own text follows in the second
    // case.
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {empty, QStringLiteral("数据库文件已损坏：“%1”是空文件（0 字节）。").arg(empty)},
        {text, QStringLiteral("数据库文件已损坏或密码不符：")},
    };
    for (const auto& c : cases) {
        // Taken before opening, to show afterwards that the attempt wrote nothing into the file.
        const qint64 size = QFileInfo(c.path).size();
        Database other;
        try {
            other.open(c.path, key);
            ADD_FAILURE() << c.path.toStdString() << " opened";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.text().startsWith(c.message)) << e.text().toStdString();
        }
        EXPECT_FALSE(other.isOpen());
        EXPECT_EQ(QFileInfo(c.path).size(), size);
    }
}

// Another connection holds the write lock, as a second copy of the program,
// a backup or an outside reader would.
class LockTest : public DatabaseTest {
protected:
    // Returns once the other connection holds the lock, which it keeps until release is set. The
    // thread then commits, so its row 'other' counts in the totals.
    void holdWriteLock(std::future<void> release)
    {
        std::promise<void> locked;
        std::future<void> isLocked = locked.get_future();
        // A std::future cannot be copied, so release is moved into the thread, which goes on after
        // this call has returned.
        holder = std::thread([this, &locked, release = std::move(release)]() mutable {
            Database other;
            other.open(path, key);
            // BEGIN IMMEDIATE takes the write lock at once; a plain BEGIN would take it only at
            // the first write.
            other.execScript(QStringLiteral("BEGIN IMMEDIATE; INSERT INTO t (name) VALUES ('other')"));
            locked.set_value();
            release.wait();
            other.execScript(QStringLiteral("COMMIT"));
        });
        // Without this wait the test's own write could run before the lock is taken and meet no
        // resistance.
        isLocked.wait();
    }
    // Destroying a thread that is still joinable ends the program, so a test left early is joined
    // here. Its promise is gone by then, which makes the future ready and lets the holder finish.
    void TearDown() override
    {
        if (holder.joinable())
            holder.join();
    }
    std::thread holder;
};

TEST_F(LockTest, AShortLockIsWaitedFor)
{
    std::promise<void> release;
    holdWriteLock(release.get_future());
    // Released while this write waits for it.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        release.set_value();
    });
    // Starts while the lock is held and succeeds only if the default busy timeout outlasts the 300
    // ms.
    EXPECT_NO_THROW(execSql(db, QStringLiteral("INSERT INTO t (name) VALUES ('mine')")));
    // The thread uses release by reference, so it must end before that local goes out of scope.
    releaser.join();
    holder.join();
    EXPECT_EQ(count(), 2);
}

TEST_F(LockTest, ALongerLockIsReportedInChinese)
{
    std::promise<void> release;
    holdWriteLock(release.get_future());
    // The lock is held until release is set, so the write fails however fast the machine is; 50 ms
    // merely keeps the test short.
    db.setBusyTimeout(50);
    try {
        execSql(db, QStringLiteral("INSERT INTO t (name) VALUES ('mine')"));
        ADD_FAILURE() << "the write must fail while the lock is held";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("数据库正被其他程序占用，请稍后再试："))) << e.text().toStdString();
    }
    // Must come before the join, which would otherwise wait forever. The join in turn makes sure
    // the other commit is done before the write is tried again.
    release.set_value();
    holder.join();
    EXPECT_FALSE(db.inTransaction());
    EXPECT_NO_THROW(execSql(db, QStringLiteral("INSERT INTO t (name) VALUES ('mine')")));
    EXPECT_EQ(count(), 2);
}

// A second createNew() on the same path must fail, and loading afterwards gives the first
// passwords, so the file was left as it was.
TEST(InstallSettingsFile, CreatedOwnerOnlyAndNeverReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(InstallSettings::fileName());
    InstallSettings s;
    QString err;
    ASSERT_TRUE(InstallSettings::createNew(path, &s, &err)) << err.toStdString();
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther), 0);
    EXPECT_EQ(s.databasePassword.size(), 12);
    EXPECT_EQ(s.cipherPassPhrase.size(), 8);
    EXPECT_EQ(s.initialPassword.size(), 3);
    InstallSettings again;
    EXPECT_FALSE(InstallSettings::createNew(path, &again, &err));
    InstallSettings loaded;
    ASSERT_TRUE(InstallSettings::load(path, &loaded, &err));
    EXPECT_EQ(loaded.databasePassword, s.databasePassword);
    EXPECT_EQ(loaded.cipherPassPhrase, s.cipherPassPhrase);
    EXPECT_FALSE(InstallSettings::load(dir.filePath(QStringLiteral("none.ini")), &loaded, &err));
}

TEST(InstallSettingsFile, OwnerOnlyWhateverTheUmask)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(InstallSettings::fileName());
    // With a umask of 0 the system takes no permissions away, so the file is owner-only just if
    // createNew() asks for that itself. The old mask is put back before any assertion can leave
    // the test, because it holds for the whole process.
    const mode_t saved = ::umask(0);
    InstallSettings s;
    QString err;
    const bool made = InstallSettings::createNew(path, &s, &err);
    ::umask(saved);
    ASSERT_TRUE(made) << err.toStdString();
    // Qt reports the rights of the current user apart from those of the owner, so both are
    // allowed; anything else, execute rights included, fails.
    EXPECT_EQ(QFileInfo(path).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                                 | QFileDevice::WriteUser),
              QFileDevice::Permissions());
}

TEST(InstallSettingsFile, OneReadableByOthersIsMadeOwnerOnlyWithAWarning)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(InstallSettings::fileName());
    InstallSettings s;
    QString err;
    ASSERT_TRUE(InstallSettings::createNew(path, &s, &err));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                              | QFileDevice::ReadOther);
    QString warning;
    // Loose permissions do not stop the loading: it succeeds, names the file in the warning and
    // tightens it.
    ASSERT_TRUE(InstallSettings::load(path, &s, &err, &warning));
    EXPECT_TRUE(warning.contains(path)) << warning.toStdString();
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    // Emptied so that the second load, which finds the permissions in order, is judged by what it
    // writes and not by the old text.
    warning.clear();
    ASSERT_TRUE(InstallSettings::load(path, &s, &err, &warning));
    EXPECT_TRUE(warning.isEmpty());
}

// For a case with ok false, cents is a mere filler and is not compared.
struct CentsCase {
    const char* text;
    bool ok;
    qint64 cents;
};

// GoogleTest finds this by its name and prints the amount's text for a case instead of its raw
// bytes.
void PrintTo(const CentsCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ParseCents : public ::testing::TestWithParam<CentsCase> {};

TEST_P(ParseCents, Parses)
{
    const CentsCase c = GetParam();
    // No case expects -999, so a parse that reports success without storing a result is caught.
    qint64 v = -999;
    EXPECT_EQ(parseCents(QString::fromUtf8(c.text), &v), c.ok) << c.text;
    if (c.ok)
        EXPECT_EQ(v, c.cents) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Amounts, ParseCents,
                         ::testing::Values(CentsCase{"12", true, 1200}, CentsCase{"12.3", true, 1230},
                                           CentsCase{"0.05", true, 5}, CentsCase{"-1.5", true, -150},
                                           CentsCase{".5", true, 50}, CentsCase{"1.2.3", false, 0},
                                           CentsCase{"1,5", false, 0}, CentsCase{"", false, 0},
                                           CentsCase{"1.234", true, 123}, CentsCase{"0.125", true, 13},
                                           CentsCase{"-0.005", true, -1}, CentsCase{"1.23456", false, 0},
                                           CentsCase{".", false, 0}, CentsCase{"abc", false, 0},
                                           CentsCase{" 12.5\t", true, 1250}, CentsCase{"+2", true, 200},
                                           CentsCase{"5.", true, 500}, CentsCase{"-", false, 0},
                                           CentsCase{"1 2", false, 0}, CentsCase{"１２", false, 0},
                                           CentsCase{"1234567890123", true, 123456789012300},
                                           CentsCase{"12345678901234", false, 0}));

// An amount is written with two decimals and reads back as the amount it was
// written from, at any size.
TEST(Money, CentsTextHasTwoDecimalsAndReadsBackExactly)
{
    // -50 and -5 have a whole part of 0, which carries no sign, so the minus has to be written
    // separately to give -0.50 and -0.05.
    const struct {
        qint64 cents;
        const char* fixed;
    } cases[] = {{1230, "12.30"},        {-50, "-0.50"},         {0, "0.00"},
                 {-5, "-0.05"},          {2000, "20.00"},        {1000055, "10000.55"},
                 {12345678, "123456.78"}, {123456789, "1234567.89"}, {123456789012300, "1234567890123.00"}};
    for (const auto& c : cases) {
        EXPECT_EQ(centsText(c.cents), QString::fromLatin1(c.fixed));
        qint64 back = 0;
        EXPECT_TRUE(parseCents(centsText(c.cents), &back) && back == c.cents) << c.fixed;
        // The second way back goes through the value meant for the database instead of the text,
        // and must be just as exact.
        EXPECT_EQ(storedCents(fromCents(c.cents)), c.cents) << c.fixed;
    }
    EXPECT_EQ(storedCents(QVariant()), 0);
    // In floating point 0.1 + 0.2 is slightly more than 0.3; the conversion must still arrive at
    // exactly 30 cents.
    EXPECT_EQ(toCents(0.1 + 0.2), 30);
}

} // namespace

#include "app/DataBackup.h"
#include "shared/TDM.h"
#include "shared/Environment.h"
#include "shared/db/Database.h"
#include "shared/db/PageConversion.h"
#include "shared/db/Query.h"
#include "support/FileSizeLimit.h"
#include "support/Fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <sqlcipher/sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zorvik;

namespace {

class PageConversionTest : public zorvik_test::Fixture {
protected:
    QString key() const { return settings().databasePassword; }

    void SetUp() override
    {
        Fixture::SetUp();
        exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, tsjg, zt) VALUES ('B1', '书一', 12.5, '在馆'), ('B2', '书二', 7.25, '借出')"));
    }
    // Puts a 1 KB copy of the live database in its place.
    void makeLiveLegacy()
    {
        const QString legacy = folder() + QStringLiteral("legacy.mdb");
        zorvik_test::writeLegacyPageCopy(dm().FDCon1, legacy, key());
        dm().disconnect();
        ASSERT_TRUE(QFile::remove(dbPath()));
        ASSERT_TRUE(QFile::rename(legacy, dbPath()));
    }
    QByteArray digest(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
    }
    QString books()
    {
        return scalar(QStringLiteral("SELECT group_concat(tsbh || ':' || tsmc || ':' || tsjg || ':' || zt, ';') FROM book")).toString();
    }
};

TEST_F(PageConversionTest, OldFileIsConvertedOnceAtOpeningWithItsRowsIntact)
{
    const QString before = books();
    const int version = scalar(QStringLiteral("PRAGMA user_version")).toInt();
    ASSERT_GT(version, 0);
    makeLiveLegacy();
    convertLegacyPages(dbPath(), key());
    {
        Database converted;
        converted.open(dbPath(), key());
        EXPECT_EQ(zorvik::scalar(converted, QStringLiteral("PRAGMA user_version")).toInt(), version);
    }
    EXPECT_TRUE(QFileInfo::exists(pageConversionSafetyPath(dbPath())));
    QString err;
    ASSERT_EQ(dm().open(&err), TDM::OpenResult::Ok) << err.toStdString();
    EXPECT_EQ(Database::filePageSize(dbPath(), key()), Database::pageSize);
    EXPECT_EQ(books(), before);
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_FALSE(Database::opensWithoutKey(dbPath()));
    // The safety copy goes once the new file has opened; nothing else is left.
    EXPECT_FALSE(QFileInfo::exists(pageConversionSafetyPath(dbPath())));
    EXPECT_FALSE(QFileInfo::exists(dbPath() + QStringLiteral(".convert")));

    // A second opening finds the current size and changes nothing.
    dm().disconnect();
    const QByteArray converted = digest(dbPath());
    ASSERT_EQ(dm().open(&err), TDM::OpenResult::Ok);
    dm().disconnect();
    EXPECT_EQ(digest(dbPath()), converted);
}

// Leaves the file as a writer killed in the middle of a transaction does: some
// of its pages written into the file, the journal of their old contents beside it.
void killWriterMidTransaction(const QString& path, const QString& key, int pageSize)
{
    const QByteArray file = QFile::encodeName(path), k = key.toUtf8();
    const QByteArray sql = "PRAGMA cipher_page_size = " + QByteArray::number(pageSize)
        + "; PRAGMA cache_size = 4; BEGIN; UPDATE book SET tsmc = 'changed';"
          " INSERT INTO book (tsbh, nrty) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
          " SELECT 'N' || i, hex(randomblob(100)) FROM n";
    const pid_t child = fork();
    if (child == 0) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_key(db, k.constData(), k.size());
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
}

// The first start after a crash rolls the killed transaction back at the page
// size it was written with, then converts an older installation's file.
TEST_F(PageConversionTest, TransactionOfAKilledWriterIsRolledBackAtItsPageSize)
{
    const QString before = books();
    for (const int size : {Database::legacyPageSize, Database::pageSize}) {
        SCOPED_TRACE(size);
        if (size == Database::legacyPageSize)
            makeLiveLegacy();
        else
            dm().disconnect();
        const QByteArray whole = digest(dbPath());
        killWriterMidTransaction(dbPath(), key(), size);
        ASSERT_EQ(Database::journalPageSize(dbPath()), size);
        ASSERT_NE(digest(dbPath()), whole); // pages of the transaction reached the file

        QString err;
        ASSERT_EQ(dm().open(&err), TDM::OpenResult::Ok) << err.toStdString();
        EXPECT_EQ(books(), before);
        EXPECT_EQ(scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        EXPECT_EQ(Database::filePageSize(dbPath(), key()), Database::pageSize);
        EXPECT_FALSE(QFileInfo::exists(dbPath() + QStringLiteral("-journal")));
    }
}

TEST_F(PageConversionTest, FailedConversionLeavesTheOldFileWhole)
{
    makeLiveLegacy();
    const QByteArray old = digest(dbPath());
    // The temporary file cannot be written.
    ASSERT_TRUE(QDir().mkpath(dbPath() + QStringLiteral(".convert")));
    QString err;
    EXPECT_EQ(dm().open(&err), TDM::OpenResult::Failed);
    EXPECT_FALSE(err.isEmpty());
    EXPECT_EQ(digest(dbPath()), old);
    EXPECT_EQ(Database::filePageSize(dbPath(), key()), Database::legacyPageSize);

    // What an interrupted conversion left behind is begun again.
    ASSERT_TRUE(QDir().rmdir(dbPath() + QStringLiteral(".convert")));
    QFile junk(dbPath() + QStringLiteral(".convert"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(5000, 'x'));
    junk.close();
    ASSERT_EQ(dm().open(&err), TDM::OpenResult::Ok) << err.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM book WHERE tsbh IN ('B1', 'B2')")).toInt(), 2);
}

// A conversion that fills the disk says so in Chinese and leaves the old file.
TEST_F(PageConversionTest, FullDiskDuringTheConversionIsSaidInChinese)
{
    exec(QStringLiteral("INSERT INTO book (tsbh, nrty) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                        "WHERE i < 500) SELECT 'N' || i, hex(randomblob(100)) FROM n"));
    makeLiveLegacy();
    const QByteArray old = digest(dbPath());
    QString err;
    {
        // The copy may not grow past a few pages, whatever their size.
        const zorvik_test::FileSizeLimit full(10000);
        EXPECT_EQ(dm().open(&err), TDM::OpenResult::Failed);
    }
    EXPECT_TRUE(err.startsWith(QStringLiteral("磁盘已满：")) || err.startsWith(QStringLiteral("读写数据库文件时出错：")))
        << err.toStdString();
    EXPECT_EQ(digest(dbPath()), old);
    EXPECT_FALSE(QFileInfo::exists(dbPath() + QStringLiteral(".convert")));
}

TEST_F(PageConversionTest, BackupOfAnOlderInstallationIsRestored)
{
    const QString chosen = folder() + QStringLiteral("old_backup.mdb");
    zorvik_test::writeLegacyPageCopy(dm().FDCon1, chosen, key());
    exec(QStringLiteral("DELETE FROM book"));
    ASSERT_TRUE(isRestorableBackup(chosen, key()));
    restoreDatabase(dm(), chosen, today(), {});
    ASSERT_TRUE(dm().connected());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM book WHERE tsbh IN ('B1', 'B2')")).toInt(), 2);
    EXPECT_EQ(Database::filePageSize(dbPath(), key()), Database::pageSize);
}

} // namespace

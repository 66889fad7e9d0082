#include "app/DataBackup.h"
#include "shared/TDM.h"
#include "shared/Environment.h"
#include "shared/db/Database.h"
#include "shared/db/PageConversion.h"
#include "shared/db/Query.h"
#include "support/Fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

/*
 * Opens the data module against installations in temporary directories and checks the result for a
 * missing, a wrongly keyed, an empty and a good database. The program folder and the current
 * settings are shared by the whole process, so they are set before open(), and the tests that
 * change the folder clear it again at their end.
 */
#include "shared/TDM.h"
#include "shared/Environment.h"
#include "shared/InstallSettings.h"
#include "support/Fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace zorvik;

TEST(DataModule, MissingDatabaseCreatesNothing)
{
    QTemporaryDir dir;
    setProgramFolder(dir.path());
    TDM dm;
    QString err;
    EXPECT_EQ(dm.open(&err), TDM::OpenResult::Missing);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("zorvik.mdb"))));
    setProgramFolder(QString());
}

TEST(DataModule, WrongPasswordFails)
{
    QTemporaryDir dir;
    InstallSettings s = zorvik_test::makeInstallation(dir.path());
    setProgramFolder(dir.path());
    // The database was made with the old password; only the current settings get the new one, so
    // the two disagree.
    s.databasePassword = QStringLiteral("not the key");
    InstallSettings::setCurrent(s);
    TDM dm;
    QString err;
    EXPECT_EQ(dm.open(&err), TDM::OpenResult::Failed);
    EXPECT_FALSE(err.isEmpty());
    setProgramFolder(QString());
}

// An empty zorvik.mdb ends the program at start with the reason; the engine
// would otherwise take it for a new, empty database.
TEST(DataModule, EmptyDatabaseFileFailsWithTheReason)
{
    QTemporaryDir dir;
    InstallSettings s = zorvik_test::makeInstallation(dir.path());
    InstallSettings::setCurrent(s);
    setProgramFolder(dir.path());
    QFile::resize(dir.filePath(QStringLiteral("zorvik.mdb")), 0);
    TDM dm;
    QString err;
    EXPECT_EQ(dm.open(&err), TDM::OpenResult::Failed);
    EXPECT_TRUE(err.startsWith(QStringLiteral("数据库文件已损坏："))) << err.toStdString();
    EXPECT_FALSE(dm.connected());
    // Still 0 bytes: the failed open() must not have turned the file into a new database.
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("zorvik.mdb"))).size(), 0);
    setProgramFolder(QString());
}

class DataModuleFixture : public zorvik_test::Fixture {};

TEST_F(DataModuleFixture, OpensTheInstalledDatabase)
{
    EXPECT_TRUE(dm().connected());
    EXPECT_TRUE(Database::opensWithKey(dbPath(), settings().databasePassword));
    EXPECT_FALSE(Database::opensWithoutKey(dbPath()));
}

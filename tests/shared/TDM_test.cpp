#include "shared/TDM.h"
#include "shared/Environment.h"
#include "shared/InstallSettings.h"
#include "support/Fixture.h"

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
    s.databasePassword = QStringLiteral("not the key");
    InstallSettings::setCurrent(s);
    TDM dm;
    QString err;
    EXPECT_EQ(dm.open(&err), TDM::OpenResult::Failed);
    EXPECT_FALSE(err.isEmpty());
    setProgramFolder(QString());
}

class DataModuleFixture : public zorvik_test::Fixture {};

TEST_F(DataModuleFixture, OpensTheInstalledDatabase)
{
    EXPECT_TRUE(dm().connected());
    EXPECT_TRUE(Database::opensWithKey(dbPath(), settings().databasePassword));
    EXPECT_FALSE(Database::opensWithoutKey(dbPath()));
}

/*
 * Checks how one stored setting text becomes a background picture path and a backup folder, and
 * how the backup file is named by date.
 */
#include "app/SettingsPaths.h"
#include "shared/Environment.h"

#include <gtest/gtest.h>

using namespace zorvik;

TEST(SettingsPaths, NotSetMeansTheDefaults)
{
    setProgramFolder(QStringLiteral("/opt/zorvik"));
    // The picture keeps only what follows the last separator, so ../../etc/x.jpg stays inside
    // pic/. The backup folder is kept whole and ends in one slash.
    const struct {
        const char* stored;
        const char* picture;
        const char* backup;
    } cases[] = {
        {"", "/opt/zorvik/background.jpg", "/opt/zorvik/backup/"},
        {"731", "/opt/zorvik/background.jpg", "/opt/zorvik/backup/"},
        {"hall.jpg", "/opt/zorvik/pic/hall.jpg", "hall.jpg/"},
        {"/srv/bak/", "/opt/zorvik/pic/", "/srv/bak/"},
        {"/srv/bak", "/opt/zorvik/pic/bak", "/srv/bak/"},
        {"D:\\bak\\", "/opt/zorvik/pic/", "D:\\bak/"},
        {"../../etc/x.jpg", "/opt/zorvik/pic/x.jpg", "../../etc/x.jpg/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(backgroundPicturePath(QString::fromLatin1(c.stored)), QString::fromLatin1(c.picture));
        EXPECT_EQ(exitBackupFolder(QString::fromLatin1(c.stored)), QString::fromLatin1(c.backup));
    }
    EXPECT_EQ(exitBackupFile(QStringLiteral("/srv/bak"), QDate(2026, 3, 7)), QStringLiteral("/srv/bak/Bak20260307.mdb"));
    // The program folder outlives this test, so it is cleared for later ones.
    setProgramFolder(QString());
}

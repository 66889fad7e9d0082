/*
 * Turns the stored picture and backup settings into usable paths, falling back to the program
 * folder where a setting counts as not set.
 */
#include "app/SettingsPaths.h"

#include "app/Backup.h"
#include "shared/Environment.h"

namespace zorvik {

bool isUnsetPath(const QString& stored)
{
    return stored.isEmpty() || stored == QStringLiteral("731");
}

QString backgroundPicturePath(const QString& picpath)
{
    if (isUnsetPath(picpath))
        return programPath(QStringLiteral("background.jpg"));
    QString name = picpath;
    // The later separator of either kind wins: "C:\a/b.jpg" gives "b.jpg". With neither, both
    // searches return -1 and mid(0) keeps the whole name.
    const qsizetype cut = qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    name = name.mid(cut + 1);
    return programPath(QStringLiteral("pic/") + name);
}

QString exitBackupFolder(const QString& backpath)
{
    if (isUnsetPath(backpath))
        return programPath(QStringLiteral("backup/"));
    QString folder = backpath;
    // A final backslash is exchanged for a slash: "D:\bak\" becomes "D:\bak/".
    if (folder.endsWith(u'\\'))
        folder.chop(1);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString exitBackupFile(const QString& folder, const QDate& date)
{
    QString f = folder;
    if (!f.endsWith(u'/'))
        f += u'/';
    return f + dailyBackupName(date);
}

} // namespace zorvik

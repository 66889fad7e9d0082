#include "app/Installation.h"

#include "shared/InstallSettings.h"
#include "shared/PasswordCipher.h"
#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "shared/db/SchemaUpgrade.h"
#include "shared/db/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zorvik {

bool ensureSettingsFile(const QString& programFolder, InstallSettings* out, QString* error)
{
    const QString path = QDir(programFolder).filePath(InstallSettings::fileName());
    if (QFileInfo::exists(path))
        return InstallSettings::load(path, out, error);
    // Fresh secrets could never open the database that is already there.
    const QString db = QDir(programFolder).filePath(QStringLiteral("zorvik.mdb"));
    if (QFileInfo::exists(db)) {
        if (error)
            *error = QStringLiteral("%1 exists without its settings file %2: put the library's own settings file "
                                    "back; new secrets cannot open that database")
                         .arg(db, path);
        return false;
    }
    return InstallSettings::createNew(path, out, error);
}

bool buildDatabase(const QString& path, const InstallSettings& settings, const QString& schemaSql,
                   const QString& rowsSql, QString* error)
{
    if (QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("%1 exists already").arg(path);
        return false;
    }
    // Built beside the target and renamed at the end, so that a failure never
    // leaves a half-made database under the real name.
    const QString temp = path + QStringLiteral(".new");
    QFile::remove(temp);
    try {
        Database db;
        db.create(temp, settings.databasePassword);
        {
            Transaction t(db);
            db.execScript(schemaSql);
            db.execScript(rowsSql);
            // The schema script holds every upgrade step's object already.
            db.execScript(QStringLiteral("PRAGMA user_version = %1").arg(programSchemaVersion()));
            // The pass phrase is random per installation, so the super user's
            // password can only be enciphered here, not shipped in the rows.
            requireChanged(execSql(db, QStringLiteral("update pass set pwd=:pwd where czy=:czy"),
                                   {{QStringLiteral("pwd"),
                                     encipherPassword(settings.initialPassword, settings.cipherPassPhrase)},
                                    {QStringLiteral("czy"), QStringLiteral("系统管理员")}}),
                           QStringLiteral("the shipped rows hold no super user"));
            t.commit();
        }
        db.close();
    } catch (const DbError& e) {
        QFile::remove(temp);
        if (error)
            *error = e.text();
        return false;
    }
    if (!QFile::rename(temp, path)) {
        QFile::remove(temp);
        if (error)
            *error = QStringLiteral("cannot rename %1 to %2").arg(temp, path);
        return false;
    }
    return true;
}

} // namespace zorvik

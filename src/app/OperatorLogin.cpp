/*
 * Reads operator rows of table pass for the login and makes the program's work folders. Both
 * password checks fetch the stored text through storedPassword; one hands it to passwordMatches
 * with the typed text, the other deciphers it and compares the plain text. A missing operator
 * gives false just as a wrong password does, so the caller cannot tell the two apart.
 */
#include "app/OperatorLogin.h"

#include "shared/Environment.h"
#include "shared/PasswordCipher.h"
#include "shared/db/Query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>

namespace zorvik {

namespace {
// The stored password of an operator; false when there is no such row.
bool storedPassword(Database& db, const QString& operatorName, QString* stored)
{
    Query q(&db);
    q.setSql(QStringLiteral("select pwd from pass where czy = :czy"));
    q.setParam(QStringLiteral("czy"), trimBlanks(operatorName));
    q.open();
    if (q.eof())
        return false;
    *stored = q.text(QStringLiteral("pwd"));
    return true;
}
} // namespace

QStringList operatorNames(Database& db)
{
    Query q(&db);
    q.setSql(QStringLiteral("select czy from pass order by id"));
    q.open();
    QStringList names;
    for (; !q.eof(); q.next())
        names << q.text(QStringLiteral("czy"));
    return names;
}

bool operatorPasswordMatches(Database& db, const QString& operatorName, const QString& typed,
                             const QString& passPhrase)
{
    QString stored;
    if (!storedPassword(db, operatorName, &stored))
        return false;
    return passwordMatches(typed, stored, passPhrase);
}

bool operatorHasInitialPassword(Database& db, const QString& operatorName, const QString& passPhrase,
                                const QString& initialPassword)
{
    QString stored, plain;
    if (!storedPassword(db, operatorName, &stored) || !decipherPassword(stored, passPhrase, &plain))
        return false;
    // An empty initial password matches nothing; without this test a stored password that
    // deciphers to empty text would count as the initial one.
    return !initialPassword.isEmpty() && plain == initialPassword;
}

bool ensureProgramFolders(QString* error)
{
    for (const char* name : {"backup", "pic"}) {
        const QString path = programPath(QString::fromLatin1(name));
        if (QFileInfo(path).isDir())
            continue;
        // EEXIST passes because another process may make the folder between the isDir test and
        // this call.
        if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0 && errno != EEXIST) {
            if (error)
                *error = QStringLiteral("无法创建文件夹“%1”：%2").arg(QDir::toNativeSeparators(path), fileErrorMessage(errno));
            return false;
        }
    }
    return true;
}

} // namespace zorvik

#pragma once

#include <QDate>
#include <QString>

namespace zorvik {

// zvset.picpath and zvset.backpath count as not set when empty or "731".
bool isUnsetPath(const QString& stored);

// The main window's background: background.jpg in the program folder when
// picpath is not set, else the named file in the folder "pic". Only the file
// name of picpath is used, so a stored value cannot point outside "pic".
QString backgroundPicturePath(const QString& picpath);

// The folder of the exit backup: backpath as stored, or "backup" in the
// program folder when it is not set. Ends with a separator.
QString exitBackupFolder(const QString& backpath);

// The folder joined with Bak<yyyymmdd>.mdb.
QString exitBackupFile(const QString& folder, const QDate& date);

} // namespace zorvik

#pragma once

#include "app/Backup.h"
#include "shared/db/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace zorvik {

class TDM;

// A restore failed and the old database could not be opened again either:
// the program cannot go on and ends after saying so.
class DatabaseLost : public DbError {
public:
    using DbError::DbError;
};

// A stored backpath holding this marker means that no folder has been chosen.
inline const QString kNoBackupFolderMarker = QStringLiteral("731");
// Refusal of a file that is not one of this system's backups.
inline const QString kInvalidBackupMessage = QStringLiteral("准备恢复的备份数据文件可能不合法，不能恢复！");

// The program's own backup folder, ending in "/".
QString defaultBackupFolder();
// The folder the backup window offers: only the marker means the default; any
// other stored value, an empty one included, is shown as it is.
QString backupWindowFolder(const QString& storedBackpath);
// The folder of the exit backup: empty or the marker means the default.
QString exitBackupFolder(const QString& storedBackpath);
// Creates the folder when it is the program's own backup folder, which
// belongs to the installation; any other folder is left as it is.
void prepareProgramBackupFolder(const QString& folder);
// folder + "Bak<yyyymmdd>.mdb" (a separator is put between them if missing).
QString dailyBackupPath(const QString& folder, const QDate& date);

// Backs the open database up into folder as the day's file and returns its
// path. An earlier file of that name stays until the new copy is complete and
// verified. Only the program's own backup folder is created when missing.
// Uses the connection from the calling thread; progress hears the pages
// copied there. Throws DbError.
QString backupIntoFolder(TDM& dm, const QString& folder, const QDate& date, const CopyProgress& progress = {});

// A step of the restore that lasts (the check of every page of the chosen
// file, its copy), run to its end by a LongStepRunner: on another thread,
// with its progress shown, or in place. The check counts nothing; the copy
// counts its bytes written and read back.
using LongStep = std::function<void(const CopyProgress& progress)>;
using LongStepRunner = std::function<void(const LongStep& step)>;

// Every table a database of this system holds.
const QStringList& systemTables();
// True for a file other than the live database that opens with key, holds
// every table of this system and is no newer than this program. A quick check:
// the restore reads every page before it goes on.
bool isRestorableBackup(const QString& path, const QString& key);
// Both paths name the same file on disk (links and relative forms included).
bool isSameFile(const QString& a, const QString& b);

// The name for a safety copy taken on date: backup/Zv<mmdd>_bak.mdb, or with a
// number after the stem when that name is taken, so that no file is replaced.
QString freeSafetyCopyPath(const QDate& date);

// Replaces zorvik.mdb by the chosen backup. Checks every page of the chosen
// file first (nothing is touched when it is refused), closes the connection,
// calls afterClose, copies the chosen file beside zorvik.mdb, proven by its
// bytes to be the file that was checked, keeps the closed live file under a
// free safety-copy name in the backup folder (a second name, no copy, where
// the folder is on the same disk) and renames the copy over zorvik.mdb. On
// any failure the connection is opened on the old database again and DbError
// is thrown; DatabaseLost when that fails too. Returns the safety copy's path;
// the connection is then open on the restored data. The check and the copy
// run through runLong (in place when empty); the connection is closed and
// opened again on the calling thread only.
QString restoreDatabase(TDM& dm, const QString& chosen, const QDate& date,
                        const std::function<void()>& afterClose = {}, const LongStepRunner& runLong = {});

// Removes what a killed backup or restore left: the program's own temporary
// copies (and their journals) in the program folder, its backup folder and
// the stored backup folder, empty safety-copy names it had claimed, and a
// safety-copy name that is still a second name of zorvik.mdb (a restore
// killed before its copy went live). Files changed in the last minutes may
// belong to a copy of the program that is still at work and are kept; the
// second name cannot, as only the copy that holds the database makes one.
// Returns the paths removed.
QStringList removeLeftoverFiles(const QString& storedBackpath);

} // namespace zorvik

/*
 * Gives each test a temporary installation and opens it as the global DM, then takes both down
 * again. SetUp() fills the process-wide settings, date, operator and pass phrase before the data
 * module opens, and TearDown() releases the module before its folder. The free functions build the
 * installation, copy templates, write a database with small cipher pages and wait for asynchronous
 * work.
 */
#include "support/Fixture.h"

#include "app/Installation.h"
#include "shared/TDM.h"
#include "shared/Environment.h"
#include "shared/db/Query.h"
#include "shared/db/Database.h"
#include <sqlcipher/sqlite3.h>
#include "shared/state.h"

#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

using namespace zorvik;

namespace zorvik_test {

QString sourcePath(const QString& relative)
{
    return QStringLiteral(ZORVIK_SOURCE_DIR "/") + relative;
}

void installReportTemplates(const QString& folder)
{
    const QDir source(sourcePath(QStringLiteral("data/report")));
    QDir(folder).mkpath(QStringLiteral("report"));
    // QFile::copy() does not overwrite, so a template already in the folder is reported as a
    // failure.
    for (const QString& f : source.entryList({QStringLiteral("*.fr3")}, QDir::Files))
        if (!QFile::copy(source.filePath(f), QDir(folder).filePath(QStringLiteral("report/") + f)))
            ADD_FAILURE() << "cannot copy " << f.toStdString();
}

// An unreadable file gives a null string and no message of its own.
static QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

InstallSettings makeInstallation(const QString& folder)
{
    InstallSettings s;
    QString err;
    if (!ensureSettingsFile(folder, &s, &err))
        ADD_FAILURE() << err.toStdString();
    const QString db = QDir(folder).filePath(QStringLiteral("zorvik.mdb"));
    // A database already in the folder is kept, and only a missing one is built from the schema
    // and the rows.
    if (!QFile::exists(db)
        && !buildDatabase(db, s, readText(sourcePath(QStringLiteral("data/schema.sql"))),
                          readText(sourcePath(QStringLiteral("data/rows.sql"))), &err))
        ADD_FAILURE() << err.toStdString();
    return s;
}

void Fixture::SetUp()
{
    dir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir_->isValid());
    settings_ = makeInstallation(dir_->path());
    setProgramFolder(dir_->path());
    InstallSettings::setCurrent(settings_);
    setToday(QDate(2026, 12, 17));
    CurrentOperator = QStringLiteral("系统管理员");
    CipherPassPhrase = settings_.cipherPassPhrase;
    dm_ = std::make_unique<TDM>();
    QString err;
    // A failed assertion leaves SetUp() here, so DM is set only for a module that opened.
    // TearDown() still runs then and copes with an empty dm_.
    ASSERT_EQ(dm_->open(&err), TDM::OpenResult::Ok) << err.toStdString();
    DM = dm_.get();
}

void Fixture::TearDown()
{
    // DM is cleared first so that it never points to a destroyed module. The folder goes last,
    // because the module works on the database inside it.
    DM = nullptr;
    dm_.reset();
    setToday(QDate());
    setProgramFolder(QString());
    clearSharedTexts();
    dir_.reset();
}

QString Fixture::folder() const { return programFolder(); }
QString Fixture::dbPath() const { return programPath(QStringLiteral("zorvik.mdb")); }

int Fixture::exec(const QString& sql, const QVariantMap& params) { return execSql(dm_->FDCon1, sql, params); }
QVariant Fixture::scalar(const QString& sql, const QVariantMap& params)
{
    return zorvik::scalar(dm_->FDCon1, sql, params);
}

} // namespace zorvik_test

namespace zorvik_test {

void writeLegacyPageCopy(zorvik::Database& db, const QString& target, const QString& key)
{
    // The connection cannot create files: the attached one must exist.
    QFile empty(target);
    // NewOnly makes this fail when the target exists, so no file is overwritten.
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    empty.close();
    sqlite3_stmt* st = nullptr;
    // Binding path and key spares quoting them in the SQL.
    ASSERT_EQ(sqlite3_prepare_v2(db.handle(), "ATTACH DATABASE ?1 AS legacy KEY ?2", -1, &st, nullptr), SQLITE_OK);
    const QByteArray t = QFile::encodeName(target), k = key.toUtf8();
    // SQLITE_STATIC means SQLite keeps no copy: t and k must outlive the statement.
    sqlite3_bind_text(st, 1, t.constData(), t.size(), SQLITE_STATIC);
    sqlite3_bind_text(st, 2, k.constData(), k.size(), SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    // sqlcipher_export() does not carry over user_version, so it is read here and set on the copy
    // by hand.
    const int version = zorvik::scalar(db, QStringLiteral("PRAGMA user_version")).toInt();
    // The page size has to be set before the export writes the first page of the attached file.
    db.execScript(QStringLiteral("PRAGMA legacy.cipher_page_size = 1024; SELECT sqlcipher_export('legacy');"
                                 "PRAGMA legacy.user_version = %1; DETACH DATABASE legacy")
                      .arg(version));
    ASSERT_EQ(zorvik::Database::filePageSize(target, key), zorvik::Database::legacyPageSize);
}

} // namespace zorvik_test

namespace zorvik_test {

bool waitUntil(const std::function<bool()>& done)
{
    // The bound only keeps a broken test from hanging the run.
    QDeadlineTimer bound(60000);
    // A condition that already holds returns true without running any events. The bound is checked
    // only between rounds, so it cannot interrupt a done() that blocks.
    while (!done()) {
        if (bound.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

} // namespace zorvik_test

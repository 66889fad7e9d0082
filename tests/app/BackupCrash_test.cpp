// Kills a process in the middle of a backup or a restore, again and again at
// random moments, and checks that zorvik.mdb (and the day's backup file)
// always opens with the key and holds either the old or the new data.

#include "app/Backup.h"
#include "app/DataBackup.h"
#include "shared/InstallSettings.h"
#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "support/Fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

using namespace zorvik;

namespace {

const QString kTool = QStringLiteral(ZORVIK_BINARY_DIR "/backupcrash");
const QDate kDate(2026, 12, 17);
constexpr int kRuns = 50;
constexpr int kBooks = 15000;

class BackupCrashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo(kTool).isExecutable()) << "build the tool first: " << kTool.toStdString();
        ASSERT_TRUE(dir.isValid());
        tpl = dir.filePath(QStringLiteral("tpl"));
        QDir().mkpath(tpl);
        key = zorvik_test::makeInstallation(tpl).databasePassword;
        {
            Database db;
            db.open(tpl + QStringLiteral("/zorvik.mdb"), key);
            execSql(db, QStringLiteral("INSERT INTO book (tsbh, nrty) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                       "SELECT i + 1 FROM n WHERE i < :n) SELECT 'T' || i, hex(randomblob(150)) FROM n"),
                    {{QStringLiteral(":n"), kBooks}});
            execSql(db, QStringLiteral("UPDATE zvset SET title = 'old'"));
        }
        // The backup to restore: the same books, another title.
        newer = dir.filePath(QStringLiteral("Bak_new.mdb"));
        ASSERT_TRUE(QFile::copy(tpl + QStringLiteral("/zorvik.mdb"), newer));
        Database db;
        db.open(newer, key);
        execSql(db, QStringLiteral("UPDATE zvset SET title = 'new'"));
    }

    // A fresh program folder holding the template's files, in place of the last run's.
    QString freshFolder()
    {
        const QString f = dir.filePath(QStringLiteral("run"));
        QDir(f).removeRecursively();
        QDir().mkpath(f);
        for (const char* name : {"zorvik.mdb", "zorvik.ini"})
            QFile::copy(tpl + u'/' + QLatin1String(name), f + u'/' + QLatin1String(name));
        return f;
    }

    // The title of a database file, or why it cannot be read.
    QString titleOf(const QString& path)
    {
        try {
            Database db;
            db.open(path, key);
            if (scalar(db, QStringLiteral("SELECT count(*) FROM book")).toInt() != kBooks)
                return QStringLiteral("<books missing>");
            return scalar(db, QStringLiteral("SELECT title FROM zvset")).toString();
        } catch (const DbError& e) {
            return QStringLiteral("<unreadable: %1>").arg(e.text());
        }
    }

    // Runs the tool; once the database is open, lets it work for delayUs and
    // kills it (a negative delay lets it finish). Returns the time from "ready"
    // to its end.
    qint64 run(const QStringList& args, qint64 delayUs)
    {
        QProcess p;
        p.start(kTool, args);
        EXPECT_TRUE(p.waitForStarted());
        while (!p.canReadLine() && p.state() == QProcess::Running)
            p.waitForReadyRead(20000);
        EXPECT_EQ(p.readLine().trimmed(), QByteArray("ready")) << p.readAllStandardError().toStdString();
        QElapsedTimer t;
        t.start();
        if (delayUs >= 0) {
            QThread::usleep(static_cast<unsigned long>(delayUs));
            p.kill();
        }
        p.waitForFinished(30000);
        if (delayUs < 0)
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return t.nsecsElapsed() / 1000;
    }

    // Calibrates on one undisturbed run, then kills kRuns runs at random
    // moments over the whole work and a little beyond it.
    template <typename Prepare, typename Check>
    void killRepeatedly(const QString& operation, Prepare prepare, Check check)
    {
        QStringList calib = prepare(-1);
        const qint64 full = run(calib, -1);
        check(-1, true);
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator rng(seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", undisturbed run " + std::to_string(full) + " us");
        for (int i = 0; i < kRuns; ++i) {
            const QStringList args = prepare(i);
            const qint64 delay = static_cast<qint64>(rng.bounded(static_cast<quint32>(full * 13 / 10 + 1)));
            run(args, delay);
            SCOPED_TRACE(operation.toStdString() + " killed after " + std::to_string(delay) + " us");
            check(i, false);
            if (HasFailure())
                return;
        }
    }

    QTemporaryDir dir;
    QString tpl;
    QString newer;
    QString key;
};

TEST_F(BackupCrashTest, KillingABackupLeavesTheDatabaseAndTheEarlierFile)
{
    const QString bak = dailyBackupName(kDate);
    QString folder, target;
    int earlier = 0, replaced = 0;
    killRepeatedly(
        QStringLiteral("backup"),
        [&](int) {
            folder = freshFolder();
            target = folder + QStringLiteral("/bk/");
            QDir().mkpath(target);
            QFile::copy(newer, target + bak); // the day's earlier backup
            return QStringList{QStringLiteral("backup"), folder, target, kDate.toString(Qt::ISODate)};
        },
        [&](int, bool finished) {
            EXPECT_EQ(titleOf(folder + QStringLiteral("/zorvik.mdb")), QStringLiteral("old"));
            const QString t = titleOf(target + bak);
            EXPECT_TRUE(t == QStringLiteral("new") || t == QStringLiteral("old")) << t.toStdString();
            if (finished)
                EXPECT_EQ(t, QStringLiteral("old"));
            (t == QStringLiteral("new") ? earlier : replaced)++;
            EXPECT_FALSE(Database::opensWithoutKey(target + bak));
        });
    EXPECT_GT(earlier, 0);
    EXPECT_GT(replaced, 0);
}

TEST_F(BackupCrashTest, KillingARestoreLeavesTheOldOrTheNewDatabase)
{
    QString folder;
    int old = 0, restored = 0;
    killRepeatedly(
        QStringLiteral("restore"),
        [&](int) {
            folder = freshFolder();
            return QStringList{QStringLiteral("restore"), folder, newer, kDate.toString(Qt::ISODate)};
        },
        [&](int, bool finished) {
            const QString live = folder + QStringLiteral("/zorvik.mdb");
            const QString t = titleOf(live);
            EXPECT_TRUE(t == QStringLiteral("old") || t == QStringLiteral("new")) << t.toStdString();
            if (finished)
                EXPECT_EQ(t, QStringLiteral("new"));
            (t == QStringLiteral("old") ? old : restored)++;
            EXPECT_EQ(titleOf(newer), QStringLiteral("new"));
            // Once the restored file is live, the old one is kept as the
            // safety copy, a file of its own.
            if (t == QStringLiteral("new")) {
                const QString safety = folder + QStringLiteral("/backup/Zv1217_bak.mdb");
                EXPECT_EQ(titleOf(safety), QStringLiteral("old"));
                EXPECT_FALSE(isSameFile(safety, live));
            }
        });
    EXPECT_GT(old, 0);
    EXPECT_GT(restored, 0);
}

} // namespace

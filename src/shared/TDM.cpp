/*
 * Opens and closes the database connection and the queries bound to it, on the calling thread or
 * on one of its own. Both ways go through openFile(), which converts old pages if it must,
 * upgrades the schema and turns a DbError into a result and a text. The background thread leaves
 * its outcome in result_ and error_ and queues finishOpening(), which joins it and emits ended().
 */
#include "shared/TDM.h"

#include "shared/Environment.h"
#include "shared/InstallSettings.h"
#include "shared/db/PageConversion.h"
#include "shared/db/SchemaUpgrade.h"

#include "shared/Hourglass.h"

#include <QEventLoop>
#include <QFileInfo>
#include <sqlcipher/sqlite3.h>

namespace zorvik {

TDM::TDM()
    : FDQuery8(&FDCon1), FDQuery9(&FDCon1), FDQy_Temp(&FDCon1), FDQuery1(&FDCon1), FDQuery7(&FDCon1),
      FDQy_Book(&FDCon1), FDQy_Reader(&FDCon1), FDQy_Qikan(&FDCon1), FDQy_Fakuan(&FDCon1), FDTable1(FDCon1)
{
}

TDM::~TDM() { disconnect(); }

namespace {
std::function<void()>& openingHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

void TDM::setOpeningHook(std::function<void()> hook) { openingHook() = std::move(hook); }

QString TDM::databasePath() { return programPath(QStringLiteral("zorvik.mdb")); }

TDM::OpenResult TDM::open(QString* error)
{
    const QString path = databasePath();
    if (!QFileInfo(path).isFile())
        return OpenResult::Missing;
    disconnect();
    return openFile(path, InstallSettings::current().databasePassword, error);
}

TDM::OpenResult TDM::openFile(const QString& path, const QString& key, QString* error)
{
    if (!QFileInfo(path).isFile())
        return OpenResult::Missing;
    try {
        try {
            FDCon1.open(path, key);
        } catch (const DbError& e) {
            // Each keying costs a key derivation: a file of 1 KB pages is
            // looked for only when the file does not open as it is.
            if ((e.code() & 0xff) != SQLITE_NOTADB)
                throw;
            // A DbError from here or from the second open() leaves this handler for the outer
            // catch and ends as Failed.
            convertLegacyPages(path, key);
            FDCon1.open(path, key);
        }
        upgradeSchema(FDCon1);
        // Reached only when the upgrade has gone through: if it throws, the copy stays.
        dropPageConversionSafetyCopy(path);
    } catch (const DbError& e) {
        FDCon1.close();
        if (error)
            *error = e.text();
        return OpenResult::Failed;
    }
    return OpenResult::Ok;
}

void TDM::openInBackground()
{
    disconnect();
    // Read here: the settings and the program folder belong to this thread.
    const QString path = databasePath();
    const QString key = InstallSettings::current().databasePassword;
    pending_ = true;
    opener_ = std::thread([this, path, key] {
        if (const std::function<void()> hook = openingHook())
            hook();
        result_ = openFile(path, key, &error_);
        // Queued because a thread cannot join itself.
        QMetaObject::invokeMethod(&opening, [this] { finishOpening(); }, Qt::QueuedConnection);
    });
}

void TDM::finishOpening()
{
    // A disconnect() may have collected the thread already.
    if (!pending_)
        return;
    opener_.join();
    // Cleared before the signal, as waitForOpen() tests it once its loop has quit.
    pending_ = false;
    emit opening.ended();
}

bool TDM::waitForOpen()
{
    if (pending_) {
        Hourglass wait;
        QEventLoop loop;
        QObject::connect(&opening, &OpeningSignal::ended, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Still pending means the loop quit for another reason, such as the program ending; the
    // connection, perhaps in use by the thread, is then not asked.
    return !pending_ && connected();
}

TDM::OpenResult TDM::openResult(QString* error) const
{
    if (error)
        *error = error_;
    return result_;
}

void TDM::closeAllQueries()
{
    for (Query* q : {&FDQuery8, &FDQuery9, &FDQy_Temp})
        q->close();
    for (QueryModel* m : {&FDQuery1, &FDQuery7, &FDQy_Book, &FDQy_Reader, &FDQy_Qikan, &FDQy_Fakuan})
        m->deactivate();
    FDCon1.finishStatements();
}

void TDM::disconnect()
{
    // The thread works on FDCon1 until it ends, so it is waited out before the connection is
    // touched.
    if (opener_.joinable())
        opener_.join();
    pending_ = false;
    closeAllQueries();
    FDCon1.close();
}

} // namespace zorvik

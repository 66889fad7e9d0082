#pragma once

#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "shared/db/QueryModel.h"
#include "shared/db/TableWriter.h"

#include <QObject>
#include <functional>
#include <thread>

namespace zorvik {

// Says on the interface thread that an opening begun in the background has ended.
class OpeningSignal : public QObject {
    Q_OBJECT
signals:
    void ended();
};

// The data module: the one connection and the shared queries every window uses.
class TDM {
public:
    TDM();
    ~TDM();

    enum class OpenResult { Ok, Missing, Failed };
    // Opens zorvik.mdb in the program folder with the installation's password
    // and brings its schema up to the program's (SchemaUpgrade.h).
    // Missing: no file (none is created). Failed: *error says why; the
    // connection is then closed.
    OpenResult open(QString* error);

    // open() on a thread of its own, so that the key derivation (tens of
    // milliseconds) and the schema check run while the login window is built
    // and shown. Until `opening` has said ended(), nothing but waitForOpen()
    // and openPending() may touch the connection; the result is then read
    // with openResult().
    void openInBackground();
    bool openPending() const { return pending_; }
    // Waits for an opening begun in the background, the windows answering
    // meanwhile under the hourglass. True when the database is open; false
    // when the opening failed or the program is ending.
    bool waitForOpen();
    OpenResult openResult(QString* error) const;
    OpeningSignal opening;
    // Runs on the opening's thread before the file is touched (tests hold the
    // opening back with it).
    static void setOpeningHook(std::function<void()> hook);
    void disconnect();
    bool connected() const { return FDCon1.isOpen(); }
    static QString databasePath();

    // Finishes every shared query, so the connection can be closed or vacuumed.
    void closeAllQueries();

    Database FDCon1;
    // Scratch statements.
    Query FDQuery8;
    Query FDQuery9;
    Query FDQy_Temp;
    // The grid queries: shown by the list, browse and chooser windows and
    // rewritten by the search dialogs.
    QueryModel FDQuery1;
    QueryModel FDQuery7;
    QueryModel FDQy_Book;
    QueryModel FDQy_Reader;
    QueryModel FDQy_Qikan;
    QueryModel FDQy_Fakuan;
    TableWriter FDTable1;

private:
    OpenResult openFile(const QString& path, const QString& key, QString* error);
    void finishOpening();

    std::thread opener_;
    bool pending_ = false;
    OpenResult result_ = OpenResult::Failed;
    QString error_;
};

// The single instance, created at start after the single-instance guard.
inline TDM* DM = nullptr;

} // namespace zorvik

#pragma once

#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "shared/db/QueryModel.h"
#include "shared/db/TableWriter.h"

namespace zorvik {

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
    void disconnect();
    bool connected() const { return FDCon1.isOpen(); }
    QString databasePath() const;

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
};

// The single instance, created at start after the single-instance guard.
inline TDM* DM = nullptr;

} // namespace zorvik

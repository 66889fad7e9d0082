#pragma once

#include "catalogue/lookup/LookupParsers.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace zorvik {

class Database;
class LookupTransport;

// LookupAddress1 answers the first search, LookupAddress2 the second search
// and every record fetch.
struct LookupAddresses {
    QString first, second;
    static LookupAddresses fromSettings();
    // The settings keys of the addresses left empty.
    QStringList missingKeys() const;
};

// Fetches a chosen hit's record into the result; throws LookupError.
using HitFetch = std::function<void(const LookupHit&)>;
// Lets the operator choose among the hits and calls the fetch for the
// choice; returns without a call when the list is closed.
using HitChooser = std::function<void(const QList<LookupHit>&, const HitFetch&)>;

// The stage sequences. The result is filled as the pages arrive, so after a
// LookupError it holds what was found so far; an empty title means nothing
// was found. The pages pass through LookupPage1-3.
void lookupBook(LookupTransport& http, const LookupAddresses& at, const QString& isbn, BookRecord& out,
                const HitChooser& choose, const LookupProgress& progress = {});
// `db` gives the class name of the class number found (none: no name).
void lookupPeriodical(LookupTransport& http, const LookupAddresses& at, const QString& issn, PeriodicalRecord& out,
                      QString& className, Database* db, const HitChooser& choose,
                      const LookupProgress& progress = {});

// The name of class `code` in booklb: exact, else by its first two
// characters when it has three or more; first row by id.
QString periodicalClassName(Database& db, const QString& code);

} // namespace zorvik

/*
 * Looks up a book or periodical in an online catalogue in two stages and fills the caller's record
 * as results arrive. Both entry points build a StageRules and hand it to runStages, which posts
 * the first search, takes a single hit from it, and goes on to the second search when that gave no
 * title. Pages are requested and stored on the calling thread, then copied into parses that run on
 * a worker. LookupPage1 and LookupPage3 carry the pages from the fetching steps to parseFull, so
 * both must be set before it is called.
 */
#include "catalogue/lookup/LookupEngine.h"

#include "catalogue/lookup/LookupHttp.h"
#include "catalogue/lookup/LookupText.h"
#include "catalogue/lookup/LookupWorker.h"
#include "shared/InstallSettings.h"
#include "shared/db/Query.h"
#include "shared/state.h"

namespace zorvik {

namespace {

using F = QPair<QString, QString>;

FormFields searchForm(const char* code, const QString& text, const char* base)
{
    return {F(QStringLiteral("func"), QStringLiteral("find-b")), F(QStringLiteral("find_code"), QLatin1String(code)),
            F(QStringLiteral("request"), text), F(QStringLiteral("local_base"), QLatin1String(base))};
}

// The format picks the page: 999 is read as the full record, 037 as its price page.
FormFields recordForm(const QString& setNumber, int entry, const char* format)
{
    return {F(QStringLiteral("func"), QStringLiteral("full-set-set")), F(QStringLiteral("set_number"), setNumber),
            F(QStringLiteral("set_entry"), entryDigits(entry)), F(QStringLiteral("format"), QLatin1String(format))};
}

// The record and its price page of a hit; a set number that is not all
// digits is never sent.
bool fetchRecord(LookupTransport& http, const QString& address, const QString& setNumber, int entry)
{
    if (!allDigits(setNumber))
        return false;
    // This slot holds no page: it keeps the hit's set number, while slots 1 and 3 take its two
    // pages.
    LookupPage2 = setNumber;
    LookupPage1 = http.post(address, recordForm(setNumber, entry, "999"));
    LookupPage3 = http.post(address, recordForm(setNumber, entry, "037"));
    return true;
}

void step(const LookupProgress& progress, int position)
{
    if (progress)
        progress(position);
}

// What sets the two kinds apart; the stages are the same. The parses run off
// the interface thread; `afterFirst` runs on it (it may read the database).
template <typename Record>
struct StageRules {
    const char* firstCode;
    const char* secondCode;
    LookupKind kind;
    std::function<void(const QString& page, Record&, const LookupProgress&)> firstRecord;
    std::function<void(const QString& page, const QString& pricePage, Record&, const LookupProgress&)> fullRecord;
    // May be empty, as it is for books; runStages tests it before the call.
    std::function<void(Record&)> afterFirst;
};

// The count alone does not tell whether record was filled, since a single hit without a title
// block is left unparsed; taken does.
template <typename Record>
struct FirstAnswer {
    int count = 0;
    bool taken = false;
    Record record;
};

// A single hit fills setNumber, several fill hits, and no hit leaves both empty.
struct SecondAnswer {
    int count = 0;
    QString setNumber;
    QList<LookupHit> hits;
};

// The full record over what the record held so far.
template <typename Record>
Record parseFull(LookupTransport& http, const StageRules<Record>& rules, const Record& before,
                 const LookupProgress& progress)
{
    // The worker gets copies of the pages, the parser and the record, so it shares none of them
    // with the calling thread. Starting from the copy keeps the fields a full parse does not
    // write, such as a periodical's memo from the first search.
    return offThread<Record>(
        &http,
        [page = LookupPage1, price = LookupPage3, parse = rules.fullRecord, before](const LookupProgress& p) {
            Record r = before;
            parse(page, price, r, p);
            return r;
        },
        progress);
}

template <typename Record>
void runStages(LookupTransport& http, const LookupAddresses& at, const QString& key, Record& out,
               const StageRules<Record>& rules, const HitChooser& choose, const LookupProgress& progress)
{
    step(progress, 2);
    LookupPage1 = http.post(at.first, searchForm(rules.firstCode, key, "NLC01"));
    const FirstAnswer<Record> first = offThread<FirstAnswer<Record>>(
        &http,
        [page = LookupPage1, parse = rules.firstRecord](const LookupProgress& p) {
            FirstAnswer<Record> a;
            a.count = firstSearchCount(page);
            // A page can report one hit and still show no title, so the title block must carry
            // text before the page is parsed as a record.
            if (a.count == 1
                && !trimBlanks(GetStr(page, QStringLiteral("题名与责任"), QStringLiteral("出版项"))).isEmpty()) {
                a.taken = true;
                parse(page, a.record, p);
            }
            return a;
        },
        progress);
    if (first.taken) {
        out = first.record;
        if (rules.afterFirst)
            rules.afterFirst(out);
    }
    // Several first-search hits are never offered: the second search decides.
    if (first.count <= 1 && !trimBlanks(out.title).isEmpty())
        return;

    // Overwrites the first page. When this search has exactly one hit, its page is itself read as
    // the full record, and only the price page remains to be fetched.
    LookupPage1 = http.post(at.second, searchForm(rules.secondCode, key, "UCS01"));
    const SecondAnswer second = offThread<SecondAnswer>(&http, [page = LookupPage1, kind = rules.kind](const LookupProgress&) {
        SecondAnswer a;
        a.count = secondSearchCount(page);
        if (a.count == 1)
            a.setNumber = singleHitSetNumber(page);
        else if (a.count > 1)
            a.hits = parseHitList(page, a.count, kind);
        return a;
    });
    if (second.count == 1) {
        // A set number that is not all digits leaves the price page empty and the record is still
        // parsed, whereas fetchRecord gives up the whole hit.
        LookupPage3 = allDigits(second.setNumber) ? http.post(at.second, recordForm(second.setNumber, 1, "037")) : QString();
        out = parseFull(http, rules, out, progress);
    } else if (second.count > 1) {
        // The fetch refers to variables of this call, so the chooser has to use it before
        // returning and must not keep it.
        choose(second.hits, [&](const LookupHit& hit) {
            if (fetchRecord(http, at.second, trimBlanks(hit.setNumber), hit.entry))
                out = parseFull(http, rules, out, progress);
        });
    }
}

} // namespace

LookupAddresses LookupAddresses::fromSettings()
{
    const InstallSettings& s = InstallSettings::current();
    return {s.lookupAddress1, s.lookupAddress2};
}

// An address made up of blanks counts as empty and is reported too.
QStringList LookupAddresses::missingKeys() const
{
    QStringList keys;
    if (trimBlanks(first).isEmpty())
        keys << QStringLiteral("LookupAddress1");
    if (trimBlanks(second).isEmpty())
        keys << QStringLiteral("LookupAddress2");
    return keys;
}

void lookupBook(LookupTransport& http, const LookupAddresses& at, const QString& isbn, BookRecord& out,
                const HitChooser& choose, const LookupProgress& progress)
{
    const StageRules<BookRecord> rules{"ISB", "ISB", LookupKind::Book,
                                       [](const QString& page, BookRecord& r, const LookupProgress& p) {
                                           parseBookFirstSearch(page, r, p);
                                       },
                                       [](const QString& page, const QString& price, BookRecord& r,
                                          const LookupProgress& p) { parseBookFullRecord(page, price, r, p); },
                                       {}};
    runStages(http, at, isbn, out, rules, choose, progress);
}

void lookupPeriodical(LookupTransport& http, const LookupAddresses& at, const QString& issn, PeriodicalRecord& out,
                      QString& className, Database* db, const HitChooser& choose, const LookupProgress& progress)
{
    // The class name is looked up only for a record from the first search; when that search yields
    // none, className stays as the caller passed it.
    const StageRules<PeriodicalRecord> rules{
        "ISS", "WRD", LookupKind::Periodical,
        [](const QString& page, PeriodicalRecord& r, const LookupProgress&) { parsePeriodicalFirstSearch(page, r); },
        [](const QString& page, const QString& price, PeriodicalRecord& r, const LookupProgress& p) {
            // This parser reports no progress of its own, so the final position is sent here.
            parsePeriodicalFullRecord(page, price, r);
            step(p, 20);
        },
        [&](PeriodicalRecord& r) {
            // The transport lower-cases page text, so the class number is put back in capitals
            // before it is compared with booklb.
            const QString code = asciiUpper(trimBlanks(r.classCode));
            className = db && !code.isEmpty() ? periodicalClassName(*db, code) : QString();
            step(progress, 10);
        }};
    runStages(http, at, issn, out, rules, choose, progress);
}

QString periodicalClassName(Database& db, const QString& code)
{
    QVariant name = scalar(db, QStringLiteral("SELECT flmc FROM booklb WHERE flh = :c ORDER BY id LIMIT 1"),
                           {{QStringLiteral("c"), code}});
    // With code TP39 and no name under that number, this takes the row of lowest id among those
    // whose number begins with TP. A code of one or two characters gets the exact match only.
    if (name.isNull() && code.size() >= 3)
        name = scalar(db, QStringLiteral("SELECT flmc FROM booklb WHERE substr(flh, 1, 2) = :c ORDER BY id LIMIT 1"),
                      {{QStringLiteral("c"), code.left(2)}});
    return name.isNull() ? QString() : name.toString();
}

} // namespace zorvik

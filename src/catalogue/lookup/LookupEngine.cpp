#include "catalogue/lookup/LookupEngine.h"

#include "catalogue/lookup/LookupHttp.h"
#include "catalogue/lookup/LookupText.h"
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

// What sets the two kinds apart; the stages are the same.
template <typename Record>
struct StageRules {
    const char* firstCode;
    const char* secondCode;
    LookupKind kind;
    std::function<void(const QString& page, Record&)> firstRecord;
    std::function<void(const QString& page, const QString& pricePage, Record&)> fullRecord;
};

template <typename Record>
void runStages(LookupTransport& http, const LookupAddresses& at, const QString& key, Record& out,
               const StageRules<Record>& rules, const HitChooser& choose, const LookupProgress& progress)
{
    step(progress, 2);
    LookupPage1 = http.post(at.first, searchForm(rules.firstCode, key, "NLC01"));
    int count = firstSearchCount(LookupPage1);
    if (count == 1 && !trimBlanks(GetStr(LookupPage1, QStringLiteral("题名与责任"), QStringLiteral("出版项"))).isEmpty())
        rules.firstRecord(LookupPage1, out);
    // Several first-search hits are never offered: the second search decides.
    if (count <= 1 && !trimBlanks(out.title).isEmpty())
        return;

    LookupPage1 = http.post(at.second, searchForm(rules.secondCode, key, "UCS01"));
    count = secondSearchCount(LookupPage1);
    if (count == 1) {
        const QString set = singleHitSetNumber(LookupPage1);
        LookupPage3 = allDigits(set) ? http.post(at.second, recordForm(set, 1, "037")) : QString();
        rules.fullRecord(LookupPage1, LookupPage3, out);
    } else if (count > 1) {
        choose(parseHitList(LookupPage1, count, rules.kind), [&](const LookupHit& hit) {
            if (fetchRecord(http, at.second, trimBlanks(hit.setNumber), hit.entry))
                rules.fullRecord(LookupPage1, LookupPage3, out);
        });
    }
}

} // namespace

LookupAddresses LookupAddresses::fromSettings()
{
    const InstallSettings& s = InstallSettings::current();
    return {s.lookupAddress1, s.lookupAddress2};
}

void lookupBook(LookupTransport& http, const LookupAddresses& at, const QString& isbn, BookRecord& out,
                const HitChooser& choose, const LookupProgress& progress)
{
    const StageRules<BookRecord> rules{
        "ISB", "ISB", LookupKind::Book,
        [&](const QString& page, BookRecord& r) { parseBookFirstSearch(page, r, progress); },
        [&](const QString& page, const QString& price, BookRecord& r) { parseBookFullRecord(page, price, r, progress); }};
    runStages(http, at, isbn, out, rules, choose, progress);
}

void lookupPeriodical(LookupTransport& http, const LookupAddresses& at, const QString& issn, PeriodicalRecord& out,
                      QString& className, Database* db, const HitChooser& choose, const LookupProgress& progress)
{
    const StageRules<PeriodicalRecord> rules{
        "ISS", "WRD", LookupKind::Periodical,
        [&](const QString& page, PeriodicalRecord& r) {
            parsePeriodicalFirstSearch(page, r);
            const QString code = asciiUpper(trimBlanks(r.classCode));
            className = db && !code.isEmpty() ? periodicalClassName(*db, code) : QString();
            step(progress, 10);
        },
        [&](const QString& page, const QString& price, PeriodicalRecord& r) {
            parsePeriodicalFullRecord(page, price, r);
            step(progress, 20);
        }};
    runStages(http, at, issn, out, rules, choose, progress);
}

QString periodicalClassName(Database& db, const QString& code)
{
    QVariant name = scalar(db, QStringLiteral("SELECT flmc FROM booklb WHERE flh = :c ORDER BY id LIMIT 1"),
                           {{QStringLiteral("c"), code}});
    if (name.isNull() && code.size() >= 3)
        name = scalar(db, QStringLiteral("SELECT flmc FROM booklb WHERE substr(flh, 1, 2) = :c ORDER BY id LIMIT 1"),
                      {{QStringLiteral("c"), code.left(2)}});
    return name.isNull() ? QString() : name.toString();
}

} // namespace zorvik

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

} // namespace

LookupAddresses LookupAddresses::fromSettings()
{
    const InstallSettings& s = InstallSettings::current();
    return {s.lookupAddress1, s.lookupAddress2};
}

void lookupBook(LookupTransport& http, const LookupAddresses& at, const QString& isbn, BookRecord& out,
                const HitChooser& choose, const LookupProgress& progress)
{
    step(progress, 2);
    LookupPage1 = http.post(at.first, searchForm("ISB", isbn, "NLC01"));
    int count = firstSearchCount(LookupPage1);
    if (count == 1 && !trimBlanks(GetStr(LookupPage1, QStringLiteral("题名与责任"), QStringLiteral("出版项"))).isEmpty())
        parseBookFirstSearch(LookupPage1, out, progress);
    if ((count == 0 || count == 1) && !trimBlanks(out.title).isEmpty())
        return;

    LookupPage1 = http.post(at.second, searchForm("ISB", isbn, "UCS01"));
    count = secondSearchCount(LookupPage1);
    if (count == 1) {
        const QString set = singleHitSetNumber(LookupPage1);
        LookupPage3 = allDigits(set) ? http.post(at.second, recordForm(set, 1, "037")) : QString();
        parseBookFullRecord(LookupPage1, LookupPage3, out, progress);
    } else if (count > 1) {
        const QList<LookupHit> hits = parseHitList(LookupPage1, count, LookupKind::Book);
        choose(hits, [&](const LookupHit& hit) {
            if (fetchRecord(http, at.second, trimBlanks(hit.setNumber), hit.entry))
                parseBookFullRecord(LookupPage1, LookupPage3, out, progress);
        });
    }
}

void lookupPeriodical(LookupTransport& http, const LookupAddresses& at, const QString& issn, PeriodicalRecord& out,
                      QString& className, Database* db, const HitChooser& choose, const LookupProgress& progress)
{
    step(progress, 2);
    LookupPage1 = http.post(at.first, searchForm("ISS", issn, "NLC01"));
    int count = firstSearchCount(LookupPage1);
    if (count == 1 && !trimBlanks(GetStr(LookupPage1, QStringLiteral("题名与责任"), QStringLiteral("出版项"))).isEmpty()) {
        parsePeriodicalFirstSearch(LookupPage1, out);
        const QString code = asciiUpper(trimBlanks(out.classCode));
        className = db && !code.isEmpty() ? periodicalClassName(*db, code) : QString();
        step(progress, 10);
    }
    if (count <= 1 && !trimBlanks(out.title).isEmpty())
        return;

    LookupPage1 = http.post(at.second, searchForm("WRD", issn, "UCS01"));
    count = secondSearchCount(LookupPage1);
    if (count == 1) {
        const QString set = singleHitSetNumber(LookupPage1);
        LookupPage3 = allDigits(set) ? http.post(at.second, recordForm(set, 1, "037")) : QString();
        parsePeriodicalFullRecord(LookupPage1, LookupPage3, out);
        step(progress, 20);
    } else if (count > 1) {
        const QList<LookupHit> hits = parseHitList(LookupPage1, count, LookupKind::Periodical);
        choose(hits, [&](const LookupHit& hit) {
            if (fetchRecord(http, at.second, trimBlanks(hit.setNumber), hit.entry)) {
                parsePeriodicalFullRecord(LookupPage1, LookupPage3, out);
                step(progress, 20);
            }
        });
    }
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

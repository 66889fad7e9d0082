/*
 * Runs each lookup by a typed key against a set of ordinary and unusual keys, and checks that an
 * unusual key finds nothing and raises no database error. Two tables drive the main test: one
 * holds the lookups, each reduced to a function from key to found numbers, and the other builds
 * the keys from a lookup's ordinary key. The fixture seeds one reader, one book and one
 * periodical, both on open loan, so that an ordinary key has exactly one row to find. A second
 * test checks searchableText by itself, without a database.
 */
#include "circulation/Lending.h"
#include "circulation/LoanReturn.h"
#include "readers/ReaderChoice.h"
#include "shared/SearchCondition.h"
#include "shared/TDM.h"
#include "shared/db/Database.h"
#include "support/Fixture.h"
#include "support/PickerGrid.h"

#include <functional>

using namespace zorvik;

namespace {

// A core lookup by a typed key: the numbers it finds.
struct KeyLookup {
    const char* name;
    QString ordinary; // a number that finds its own row only
    // Hides the differing row types of the lookups behind one signature, so the test can loop over
    // them.
    std::function<QStringList(Database&, const QString&)> run;
};

// Turns any list of result rows into the list of their numbers; the field function picks the
// member, since each row type names it differently.
template <typename Rows, typename Field>
QStringList collect(const Rows& rows, Field field)
{
    QStringList out;
    for (const auto& r : rows)
        out << field(r);
    return out;
}

QStringList pickerGrid(Database& db, const LendingKind& k, const QString& key)
{
    // Search by grid takes two steps, building a condition from the key and then running it. Apart
    // from the key the condition gets neutral arguments, an empty text and two null dates.
    // Contains mode puts the key inside a pattern, which is where % and _ would matter.
    SearchCondition cond;
    buildPickerCondition(k, 0, PickerTextMode::Contains, key, 0, QString(), QDate(), QDate(), &cond);
    return zorvik_test::pickerGridNumbers(db, k, cond);
}

const QList<KeyLookup>& keyLookups()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid. A
    // new lookup by key needs one entry here, and its ordinary key must be a number SetUp seeds.
    static const QList<KeyLookup> lookups = {
        {"LendBooks", QStringLiteral("B1"),
         [](Database& db, const QString& key) {
             return collect(lookupLendItems(db, bookLending(), key), [](const LendItem& i) { return i.number; });
         }},
        {"LendPeriodicals", QStringLiteral("Q1"),
         [](Database& db, const QString& key) {
             return collect(lookupLendItems(db, qikanLending(), key), [](const LendItem& i) { return i.number; });
         }},
        {"BookLoansByItem", QStringLiteral("B1"),
         [](Database& db, const QString& key) {
             return collect(openLoansByItem(db, bookReturn(), key), [](const LoanMatch& m) { return m.number; });
         }},
        {"PeriodicalLoansByItem", QStringLiteral("Q1"),
         [](Database& db, const QString& key) {
             return collect(openLoansByItem(db, qikanReturn(), key), [](const LoanMatch& m) { return m.number; });
         }},
        {"ReadersByKey", QStringLiteral("R1"),
         [](Database& db, const QString& key) {
             return collect(readersByKey(db, key), [](const ChosenReader& r) { return r.dzbh; });
         }},
        {"BookSearchGrid", QStringLiteral("B1"),
         [](Database& db, const QString& key) { return pickerGrid(db, bookLending(), key); }},
        {"PeriodicalSearchGrid", QStringLiteral("Q1"),
         [](Database& db, const QString& key) { return pickerGrid(db, qikanLending(), key); }},
    };
    return lookups;
}

// A key as the lookup's caller might hand it, built from its ordinary key.
struct KeyCase {
    const char* name;
    std::function<QString(const QString& ordinary)> key;
    // When true, the expected result is the lookup's ordinary number alone.
    bool findsOrdinary; // else nothing
};

const QList<KeyCase>& keyCases()
{
    // No seeded number or initials hold a % or _, so finding nothing is right for those two keys.
    // Taken as wildcards, they would match rows instead. For B1 the long key is the letter B
    // repeated 100000 times.
    static const QList<KeyCase> cases = {
        {"Ordinary", [](const QString& k) { return k; }, true},
        // The engine would end the pattern at the NUL, leaving "%B": every
        // row whose initials or number hold the first letter.
        {"NulInside", [](const QString& k) { return k.left(1) + QChar(0) + QStringLiteral("ZZ"); }, false},
        {"NulOnly", [](const QString&) { return QString(QChar(0)); }, false},
        {"OtherControl", [](const QString& k) { return k + QChar(0x1b); }, false},
        {"HundredThousandCharacters", [](const QString& k) { return QString(100000, k.at(0)); }, false},
        {"PercentIsLiteral", [](const QString&) { return QStringLiteral("%"); }, false},
        {"UnderscoreIsLiteral", [](const QString&) { return QStringLiteral("_"); }, false},
    };
    return cases;
}

class HostileKeysTest : public zorvik_test::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Each row's initials begin with the letter its number begins with,
        // so that a key cut at a NUL would find it.
        exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, pyjm, dzlb, zt) VALUES ('R1', '任一', 'RY', '学生', '正常')"));
        // The book and the periodical are marked as lent, yet the lending lookups must still find
        // them by their ordinary key.
        exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, pyjm, isbn, zt) VALUES ('B1', '编目', 'BM', '978-1', '借出')"));
        exec(QStringLiteral("INSERT INTO qikan (qkbh, qkmc, pyjm, issn, zt) VALUES ('Q1', '期刊', 'QK', '1000-01', '借出')"));
        // The open loans give the two lookups by item something to find; without them the ordinary
        // key would return nothing there.
        exec(QStringLiteral("INSERT INTO lentbook (dzbh, tsbh, jsrq, yhrq, tszt, sfzx) VALUES ('R1', 'B1', '2026-01-01', "
                            "'2026-02-01', '未还', 0)"));
        exec(QStringLiteral("INSERT INTO lentqikan (dzbh, qkbh, jcrq, yhrq, qkzt, sfzx) VALUES ('R1', 'Q1', '2026-01-01', "
                            "'2026-02-01', '未还', 0)"));
    }
};

TEST_F(HostileKeysTest, EveryCoreLookupFindsNothingByAKeyNoOneTypes)
{
    for (const KeyLookup& lookup : keyLookups())
        for (const KeyCase& c : keyCases()) {
            // Names the lookup and the key in a failure message, as the loops share the same
            // check.
            SCOPED_TRACE(std::string(lookup.name) + " / " + c.name);
            // The catch lies inside the loops, so an error in one pair is recorded as a failure
            // and the remaining pairs still run.
            try {
                const QStringList found = lookup.run(dm().FDCon1, c.key(lookup.ordinary));
                EXPECT_EQ(found, c.findsOrdinary ? QStringList{lookup.ordinary} : QStringList());
            } catch (const DbError& e) {
                ADD_FAILURE() << "the engine's refusal reached the caller: " << e.text().toStdString();
            }
        }
}

// An empty text counts as searchable, and the length limit is inclusive: kMaxSearchText characters
// pass and one more is refused. Tab and newline are refused like NUL, while % and _ pass, because
// the lookups take them literally.
TEST(SearchableText, RefusesControlCharactersAndOverlongTexts)
{
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("B1"), true},
        {QString(), true},
        {QStringLiteral("中文 书名%_"), true},
        {QString(kMaxSearchText, u'x'), true},
        {QString(kMaxSearchText + 1, u'x'), false},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), false},
        {QStringLiteral("a\tb"), false},
        {QStringLiteral("a\nb"), false},
    };
    for (const auto& [text, searchable] : cases)
        EXPECT_EQ(searchableText(text), searchable) << text.left(20).toStdString();
}

} // namespace

/*
 * Checks that pinyin initials typed into an entry box are replaced by the name they stand for, and
 * that other text is left alone or refused. Each lookup goes through resolveQuickEntry, whose
 * result pairs a kind with a text. The first fixture works on small temp tables with known rows.
 * The second leaves them out, so the same lookups meet the shipped schema.
 */
#include "shared/TDM.h"
#include "shared/QuickEntry.h"
#include "support/Fixture.h"

using namespace zorvik;

namespace {

// Code tables of its own in the temp schema, which shadows the main one.
class QuickEntryTest : public zorvik_test::Fixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the statements below need its database. SQLite
        // shows a temp table only to the connection that created it, so exec and FDQuery9 have to
        // share one.
        Fixture::SetUp();
        exec(QStringLiteral("CREATE TEMP TABLE publish (id INTEGER PRIMARY KEY, cbs TEXT, pyjm TEXT)"));
        exec(QStringLiteral("CREATE TEMP TABLE place (id INTEGER PRIMARY KEY, placename TEXT, spell TEXT)"));
        exec(QStringLiteral("CREATE TEMP TABLE dzbm (id INTEGER PRIMARY KEY, bmmc TEXT, pyjm TEXT)"));
        exec(QStringLiteral("CREATE TEMP TABLE dzlb (id INTEGER PRIMARY KEY, lbmc TEXT, pyjm TEXT)"));
        // Two publishers share RMCBS on purpose; they get ids 2 and 3, and the lookup must settle
        // on the earlier one.
        exec(QStringLiteral("INSERT INTO publish (cbs, pyjm) VALUES ('中国文学出版社', 'ZGWXCBS'),"
                            " ('人民出版社', 'RMCBS'), ('人民美术出版社', 'RMCBS')"));
        exec(QStringLiteral("INSERT INTO place (placename, spell) VALUES ('一号书架', 'YHSJ')"));
        exec(QStringLiteral("INSERT INTO dzbm (bmmc, pyjm) VALUES ('计算机系', 'JSJX')"));
        exec(QStringLiteral("INSERT INTO dzlb (lbmc, pyjm) VALUES ('教师', 'JS')"));
    }
    QuickEntryResult resolve(QuickEntryField f, const QString& typed)
    {
        return resolveQuickEntry(dm().FDQuery9, f, typed);
    }
};

TEST_F(QuickEntryTest, InitialsBecomeTheName)
{
    const struct {
        QuickEntryField field;
        const char* typed;
        const char* name;
    } cases[] = {
        {QuickEntryField::Publisher, "ZGWXCBS", "中国文学出版社"},
        {QuickEntryField::Publisher, "  RMCBS ", "人民出版社"}, // trimmed; the first row wins
        {QuickEntryField::Shelf, "YHSJ", "一号书架"},
        {QuickEntryField::Department, "JSJX", "计算机系"},
        {QuickEntryField::ReaderCategory, "JS", "教师"},
    };
    for (const auto& c : cases) {
        const QuickEntryResult r = resolve(c.field, QString::fromUtf8(c.typed));
        EXPECT_EQ(r.kind, QuickEntryResult::Replaced) << c.typed;
        EXPECT_EQ(r.text, QString::fromUtf8(c.name)) << c.typed;
    }
}

TEST_F(QuickEntryTest, TextStaysWhenNothingMatches)
{
    // A prefix (ZGWX), lower case and a full name all fail to match, since the whole initials are
    // compared exactly. JSJX exists, but only among the departments, so it also shows that a field
    // searches no other table.
    for (const char* typed : {"ZGWX", "zgwxcbs", "", "   ", "中国文学出版社", "JSJX"}) {
        EXPECT_EQ(resolve(QuickEntryField::Publisher, QString::fromUtf8(typed)).kind,
                  QuickEntryResult::Unchanged)
            << typed;
    }
}

TEST_F(QuickEntryTest, QuoteIsRefusedWithTheFieldsMessage)
{
    const QuickEntryResult r = resolve(QuickEntryField::Shelf, QStringLiteral("YH'SJ"));
    // For this kind the text is a message to show, not a name to enter, so a caller has to look at
    // kind before using text.
    EXPECT_EQ(r.kind, QuickEntryResult::Quote);
    EXPECT_EQ(r.text, QStringLiteral("存放书架栏里不能出现引号，否则无法快速查找！"));
    EXPECT_EQ(resolve(QuickEntryField::Department, QStringLiteral("' OR 1=1 --")).text,
              QStringLiteral("读者单位或部门栏里不能出现引号，否则无法快速查找！"));
}

TEST_F(QuickEntryTest, ANameFromElsewhereIsMadeOneTheBoxTakes)
{
    // An apostrophe turns into the typographic ’ (U+2019), while a double quote is dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"o'reilly\"", "o’reilly"},     // a page's name with a stray quote of its markup
        {"\"人民\"出版社", "人民出版社"},
        {"d'après l'été", "d’après l’été"},
        {"科学出版社", "科学出版社"},
    };
    for (const auto& [found, taken] : cases) {
        const QString text = quickEntryAcceptable(QString::fromUtf8(found));
        EXPECT_EQ(text, QString::fromUtf8(taken)) << found;
        // Unchanged rules out Quote, so the converted text passes the refusal tested above. 人民出版社
        // is a stored name here, yet stays as it is because only initials are looked up.
        EXPECT_EQ(resolve(QuickEntryField::Publisher, text).kind, QuickEntryResult::Unchanged) << found;
    }
}

} // namespace

namespace {

class QuickEntryOnShippedTables : public zorvik_test::Fixture {};

// The fixed table and column names fit the shipped schema.
TEST_F(QuickEntryOnShippedTables, EveryFieldQueriesItsTable)
{
    for (QuickEntryField f : {QuickEntryField::Publisher, QuickEntryField::Shelf, QuickEntryField::Department,
                              QuickEntryField::ReaderCategory}) {
        const QuickEntrySpec& spec = quickEntrySpec(f);
        // Table and columns come from the spec itself, so a name that differs from the schema
        // fails at this insert. The initials must not belong to a row already shipped, or that row
        // could be found instead of 名称.
        exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES ('名称', 'QQXZ')")
                 .arg(QLatin1String(spec.table), QLatin1String(spec.nameColumn), QLatin1String(spec.initialsColumn)));
        const QuickEntryResult r = resolveQuickEntry(dm().FDQuery9, f, QStringLiteral("QQXZ"));
        EXPECT_EQ(r.kind, QuickEntryResult::Replaced) << spec.table;
        EXPECT_EQ(r.text, QStringLiteral("名称")) << spec.table;
    }
}

} // namespace

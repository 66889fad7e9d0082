/*
 * Checks the proposal of the next record number on two levels. The parameterised cases call
 * proposeNumber directly, with the newest number, the length and the prefix handed in, so they
 * need no tables. The fixture tests then call AutoNumber, which takes the same inputs from the
 * kind's own table and from its columns in zvset; each test therefore sets zvset and inserts its
 * rows before asking. The switch for automatic numbering is read separately, through
 * autoNumberingOn.
 */
#include "shared/TDM.h"
#include "shared/AutoNumber.h"
#include "support/Fixture.h"

#include <optional>

using namespace zorvik;

namespace {

struct ProposalCase {
    const char* name;
    // An empty string is a different input from nullopt: with length 6 and prefix TS, nullopt
    // gives TS000001 while an empty newest number gives no proposal.
    std::optional<QString> newest; // nullopt: the table is empty
    // Digits the numeric part is padded to, the prefix not counted: 6 with TS turns 458 into
    // TS000458. A length of 0 means no padding, so TS000457 is followed by TS458, and 11 is
    // refused. A number that outgrows the length is kept whole.
    int length;
    QString prefix;
    std::optional<QString> expected;
    // With newest 1789, prefix A and length 5, the periodicals' rule drops one character without
    // comparing it, leaving 789 and giving A00790. The other rule sees that 1789 does not start
    // with A, keeps all of it and gives A01790.
    bool periodical = false; // the periodicals' rule: the prefix's length is cut
};

// The limit applies to the value of the newest number, not to its digits: 2147483647 is still
// followed by 2147483648, so the result needs more than 32 bits, but a newest 2147483648 yields
// nothing. Leading zeros do not count, so 000000000123 passes. A prefix made of digits is taken
// off before counting: 107 with prefix 1 leaves 07, which becomes 08 and then 108.
const ProposalCase kProposals[] = {
    {"EmptyTablePrefixSix", std::nullopt, 6, QStringLiteral("TS"), QStringLiteral("TS000001")},
    {"EmptyTableLengthTen", std::nullopt, 10, QString(), QStringLiteral("0000000001")},
    {"EmptyTableLengthOne", std::nullopt, 1, QString(), QStringLiteral("1")},
    {"EmptyTableLengthZero", std::nullopt, 0, QStringLiteral("TS"), std::nullopt},
    {"LengthZeroNoPadding", QStringLiteral("TS000457"), 0, QStringLiteral("TS"), QStringLiteral("TS458")},
    {"LengthTenPads", QStringLiteral("41"), 10, QString(), QStringLiteral("0000000042")},
    {"PrefixFollowed", QStringLiteral("TS000457"), 6, QStringLiteral("TS"), QStringLiteral("TS000458")},
    {"NoPrefixCarries", QStringLiteral("000999"), 6, QString(), QStringLiteral("001000")},
    {"LongerNeverCut", QStringLiteral("999999"), 6, QString(), QStringLiteral("1000000")},
    {"DigitPrefixCountsTheRest", QStringLiteral("107"), 2, QStringLiteral("1"), QStringLiteral("108")},
    {"NumberWithoutPrefix", QStringLiteral("00457"), 6, QStringLiteral("B"), QStringLiteral("B000458")},
    {"OlderPrefixReplaced", QStringLiteral("BK0041"), 6, QStringLiteral("TS"), QStringLiteral("TS000042")},
    {"NoNumericPart", QStringLiteral("ABC"), 6, QStringLiteral("TS"), std::nullopt},
    {"EmptyNewestNumber", QString(), 6, QStringLiteral("TS"), std::nullopt},
    {"Int32MaxGoesOn", QStringLiteral("2147483647"), 6, QString(), QStringLiteral("2147483648")},
    {"PrefixedInt32MaxGoesOn", QStringLiteral("TS2147483647"), 6, QStringLiteral("TS"), QStringLiteral("TS2147483648")},
    {"AboveInt32NoProposal", QStringLiteral("2147483648"), 6, QString(), std::nullopt},
    {"LongZeroPaddedValueFits", QStringLiteral("000000000123"), 10, QString(), QStringLiteral("0000000124")},
    {"PrefixedLongZeroPaddedValueFits", QStringLiteral("TS000000000123"), 6, QStringLiteral("TS"), QStringLiteral("TS000124")},
    {"LongZeroPaddedInt32MaxGoesOn", QStringLiteral("0000002147483647"), 10, QString(), QStringLiteral("2147483648")},
    {"LongZeroPaddedAboveInt32NoProposal", QStringLiteral("0000002147483648"), 10, QString(), std::nullopt},
    {"TwentyDigitsNoProposal", QStringLiteral("99999999999999999999"), 10, QString(), std::nullopt},
    {"SignIsNoNumber", QStringLiteral("TS-5"), 6, QStringLiteral("TS"), std::nullopt},
    {"LengthOutsideSettings", QStringLiteral("TS5"), 11, QStringLiteral("TS"), std::nullopt},
    {"BookKeepsANumberWithoutThePrefix", QStringLiteral("1789"), 5, QStringLiteral("A"), QStringLiteral("A01790")},
    {"PeriodicalCutsThePrefixLength", QStringLiteral("1789"), 5, QStringLiteral("A"), QStringLiteral("A00790"), true},
    {"PeriodicalPrefixFollowed", QStringLiteral("QK000457"), 6, QStringLiteral("QK"), QStringLiteral("QK000458"), true},
    {"PeriodicalLongerNeverCut", QStringLiteral("QK999999"), 6, QStringLiteral("QK"), QStringLiteral("QK1000000"), true},
    {"PeriodicalDigitPrefix", QStringLiteral("20240017"), 4, QStringLiteral("2024"), QStringLiteral("20240018"), true},
    {"PeriodicalNoPrefixNoNumber", QStringLiteral("ABC"), 6, QString(), std::nullopt, true},
    {"PeriodicalEmptyTable", std::nullopt, 6, QStringLiteral("QK"), QStringLiteral("QK000001"), true},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ProposalCase; without it a failing case is printed as raw bytes.
void PrintTo(const ProposalCase& c, std::ostream* os) { *os << c.name; }

class ProposeNumberTest : public ::testing::TestWithParam<ProposalCase> {};

TEST_P(ProposeNumberTest, Proposal)
{
    const ProposalCase& c = GetParam();
    const auto got = proposeNumber(c.newest, {c.length, c.prefix, c.periodical});
    // This must be an ASSERT: it ends the test when only one side has a value, so the comparison
    // below never dereferences an empty optional.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << (got ? got->toStdString() : "no proposal");
    if (got)
        EXPECT_EQ(*got, *c.expected);
}

// The name of the case becomes part of the test name, so it has to be unique and made of letters
// and digits only.
INSTANTIATE_TEST_SUITE_P(Cases, ProposeNumberTest, ::testing::ValuesIn(kProposals),
                         [](const auto& info) { return std::string(info.param.name); });

class AutoNumberTest : public zorvik_test::Fixture {};

// The three kinds read their own table and settings; the newest row decides, not the largest number.
TEST_F(AutoNumberTest, FollowsTheNewestRowOfEachKind)
{
    struct Kind {
        NumberedRecord record;
        const char* insert;
        const char* settings;
        QString expected;
    };
    // The book rows show the rule: TS000005 was inserted last, so TS000006 follows although
    // TS000457 is larger. For periodicals QK10 gives 11, padded to three digits as QK011; for
    // readers length 0 leaves DZ3 unpadded.
    const Kind kinds[] = {
        {NumberedRecord::Book, "INSERT INTO book (tsbh) VALUES ('TS000457'), ('TS000005')",
         "UPDATE zvset SET bookid_len = 6, bookid_first = 'TS'", QStringLiteral("TS000006")},
        {NumberedRecord::Periodical, "INSERT INTO qikan (qkbh) VALUES ('QK09'), ('QK10')",
         "UPDATE zvset SET qikanid_len = 3, qikanid_first = 'QK'", QStringLiteral("QK011")},
        {NumberedRecord::Reader, "INSERT INTO reader (dzbh) VALUES ('DZ9'), ('DZ2')",
         "UPDATE zvset SET dzbh_len = 0, dzbh_first = 'DZ'", QStringLiteral("DZ3")},
    };
    for (const Kind& k : kinds) {
        // Each kind uses its own table and its own columns of zvset, so nothing has to be reset
        // between the passes.
        exec(QString::fromUtf8(k.settings));
        exec(QString::fromUtf8(k.insert));
        const auto got = AutoNumber(dm().FDCon1, k.record);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, k.expected);
    }
}

// Cards returned as DZ3 and DZ4 left their deposit movements: those numbers
// are passed over.
TEST_F(AutoNumberTest, ReaderNumbersOfDepartedReadersArePassedOver)
{
    exec(QStringLiteral("UPDATE zvset SET dzbh_len = 0, dzbh_first = 'DZ'"));
    exec(QStringLiteral("INSERT INTO reader (dzbh) VALUES ('DZ2')"));
    // The reader table knows only DZ2, so DZ3 would be next; it is the chongzhi rows that rule out
    // 3 and then 4.
    exec(QStringLiteral("INSERT INTO chongzhi (dzbh, czje) VALUES ('DZ3', -5), ('DZ4', -5)"));
    EXPECT_EQ(AutoNumber(dm().FDCon1, NumberedRecord::Reader).value_or(QString()), QStringLiteral("DZ5"));
}

TEST_F(AutoNumberTest, EmptyTableAndSwitch)
{
    exec(QStringLiteral("UPDATE zvset SET bookid_len = 4, bookid_first = 'B', bookid_auto = 0"));
    // AutoNumber proposes B0001 although bookid_auto is 0: it does not consult the switch, so a
    // caller that wants to respect it has to ask autoNumberingOn first.
    EXPECT_EQ(AutoNumber(dm().FDCon1, NumberedRecord::Book).value_or(QString()), QStringLiteral("B0001"));
    EXPECT_FALSE(autoNumberingOn(dm().FDCon1, NumberedRecord::Book));
    exec(QStringLiteral("UPDATE zvset SET bookid_auto = 1"));
    EXPECT_TRUE(autoNumberingOn(dm().FDCon1, NumberedRecord::Book));
    // A switch that was never set, stored as NULL, counts as off.
    exec(QStringLiteral("UPDATE zvset SET bookid_auto = NULL"));
    EXPECT_FALSE(autoNumberingOn(dm().FDCon1, NumberedRecord::Book));
}

} // namespace

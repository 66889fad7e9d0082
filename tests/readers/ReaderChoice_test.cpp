/*
 * Checks the lookup of a reader by key or id, the loan rule of the reader's category, the count of
 * open loans and the table of calling windows with their flags. The database tests share three
 * readers whose numbers, initials and categories are chosen to collide or to miss. The flag test
 * needs no database, as it works on global variables.
 */
#include "readers/ReaderChoice.h"
#include "shared/TDM.h"
#include "shared/state.h"
#include "support/Fixture.h"

using namespace zorvik;

namespace {

class ReaderChoiceTest : public zorvik_test::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        exec(QStringLiteral("INSERT INTO dzlb (lbmc, ts_limit_bs, ts_limit_ts, qk_limit_bs, qk_limit_ts)"
                            " VALUES ('教师', 10, 60, 4, 15)"));
        // The initials of ZS equal the number of the next reader, so the key LS finds both.
        exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, pyjm, dzlb, zt, syyj) VALUES ('ZS', '赵四', 'LS', '教师', '正常', 12.5)"));
        // No dzlb row exists for 已删; such a category yields an empty limit and 0 days.
        exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, pyjm, dzlb, zt) VALUES ('LS', '李四', 'LS', '已删', '挂失')"));
        exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, pyjm, zt) VALUES ('W1', '王五', 'WW', '正常')"));
    }
};

TEST_F(ReaderChoiceTest, KeyMatchesNumberOrInitialsExactly)
{
    EXPECT_EQ(readersByKey(dm().FDCon1, QStringLiteral("LS")).size(), 2); // one by number, one by initials
    EXPECT_EQ(readersByKey(dm().FDCon1, QStringLiteral("W1")).size(), 1);
    // No prefix match: W1 and WW both start with W, yet neither is found.
    EXPECT_TRUE(readersByKey(dm().FDCon1, QStringLiteral("W")).isEmpty());
    // Quotes in the key are plain characters and end no SQL text; a broken-out condition would
    // return all three readers.
    EXPECT_TRUE(readersByKey(dm().FDCon1, QStringLiteral("' or 1=1 --")).isEmpty());
    const auto one = readersByKey(dm().FDCon1, QStringLiteral("ZS"));
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].syyjCents, 1250);
    ChosenReader byId;
    ASSERT_TRUE(readerById(dm().FDCon1, one[0].id, &byId));
    EXPECT_EQ(byId.dzxm, QStringLiteral("赵四"));
    EXPECT_FALSE(readerById(dm().FDCon1, 999, &byId));
}

TEST_F(ReaderChoiceTest, CategoryRulePerItemKind)
{
    const auto book = categoryLoanRule(dm().FDCon1, QStringLiteral("教师"), ReaderCallerItems::Book);
    EXPECT_EQ(book.limit, QStringLiteral("10"));
    EXPECT_EQ(book.days, 60);
    const auto qikan = categoryLoanRule(dm().FDCon1, QStringLiteral("教师"), ReaderCallerItems::Qikan);
    EXPECT_EQ(qikan.limit, QStringLiteral("4"));
    EXPECT_EQ(qikan.days, 15);
    const auto gone = categoryLoanRule(dm().FDCon1, QStringLiteral("已删"), ReaderCallerItems::Book);
    EXPECT_TRUE(gone.limit.isEmpty());
    EXPECT_EQ(gone.days, 0);
}

TEST_F(ReaderChoiceTest, OpenLoansLeaveOutReturnedAndWrittenOff)
{
    // Two of the ZS rows count; the returned one and the written-off one do not. The W1 loan
    // belongs to another reader.
    for (const char* row : {"('ZS', '未还', 0)", "('ZS', '未还', 0)", "('ZS', '已还', 0)", "('ZS', '遗失', 1)", "('W1', '未还', 0)"})
        exec(QStringLiteral("INSERT INTO lentbook (dzbh, tszt, sfzx) VALUES ") + QString::fromUtf8(row));
    // The second is still 未还 but carries sfzx 1, so it is left out.
    exec(QStringLiteral("INSERT INTO lentqikan (dzbh, qkzt, sfzx) VALUES ('ZS', '未还', 0), ('ZS', '未还', 1)"));
    const OpenLoans open = openLoans(dm().FDCon1, QStringLiteral("ZS"));
    EXPECT_EQ(open.books, 2);
    EXPECT_EQ(open.qikan, 1);
    EXPECT_EQ(openLoanMessage(QStringLiteral("赵四"), open), QStringLiteral("读者【赵四】未还图书2本，期刊1本"));
}

TEST(ReaderCallers, TwelveInFlagOrderEachWithItsOwnFlags)
{
    const auto& callers = readerCallers();
    ASSERT_EQ(callers.size(), 12);
    QSet<uint8_t*> flags;
    for (int i = 0; i < callers.size(); ++i) {
        // A caller's enum value is its index, so the entries must keep the enum order.
        EXPECT_EQ(static_cast<int>(callers[i].caller), i);
        flags << callers[i].selectFlag << callers[i].pickFlag;
    }
    // The set drops repeated addresses: 12 callers with two flags of their own make 24.
    EXPECT_EQ(flags.size(), 24);
    EXPECT_EQ(readerCaller(ReaderCaller::XujieQikan).window, QStringLiteral("Tfrmxujieqikan"));
    ReaderSelectForTuika = 1;
    ReaderPickForLentBook = 1;
    // Clearing one group must leave the other alone. The flags are globals, so the test also ends
    // with the two it set back at 0.
    clearReaderSelectFlags();
    EXPECT_EQ(ReaderSelectForTuika, 0);
    EXPECT_EQ(ReaderPickForLentBook, 1);
    clearReaderPickFlags();
    EXPECT_EQ(ReaderPickForLentBook, 0);
}

} // namespace

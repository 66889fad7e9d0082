/*
 * Checks that registering a lost item closes one open loan, writes a loss and a fine, marks the
 * item and charges the reader, or else changes nothing. Every test runs for books and for qikan,
 * with table and column names taken from the ItemTables of the parameter. SetUp seeds three loans
 * of one item and a filled-in LossEntry; the tests call registerLoss() and compare state(), a
 * one-line summary of the tables involved.
 */
#include "circulation/Loss.h"
#include "shared/TDM.h"
#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "support/Fixture.h"

using namespace zorvik;

namespace {

struct Kind {
    const char* name;
    // A function, so the tables are fetched when a test asks for them.
    const ItemTables& (*tables)();
    const char* item;
};

// Shared seeds and query helpers; a test may change the rows first, but passes the same entry on.
class LossTest : public zorvik_test::Fixture, public ::testing::WithParamInterface<Kind> {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        const ItemTables& t = GetParam().tables();
        // Two items out and a deposit of 3, well below the 12.50 to be charged.
        exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, bcjs, syyj) VALUES ('R1', '赵一', 2, 3)"));
        exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4, zt) VALUES ('X1', '数据库', 12.5, '借出')").arg(t.items, t.number, t.title, t.price));
        // Two open loans of the same item by the reader (old data): only the oldest goes.
        exec(QStringLiteral("INSERT INTO %1 (dzbh, %2, %3, %4, yhrq, %5, sfzx) VALUES"
                            " ('R1', 'X1', '2026-01-01', '甲', '2026-02-01', '遗失', 1),"
                            " ('R1', 'X1', '2026-03-01', '乙', '2026-04-01', '未还', 0),"
                            " ('R1', 'X1', '2026-05-01', '丙', '2026-06-01', '未还', 0)")
                 .arg(t.loans, t.number, t.loanDate, t.loanOperator, t.loanStatus));
        entry.reader = QStringLiteral("R1");
        entry.item = QStringLiteral("X1");
        entry.title = QStringLiteral("数据库");
        entry.readerName = QStringLiteral("赵一");
        entry.price = QStringLiteral("12.50");
        // The price of 12.50 in cents; registerLoss gets the amount from here.
        entry.fineCents = 1250;
        entry.wayGiven = true;
        entry.way = QStringLiteral("从押金里扣");
    }
    const ItemTables& t() const { return GetParam().tables(); }
    // Joins the first column of all rows with commas and writes NULL as a word, so a missing value
    // stays visible.
    QString column(const QString& sql) const
    {
        Query q(&DM->FDCon1);
        q.setSql(sql);
        q.open();
        QStringList out;
        for (; !q.eof(); q.next())
            out << (q.value(0).isNull() ? QStringLiteral("NULL") : q.value(0).toString());
        return out.join(u',');
    }
    // Five parts split by semicolons: status and sfzx of each loan, number of losses, number of
    // fines, item status, and the reader's items out with the deposit. Before any loss it reads
    // 遗失1,未还0,未还0;0;0;借出;2/3.
    QString state()
    {
        return column(QStringLiteral("select %1 || sfzx from %2 order by id").arg(t().loanStatus, t().loans)) + u';'
            + column(QStringLiteral("select count(*) from %1").arg(t().losses)) + u';'
            + column(QStringLiteral("select count(*) from fakuan")) + u';' + column(QStringLiteral("select zt from %1").arg(t().items))
            + u';' + column(QStringLiteral("select bcjs || '/' || syyj from reader order by id"));
    }
    LossEntry entry;
};

// The first loan is already lost, so the second is the oldest open one and the third must stay
// open. The reader goes from 2 items to 1, and the deposit from 3 to 3 − 12.5 = -9.5.
TEST_P(LossTest, TakesTheOldestOpenLoanAndLetsTheDepositGoNegative)
{
    ASSERT_TRUE(hasOpenLoan(DM->FDCon1, t(), QStringLiteral("R1"), QStringLiteral("X1")));
    registerLoss(DM->FDCon1, t(), entry, QDate(2026, 12, 17), QStringLiteral("甲"));
    EXPECT_EQ(state(), QStringLiteral("遗失1,遗失1,未还0;1;1;遗失;1/-9.5"));
    // The loss copies its dates and operator from the loan it closed; 乙 shows it was the second.
    // The fine must agree.
    EXPECT_EQ(column(QStringLiteral("select %1 || '|' || %2 || '|' || yhrq from %3").arg(t().loanDate, t().loanOperator, t().losses)),
              QStringLiteral("2026-03-01|乙|2026-04-01"));
    EXPECT_EQ(column(QStringLiteral("select jcrq || '|' || jcjsr || '|' || yhrq from fakuan")), QStringLiteral("2026-03-01|乙|2026-04-01"));
}

// Whatever stops the loss inside the transaction leaves every table as it was.
TEST_P(LossTest, RefusalsRollEverythingBack)
{
    struct Case {
        const char* name;
        // Run after SetUp; %1 is the loan table and %2 its status column.
        const char* setup;
        QString message;
    };
    // The refusal names the kind of item, so the expected text differs between the two runs.
    const QString what = QString::fromUtf8(GetParam().name) == QLatin1String("Book") ? QStringLiteral("书") : QStringLiteral("期刊");
    const Case cases[] = {
        {"no open loan", "UPDATE %1 SET %2 = '已还' WHERE %2 = '未还'", QStringLiteral("读者〖赵一〗没有借过《数据库》这本") + what + u'！'},
        {"written-off loan", "UPDATE %1 SET sfzx = 1", QStringLiteral("读者〖赵一〗没有借过《数据库》这本") + what + u'！'},
        {"reader twice", "INSERT INTO reader (dzbh, dzxm, bcjs, syyj) VALUES ('R1', '赵一', 0, 0)", QStringLiteral("读者编号“R1”重复，请检查读者资料！")},
        {"reader gone", "DELETE FROM reader", QStringLiteral("没有该编号的读者资料，请仔细核对！")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An outer transaction for registerLoss to join. When the refusal rolls it back, the
        // change made by the set-up goes too, and the next case starts from the original seeds.
        DM->FDCon1.begin();
        exec(QString::fromUtf8(c.setup).arg(t().loans, t().loanStatus));
        try {
            registerLoss(DM->FDCon1, t(), entry, QDate(2026, 12, 17), QStringLiteral("甲"));
            // Reached only if nothing was thrown; without it a loss that went through would pass
            // unnoticed here.
            ADD_FAILURE() << "no refusal";
        } catch (const DbError& e) {
            EXPECT_EQ(e.text(), c.message);
        }
        // The joined transaction went with the refusal: the setup is undone too.
        EXPECT_FALSE(DM->FDCon1.inTransaction());
        EXPECT_EQ(state(), QStringLiteral("遗失1,未还0,未还0;0;0;借出;2/3"));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LossTest,
                         ::testing::Values(Kind{"Book", &bookTables, "X1"}, Kind{"Qikan", &qikanTables, "X1"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

/*
 * Runs the same checks against four code tables, each described by a CodeTableSpec, and then a few
 * rules on single tables. Books and periodicals hold a copy of the value's text rather than a
 * reference to its row. A rename therefore has to rewrite the copies in book and qikan together
 * with the code row, or change nothing at all, while a delete leaves the copies as they are.
 */
#include "shared/TDM.h"
#include "catalogue/books/BookCodeTables.h"
#include "support/Fixture.h"

using namespace zorvik;

namespace {

// Ties a code table to the columns of book and qikan that hold its copies; the two names can
// differ, as with tskb and kaiben. The spec is kept as a function pointer and called only when a
// test runs, so building the array does not depend on the spec having been initialised.
struct Member {
    const char* name;
    const CodeTableSpec& (*spec)();
    const char* bookColumn;
    const char* qikanColumn;
};

const Member kMembers[] = {
    {"Formats", formatTable, "tskb", "kaiben"},
    {"Languages", languageTable, "tsyz", "yuzhong"},
    {"Shelves", shelfTable, "cfsj", "cfsj"},
    {"Publishers", publisherTable, "cbs", "cbs"},
};

void PrintTo(const Member& m, std::ostream* os) { *os << m.name; }

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class CodeTableTest : public zorvik_test::Fixture, public ::testing::WithParamInterface<Member> {
protected:
    const CodeTableSpec& spec() { return GetParam().spec(); }
    // Returns the new row's id, or -1 if nothing was stored. The check is an EXPECT because a
    // fatal ASSERT can only be used in a function returning void.
    qint64 add(const QString& value)
    {
        qint64 id = -1;
        EXPECT_EQ(addCodeValue(dm().FDCon1, spec(), {{spec().valueColumn, value}}, &id), CodeSaveResult::Saved);
        return id;
    }
    // One book and one periodical holding the value.
    void useIn(const QString& value)
    {
        // A column name cannot be bound as an SQL parameter, so it is put into the text; the value
        // itself is bound.
        exec(QStringLiteral("INSERT INTO book (tsbh, %1) VALUES ('B1', :v)").arg(QLatin1String(GetParam().bookColumn)),
             {{QStringLiteral("v"), value}});
        exec(QStringLiteral("INSERT INTO qikan (qkbh, %1) VALUES ('Q1', :v)").arg(QLatin1String(GetParam().qikanColumn)),
             {{QStringLiteral("v"), value}});
    }
    // Adds up both tables, so after useIn the count is 2, and a rename that missed one of them
    // would show as 1.
    qint64 copies(const QString& value)
    {
        return scalar(QStringLiteral("SELECT (SELECT count(*) FROM book WHERE %1 = :v) + "
                                     "(SELECT count(*) FROM qikan WHERE %2 = :v)")
                          .arg(QLatin1String(GetParam().bookColumn), QLatin1String(GetParam().qikanColumn)),
                      {{QStringLiteral("v"), value}})
            .toLongLong();
    }
};

TEST_P(CodeTableTest, RenameRewritesBookAndPeriodicalCopies)
{
    const qint64 id = add(QStringLiteral("甲"));
    add(QStringLiteral("乙"));
    useIn(QStringLiteral("甲"));
    // 乙 belongs to another row, so the rename is refused before any copy changes.
    EXPECT_EQ(modifyCodeValue(dm().FDCon1, spec(), id, {{spec().valueColumn, QStringLiteral("乙")}}),
              CodeSaveResult::Duplicate);
    EXPECT_EQ(copies(QStringLiteral("甲")), 2);
    EXPECT_EQ(modifyCodeValue(dm().FDCon1, spec(), id, {{spec().valueColumn, QStringLiteral("丙")}}),
              CodeSaveResult::Saved);
    EXPECT_EQ(copies(QStringLiteral("丙")), 2);
    EXPECT_EQ(copies(QStringLiteral("甲")), 0);
    // The renamed row now owns 丙, so adding it again is a duplicate.
    EXPECT_EQ(addCodeValue(dm().FDCon1, spec(), {{spec().valueColumn, QStringLiteral("丙")}}), CodeSaveResult::Duplicate);
    deleteCodeValue(dm().FDCon1, spec(), id);
    EXPECT_EQ(copies(QStringLiteral("丙")), 2) << "the items keep their copies";
    // A row already gone is said, not passed over in silence.
    try {
        // The second delete finds no row and throws. A try block is used instead of EXPECT_THROW
        // because the message text is checked too; ADD_FAILURE is reached only if nothing was
        // thrown.
        deleteCodeValue(dm().FDCon1, spec(), id);
        ADD_FAILURE() << "deleting a vanished row should be refused";
    } catch (const DbError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("准备删除的记录已不存在，请检查！"));
    }
}

TEST_P(CodeTableTest, FailedRenameRollsEverythingBack)
{
    const qint64 id = add(QStringLiteral("甲"));
    useIn(QStringLiteral("甲"));
    // The trigger makes the update of the code table itself fail. Whichever table is written
    // first, both copies must still read 甲 afterwards, and the connection must not be left inside
    // a transaction.
    exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'locked'); END")
             .arg(spec().table));
    EXPECT_THROW(modifyCodeValue(dm().FDCon1, spec(), id, {{spec().valueColumn, QStringLiteral("丙")}}), DbError);
    EXPECT_FALSE(dm().FDCon1.inTransaction());
    EXPECT_EQ(copies(QStringLiteral("甲")), 2);
}

INSTANTIATE_TEST_SUITE_P(Members, CodeTableTest, ::testing::ValuesIn(kMembers),
                         [](const auto& info) { return std::string(info.param.name); });

class CodeTableRulesTest : public zorvik_test::Fixture {};

TEST_F(CodeTableRulesTest, UnchangedValueLeavesCopiesAndWritesTheOtherColumns)
{
    const CodeTableSpec& s = publisherTable();
    qint64 id = -1;
    ASSERT_EQ(addCodeValue(dm().FDCon1, s, {{QStringLiteral("cbs"), QStringLiteral("甲")}}, &id), CodeSaveResult::Saved);
    exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON book BEGIN SELECT RAISE(ABORT, 'no'); END"));
    // Saving a row under its own unchanged value is not a duplicate of itself, and the other
    // column, pyjm, is still written.
    EXPECT_EQ(modifyCodeValue(dm().FDCon1, s, id,
                              {{QStringLiteral("cbs"), QStringLiteral("甲")}, {QStringLiteral("pyjm"), QStringLiteral("J")}}),
              CodeSaveResult::Saved);
    EXPECT_EQ(scalar(QStringLiteral("SELECT pyjm FROM publish WHERE id = :id"), {{QStringLiteral("id"), id}}).toString(),
              QStringLiteral("J"));
    // Modifying an id that does not exist is reported as Missing, whereas deleting a vanished row
    // throws DbError.
    EXPECT_EQ(modifyCodeValue(dm().FDCon1, s, 999, {{QStringLiteral("cbs"), QStringLiteral("乙")}}), CodeSaveResult::Missing);
}

// The refusal is returned as the message for the user, and an empty string means that the value is
// accepted.
TEST_F(CodeTableRulesTest, ValueRefusals)
{
    const CodeTableSpec& s = formatTable();
    EXPECT_EQ(codeValueRefusal(s, QString()), QStringLiteral("请填写书籍开本名称！"));
    EXPECT_EQ(codeValueRefusal(s, QStringLiteral("16'开")), QStringLiteral("书籍开本名称中不能出现引号！"));
    EXPECT_TRUE(codeValueRefusal(s, QStringLiteral("16开")).isEmpty());
}

} // namespace

/*
 * Checks the category tree in booklb and what depends on it: splitting a node's text, checking
 * typed input, adding, renaming and deleting nodes, and filtering items by category. A category is
 * identified by its code and name together, and that pair is also copied into book and qikan rows,
 * so a rename has to reach those tables too. The haschild mark on a parent must follow each add
 * and delete below it.
 */
#include "shared/TDM.h"
#include "shared/Categories.h"
#include "shared/db/Query.h"
#include "support/Fixture.h"

using namespace zorvik;

namespace {

class CategoriesTest : public zorvik_test::Fixture {
protected:
    Database& db() { return dm().FDCon1; }
    // Also reads single flags such as haschild, not just counts.
    int count(const QString& sql, const QVariantMap& p = {}) { return scalar(sql, p).toInt(); }
};

// Only the first dash separates, so a name may hold further dashes, and outer blanks are trimmed.
// Text without a dash, like that of the root node, is all code with an empty name.
TEST(CategoryText, SplitsAtTheFirstDash)
{
    EXPECT_EQ(splitNodeText(QStringLiteral(" A-马列-毛泽东 ")).code, QStringLiteral("A"));
    EXPECT_EQ(splitNodeText(QStringLiteral("A-马列-毛泽东")).name, QStringLiteral("马列-毛泽东"));
    EXPECT_EQ(splitNodeText(QStringLiteral("书籍分类表")).code, QStringLiteral("书籍分类表"));
    EXPECT_TRUE(splitNodeText(QStringLiteral("书籍分类表")).name.isEmpty());
}

// The code is checked before the name: A' with an empty name breaks two rules and reports
// CodeQuote. A dash is refused in the code only, because A-1 with name x would be read back from
// the node text as code A and name 1-x.
TEST(CategoryText, InputChecksInOrder)
{
    const struct {
        const char* code;
        const char* name;
        CategoryInput want;
    } cases[] = {
        {"  ", "x", CategoryInput::CodeEmpty},   {"A'", "", CategoryInput::CodeQuote},
        {"A-1", "x", CategoryInput::CodeDash},   {"A", " ", CategoryInput::NameEmpty},
        {"A", "a'b", CategoryInput::NameQuote},  {"TP3", "计算-机", CategoryInput::Ok},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkCategoryInput(QString::fromUtf8(c.code), QString::fromUtf8(c.name)), c.want) << c.code;
}

TEST_F(CategoriesTest, AddRenameDeleteKeepTheChildMarks)
{
    const CategoryPair t{QStringLiteral("T"), QStringLiteral("工业技术")};
    qint64 id1 = 0, id2 = 0;
    ASSERT_EQ(addCategory(db(), {QStringLiteral("TP"), QStringLiteral("自动化")}, &t, &id1), CategoryOutcome::Done);
    ASSERT_EQ(addCategory(db(), {QStringLiteral("TQ"), QStringLiteral("化学工业")}, &t, &id2), CategoryOutcome::Done);
    // The ids 23 and 24, and the 18 used for T below, depend on the categories the fixture's
    // database starts with; if those change, these numbers have to change as well.
    EXPECT_EQ(id1, 23);
    EXPECT_EQ(id2, 24);
    EXPECT_EQ(count(QStringLiteral("SELECT haschild FROM booklb WHERE flh = 'T'")), 1);
    EXPECT_EQ(childCategories(db(), 18).size(), 2);
    // The same pair again is refused; the same code with another name is not.
    EXPECT_EQ(addCategory(db(), {QStringLiteral("TP"), QStringLiteral("自动化")}, &t), CategoryOutcome::Duplicate);
    // A null parent adds the category without one, whereas a parent that is given but not found is
    // refused with ParentMissing.
    EXPECT_EQ(addCategory(db(), {QStringLiteral("TP"), QStringLiteral("自动化技术")}, nullptr), CategoryOutcome::Done);
    const CategoryPair gone{QStringLiteral("Q9"), QStringLiteral("无")};
    EXPECT_EQ(addCategory(db(), {QStringLiteral("Q91"), QStringLiteral("x")}, &gone), CategoryOutcome::ParentMissing);

    // Deleting one of two children keeps the mark; the last clears it.
    EXPECT_EQ(deleteCategory(db(), {QStringLiteral("TQ"), QStringLiteral("化学工业")}, t), CategoryOutcome::Done);
    EXPECT_EQ(count(QStringLiteral("SELECT haschild FROM booklb WHERE flh = 'T'")), 1);
    // The parent here is the root, written as splitNodeText returns it: the whole text as code and
    // no name. T cannot be deleted while TP is still below it.
    EXPECT_EQ(deleteCategory(db(), t, {QStringLiteral("书籍分类表"), QString()}), CategoryOutcome::HasChildren);
    EXPECT_EQ(deleteCategory(db(), {QStringLiteral("TP"), QStringLiteral("自动化")}, t), CategoryOutcome::Done);
    // The pair TP and 自动化技术 still exists, but it was added without a parent, so it does not keep
    // the mark on T.
    EXPECT_EQ(count(QStringLiteral("SELECT haschild FROM booklb WHERE flh = 'T'")), 0);
}

TEST_F(CategoriesTest, RenameRewritesExactPairsOnly)
{
    const CategoryPair t{QStringLiteral("T"), QStringLiteral("工业技术")};
    ASSERT_EQ(addCategory(db(), {QStringLiteral("TP3"), QStringLiteral("计算机")}, &t), CategoryOutcome::Done);
    exec(QStringLiteral("INSERT INTO book (tsbh, flh, tslb) VALUES ('B1', 'TP3', '计算机'), ('B2', 'TP31', '计算机')"));
    exec(QStringLiteral("INSERT INTO qikan (qkbh, flh, flmc) VALUES ('Q1', 'TP3', '计算机')"));
    // T with its own name already exists, so the rename is refused and the old pair stays in place
    // for the next call to find.
    EXPECT_EQ(renameCategory(db(), {QStringLiteral("TP3"), QStringLiteral("计算机")}, t), CategoryOutcome::Duplicate);
    ASSERT_EQ(renameCategory(db(), {QStringLiteral("TP3"), QStringLiteral("计算机")},
                             {QStringLiteral("TP3"), QStringLiteral("计算机技术")}),
              CategoryOutcome::Done);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM book WHERE tslb = '计算机技术'")), 1);
    // B2 has the same category name but the code TP31, so it must keep its text: matching on the
    // name alone would rewrite it too.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM book WHERE flh = 'TP31' AND tslb = '计算机'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM qikan WHERE flmc = '计算机技术'")), 1);
    EXPECT_EQ(renameCategory(db(), {QStringLiteral("X9"), QStringLiteral("无")}, {QStringLiteral("X8"), QStringLiteral("无")}),
              CategoryOutcome::Missing);
}

TEST_F(CategoriesTest, FilterByLevel)
{
    exec(QStringLiteral("INSERT INTO book (tsbh, flh) VALUES ('1', 'T'), ('2', 'TP3'), ('3', 'ATP'), ('4', 'U1'),"
                        " ('5', 'tp'), ('6', NULL), ('7', 'A_B'), ('8', 'A%B')"));
    // Level 0 sets no condition and so counts the NULL code as well. Level 1 compares the first
    // character, case included: T finds T and TP3 but not tp, and the two-character TP finds
    // nothing. The deeper levels search anywhere in the code, so TP finds TP3, ATP and tp. There _
    // and % stand for themselves, and quotes in the code stay plain text.
    const struct {
        int level;
        const char* code;
        int want;
    } cases[] = {
        {0, "", 8},  {1, "T", 2},   {1, "A", 3},  {1, "TP", 0}, {2, "TP", 3}, // LIKE ignores ASCII case
        {3, "_", 1}, {2, "%", 1},  {2, "' OR 1=1 --", 0}, {1, "'", 0},
    };
    for (const auto& c : cases) {
        const ItemFilter f = categoryFilter(c.level, QString::fromUtf8(c.code));
        // An empty condition means no filter, so the WHERE keyword has to be left out with it.
        const QString sql = QStringLiteral("SELECT count(*) FROM book") + (f.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + f.where);
        EXPECT_EQ(count(sql, f.params), c.want) << c.level << " " << c.code;
    }
}

} // namespace

// The database a new installation gets: its tables, columns, declared types and
// defaults, and the rows it ships with.

#include "shared/TDM.h"
#include "shared/PasswordCipher.h"
#include "shared/Rights.h"
#include "shared/InstallSettings.h"
#include "shared/db/Query.h"
#include "support/Fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <string>
#include <tuple>

using namespace zorvik;

namespace {

struct ExpectedColumn {
    // Owns its text, unlike the other two fields: the pass columns take their names from temporary
    // strings made out of the rights catalogue, and a bare pointer to those would dangle.
    std::string name;
    const char* type;
    const char* defaultValue; // nullptr: no declared default
};

// The columns stand in declared order, because the check walks them in step with table_info.
// Moving one here without moving it in the schema fails the test.
struct ExpectedTable {
    const char* name;
    std::vector<ExpectedColumn> columns;
};

// Declared types are compared as text, so a column declared INT would fail against INTEGER
// although SQLite gives both the same affinity.
const char* T = "TEXT";
const char* I = "INTEGER";
const char* N = "NUMERIC";

// The schema test expects a column of this name, and no other, to be the primary key.
ExpectedColumn id() { return {"id", I, nullptr}; }
ExpectedColumn text(const char* n) { return {n, T, nullptr}; }
ExpectedColumn integer(const char* n) { return {n, I, nullptr}; }
ExpectedColumn money(const char* n) { return {n, N, nullptr}; }

std::vector<ExpectedColumn> texts(std::initializer_list<const char*> names)
{
    std::vector<ExpectedColumn> out;
    for (const char* n : names)
        out.push_back(text(n));
    return out;
}

// Joins runs of columns in the order given, which becomes the expected column order. A single
// column has to be wrapped in braces to count as a run, as in {money("fkje")}.
std::vector<ExpectedColumn> concat(std::initializer_list<std::vector<ExpectedColumn>> parts)
{
    std::vector<ExpectedColumn> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Builds the whole expected schema. Tables that come in a book and a periodical version share a
// lambda that takes only the differing column names, so a column added to one twin must be added
// to the other or the lambda split. The order of the tables is free, since their names are sorted
// before comparison; the order of columns is not.
std::vector<ExpectedTable> expectedSchema()
{
    // Expands to 14 columns. For lentbook these are id, dzbh, tsbh, jsrq, jsjsr, then the five
    // shared texts yhrq to ghjsr, tszt, and last cqts, cqfk and sfzx. Only sfzx has a declared
    // default.
    const auto loan = [](const char* item, const char* date, const char* op, const char* state) {
        return concat({{id()}, texts({"dzbh", item, date, op, "yhrq", "xjrq", "xjjsr", "ghrq", "ghjsr", state}),
                       {integer("cqts"), money("cqfk"), {"sfzx", I, "0"}}});
    };
    // Ten columns, with the amount fkje in the middle of the texts; that is why the texts come in
    // two runs.
    const auto loss = [](const char* item, const char* date, const char* op) {
        return concat({{id()}, texts({"dzbh", item, "clrq", "cljsr"}), {money("fkje")},
                       texts({"fjzf", date, op, "yhrq"})});
    };
    const auto withdrawal = [](const char* item) {
        return concat({{id()}, texts({item, "zxrq", "zxjsr", "zxyy", "bz"})});
    };
    // Three fixed columns, then one per right in catalogue order, each defaulting to 0. With the
    // 127 rights expected further down that makes 130, so a new right needs its column at the same
    // place in the schema.
    std::vector<ExpectedColumn> pass = {id(), text("czy"), text("pwd")};
    for (const RightInfo& r : rightsCatalogue())
        pass.push_back({r.column.toStdString(), I, "0"});

    return {
        {"book", concat({{id()}, texts({"tsbh", "tsmc", "pyjm", "yzz", "isbn", "cbs", "cbrq", "flh", "tslb"}),
                         {money("tsjg")}, texts({"tskb", "tsyz", "tsys", "fujian", "cfsj"}), {integer("jccs")},
                         texts({"nrty", "djrq", "djr", "zt"})})},
        {"qikan", concat({{id()},
                          texts({"qkbh", "qkmc", "pyjm", "issn", "zhubian", "flh", "flmc", "cbs", "qkkc", "zkcs",
                                 "cbzq", "kaiben", "yuzhong", "pages", "fujian"}),
                          {money("qkjg"), text("cfsj"), integer("jccs")}, texts({"nrty", "djrq", "djr", "zt"})})},
        {"zxbook", withdrawal("tsbh")},
        {"zxqikan", withdrawal("qkbh")},
        {"booklb", {id(), text("flh"), text("flmc"), integer("pid"), {"haschild", I, "0"}}},
        {"publish", concat({{id()}, texts({"cbs", "pyjm", "isbn"})})},
        {"place", concat({{id()}, texts({"placename", "spell"})})},
        {"tskb", {id(), text("kaiben")}},
        {"tsyz", {id(), text("yuzhong")}},
        {"zhouqi", {id(), text("cbzq")}},
        {"reader", concat({{id()}, texts({"dzbh", "dzxm", "pyjm", "dzxb", "dzlb", "dzbm", "regdate", "lxdh"}),
                           {money("syyj"), integer("bcjs"), integer("ljjs"), integer("cqcs")},
                           texts({"zt", "pic_type"}), {{"photo", "BLOB", nullptr}}, texts({"bz", "zhjsrq"})})},
        {"dzlb", {id(), text("lbmc"), text("pyjm"), integer("ts_limit_bs"), integer("ts_limit_ts"),
                  integer("ts_xjts"), integer("qk_limit_bs"), integer("qk_limit_ts"), integer("qk_xjts")}},
        {"dzbm", concat({{id()}, texts({"bmmc", "pyjm"})})},
        {"chongzhi", concat({{id()}, texts({"czrq", "dzbh", "dzxm", "dzxb", "dzlb", "dzbm"}), {money("czje")},
                             texts({"czjsr", "shuming"})})},
        {"lentbook", loan("tsbh", "jsrq", "jsjsr", "tszt")},
        {"lentqikan", loan("qkbh", "jcrq", "jcjsr", "qkzt")},
        {"readerlent_tj", {id(), text("jcrq"), text("jcjsr"), text("dzbh"), integer("jcsl")}},
        {"fakuan", concat({{id()}, texts({"fkyy", "fjzf"}), {money("fkje")},
                           texts({"fkrq", "fkjsr", "dzbh", "zlid", "zlmc", "isbn_issn", "yzz"}), {money("price")},
                           texts({"zllb", "jcrq", "jcjsr", "yhrq", "shrq", "ghjsr"})})},
        {"lostbook", loss("tsbh", "jsrq", "jsjsr")},
        {"lostqikan", loss("qkbh", "jcrq", "jcjsr")},
        {"pass", pass},
        {"zvset", {text("title"), text("tsgmc"), money("book_cqfk"), money("qikan_cqfk"),
                   integer("searchdefault"), {"back_hint", "BOOLEAN", nullptr}, text("backpath"),
                   text("picpath"), integer("bookid_len"), text("bookid_first"), integer("bookid_auto"),
                   integer("qikanid_len"), text("qikanid_first"), integer("qikanid_auto"),
                   integer("dzbh_len"), text("dzbh_first"), integer("dzbh_auto"),
                   {"Is_IC_Read", "BOOLEAN", nullptr}, integer("IC_Ckh"), integer("IC_Btl"),
                   integer("bookmanage_treeview_width"), integer("qikanmanage_treeview_width"),
                   integer("readermanage_treeview_width"), integer("viewallbook_treeview_width"),
                   integer("viewallqikan_treeview_width"), integer("viewallreader_treeview_width"),
                   integer("fakuanmanage_treeview_width")}},
        {"fieldshow", {id(), text("table_name"), text("field_name"), text("f_name"), integer("f_width"),
                       integer("index_id"), integer("is_show")}},
        {"lenttemp", {id(), text("tsbh")}},
        // The footers' totals, kept by triggers.
        {"book_totals", {text("flh"), integer("n"), integer("tsjg"), integer("jccs")}},
        {"qikan_totals", {text("flh"), integer("n"), integer("qkjg"), integer("jccs")}},
        {"lentbook_totals", {integer("n"), integer("tsjg"), integer("cqts"), integer("cqfk")}},
        {"lentqikan_totals", {integer("n"), integer("qkjg"), integer("cqts"), integer("cqfk")}},
        {"fakuan_totals", {text("zllb"), text("fkyy"), text("fjzf"), integer("n"), integer("fkje"), integer("price")}},
        {"readerlist_totals", {text("dzxb"), text("dzlb"), text("zt"), integer("n"), integer("syyj"), integer("bcjs"),
                               integer("ljjs"), integer("cqcs")}},
    };
}

// The tests insert rows freely, while others count the shipped rows or expect empty tables. They
// therefore rely on starting from an unchanged database, whatever order they run in.
class ShippedDatabase : public zorvik_test::Fixture {
protected:
    Database& db() { return dm().FDCon1; }
    // The table name is pasted into the statement because SQL parameters can stand for values
    // only, not for names. Pass fixed names from the tests, nothing composed from data.
    qint64 count(const QString& table)
    {
        return scalar(QStringLiteral("select count(*) from %1").arg(table)).toLongLong();
    }
};

} // namespace

// Three tries on the same file: the right password opens it, no key at all does not, and neither
// does the right password with one character added. The last shows that the key is really checked,
// not just its presence.
TEST_F(ShippedDatabase, OpensOnlyWithTheInstallationPassword)
{
    EXPECT_TRUE(Database::opensWithKey(dbPath(), settings().databasePassword));
    EXPECT_FALSE(Database::opensWithoutKey(dbPath()));
    EXPECT_FALSE(Database::opensWithKey(dbPath(), settings().databasePassword + QLatin1Char('x')));
}

TEST_F(ShippedDatabase, EveryTableAndColumnAsExpected)
{
    const std::vector<ExpectedTable> expected = expectedSchema();
    Query tables(&db());
    // SQLite creates sqlite_sequence by itself as soon as a table uses AUTOINCREMENT, so it is
    // left out of the comparison.
    tables.setSql(QStringLiteral(
        "select name from sqlite_master where type='table' and name<>'sqlite_sequence' order by name"));
    tables.open();
    QStringList actualTables;
    while (!tables.eof()) {
        actualTables << tables.text(QStringLiteral("name"));
        tables.next();
    }
    QStringList expectedTables;
    for (const ExpectedTable& t : expected)
        expectedTables << QString::fromLatin1(t.name);
    // Puts the expected names in the order the query returns. Both sides sort by character code,
    // which agrees for these plain ASCII names.
    expectedTables.sort();
    EXPECT_EQ(actualTables, expectedTables);
    // The comparison above would still pass if a table were dropped from the schema and from the
    // expectation together; the fixed number makes such a change deliberate.
    EXPECT_EQ(expectedTables.size(), 30);

    for (const ExpectedTable& t : expected) {
        SCOPED_TRACE(t.name);
        Query info(&db());
        info.setSql(QStringLiteral("pragma table_info(%1)").arg(QString::fromLatin1(t.name)));
        info.open();
        // Declared outside the loop because its final value is needed afterwards, to notice
        // columns missing at the end of a table.
        size_t i = 0;
        for (; !info.eof(); info.next(), ++i) {
            // Has to be an ASSERT: the next line indexes with i, and a surplus column would read
            // past the end of the vector. It ends the whole test, so later tables are not looked
            // at in that run.
            ASSERT_LT(i, t.columns.size()) << "extra column " << info.text(QStringLiteral("name")).toStdString();
            const ExpectedColumn& c = t.columns[i];
            EXPECT_EQ(info.text(QStringLiteral("name")), QString::fromStdString(c.name));
            EXPECT_EQ(info.text(QStringLiteral("type")), QString::fromLatin1(c.type)) << c.name;
            // SQLite reports a default as the text of its SQL expression, hence the string "0" and
            // not a number, and reports NULL where none is declared.
            if (c.defaultValue)
                EXPECT_EQ(info.text(QStringLiteral("dflt_value")), QString::fromLatin1(c.defaultValue)) << c.name;
            else
                EXPECT_TRUE(info.isNull(QStringLiteral("dflt_value"))) << c.name;
            // The pk field is 0 for ordinary columns and otherwise the column's position, from 1,
            // within the key. Tables without an id, such as zvset and the totals, must thus have
            // no declared primary key.
            EXPECT_EQ(info.integer(QStringLiteral("pk")), c.name == "id" ? 1 : 0) << c.name;
        }
        // Catches the opposite of a surplus column: the table ended before the expectation did.
        EXPECT_EQ(i, t.columns.size());

        // Every id but the category tree's is assigned by the database and
        // never reused; the settings row and the totals have none.
        const QString sql = scalar(QStringLiteral("select sql from sqlite_master where type='table' and name=:n"),
                                   {{QStringLiteral("n"), QString::fromLatin1(t.name)}})
                                .toString();
        // QByteArray makes these comparisons go by content; two bare char pointers would be
        // compared by address. AUTOINCREMENT is then looked for in the stored CREATE statement
        // with case respected, so the schema has to write it in capitals.
        const bool autoId = QByteArray(t.name) != "booklb" && QByteArray(t.name) != "zvset"
            && !QByteArray(t.name).endsWith("_totals");
        EXPECT_EQ(sql.contains(QStringLiteral("AUTOINCREMENT")), autoId);

        // Uniqueness is the windows' business; references are text keys.
        Query fks(&db());
        fks.setSql(QStringLiteral("pragma foreign_key_list(%1)").arg(QString::fromLatin1(t.name)));
        fks.open();
        EXPECT_TRUE(fks.eof());
        Query indexes(&db());
        indexes.setSql(QStringLiteral("pragma index_list(%1)").arg(QString::fromLatin1(t.name)));
        indexes.open();
        // Plain indexes for speed are allowed. An INTEGER PRIMARY KEY is the row id itself and
        // adds no entry here, but a UNIQUE constraint would appear with unique set to 1.
        for (; !indexes.eof(); indexes.next())
            EXPECT_EQ(indexes.integer(QStringLiteral("unique")), 0) << indexes.text(QStringLiteral("name")).toStdString();
    }
}

// The totals of 2 hold because both tables ship empty. A unique index on tsbh or dzbh would
// already make the inserts fail.
TEST_F(ShippedDatabase, DuplicateNumbersAreNotRefusedByTheSchema)
{
    exec(QStringLiteral("insert into book (tsbh, tsmc) values ('1', 'a'), ('1', 'b')"));
    exec(QStringLiteral("insert into reader (dzbh) values ('1'), ('1')"));
    EXPECT_EQ(count(QStringLiteral("book")), 2);
    EXPECT_EQ(count(QStringLiteral("reader")), 2);
}

// Each insert leaves out the columns that have a declared default, then reads them back. For pass
// this means that a new operator starts with none of the rights.
TEST_F(ShippedDatabase, AppendsTakeTheDeclaredDefaults)
{
    exec(QStringLiteral("insert into lentbook (dzbh, tsbh, tszt) values ('r', 'b', '未还')"));
    exec(QStringLiteral("insert into lentqikan (dzbh, qkbh, qkzt) values ('r', 'q', '未还')"));
    // The id is given by hand since booklb does not use AUTOINCREMENT; 100 lies clear of the
    // shipped ids, which end at 22.
    exec(QStringLiteral("insert into booklb (id, flh, flmc, pid) values (100, 'A1', 'x', 1)"));
    exec(QStringLiteral("insert into pass (czy, pwd) values ('新操作员', '')"));
    EXPECT_EQ(scalar(QStringLiteral("select sfzx from lentbook")).toLongLong(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select sfzx from lentqikan")).toLongLong(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select haschild from booklb where id=100")).toLongLong(), 0);
    for (const RightInfo& r : rightsCatalogue())
        EXPECT_EQ(scalar(QStringLiteral("select %1 from pass where czy='新操作员'").arg(r.column)), QVariant(qint64(0)))
            << r.column.toStdString();
    // Amounts keep numeric affinity, so they can be added in place.
    exec(QStringLiteral("insert into reader (dzbh, syyj) values ('r', '5.00')"));
    // NUMERIC affinity turned the text '5.00' into a number on insert, so 5 - 12.5 gives -7.5 with
    // type real. In a TEXT column the result would be converted back to text and typeof would say
    // so. Nothing in the schema stops the balance from going below zero.
    exec(QStringLiteral("update reader set syyj=syyj-:f where dzbh='r'"), {{QStringLiteral("f"), 12.5}});
    EXPECT_EQ(scalar(QStringLiteral("select typeof(syyj) || ' ' || syyj from reader where dzbh='r'")).toString(),
              QStringLiteral("real -7.5"));
}

// A covering index holds all the columns a query needs, so the sums are read without visiting the
// table's wide rows. Summing a further column that the index lacks would send the query back to
// the table and fail here.
TEST_F(ShippedDatabase, FooterSumsComeFromACoveringIndex)
{
    for (const char* sql : {"select count(*), sum(tsjg), sum(jccs) from book",
                            "select count(*), sum(qkjg), sum(jccs) from qikan"}) {
        Query plan(&db());
        plan.setSql(QStringLiteral("explain query plan ") + QLatin1String(sql));
        plan.open();
        EXPECT_TRUE(plan.text(QStringLiteral("detail")).contains(QStringLiteral("COVERING INDEX"))) << sql;
    }
}

TEST_F(ShippedDatabase, SuperUserHasEveryRightAndTheInitialPassword)
{
    // Exactly one operator ships; a second, forgotten account would fail here before the rights
    // are looked at.
    ASSERT_EQ(count(QStringLiteral("pass")), 1);
    Query q(&db());
    q.setSql(QStringLiteral("select * from pass where czy=:czy"));
    q.setParam(QStringLiteral("czy"), QStringLiteral("系统管理员"));
    q.open();
    ASSERT_FALSE(q.eof());
    // Fixes the size of the catalogue, so adding or removing a right means changing this number as
    // well as the schema and the shipped row. Without it, an empty catalogue would let the loop
    // below pass with nothing checked.
    EXPECT_EQ(rightsCatalogue().size(), 127u);
    for (const RightInfo& r : rightsCatalogue())
        EXPECT_EQ(q.value(r.column), QVariant(qint64(1))) << r.column.toStdString();

    const QString stored = q.text(QStringLiteral("pwd"));
    EXPECT_FALSE(stored.contains(settings().initialPassword)); // never in clear
    QString plain;
    // Stops the test on failure, since plain would hold nothing worth comparing. The password is
    // then checked twice: by deciphering the stored text, and through passwordMatches with the
    // typed text.
    ASSERT_TRUE(decipherPassword(stored, settings().cipherPassPhrase, &plain));
    EXPECT_EQ(plain, settings().initialPassword);
    EXPECT_TRUE(passwordMatches(settings().initialPassword, stored, settings().cipherPassPhrase));
}

TEST_F(ShippedDatabase, ShippedRowCounts)
{
    // Covers the 30 tables of the schema less the six totals, which gives the 24 checked below.
    // The filled ones are the settings, the first operator, the grid columns and the preset lists;
    // everything a library enters itself starts at 0.
    const std::vector<std::pair<const char*, int>> counts = {
        {"zvset", 1},    {"pass", 1},      {"fieldshow", 122}, {"booklb", 22},    {"dzlb", 1},
        {"tsyz", 6},     {"tskb", 5},      {"zhouqi", 9},      {"publish", 0},    {"place", 0},
        {"dzbm", 0},     {"book", 0},      {"qikan", 0},       {"zxbook", 0},     {"zxqikan", 0},
        {"reader", 0},   {"chongzhi", 0},  {"lentbook", 0},    {"lentqikan", 0},  {"readerlent_tj", 0},
        {"fakuan", 0},   {"lostbook", 0},  {"lostqikan", 0},   {"lenttemp", 0},
    };
    EXPECT_EQ(counts.size(), 24u);
    for (const auto& [table, n] : counts)
        EXPECT_EQ(count(QString::fromLatin1(table)), n) << table;

    // Top-level classes: one-character codes under the root, without children.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from booklb where pid=0 and length(flh)=1 and haschild=0"))
                  .toLongLong(),
              22);
    // With 22 rows, unique ids and a highest id of 22, a gap in the numbering could only come from
    // an id below 1.
    EXPECT_EQ(scalar(QStringLiteral("select max(id) from booklb")).toLongLong(), 22);
}

// The schema declares no defaults for zvset, so the values have to come from the shipped row. A
// setting added as a column but not given a value in that row is NULL and fails here.
TEST_F(ShippedDatabase, SettingsRowTakesItsDefaults)
{
    Query q(&db());
    q.setSql(QStringLiteral("select * from zvset"));
    q.open();
    ASSERT_FALSE(q.eof());
    for (const QString& f : q.fieldNames()) {
        if (f == QLatin1String("backpath") || f == QLatin1String("picpath"))
            EXPECT_EQ(q.value(f), QVariant(QString())) << f.toStdString();
        else
            EXPECT_FALSE(q.isNull(f)) << f.toStdString();
    }
    // Both ends count as valid, so 0 and 10 pass. NULL has been ruled out by the loop above.
    for (const char* len : {"bookid_len", "qikanid_len", "dzbh_len"}) {
        const qint64 n = q.integer(QLatin1String(len));
        EXPECT_TRUE(n >= 0 && n <= 10) << len;
    }
}

// Reads each grid's rows by id and checks names, positions, visibility, widths and captions. The
// names need not be columns of the table the grid is called after: lentbook's grid lists dzxm and
// tsmc, which the lentbook table does not have.
TEST_F(ShippedDatabase, GridColumnsInTheirListedOrder)
{
    // The six lists hold 19, 21, 15, 23, 23 and 21 fields, together the 122 fieldshow rows that
    // ShippedRowCounts expects. A row for some other grid would therefore show up there and not
    // here. Adding a field means changing both places.
    const std::vector<std::pair<const char*, QStringList>> grids = {
        {"book", {"tsbh", "tsmc", "isbn", "yzz", "flh", "tslb", "cbs", "cbrq", "tsjg", "tskb", "tsyz", "tsys",
                  "fujian", "cfsj", "jccs", "djrq", "djr", "nrty", "zt"}},
        {"qikan", {"qkbh", "qkmc", "issn", "zhubian", "flh", "flmc", "cbs", "qkkc", "zkcs", "cbzq", "qkjg",
                   "kaiben", "yuzhong", "pages", "fujian", "cfsj", "jccs", "djrq", "djr", "nrty", "zt"}},
        {"reader", {"dzbh", "dzxm", "pyjm", "dzxb", "dzlb", "zt", "dzbm", "lxdh", "syyj", "bcjs", "ljjs", "cqcs",
                    "regdate", "zhjsrq", "bz"}},
        {"lentbook", {"jsrq", "jsjsr", "dzbh", "dzxm", "dzxb", "dzlb", "dzbm", "tsbh", "tsmc", "isbn", "tsjg",
                      "yzz", "fujian", "cbs", "xjrq", "xjjsr", "yhrq", "ghrq", "ghjsr", "tszt", "cqts", "cqfk",
                      "sfzx"}},
        {"lentqikan", {"jcrq", "jcjsr", "dzbh", "dzxm", "dzxb", "dzlb", "dzbm", "qkbh", "qkmc", "issn", "qkjg",
                       "zhubian", "fujian", "cbs", "xjrq", "xjjsr", "yhrq", "ghrq", "ghjsr", "qkzt", "cqts", "cqfk",
                       "sfzx"}},
        {"fakuan", {"fkyy", "fkrq", "fjzf", "fkje", "fkjsr", "dzbh", "dzxm", "dzxb", "dzlb", "dzbm", "zlid",
                    "zlmc", "isbn_issn", "yzz", "price", "zllb", "jcrq", "jcjsr", "yhrq", "shrq", "ghjsr"}},
    };
    // Kept across the grids, not reset for each: the first row of qikan must have a higher id than
    // the last row of book, and so on down the list.
    qint64 lastId = 0;
    for (const auto& [grid, fields] : grids) {
        SCOPED_TRACE(grid);
        Query q(&db());
        q.setSql(QStringLiteral("select * from fieldshow where table_name=:t order by id"));
        q.setParam(QStringLiteral("t"), QString::fromLatin1(grid));
        q.open();
        QStringList actual;
        // Positions count from 0 without gaps and start again for each grid, so inserting a field
        // means renumbering index_id for all that follow it.
        for (int pos = 0; !q.eof(); q.next(), ++pos) {
            actual << q.text(QStringLiteral("field_name"));
            EXPECT_EQ(q.integer(QStringLiteral("index_id")), pos);
            EXPECT_EQ(q.integer(QStringLiteral("is_show")), 1);
            EXPECT_GT(q.integer(QStringLiteral("f_width")), 0);
            EXPECT_FALSE(q.text(QStringLiteral("f_name")).isEmpty());
            EXPECT_GT(q.integer(QStringLiteral("id")), lastId); // grids in the listed order
            lastId = q.integer(QStringLiteral("id"));
        }
        // Comparing whole lists also catches fields that are missing or surplus, which the checks
        // per row cannot see. A grid without any rows fails here too.
        EXPECT_EQ(actual, fields);
    }
    // A few captions and widths as listed, the twins' differences included.
    const std::vector<std::tuple<const char*, const char*, const char*, int>> cells = {
        {"book", "tsbh", "图书编号", 76},          {"book", "zt", "图书状态", 78},
        {"reader", "zhjsrq", "最后借阅日期", 80},  {"lentbook", "tsmc", "图书名称", 130},
        {"lentqikan", "qkmc", "期刊名称", 110},    {"lentqikan", "sfzx", "是否注销", 62},
        {"fakuan", "isbn_issn", "ISBN号(ISSN号)", 90}, {"fakuan", "yzz", "译作者(或主编)", 90},
    };
    // Spot checks on single cells, such as a name column 130 wide for lentbook but 110 for
    // lentqikan. Copying one twin's rows over the other's would be noticed here.
    for (const auto& [grid, field, caption, width] : cells) {
        Query q(&db());
        q.setSql(QStringLiteral("select f_name, f_width from fieldshow where table_name=:t and field_name=:f"));
        q.setParam(QStringLiteral("t"), QString::fromLatin1(grid));
        q.setParam(QStringLiteral("f"), QString::fromLatin1(field));
        q.open();
        ASSERT_FALSE(q.eof()) << grid << "." << field;
        // Captions hold Chinese characters in UTF-8, so fromLatin1, good enough for the ASCII
        // names, would garble them.
        EXPECT_EQ(q.text(QStringLiteral("f_name")), QString::fromUtf8(caption)) << grid << "." << field;
        EXPECT_EQ(q.integer(QStringLiteral("f_width")), width) << grid << "." << field;
    }
}

namespace {

// A library's database whose settings file went missing: new secrets could
// never open it, so none are written.
TEST(MakeDatabaseTool, RefusesBesideADatabaseWithoutItsSettingsFile)
{
    // ZORVIK_BINARY_DIR is a string literal supplied by the build, joined to "/mkdb" at compile
    // time. The tool must have been built before this test runs, which the next line checks.
    const QString tool = QStringLiteral(ZORVIK_BINARY_DIR "/mkdb");
    ASSERT_TRUE(QFileInfo(tool).isExecutable()) << tool.toStdString();
    QTemporaryDir dir;
    zorvik_test::makeInstallation(dir.path());
    const QString ini = dir.filePath(InstallSettings::fileName());
    // Removes only the settings file and leaves the rest of the installation in place. The ASSERT
    // also proves that the file was there, so its absence at the end means something.
    ASSERT_TRUE(QFile::remove(ini));
    QProcess mkdb;
    // The tool gets its folder, schema and rows as for a normal run, so a refusal is not owed to a
    // missing argument.
    mkdb.start(tool, {QStringLiteral("--program-folder"), dir.path(), QStringLiteral("--schema"),
                      zorvik_test::sourcePath(QStringLiteral("data/schema.sql")), QStringLiteral("--rows"),
                      zorvik_test::sourcePath(QStringLiteral("data/rows.sql"))});
    // Waits at most 30 seconds. The exit code and the error text are read only once the process
    // has ended.
    ASSERT_TRUE(mkdb.waitForFinished(30000));
    EXPECT_NE(mkdb.exitCode(), 0);
    // A non-zero exit alone could have many causes; the message has to name the file that is
    // missing.
    EXPECT_TRUE(mkdb.readAllStandardError().contains("zorvik.ini"));
    EXPECT_FALSE(QFileInfo::exists(ini));
}

} // namespace

/*
 * Checks that opening a database brings its schema to the program's version, and that a failed or
 * refused upgrade leaves the file as it was. The fixture starts each test with a new database; a
 * test then puts it back to an earlier state, lowers user_version and opens it again through TDM,
 * or hands upgradeSchema a short step list of its own. schemaOf turns a database into a comparable
 * map, and fileHash compares the file's bytes. The version has to be set before the reopening or
 * the upgrade call, because it decides which steps run.
 */
#include "shared/db/SchemaUpgrade.h"

#include "app/Installation.h"
#include "shared/TDM.h"
#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "support/Fixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMap>

using namespace zorvik;

namespace {

// Gives an empty string when the file can't be opened, so a wrong path shows up later as an empty
// script, not here.
QString readSource(const QString& relative)
{
    QFile f(zorvik_test::sourcePath(relative));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList column(Database& db, const QString& sql, const QString& field = QStringLiteral("name"))
{
    QStringList out;
    Query q(&db);
    q.setSql(sql);
    q.open();
    for (; !q.eof(); q.next())
        out << q.value(field).toString();
    return out;
}

// Every table with its columns and declared types, every index with its
// table and columns, every trigger as written: what two databases must share
// to count as one schema.
QMap<QString, QString> schemaOf(Database& db)
{
    // The keys carry the kind of object as a prefix, so a table and an index can't overwrite each
    // other. A QMap is ordered by key, so the order in which objects were created doesn't affect
    // the comparison.
    QMap<QString, QString> out;
    for (const QString& t : column(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                       "AND name NOT LIKE 'sqlite_%'"))) {
        Query q(&db);
        q.setSql(QStringLiteral("PRAGMA table_info(\"%1\")").arg(t));
        q.open();
        QStringList cols;
        for (; !q.eof(); q.next())
            cols << q.value(QStringLiteral("name")).toString() + u' ' + q.value(QStringLiteral("type")).toString();
        // Sorted because a column added by an upgrade stands last in its table, while a newly
        // built table may declare it further up. The two count as the same schema.
        cols.sort();
        out.insert(QStringLiteral("table ") + t, cols.join(u','));
    }
    // Indexes that SQLite makes itself for UNIQUE and PRIMARY KEY constraints have a NULL sql and
    // are left out here.
    for (const QString& i : column(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                                       "AND sql IS NOT NULL"))) {
        const QString table =
            scalar(db, QStringLiteral("SELECT tbl_name FROM sqlite_master WHERE name = :n"), {{QStringLiteral("n"), i}})
                .toString();
        // Unlike table columns, index columns keep their order: an index on (a,b) serves other
        // searches than one on (b,a).
        const QStringList cols = column(db, QStringLiteral("PRAGMA index_info(\"%1\")").arg(i));
        out.insert(QStringLiteral("index ") + i, table + u'(' + cols.join(u',') + u')');
    }
    for (const QString& t : column(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger'")))
        out.insert(QStringLiteral("trigger ") + t,
                   scalar(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = :n"), {{QStringLiteral("n"), t}})
                       .toString());
    return out;
}

// An unreadable file gives an empty array, so two failed reads would compare as equal.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Adds the tools for changing the version and reopening. The helpers work on the fixture's own
// connection, which the reopening ones close and open again.
class SchemaUpgradeTest : public zorvik_test::Fixture {
protected:
    Database& db() { return dm().FDCon1; }
    int version() { return schemaVersionOf(db()); }
    void setVersion(int v) { db().execScript(QStringLiteral("PRAGMA user_version = %1").arg(v)); }
    bool hasIndex(const char* name)
    {
        return scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = :n"),
                      {{QStringLiteral("n"), QString::fromUtf8(name)}})
                   .toInt()
            == 1;
    }
    // Replaces the fixture's database by one made from the given schema at
    // user_version 0, and opens it as the program does.
    TDM::OpenResult reopenAsVersion0(const QString& schemaSql, QString* err)
    {
        // The connection has to be closed before its file is removed and built anew at the same
        // path.
        dm().disconnect();
        QFile::remove(dbPath());
        QString why;
        EXPECT_TRUE(buildDatabase(dbPath(), settings(), schemaSql, readSource(QStringLiteral("data/rows.sql")), &why))
            << why.toStdString();
        {
            // The inner block ends the life of this second connection before the program's own
            // connection opens the file.
            Database raw;
            raw.open(dbPath(), settings().databasePassword);
            // Version 0 is below the first step's number, so the opening has to run the whole
            // list.
            raw.execScript(QStringLiteral("PRAGMA user_version = 0"));
        }
        return dm().open(err);
    }
    // Puts the fixture's database back into the state an earlier program left
    // (the script ends by setting its version) and opens it as the program
    // does: it must reach the shipped schema.
    void reopenFrom(const QString& earlierState)
    {
        // Read before the script changes anything: this is the schema the upgrade has to arrive at
        // again.
        const auto shipped = schemaOf(db());
        db().execScript(earlierState);
        dm().disconnect();
        QString err;
        // A failed ASSERT leaves this helper but not the test that called it. A test that goes on
        // to use the database has to ask HasFatalFailure first.
        ASSERT_EQ(dm().open(&err), TDM::OpenResult::Ok) << err.toStdString();
        EXPECT_EQ(version(), programSchemaVersion());
        EXPECT_EQ(schemaOf(db()), shipped);
    }
};

TEST_F(SchemaUpgradeTest, ProgramStepsAreNumberedAndIdempotent)
{
    // Counts along with the steps, so a gap, a repeated number or a wrong order fails. After three
    // steps it would stand at 4, hence the minus 1 in the last check.
    int expected = 1;
    for (const SchemaStep& step : schemaSteps()) {
        EXPECT_EQ(step.version, expected++) << step.sql;
        // A new database holds every step's object already: running the step
        // again changes nothing.
        const auto before = schemaOf(db());
        EXPECT_NO_THROW(db().execScript(QString::fromUtf8(step.sql))) << step.sql;
        EXPECT_EQ(schemaOf(db()), before) << step.sql;
    }
    EXPECT_EQ(programSchemaVersion(), expected - 1);
}

TEST_F(SchemaUpgradeTest, NewDatabaseCarriesTheProgramVersion)
{
    EXPECT_EQ(version(), programSchemaVersion());
}

TEST_F(SchemaUpgradeTest, FirstSchemaDatabaseReachesTheProgramSchemaAtOpening)
{
    // The new database is the yardstick, so it is read before reopenAsVersion0 deletes its file.
    const auto shipped = schemaOf(db());
    QString err;
    ASSERT_EQ(reopenAsVersion0(readSource(QStringLiteral("tests/data/schema_version0.sql")), &err), TDM::OpenResult::Ok)
        << err.toStdString();
    EXPECT_EQ(version(), programSchemaVersion());
    EXPECT_EQ(schemaOf(db()), shipped);
}

// A build once numbered the overdue indexes 20-21, where the loss footers
// stand now: a database it left at version 21 still reaches the schema.
TEST_F(SchemaUpgradeTest, DatabaseOfTheEarlierStepNumbersReachesTheProgramSchemaAtOpening)
{
    // The script rebuilds both sides of the difference: indexes the schema has today are dropped,
    // and older ones such as reader_dzbh are created. As the schemas are compared whole, the
    // upgrade must remove the old ones as well as add the new.
    reopenFrom(QStringLiteral(
        "DROP INDEX lostbook_footer; DROP INDEX lostqikan_footer;"
        " CREATE INDEX lostbook_tsbh ON lostbook (tsbh); CREATE INDEX lostqikan_qkbh ON lostqikan (qkbh);"
        " DROP INDEX reader_dzbh_names; DROP INDEX lentbook_overdue_items; DROP INDEX lentqikan_overdue_items;"
        " DROP INDEX reader_dzxm; CREATE INDEX reader_dzbh ON reader (dzbh); PRAGMA user_version = 21"));
}

// A database from before the reader tree's own indexes gets them at opening.
TEST_F(SchemaUpgradeTest, DatabaseWithoutTheReaderTreeIndexesGetsThemAtOpening)
{
    // With the version at 31, steps from 32 on run, so the dropped indexes must be created by one
    // of those.
    reopenFrom(QStringLiteral("DROP INDEX reader_dzxb; DROP INDEX reader_zt; PRAGMA user_version = 31"));
    EXPECT_TRUE(hasIndex("reader_dzxb"));
    EXPECT_TRUE(hasIndex("reader_zt"));
}

// A database from before the title indexes gets them at opening.
TEST_F(SchemaUpgradeTest, DatabaseWithoutTheTitleIndexesGetsThemAtOpening)
{
    reopenFrom(QStringLiteral("DROP INDEX book_tsmc; DROP INDEX qikan_qkmc; PRAGMA user_version = 33"));
    EXPECT_TRUE(hasIndex("book_tsmc"));
    EXPECT_TRUE(hasIndex("qikan_qkmc"));
}

// Loans written elsewhere with no written-off flag: the upgrade reads them
// as 0, and from then on the database keeps the flag from being empty.
TEST_F(SchemaUpgradeTest, EmptyWrittenOffFlagsBecomeZero)
{
    // The triggers go first, since they would keep the NULL flags from staying in the table. The
    // upgrade then has to convert the rows and put the triggers back.
    reopenFrom(QStringLiteral(
        "DROP TRIGGER lentbook_sfzx_insert; DROP TRIGGER lentbook_sfzx_update;"
        " DROP TRIGGER lentqikan_sfzx_insert; DROP TRIGGER lentqikan_sfzx_update;"
        " INSERT INTO lentbook (dzbh, tszt, sfzx) VALUES ('R1', '未还', NULL), ('R1', '遗失', 1);"
        " INSERT INTO lentqikan (dzbh, qkzt, sfzx) VALUES ('R1', '未还', NULL); PRAGMA user_version = 28"));
    // Without a reopened database the queries below would only add misleading failures.
    if (HasFatalFailure())
        return;
    // quote() turns NULL into the text NULL; group_concat would otherwise skip such a row and hide
    // it. The inner ORDER BY id lists the flags in order of insertion, each table ending with a
    // semicolon.
    const auto flags = [this] {
        QString out;
        for (const char* loans : {"lentbook", "lentqikan"})
            out += scalar(QStringLiteral("SELECT group_concat(quote(sfzx), ',') FROM (SELECT sfzx FROM %1 ORDER BY id)")
                              .arg(QLatin1String(loans)))
                       .toString()
                + u';';
        return out;
    };
    // NULL and 1 in lentbook became 0 and 1, so a flag already set is kept; the single NULL in
    // lentqikan became 0.
    EXPECT_EQ(flags(), QStringLiteral("0,1;0;"));
    // The INSERT tries one table's insert trigger, the UPDATE the other table's update trigger.
    // Both must turn NULL into 0 without refusing the statement.
    db().execScript(QStringLiteral("INSERT INTO lentbook (dzbh, tszt, sfzx) VALUES ('R2', '未还', NULL);"
                                   " UPDATE lentqikan SET sfzx = NULL"));
    EXPECT_EQ(flags(), QStringLiteral("0,1,0;0;"));
}

TEST_F(SchemaUpgradeTest, StepsAboveTheVersionRunOnceInOneGo)
{
    // The names begin with test_ so that they can't be confused with indexes of the shipped
    // schema. Step 2 holds two statements, which shows that a step may be a whole script.
    const std::vector<SchemaStep> steps = {
        {1, "CREATE INDEX IF NOT EXISTS test_book_tsmc ON book (tsmc)"},
        {2, "CREATE INDEX IF NOT EXISTS test_reader_dzxm ON reader (dzxm); "
            "CREATE INDEX IF NOT EXISTS test_book_yzz ON book (yzz)"},
    };
    setVersion(0);
    upgradeSchema(db(), steps);
    EXPECT_EQ(version(), 2);
    EXPECT_TRUE(hasIndex("test_book_tsmc"));
    EXPECT_TRUE(hasIndex("test_reader_dzxm"));
    EXPECT_TRUE(hasIndex("test_book_yzz"));

    // Once at version 2, no step runs again.
    db().execScript(QStringLiteral("DROP INDEX test_book_tsmc; DROP INDEX test_reader_dzxm"));
    // IF NOT EXISTS would bring the dropped indexes back if a step ran, so their absence proves
    // that none did.
    upgradeSchema(db(), steps);
    EXPECT_FALSE(hasIndex("test_book_tsmc"));
    EXPECT_FALSE(hasIndex("test_reader_dzxm"));

    // A database at version 1 gets step 2 only.
    setVersion(1);
    // Only the index of step 2 returns. The one from step 1 stays missing because its number is
    // not above 1.
    upgradeSchema(db(), steps);
    EXPECT_EQ(version(), 2);
    EXPECT_FALSE(hasIndex("test_book_tsmc"));
    EXPECT_TRUE(hasIndex("test_reader_dzxm"));
}

TEST_F(SchemaUpgradeTest, FailingStepLeavesTheFileAsItWas)
{
    // Step 1 succeeds and step 2 fails, so the test also shows that the work of an earlier step is
    // undone.
    const std::vector<SchemaStep> steps = {
        {1, "CREATE INDEX IF NOT EXISTS test_book_tsmc ON book (tsmc)"},
        {2, "CREATE INDEX IF NOT EXISTS test_none ON no_such_table (a)"},
    };
    setVersion(0);
    const auto schema = schemaOf(db());
    // Taken after setVersion, because user_version is stored in the database file and changing it
    // changes the bytes.
    const QByteArray before = fileHash(dbPath());
    try {
        upgradeSchema(db(), steps);
        ADD_FAILURE() << "a failing step must throw";
    } catch (const DbError& e) {
        // The message has to name the step's number and carry SQLite's own reason, here the
        // missing table.
        EXPECT_TRUE(e.text().contains(QStringLiteral("版本 2"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("no_such_table"))) << e.text().toStdString();
    }
    // A transaction left open would hold its lock and take in whatever the connection did next.
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(version(), 0);
    EXPECT_FALSE(hasIndex("test_book_tsmc"));
    EXPECT_EQ(schemaOf(db()), schema);
    EXPECT_EQ(fileHash(dbPath()), before);
}

TEST_F(SchemaUpgradeTest, DatabaseOfANewerProgramIsRefusedUntouched)
{
    // One above the last known step is the smallest version this program can't know.
    setVersion(programSchemaVersion() + 1);
    dm().disconnect();
    // Hashed with the connection closed, so a later difference can only come from the attempt to
    // open the file.
    const QByteArray before = fileHash(dbPath());
    QString err;
    EXPECT_EQ(dm().open(&err), TDM::OpenResult::Failed);
    EXPECT_TRUE(err.contains(QStringLiteral("较新版本的程序"))) << err.toStdString();
    EXPECT_FALSE(dm().connected());
    EXPECT_EQ(fileHash(dbPath()), before);
}

} // namespace

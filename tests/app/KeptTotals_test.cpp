// The footers' kept totals against the statements they stand for, after
// every kind of write: raw statements of any writer, the program's own
// operations, an import, the clearing window, a restore and the schema
// upgrade that builds them for an installed database.
#include "app/DataBackup.h"
#include "app/DataMaintenance.h"
#include "catalogue/ItemOperations.h"
#include "circulation/Fines.h"
#include "queries/LoanQueries.h"
#include "readers/ReaderAccounts.h"
#include "readers/Readers.h"
#include "shared/Categories.h"
#include "shared/Environment.h"
#include "shared/TDM.h"
#include "shared/db/Database.h"
#include "shared/db/KeptTotals.h"
#include "shared/db/Query.h"
#include "shared/db/QueryModel.h"
#include "shared/db/SchemaUpgrade.h"
#include "shared/db/TotalsAside.h"
#include "shared/db/Transaction.h"
#include "shared/import/ExcelImport.h"
#include "support/Fixture.h"
#include "support/SheetWriter.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

using namespace zorvik;

namespace {

using Fields = QVector<QueryModel::TotalField>;

// One footer: a statement, its parameters and the sums shown under it.
struct Footer {
    // Used in two ways by figures: given as text to keptTotals, and wrapped in brackets as a
    // subquery. It therefore has to be one complete select with no closing semicolon.
    QString statement;
    QVariantMap params;
    Fields fields;
    // Names the footer in failures, and is matched by tests as well: a name with "node" or "=" in
    // it is a list narrowed to one category or one group value, and a name without them is a whole
    // list.
    QString name;
};

// The null and the empty string are two separate cases: codeValue turns the first into SQL NULL
// and leaves the second as empty text. A1, A2, B1, AB3 and I247.5 give the narrower category nodes
// in keptFooters something to match or to leave out.
const QStringList kCodes = {QString(), QStringLiteral(""), QStringLiteral("A1"), QStringLiteral("A2"),
                            QStringLiteral("B1"), QStringLiteral("AB3"), QStringLiteral("I247.5"), QStringLiteral("Z")};
// The last price is text, so a number written as a string also passes through the triggers. NULL
// and 0 are both here because both add nothing to a sum while their rows still count.
const QVariantList kPrices = {QVariant(), 0, 12.5, 0.125, 30, 99.99, QStringLiteral("7.05")};
const QVariantList kCounts = {QVariant(), 0, 1, 5};
const QVariantList kDays = {QVariant(), 0, 3, 10};
const QVariantList kFines = {QVariant(), 0, 0.3, 1.25, 2.5};
const QVariantList kKinds = {QStringLiteral("图书"), QStringLiteral("期刊"), QVariant()};
const QVariantList kReasons = {QStringLiteral("图书逾期归还"), QStringLiteral("图书遗失"), QStringLiteral("期刊遗失"), QVariant()};
const QVariantList kWays = {kFineFromDeposit, kFineCash, kFineDeferred, QVariant()};
const QVariantList kSexes = {QStringLiteral("男"), QStringLiteral("女"), QVariant()};
const QVariantList kReaderKinds = {QStringLiteral("学生"), QStringLiteral("教师"), QVariant()};
const QVariantList kStates = {QStringLiteral("正常"), QStringLiteral("挂失"), QStringLiteral("停用"), QVariant()};

// Every trigger that keeps a footer's totals.
const char* const kTriggers[] = {
    "book_totals_insert",      "book_totals_delete",      "book_totals_update",      "qikan_totals_insert",
    "qikan_totals_delete",     "qikan_totals_update",     "lentbook_totals_insert",  "lentbook_totals_delete",
    "lentbook_totals_update",  "lentqikan_totals_insert", "lentqikan_totals_delete", "lentqikan_totals_update",
    "reader_totals_insert",    "reader_totals_delete",    "reader_totals_update",    "fakuan_totals_insert",
    "fakuan_totals_delete",    "fakuan_totals_update",    "readerlist_totals_insert", "readerlist_totals_delete",
    "readerlist_totals_update", "readerlist_totals_counters"};

// Tests isNull and not isEmpty, since isEmpty would merge the two empty codes of kCodes into one.
QVariant codeValue(const QString& c) { return c.isNull() ? QVariant() : QVariant(c); }

// Every footer the database keeps, with each category node and fine leaf the
// random library can hold.
std::vector<Footer> keptFooters()
{
    // Each keep call runs before the statements of its list are added, so all of them have run by
    // the time figures asks keptTotals for a footer. A footer added here is checked by every test
    // that calls drifted.
    std::vector<Footer> out;
    for (const ItemTables* t : {&bookTables(), &qikanTables()}) {
        keepItemListTotals(*t);
        const QString base = QStringLiteral("select * from ") + t->items;
        // The flag is true on the money columns (prices and fines) and false on whole-number
        // columns such as jccs and cqts. The order of the fields is the order of the sums in
        // figures.
        const Fields fields{{t->price, true}, {QStringLiteral("jccs"), false}};
        out.push_back({base, {}, fields, t->items});
        // Pairs of a level and a code for categoryFilter. A and AB check that a one-letter class
        // and a two-letter class are told apart the same way by both readings, and % is a code
        // made of the character LIKE takes as a wildcard.
        const std::pair<int, const char*> nodes[] = {{1, "A"}, {1, "B"}, {1, "Z"}, {1, "AB"}, {2, "A1"},
                                                      {2, "1"},  {3, "247"}, {2, "B"}, {2, "%"}};
        for (const auto& [level, code] : nodes) {
            const ItemFilter f = categoryFilter(level, QString::fromUtf8(code));
            out.push_back({base + QStringLiteral(" where ") + f.where, f.params, fields,
                           t->items + QStringLiteral(" node ") + QString::fromUtf8(code)});
        }
    }
    for (const LoanTables* t : {&bookLoanTables(), &qikanLoanTables()}) {
        t->keepTotals();
        // The join condition is part of the statement, so this footer depends on the item and
        // reader tables too: adding, renumbering or removing an item or a reader can change it
        // with no write to the loans.
        out.push_back({t->select() + QStringLiteral(" where ") + t->joins(), {},
                       {{t->price(), true}, {QStringLiteral("cqts"), false}, {QStringLiteral("cqfk"), true}}, t->loans});
    }
    keepFineListTotals();
    const Fields fineFields{{QStringLiteral("fkje"), true}, {QStringLiteral("price"), true}};
    out.push_back({fineListSelect(), {}, fineFields, QStringLiteral("fakuan")});
    // Paired by index with fineGroupColumns: kinds, reasons, then ways of payment. If that order
    // changes, this array must change with it, or each column is asked for another column's
    // values.
    const QVariantList* leaves[] = {&kKinds, &kReasons, &kWays};
    for (int i = 0; i < 3; ++i) {
        const QString column = fineGroupColumns().at(i);
        // A null value gets no leaf of its own. Rows holding NULL in the column are still written
        // by the tests and still count in the footer of the whole fine list.
        for (const QVariant& v : *leaves[i])
            if (!v.isNull())
                out.push_back({fineListSelect() + QStringLiteral(" where ") + fineLeafCondition(column),
                               {{QStringLiteral("leaf"), v}}, fineFields, column + QLatin1Char('=') + v.toString()});
    }
    keepReaderListTotals();
    // Paired by index with readerNodeColumns in the same way: sex, kind, state.
    const QVariantList* nodes[] = {&kSexes, &kReaderKinds, &kStates};
    // The same readers are shown through two different statements. Both get the same fields and
    // the same nodes, so each text has to lead keptTotals to the right figures.
    for (const QString& select : {readerListSelect(), QStringLiteral("select * from reader")}) {
        const QString name = select == readerListSelect() ? QStringLiteral("reader list") : QStringLiteral("reader");
        out.push_back({select, {}, readerFooterFields(), name});
        for (int i = 0; i < 3; ++i) {
            const QString column = readerNodeColumns().at(i);
            for (const QVariant& v : *nodes[i])
                if (!v.isNull())
                    out.push_back({select + QStringLiteral(" where ") + readerNodeCondition(column),
                                   {{QStringLiteral("node"), v}}, readerFooterFields(),
                                   QStringLiteral("%1 %2=%3").arg(name, column, v.toString())});
        }
    }
    return out;
}

// Holds the footers under test, the random source and the writers that the tests combine. The
// usual round is one write followed by drifted, which reads every footer both ways and returns an
// empty list while all agree.
class KeptTotals : public zorvik_test::Fixture {
protected:
    void SetUp() override
    {
        // The footers are listed once for each test, after the base fixture is ready, and the same
        // list is used after a restore or a reopening within the test.
        Fixture::SetUp();
        footers_ = keptFooters();
    }

    // The footer's figures read from what the database keeps, and by walking
    // the statement as a footer without them would: count, then each sum.
    QVector<qint64> figures(const Footer& f, bool kept)
    {
        // Both readings end in one SQL text that takes the same named parameters, so the binding
        // and reading below are shared. A footer that keptTotals does not know is reported with
        // EXPECT, because ASSERT cannot be used in a function that returns a value.
        QString sql;
        if (kept) {
            const auto k = keptTotals(f.statement, f.fields);
            EXPECT_TRUE(k.has_value()) << f.name.toStdString();
            sql = k.value_or(QString());
        } else {
            // The expressions come from the same field list that keptTotals was given, so column i
            // means the same figure in both readings.
            sql = QStringLiteral("SELECT %1 FROM (%2)").arg(QueryModel::totalsExprs(f.fields), f.statement);
        }
        Query q(&dm().FDCon1);
        q.setSql(sql);
        for (auto it = f.params.begin(); it != f.params.end(); ++it)
            q.setParam(it.key(), it.value());
        q.open();
        QVector<qint64> out;
        for (int i = 0; i < q.fieldCount(); ++i)
            out << qint64(std::llround(q.value(i).toDouble()));
        return out;
    }

    // The footers that differ from their statements, named for the failure.
    QStringList drifted()
    {
        // Reads every footer even after one has differed, so a failure shows the whole extent of
        // the damage. It also fills reached_ on the way, which the first test reads at the end.
        QStringList out;
        for (const Footer& f : footers_) {
            const QVector<qint64> kept = figures(f, true);
            const QVector<qint64> walked = figures(f, false);
            // Figure 0 is the row count. It is taken from the walked statement and not from the
            // kept totals, which are the thing being tested.
            if (walked.value(0) > 0)
                reached_.insert(f.name);
            if (kept != walked) {
                QStringList k, w;
                for (qint64 v : kept)
                    k << QString::number(v);
                for (qint64 v : walked)
                    w << QString::number(v);
                out << QStringLiteral("%1: kept %2, walked %3").arg(f.name, k.join(u','), w.join(u','));
            }
        }
        return out;
    }

    // The list must not be empty, since the remainder by 0 is undefined. The result refers into
    // the list, so a caller passing a temporary list has to use or copy the value within the same
    // expression.
    template <typename T> const T& pick(const QList<T>& from) { return from.at(int(rng_() % from.size())); }
    // Only ten numbers for each kind, T0 to T9 and Q0 to Q9, so numbers soon repeat: two items
    // share one, and loans meet items, lose them and find them again.
    QString itemNumber(bool book) { return (book ? QStringLiteral("T") : QStringLiteral("Q")) + QString::number(rng_() % 10); }
    // R0 to R6, few enough that readers share numbers and that loans and fines often point to a
    // reader who exists, or who did a few writes ago.
    QString readerNumber() { return QStringLiteral("R") + QString::number(rng_() % 7); }
    // A random row id of a table, 0 when it is empty.
    qint64 anyId(const QString& table)
    {
        // The remainder keeps the offset inside the table: with r = 17 and 5 rows the offset is 2,
        // the third lowest id. With no rows max gives 1, which avoids a remainder by 0, the offset
        // is 0, nothing is found, and the empty result reads as 0.
        return scalar(QStringLiteral("SELECT id FROM %1 ORDER BY id LIMIT 1 OFFSET abs(:r) % max(1, (SELECT count(*) FROM %1))")
                          .arg(table),
                      {{QStringLiteral("r"), qint64(rng_() % 1000)}})
            .toLongLong();
    }

    // A random value for a column the footers read, of either kind.
    QVariant anyValue(const QString& table, const QString& column, bool book)
    {
        // The tests below run from top to bottom and the first match decides, so a column name has
        // one meaning across the tables except where the table is tested too.
        const auto is = [&](std::initializer_list<const char*> names) {
            for (const char* n : names)
                if (column == QLatin1String(n))
                    return true;
            return false;
        };
        if (is({"flh"}))
            return codeValue(pick(kCodes));
        if (is({"tsbh", "qkbh"}))
            return itemNumber(book);
        if (is({"dzbh"}))
            return readerNumber();
        // The table is checked as well because items also have a column zt. For an item it falls
        // through to the last line and gets a text that no footer reads.
        if (table == QLatin1String("reader") && is({"zt"}))
            return pick(kStates);
        if (is({"dzxb"}))
            return pick(kSexes);
        if (is({"dzlb"}))
            return pick(kReaderKinds);
        if (is({"tsjg", "qkjg", "price", "syyj"}))
            return pick(kPrices);
        if (is({"jccs", "bcjs", "ljjs", "cqcs"}))
            return pick(kCounts);
        // The overdue fine on a loan and the amount of a fine record draw on the same values.
        if (is({"cqfk", "fkje"}))
            return pick(kFines);
        if (is({"zllb"}))
            return pick(kKinds);
        if (is({"fkyy"}))
            return pick(kReasons);
        if (is({"fjzf"}))
            return pick(kWays);
        return QStringLiteral("借出"); // a status or a name, which no footer reads
    }
    // A random row of a table takes a random value in one column.
    void changeOne(const QString& table, const QString& column, bool book)
    {
        // Table and column names are put into the text because SQL parameters can stand only for
        // values. The value itself is bound, so NULL, number and text arrive as the kinds they
        // are. With an empty table the id is 0.
        exec(QStringLiteral("UPDATE %1 SET %2 = :v WHERE id = :id").arg(table, column),
             {{QStringLiteral("v"), anyValue(table, column, book)}, {QStringLiteral("id"), anyId(table)}});
    }
    void removeOne(const QString& table)
    {
        exec(QStringLiteral("DELETE FROM %1 WHERE id = :id").arg(table), {{QStringLiteral("id"), anyId(table)}});
    }

    // One write of any writer: a row added, changed or removed by a plain
    // statement, on every table and column the footers read.
    void rawWrite()
    {
        // One draw chooses the item tables and the loan tables together, so T numbers go to books
        // and their loans, and Q numbers to periodicals and theirs.
        const bool book = rng_() % 2 == 0;
        const ItemTables& t = book ? bookTables() : qikanTables();
        const LoanTables& l = book ? bookLoanTables() : qikanLoanTables();
        // Adding an item and adding a loan have two cases each and removing one has a single case,
        // so these tables tend to grow and the footers have rows to sum.
        switch (rng_() % 14) {
        case 0:
        case 1:
            // Nothing stops a number already in use, so a second T3 may be added while loans of T3
            // exist. The loan totals then have to follow the new match as well.
            exec(QStringLiteral("INSERT INTO %1 (%2, %3, flh, %4, jccs, zt) VALUES (:n, 'x', :flh, :p, :j, '在馆')")
                     .arg(t.items, t.number, t.title, t.price),
                 {{QStringLiteral("n"), itemNumber(book)}, {QStringLiteral("flh"), codeValue(pick(kCodes))},
                  {QStringLiteral("p"), pick(kPrices)}, {QStringLiteral("j"), pick(kCounts)}});
            break;
        case 2:
            // A changed number detaches the item from its old loans and may attach it to others; a
            // changed category moves its price and jccs between nodes. The column zt is a write
            // that should move nothing.
            changeOne(t.items, pick(QStringList{QStringLiteral("flh"), t.number, t.price, QStringLiteral("jccs"), QStringLiteral("zt")}),
                      book);
            break;
        case 3:
            removeOne(t.items);
            break;
        case 4:
            // The groups and the counters can each be NULL here, so a reader may belong to no
            // value of a group and still count in the whole list.
            exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, dzxb, dzlb, zt, syyj, bcjs, ljjs, cqcs)"
                                " VALUES (:n, '读者', :x, :l, :z, :y, :b, :j, :c)"),
                 {{QStringLiteral("n"), readerNumber()}, {QStringLiteral("x"), pick(kSexes)}, {QStringLiteral("l"), pick(kReaderKinds)},
                  {QStringLiteral("z"), pick(kStates)}, {QStringLiteral("y"), pick(kPrices)}, {QStringLiteral("b"), pick(kCounts)},
                  {QStringLiteral("j"), pick(kCounts)}, {QStringLiteral("c"), pick(kCounts)}});
            break;
        case 5:
            // A group and a counter in one write, as the reader's form saves them.
            if (rng_() % 4 == 0) {
                // The old counter has to leave the old group and the new one has to join the new
                // group. If a reader goes from 正常 with bcjs 5 to 挂失 with bcjs 1, the first loses 5
                // and the second gains 1; using one value for both would leave a difference of 4.
                const QString group = pick(QStringList{QStringLiteral("dzxb"), QStringLiteral("dzlb"), QStringLiteral("zt")});
                const QString counter = pick(QStringList{QStringLiteral("syyj"), QStringLiteral("bcjs"), QStringLiteral("cqcs")});
                exec(QStringLiteral("UPDATE reader SET %1 = :g, %2 = :c WHERE id = :id").arg(group, counter),
                     {{QStringLiteral("g"), anyValue(QStringLiteral("reader"), group, book)},
                      {QStringLiteral("c"), anyValue(QStringLiteral("reader"), counter, book)},
                      {QStringLiteral("id"), anyId(QStringLiteral("reader"))}});
                break;
            }
            // Two times in three the changed column is the number, since that write can move a
            // reader's loans and fines in or out of their footers. The other columns share the
            // remaining third.
            changeOne(QStringLiteral("reader"),
                      rng_() % 3 ? QStringLiteral("dzbh")
                                 : pick(QStringList{QStringLiteral("dzxm"), QStringLiteral("dzxb"), QStringLiteral("dzlb"),
                                                    QStringLiteral("zt"), QStringLiteral("syyj"), QStringLiteral("bcjs"),
                                                    QStringLiteral("ljjs"), QStringLiteral("cqcs")}),
                      book);
            break;
        case 6:
            // The loans and fines of the removed reader stay in their tables, so their footers
            // have to lose them without any write to those tables.
            removeOne(QStringLiteral("reader"));
            break;
        case 7:
        case 8:
            // The item and reader numbers are drawn without looking them up, so some loans are
            // written for an item or a reader that has no row at that moment.
            exec(QStringLiteral("INSERT INTO %1 (%2, dzbh, %3, cqts, cqfk, sfzx) VALUES (:n, :r, '未还', :d, :f, 0)")
                     .arg(l.loans, l.number, l.status),
                 {{QStringLiteral("n"), itemNumber(book)}, {QStringLiteral("r"), readerNumber()},
                  {QStringLiteral("d"), pick(kDays)}, {QStringLiteral("f"), pick(kFines)}});
            break;
        case 9: {
            // A return: the days and fine written with the state.
            exec(QStringLiteral("UPDATE %1 SET %2 = '已还', cqts = :d, cqfk = :f WHERE id = :id").arg(l.loans, l.status),
                 {{QStringLiteral("d"), pick(kDays)}, {QStringLiteral("f"), pick(kFines)}, {QStringLiteral("id"), anyId(l.loans)}});
            break;
        }
        case 10:
            // Pointing a loan at another item or another reader can make it appear in its footer,
            // leave it, or take another item's price.
            changeOne(l.loans, rng_() % 2 ? l.number : QStringLiteral("dzbh"), book);
            break;
        case 11:
            removeOne(l.loans);
            break;
        case 12:
            exec(QStringLiteral("INSERT INTO fakuan (dzbh, zllb, fkyy, fjzf, fkje, price) VALUES (:r, :k, :y, :w, :f, :p)"),
                 {{QStringLiteral("r"), readerNumber()}, {QStringLiteral("k"), pick(kKinds)}, {QStringLiteral("y"), pick(kReasons)},
                  {QStringLiteral("w"), pick(kWays)}, {QStringLiteral("f"), pick(kFines)}, {QStringLiteral("p"), pick(kPrices)}});
            break;
        case 13: {
            // The empty name at the end stands for removing a row, which makes a removal one in
            // seven of these writes.
            const QStringList columns = {QStringLiteral("dzbh"), QStringLiteral("zllb"), QStringLiteral("fkyy"),
                                         QStringLiteral("fjzf"), QStringLiteral("fkje"), QStringLiteral("price"), QString()};
            const QString c = pick(columns);
            if (c.isEmpty())
                removeOne(QStringLiteral("fakuan"));
            else
                changeOne(QStringLiteral("fakuan"), c, book);
            break;
        }
        }
    }

    // Imports items of these numbers through the import, with a category
    // and a price each.
    ImportResult importItems(bool book, const QStringList& numbers)
    {
        // The sheet is built from the import's own description of its columns, so it keeps
        // matching when captions or fields are added there.
        const ImportMember& m = book ? bookImport() : periodicalImport();
        const ItemTables& t = book ? bookTables() : qikanTables();
        // The first row holds the captions and each later row is one item.
        QVector<QVariantList> rows{QVariantList(m.captions.begin(), m.captions.end())};
        for (int r = 0; r < numbers.size(); ++r) {
            QVariantList row;
            for (const QString& caption : m.captions) {
                // Several fields may be read from one caption, so all of their names are gathered
                // before the cell's value is chosen.
                QStringList fields;
                bool date = false;
                for (const ImportField& f : m.fields)
                    if (f.caption == caption) {
                        fields << f.field;
                        date = date || f.kind == ImportField::Date;
                    }
                // The number column is tested first and so wins over the other tests. The price of
                // row r is 4.5 times r, so three numbers get 0, 4.5 and 9; a column that none of
                // the tests knows stays empty.
                if (caption == m.numberCaption)
                    row << numbers[r];
                else if (fields.contains(QStringLiteral("flh")))
                    row << pick(kCodes).toUpper();
                else if (fields.contains(t.price))
                    row << 4.5 * r;
                else if (fields.contains(t.title))
                    row << QStringLiteral("导入");
                else if (date)
                    row << QStringLiteral("2026-12-01");
                else
                    row << QVariant();
            }
            rows << row;
        }
        const QString path = folder() + QStringLiteral("/import.xlsx");
        EXPECT_TRUE(zorvik_test::writeSheet(path, rows));
        return runImport(dm().FDCon1, m, path);
    }

    // Loans of item numbers no item holds yet (T5, T6, Q5, Q6), by readers
    // present and by R9, who is not; fines of R1 and R9; loans of R9.
    void historyOfAbsentNumbers()
    {
        exec(QStringLiteral("INSERT INTO dzlb (lbmc) VALUES ('学生')"));
        // R9 is left out here on purpose of the cases below: R1 and R2 are the readers present,
        // and R9 appears only in loans and fines until a test adds him.
        exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, dzxb, dzlb, zt, syyj) VALUES ('R1', '甲', '男', '学生', '正常', 5), "
                            "('R2', '乙', '女', '学生', '正常', 7.5)"));
        exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, flh, tsjg, jccs) VALUES ('T1', 'x', 'A1', 3.5, 1)"));
        exec(QStringLiteral("INSERT INTO qikan (qkbh, qkmc, flh, qkjg, jccs) VALUES ('Q1', 'x', 'A1', 2.25, 1)"));
        // Each text is the beginning of an insert with its bracket still open; the format below
        // adds the remaining columns and closes it.
        for (const char* loans : {"lentbook (tsbh", "lentqikan (qkbh"}) {
            const QString item = QString::fromLatin1(loans).contains(QStringLiteral("book")) ? QStringLiteral("T") : QStringLiteral("Q");
            const QString status = item == QLatin1String("T") ? QStringLiteral("tszt") : QStringLiteral("qkzt");
            // The number is joined in SQL as '%3' || '5' because QString::arg would read %35 as
            // place marker 35. None of the five loans has both its item and its reader yet: T5 and
            // T6 have no item, and the loan of T1 is by R9. Adding the items completes the loans
            // of R1 and R2, and adding R9 completes the loan of T1.
            exec(QStringLiteral("INSERT INTO %1, dzbh, %2, cqts, cqfk, sfzx) VALUES "
                                "('%3' || '5', 'R1', '未还', 3, 0.3, 0), ('%3' || '5', 'R2', '已还', NULL, 1.25, 0), "
                                "('%3' || '5', 'R9', '未还', 10, 2.5, 0), ('%3' || '6', 'R1', '未还', 0, NULL, 0), "
                                "('%3' || '1', 'R9', '未还', 4, 0.3, 0)")
                     .arg(QString::fromLatin1(loans), status, item));
        }
        // Three of the four fines belong to R9, one of them with no price and one with no kind,
        // reason or way. Adding R9 therefore has to bring in NULL groups and NULL amounts along
        // with the plain ones.
        exec(QStringLiteral("INSERT INTO fakuan (dzbh, zllb, fkyy, fjzf, fkje, price) VALUES "
                            "('R9', '图书', '图书遗失', :a, 12.5, 30), ('R9', '图书', '图书遗失', :a, 0.3, NULL), "
                            "('R9', NULL, NULL, NULL, 1.25, 7.05), ('R1', '期刊', '期刊遗失', :b, 2.5, 0)"),
             {{QStringLiteral("a"), kFineFromDeposit}, {QStringLiteral("b"), kFineCash}});
    }

    // Every totals table's rows as they stand.
    QString totalsTables()
    {
        // Gives all the rows as one text so that two moments can be compared with a single test.
        // The sort on the first four columns keeps the order of storage out of the comparison.
        QString out;
        for (const char* t : {"book_totals", "qikan_totals", "lentbook_totals", "lentqikan_totals", "fakuan_totals",
                              "readerlist_totals"}) {
            Query q(&dm().FDCon1);
            q.setSql(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3, 4").arg(QString::fromLatin1(t)));
            q.open();
            for (const QVariantList& row : q.rows()) {
                out += QString::fromLatin1(t);
                for (const QVariant& v : row)
                    out += u'|' + v.toString();
                out += u'\n';
            }
        }
        return out;
    }

    int totalsTriggers()
    {
        // Counts by name, so a totals trigger is expected to have "totals" in its name. Temporary
        // triggers are listed elsewhere by SQLite and are not counted.
        return scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE '%totals%'")).toInt();
    }

    // One of the program's own writes.
    void programWrite(int step)
    {
        // Operations may refuse their input and some report it with a DbError, which writeAtRandom
        // catches. The choice of item is made before the case is known, so it uses up random
        // numbers in every case.
        Database& db = dm().FDCon1;
        const bool book = rng_() % 2 == 0;
        const ItemTables& t = book ? bookTables() : qikanTables();
        const qint64 id = anyId(t.items);
        // The number and state are read from the row just now, as a list on the screen would hold
        // them. With an empty table the id is 0 and both texts are empty.
        const ListedItem item{id, scalar(QStringLiteral("SELECT %1 FROM %2 WHERE id = :id").arg(t.number, t.items),
                                         {{QStringLiteral("id"), id}})
                                      .toString(),
                              QStringLiteral("x"),
                              scalar(QStringLiteral("SELECT zt FROM %1 WHERE id = :id").arg(t.items), {{QStringLiteral("id"), id}})
                                  .toString()};
        switch (rng_() % 7) {
        case 0:
            // The cancelling runs only after an accepted withdrawal, and it is given the state 注销
            // because the state read above is from before the withdrawal.
            if (withdrawItems(db, t, {item}, QStringLiteral("破损"), QString(), QStringLiteral("2026-12-17"),
                              QStringLiteral("admin"))
                    .ok())
                cancelWithdrawal(db, t, {item.id, item.number, item.title, QStringLiteral("注销")});
            break;
        case 1:
            deleteItems(db, t, {item});
            break;
        case 2:
            // The two numbers are drawn separately, so they can be equal, belong to no reader, or
            // already be in use by another.
            changeReaderNumber(db, readerNumber(), readerNumber());
            break;
        case 3: {
            // An import of three new items, with a category and a price.
            QStringList numbers;
            // The step is part of the number, so imports at different steps of one run do not
            // meet: step 12 gives I12x0, I12x1 and I12x2.
            for (int r = 0; r < 3; ++r)
                numbers << QStringLiteral("I%1x%2").arg(step).arg(r);
            const ImportResult r = importItems(book, numbers);
            EXPECT_EQ(r.outcome, ImportResult::Imported) << r.message.toStdString();
            break;
        }
        case 4:
            clearHistory(db, {QStringLiteral("Chk_ghts"), QStringLiteral("Chk_ghqk"), QStringLiteral("Chk_fk")},
                         QDate(2000, 1, 1), QDate(2100, 1, 1));
            break;
        // Two draws out of three do nothing. Emptying a whole table more often would leave the
        // footers with few rows to get wrong.
        case 6: {
            // A table emptied whole by the clearing window, now and then.
            if (rng_() % 3)
                break;
            const QStringList boxes = {QStringLiteral("Chk_book"), QStringLiteral("Chk_qikan"), QStringLiteral("Chk_reader"),
                                       QStringLiteral("Chk_fakuan")};
            clearBaseTables(db, {pick(boxes)});
            break;
        }
        // This case takes turns. The first time it makes a backup and keeps its path; the next
        // time it restores that backup, which undoes every write in between, and clears the path
        // so that the following turn makes a new one.
        case 5:
            // Later writes go on, then the earlier state comes back whole.
            if (backup_.isEmpty()) {
                QDir().mkpath(folder() + QStringLiteral("/bk"));
                backup_ = backupIntoFolder(dm(), folder() + QStringLiteral("/bk"), today());
            } else {
                restoreDatabase(dm(), backup_, today());
                backup_.clear();
            }
            break;
        }
    }

    // Random writes; the footers that drifted at the first step where any did.
    QStringList writeAtRandom(unsigned seed, int steps)
    {
        // Restarts the random numbers but leaves the database as it is, so a second run in the
        // same test goes on from the rows of the first. To repeat a failure, the earlier seeds
        // have to be run too.
        rng_.seed(seed);
        for (int step = 0; step < steps; ++step) {
            // About one step in eight is an operation of the program and the others are plain
            // statements.
            if (rng_() % 8 == 0) {
                try {
                    // A refused operation is not skipped by the check: drifted still runs after
                    // it, so a write that was only partly undone would show.
                    programWrite(step);
                } catch (const DbError&) {
                    // Refused as the program refuses it (a reader gone...), rolled back.
                }
            } else
                rawWrite();
            // Some statements change many rows at once.
            if (rng_() % 25 == 0)
                exec(QStringLiteral("UPDATE book SET tsjg = tsjg + 1, jccs = jccs + 1 WHERE flh >= 'A' AND flh < 'B'"));
            // Checking after every step makes the step named in the result the one that caused the
            // difference. Checking at the end alone could also miss two errors that cancel out.
            const QStringList d = drifted();
            if (!d.isEmpty())
                return QStringList{QStringLiteral("step %1").arg(step)} + d;
        }
        return {};
    }

    // Filled in SetUp and not changed afterwards.
    std::vector<Footer> footers_;
    // The footers that have shown rows at some step.
    QSet<QString> reached_;
    // Shared by all the random helpers, so one more or one fewer draw anywhere changes every later
    // write of a run. Tests that call rawWrite directly seed it themselves.
    std::mt19937 rng_;
    // The path of a backup waiting to be restored, or empty when there is none. It is kept between
    // runs of writeAtRandom in one test.
    QString backup_;
};

TEST_F(KeptTotals, EveryFooterMatchesItsStatementAfterRandomWrites)
{
    exec(QStringLiteral("INSERT INTO dzlb (lbmc) VALUES ('学生')"));
    // The three runs use one database, so the later ones start with filled tables. A failure is
    // reported with EXPECT and the next seed still runs.
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const QStringList d = writeAtRandom(seed, 400);
        EXPECT_TRUE(d.isEmpty()) << d.join(u'\n').toStdString();
    }
    // The clearing window's tables got their triggers back.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE '%totals%'")).toInt(),
              int(std::size(kTriggers)));
    // The writes reached every footer: each showed rows at some step.
    for (const Footer& f : footers_)
        if (!f.name.contains(QStringLiteral("node")) && !f.name.contains(u'='))
            EXPECT_TRUE(reached_.contains(f.name)) << f.name.toStdString();
}

// Each trigger carries a part of the figures: without any one of them, the
// same writes leave some footer wrong.
class WithoutOneTrigger : public KeptTotals, public ::testing::WithParamInterface<const char*> {};

TEST_P(WithoutOneTrigger, SomeFooterDrifts)
{
    exec(QStringLiteral("INSERT INTO dzlb (lbmc) VALUES ('学生')"));
    // Dropped before the first random write, while all the other triggers go on working, so a
    // difference found later comes from this one being absent.
    exec(QStringLiteral("DROP TRIGGER %1").arg(QString::fromLatin1(GetParam())));
    QStringList d;
    // Later seeds are tried only while no difference has been found, which gives a trigger with a
    // small part up to 1200 steps to be missed.
    for (unsigned seed : {1u, 2u, 3u})
        if (d.isEmpty())
            d = writeAtRandom(seed, 400);
    // A failure here means either that the trigger does no work of its own or that the random
    // writes do not reach what it keeps.
    EXPECT_FALSE(d.isEmpty());
}

// The trigger's name becomes the name of the test. GoogleTest allows only letters, digits and
// underscores there and wants each name once, which these names meet.
INSTANTIATE_TEST_SUITE_P(Triggers, WithoutOneTrigger, ::testing::ValuesIn(kTriggers),
                         [](const auto& info) { return std::string(info.param); });

// Rows added with the insert triggers set aside take the same figures the
// triggers give row by row: items whose numbers already have loans (by
// readers present and absent), readers whose numbers have loans and fines,
// a number twice, empty prices and categories, a category new to the totals.
// Afterwards the triggers are back and keep the next writes.
struct AddedRows {
    // The table whose insert triggers are set aside; it also names the test.
    const char* table;
    // Runs while the triggers are aside, and is one statement adding several rows, so the totals
    // have to be brought up to date for all of them together.
    const char* insert;
    const char* later;   // a write after, through the triggers
    // Names from Footer::name, separated by single spaces and compared whole.
    const char* brought; // the loan and fine footers the rows bring back
};

// GoogleTest finds this by its name and parameter types and uses it in messages; without it, it
// would print the bytes of the struct.
void PrintTo(const AddedRows& a, std::ostream* os) { *os << a.table; }

class KeptTotalsAdding : public KeptTotals, public ::testing::WithParamInterface<AddedRows> {};

TEST_P(KeptTotalsAdding, AddsWhatTheTriggersWould)
{
    historyOfAbsentNumbers();
    // The totals must be right before the insert, or a difference found afterwards would say
    // nothing about it. That is why this one stops the test.
    ASSERT_TRUE(drifted().isEmpty());
    const int triggers = totalsTriggers();
    {
        // The setting aside, the rows and the return of the triggers all happen inside one
        // transaction, and the totals are read only after it is committed.
        Transaction t(dm().FDCon1);
        insertWithTotalsAside(dm().FDCon1, QString::fromLatin1(GetParam().table),
                              [&] { exec(QString::fromUtf8(GetParam().insert)); });
        t.commit();
    }
    const QStringList d = drifted();
    EXPECT_TRUE(d.isEmpty()) << d.join(u'\n').toStdString();
    EXPECT_EQ(totalsTriggers(), triggers);
    // The loans and fines brought back are in the footers.
    const QStringList brought = QString::fromLatin1(GetParam().brought).split(u' ');
    // Equal figures are not enough: if the insert brought no loans in, both readings could be 0
    // and still agree. The walked count has to be above 0.
    for (const Footer& f : footers_)
        if (brought.contains(f.name))
            EXPECT_GT(figures(f, false).value(0), 0) << f.name.toStdString();
    // This write has the triggers to rely on and nothing else, so it shows that they work again
    // and do not merely exist. For items it also brings a category that the totals have not seen.
    exec(QString::fromUtf8(GetParam().later));
    const QStringList after = drifted();
    EXPECT_TRUE(after.isEmpty()) << after.join(u'\n').toStdString();
}

// In the item rows the number 5 comes twice, so each of its loans meets two items at different
// prices; 6 has no category, price or count; 7 has the new category NEW and its price as text. The
// reader rows do the same with R9 twice, once with nearly all columns NULL, and R7 with no
// history.
INSTANTIATE_TEST_SUITE_P(
    Tables, KeptTotalsAdding,
    ::testing::Values(
        AddedRows{"book",
                  "INSERT INTO book (tsbh, tsmc, flh, tsjg, jccs) VALUES ('T5', 'x', 'A1', 12.5, 1), ('T5', 'x', 'A1', 0.125, 5), "
                  "('T6', 'x', NULL, NULL, NULL), ('T7', 'x', 'NEW', '7.05', 0)",
                  "INSERT INTO book (tsbh, tsmc, flh, tsjg, jccs) VALUES ('T8', 'x', 'NEW2', 1, 1)", "lentbook"},
        AddedRows{"qikan",
                  "INSERT INTO qikan (qkbh, qkmc, flh, qkjg, jccs) VALUES ('Q5', 'x', 'A1', 12.5, 1), ('Q5', 'x', 'A1', 0.125, 5), "
                  "('Q6', 'x', NULL, NULL, NULL), ('Q7', 'x', 'NEW', '7.05', 0)",
                  "INSERT INTO qikan (qkbh, qkmc, flh, qkjg, jccs) VALUES ('Q8', 'x', 'NEW2', 1, 1)", "lentqikan"},
        AddedRows{"reader",
                  "INSERT INTO reader (dzbh, dzxm, dzxb, dzlb, zt, syyj, bcjs, ljjs, cqcs) VALUES "
                  "('R9', '丙', '男', '学生', '正常', 12.5, 1, 2, 3), ('R9', '丁', NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
                  "('R7', '戊', '女', '教师', '挂失', '7.05', 0, 5, 1)",
                  "INSERT INTO reader (dzbh, dzxm, dzxb, dzlb, zt, syyj) VALUES ('R6', '己', '女', '教师', '停用', 1)",
                  "lentbook lentqikan fakuan"}),
    [](const auto& info) { return std::string(info.param.table); });

// The import sets the insert triggers aside for its write pass: items whose
// numbers have loans bring them into the footers; an import failing part way
// leaves the triggers and every total as they were.
TEST_F(KeptTotals, AnImportKeepsTheTotalsAndItsTriggers)
{
    historyOfAbsentNumbers();
    const int triggers = totalsTriggers();
    for (bool book : {true, false}) {
        SCOPED_TRACE(book);
        const QString p = book ? QStringLiteral("T") : QStringLiteral("Q");
        // Taken before the failing import and used twice: the totals must equal it after the
        // failure and differ from it after the success.
        const QString before = totalsTables();
        // Makes the write fail at the number ending in 9, which is last in the sheet, so the
        // failure comes during the write and not while the sheet is checked. Being temporary, the
        // trigger stays out of the count of totals triggers. The number is joined in SQL because
        // %39 would be read as another place marker.
        exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.%1 WHEN new.%2 = '%3' || '9' "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                 .arg(book ? QStringLiteral("book") : QStringLiteral("qikan"), book ? QStringLiteral("tsbh") : QStringLiteral("qkbh"), p));
        EXPECT_EQ(importItems(book, {p + u'5', p + u'6', p + u'9'}).outcome, ImportResult::Failed);
        // Removed before the second import so that nothing but the totals triggers is left on the
        // table.
        exec(QStringLiteral("DROP TRIGGER temp.refuse"));
        EXPECT_EQ(totalsTriggers(), triggers);
        EXPECT_EQ(totalsTables(), before);

        // Uses 5 and 6 again after the failed import. These are the numbers with loans, so the
        // loan totals have to change along with the item totals.
        const ImportResult r = importItems(book, {p + u'5', p + u'6', p + u'7'});
        EXPECT_EQ(r.outcome, ImportResult::Imported) << r.message.toStdString();
        EXPECT_EQ(totalsTriggers(), triggers);
        // Guards the check below: totals left untouched by an import that wrote nothing would
        // otherwise go unnoticed.
        EXPECT_NE(totalsTables(), before);
        const QStringList d = drifted();
        EXPECT_TRUE(d.isEmpty()) << d.join(u'\n').toStdString();
    }
}

TEST_F(KeptTotals, EveryTriggerOfTheSchemaIsTried)
{
    Query q(&dm().FDCon1);
    // Reads the names from the open database, so a totals trigger added to the schema but not to
    // kTriggers fails here until it is listed, and with that gets its own run of
    // WithoutOneTrigger.
    q.setSql(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE '%totals%' ORDER BY name"));
    q.open();
    QStringList found;
    for (; !q.eof(); q.next())
        found << q.text(QStringLiteral("name"));
    QStringList expected;
    for (const char* t : kTriggers)
        expected << QString::fromLatin1(t);
    // Sorted to match the ORDER BY above; for these plain lower-case names both orders are the
    // same.
    expected.sort();
    EXPECT_EQ(found, expected);
}

// An installed database of a schema before some kept totals gets them built
// from its rows when it is opened: before any were kept, and before the
// reader lists' were.
TEST_F(KeptTotals, AnOlderDatabaseHasItsTotalsBuiltAtOpening)
{
    exec(QStringLiteral("INSERT INTO dzlb (lbmc) VALUES ('学生')"));
    // The version it was left at, its totals triggers and tables.
    const struct {
        // Written to user_version before the reopening, so that the upgrade starts from this step.
        int version;
        // A LIKE pattern in which each underscore is escaped, because a bare one would match any
        // character. The first takes the totals triggers of all tables and the second only those
        // of readerlist_totals.
        const char* triggers;
        QStringList tables;
    } cases[] = {
        {29, "%\\_totals\\_%",
         {"book_totals", "qikan_totals", "lentbook_totals", "lentqikan_totals", "fakuan_totals", "readerlist_totals"}},
        {30, "readerlist\\_totals\\_%", {"readerlist_totals"}},
    };
    // Seeded once for both cases. The second case works on the database that the first has already
    // upgraded and filled.
    rng_.seed(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        for (int i = 0; i < 300; ++i)
            rawWrite();
        Query triggers(&dm().FDCon1);
        triggers.setSql(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE :t ESCAPE '\\'"));
        triggers.setParam(QStringLiteral("t"), QString::fromLatin1(c.triggers));
        triggers.open();
        QStringList names;
        for (; !triggers.eof(); triggers.next())
            names << triggers.text(QStringLiteral("name"));
        // The names are gathered and the query closed before anything is dropped, because SQLite
        // can refuse to drop a table while a select is still open on the connection.
        triggers.close();
        ASSERT_FALSE(names.isEmpty());
        // The triggers go before the tables. They belong to the item, loan, fine and reader
        // tables, so they would outlive the totals tables and make the next write fail on a table
        // that is gone.
        for (const QString& n : names)
            exec(QStringLiteral("DROP TRIGGER %1").arg(n));
        for (const QString& table : c.tables)
            exec(QStringLiteral("DROP TABLE %1").arg(table));
        // Written meanwhile by a program that kept none of them.
        for (int i = 0; i < 50; ++i)
            rawWrite();
        // One certain book and one certain reader, so that the last check of this case does not
        // depend on what the random writes left.
        exec(QStringLiteral("INSERT INTO book (tsbh, tsmc, flh, tsjg) VALUES ('T0', 'x', 'A1', 2.5)"));
        exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, dzxb, syyj) VALUES ('R0', '读者', '男', 5)"));
        // The upgrade is chosen by this number, so without it the opening would take the database
        // for a current one and build nothing.
        exec(QStringLiteral("PRAGMA user_version = %1").arg(c.version));
        dm().disconnect();
        QString err;
        ASSERT_EQ(dm().open(&err), TDM::OpenResult::Ok) << err.toStdString();
        EXPECT_EQ(schemaVersionOf(dm().FDCon1), programSchemaVersion());
        const QStringList d = drifted();
        EXPECT_TRUE(d.isEmpty()) << d.join(u'\n').toStdString();
        // Reads the kept figure and not the walked one, to show that the totals were built from
        // rows already present and not just created empty.
        for (const Footer& f : footers_)
            if (f.name == QLatin1String("book") || f.name == QLatin1String("reader list"))
                EXPECT_GT(figures(f, true).value(0), 0) << f.name.toStdString();
    }
}

} // namespace

namespace {

// The text of a trigger as a database holds it.
QString triggerSql(Database& db, const QString& name)
{
    // SQLite keeps the text of the CREATE TRIGGER statement without its closing semicolon. A name
    // that does not exist gives an empty string.
    return scalar(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = :n"),
                  {{QStringLiteral("n"), name}})
        .toString();
}

} // namespace

// A database whose reader totals are kept by their first triggers (one
// trigger of four statements for every write of a group or a counter) gets
// the schema's triggers at opening, and its totals stay right with them.
TEST_F(KeptTotals, ReaderTotalsOfTheirFirstTriggersGetTheSchemasAtOpening)
{
    exec(QStringLiteral("INSERT INTO dzlb (lbmc) VALUES ('学生')"));
    rng_.seed(11);
    for (int i = 0; i < 200; ++i)
        rawWrite();
    // Left as the reader totals' first step left it.
    exec(QStringLiteral("DROP TRIGGER readerlist_totals_update; DROP TRIGGER readerlist_totals_counters"));
    // Runs the script of step 31 alone to put the earlier form of the trigger in place. The two
    // present triggers are dropped first, since the script could not create one under a name still
    // in use.
    for (const SchemaStep& step : schemaSteps())
        if (step.version == 31)
            dm().FDCon1.execScript(QString::fromUtf8(step.sql));
    // Makes the next opening begin with the steps after 31, which are the ones under test.
    exec(QStringLiteral("PRAGMA user_version = 31"));
    // Confirms the starting point: one trigger watches the groups and the counters together. If
    // the script of step 31 gave anything else, the rest of the test would prove nothing.
    ASSERT_TRUE(triggerSql(dm().FDCon1, QStringLiteral("readerlist_totals_update"))
                    .contains(QStringLiteral("AFTER UPDATE OF dzxb, dzlb, zt, syyj, bcjs, ljjs, cqcs ON reader")));
    // Written with the earlier trigger at work, so the upgrade takes over totals which that
    // trigger has kept.
    for (int i = 0; i < 100; ++i)
        rawWrite();
    dm().disconnect();
    QString err;
    ASSERT_EQ(dm().open(&err), TDM::OpenResult::Ok) << err.toStdString();
    EXPECT_EQ(schemaVersionOf(dm().FDCon1), programSchemaVersion());

    // The triggers as a new database has them.
    QFile schemaFile(zorvik_test::sourcePath(QStringLiteral("data/schema.sql")));
    ASSERT_TRUE(schemaFile.open(QIODevice::ReadOnly));
    const QString schema = QString::fromUtf8(schemaFile.readAll());
    for (const char* name : {"readerlist_totals_update", "readerlist_totals_counters"}) {
        const QString sql = triggerSql(dm().FDCon1, QString::fromLatin1(name));
        EXPECT_FALSE(sql.isEmpty()) << name;
        // Compares the text itself, with the semicolon put back, so the upgrade step and
        // data/schema.sql must hold these triggers in exactly the same words and spacing. Changing
        // one of the two means changing the other.
        EXPECT_TRUE(schema.contains(sql + u';')) << name;
    }
    // The full count shows that the upgrade replaced the earlier trigger and left none over or
    // out.
    EXPECT_EQ(totalsTriggers(), int(std::size(kTriggers)));
    const QStringList d = drifted();
    EXPECT_TRUE(d.isEmpty()) << d.join(u'\n').toStdString();
    // Goes on with another seed from the upgraded database, now with the program's own operations
    // among the writes, to try the new triggers and not only the totals they took over.
    const QStringList after = writeAtRandom(12, 300);
    EXPECT_TRUE(after.isEmpty()) << after.join(u'\n').toStdString();
}

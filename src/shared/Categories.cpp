/*
 * Reads and edits the category tree in booklb and builds the conditions that list the items under
 * a node. Rows are addressed by their code and name pair, which splitNodeText recovers from a
 * node's text, so the pair has to stay unique and the code free of "-". Adding, renaming and
 * deleting each check and write inside one transaction, and a refusal returns before the commit.
 * The input checks are separate: the editing functions do not run them, so callers must do so
 * first.
 */
#include "shared/Categories.h"

#include "shared/SearchCondition.h"
#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "shared/db/TableWriter.h"
#include "shared/db/Transaction.h"

namespace zorvik {

CategoryPair splitNodeText(const QString& text)
{
    const QString t = text.trimmed();
    const int dash = t.indexOf(u'-');
    if (dash < 0)
        return {t, QString()};
    // Only the first dash separates: "T-A-B" gives code "T" and name "A-B", so names may hold
    // dashes.
    return {t.left(dash), t.mid(dash + 1)};
}

QString nodeText(const QString& code, const QString& name) { return code + u'-' + name; }

namespace {
QVector<CategoryRow> readRows(Query& q)
{
    QVector<CategoryRow> rows;
    for (; !q.eof(); q.next())
        rows.append({q.integer(QStringLiteral("id")), q.text(QStringLiteral("flh")), q.text(QStringLiteral("flmc")),
                     q.integer(QStringLiteral("pid")), q.integer(QStringLiteral("haschild")) == 1});
    return rows;
}
} // namespace

// Top-level rows carry pid 0, which no row added here has as its id, since ids start at 1.
QVector<CategoryRow> topCategories(Database& db) { return childCategories(db, 0); }

QVector<CategoryRow> childCategories(Database& db, qint64 parentId)
{
    Query q(&db);
    q.setSql(QStringLiteral("SELECT * FROM booklb WHERE pid = :p ORDER BY id"));
    q.setParam(QStringLiteral("p"), parentId);
    q.open();
    return readRows(q);
}

qint64 categoryId(Database& db, const QString& code, const QString& name)
{
    // Without a match the empty result converts to 0, which callers take as "no such row".
    return scalar(db, QStringLiteral("SELECT id FROM booklb WHERE flh = :c AND flmc = :n ORDER BY id LIMIT 1"),
                  {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}})
        .toLongLong();
}

int categoryCount(Database& db) { return scalar(db, QStringLiteral("SELECT count(*) FROM booklb")).toInt(); }

ItemFilter categoryFilter(int level, const QString& code, const QString& column)
{
    if (level <= 0 || !isIdentifier(column))
        return {};
    // A constant false condition: text that cannot be searched for lists nothing, whereas an empty
    // filter would list everything.
    if (!searchableText(code))
        return {QStringLiteral("0"), {}};
    if (level == 1) {
        // First character equal to a one-character code, as a range so the
        // column's index serves it.
        const QList<uint> points = code.toUcs4();
        // For code "T" the range is >= "T" and < "U", which takes in "TP312" but not "U1". The
        // highest code point has no successor, so it falls through to the substr comparison, as
        // does a code that is not exactly one character.
        if (points.size() == 1 && points.first() < 0x10FFFF) {
            const uint next = points.first() + 1;
            return {QStringLiteral("%1 >= :zv_lo AND %1 < :zv_hi").arg(column),
                    {{QStringLiteral("zv_lo"), code}, {QStringLiteral("zv_hi"), QString::fromUcs4(reinterpret_cast<const char32_t*>(&next), 1)}}};
        }
        return {QStringLiteral("substr(%1, 1, 1) = :zv_code").arg(column), {{QStringLiteral("zv_code"), code}}};
    }
    // Contains the code anywhere; the code's own "%", "_" and "\" are literal.
    return {QStringLiteral("%1 LIKE :zv_pat ESCAPE '\\'").arg(column), {{QStringLiteral("zv_pat"), containsPattern(code)}}};
}

CategoryInput checkCategoryInput(const QString& code, const QString& name)
{
    // Only local copies are trimmed; a caller storing the values has to trim them itself. The
    // first failing check decides the answer, so an empty code hides a bad name.
    const QString c = code.trimmed();
    const QString n = name.trimmed();
    if (c.isEmpty())
        return CategoryInput::CodeEmpty;
    if (c.contains(u'\''))
        return CategoryInput::CodeQuote;
    // Node texts are cut at the first "-": such a code could never be found again.
    if (c.contains(u'-'))
        return CategoryInput::CodeDash;
    if (n.isEmpty())
        return CategoryInput::NameEmpty;
    if (n.contains(u'\''))
        return CategoryInput::NameQuote;
    return CategoryInput::Ok;
}

QString categoryInputMessage(CategoryInput check)
{
    switch (check) {
    case CategoryInput::CodeEmpty:
        return QStringLiteral("请填写分类号！");
    case CategoryInput::CodeQuote:
        return QStringLiteral("分类号中不能出现引号！");
    case CategoryInput::CodeDash:
        return QStringLiteral("分类号中不能出现“-”符号！");
    case CategoryInput::NameEmpty:
        return QStringLiteral("请填写分类名称！");
    case CategoryInput::NameQuote:
        return QStringLiteral("分类名称中不能出现引号！");
    case CategoryInput::Ok:
        break;
    }
    return QString();
}

namespace {
bool pairExists(Database& db, const CategoryPair& p) { return categoryId(db, p.code, p.name) != 0; }
} // namespace

CategoryOutcome addCategory(Database& db, const CategoryPair& node, const CategoryPair* parent, qint64* newId)
{
    Transaction t(db);
    // The pair is looked up in the whole table, not just among the siblings, because later edits
    // find the row by the pair alone.
    if (pairExists(db, node))
        return CategoryOutcome::Duplicate;
    // One past the highest id; an empty table yields 0 + 1 = 1. Reading it inside the transaction
    // keeps it together with the insert.
    const qint64 id = scalar(db, QStringLiteral("SELECT id FROM booklb ORDER BY id DESC LIMIT 1")).toLongLong() + 1;
    qint64 pid = 0;
    if (parent) {
        pid = categoryId(db, parent->code, parent->name);
        // A parent deleted meanwhile would turn the new row into a top-level one.
        if (pid == 0)
            return CategoryOutcome::ParentMissing;
    }
    TableWriter(db).append(QStringLiteral("booklb"), {{QStringLiteral("id"), id},
                                                      {QStringLiteral("flh"), node.code},
                                                      {QStringLiteral("flmc"), node.name},
                                                      {QStringLiteral("pid"), pid}});
    if (parent)
        execSql(db, QStringLiteral("UPDATE booklb SET haschild = 1 WHERE flh = :c AND flmc = :n AND id = :id"),
                {{QStringLiteral("c"), parent->code}, {QStringLiteral("n"), parent->name}, {QStringLiteral("id"), pid}});
    t.commit();
    // Set only after the commit, so on any refusal the caller's variable keeps its value.
    if (newId)
        *newId = id;
    return CategoryOutcome::Done;
}

// Has to equal the highest number renameCategory passes to done(), or a progress display would end
// short or overrun.
int categoryRenameSteps() { return 3; }

CategoryOutcome renameCategory(Database& db, const CategoryPair& oldPair, const CategoryPair& newPair,
                               const std::function<void(int)>& stepDone)
{
    Transaction t(db);
    // Saving an unchanged pair must skip the duplicate check, which would find the row itself.
    const bool changed = oldPair.code != newPair.code || oldPair.name != newPair.name;
    if (changed && pairExists(db, newPair))
        return CategoryOutcome::Duplicate;
    const QVariantMap p{{QStringLiteral("nc"), newPair.code}, {QStringLiteral("nn"), newPair.name},
                        {QStringLiteral("oc"), oldPair.code}, {QStringLiteral("on"), oldPair.name}};
    const auto done = [&stepDone](int n) {
        if (stepDone)
            stepDone(n);
    };
    // The category row goes first: if no row has the old pair any more, the rename stops before
    // book or qikan is touched.
    if (execSql(db, QStringLiteral("UPDATE booklb SET flh = :nc, flmc = :nn WHERE flh = :oc AND flmc = :on"), p) == 0)
        return CategoryOutcome::Missing;
    done(1);
    // Books keep the category name in tslb, periodicals in flmc; both copies must match code and
    // name to be rewritten.
    execSql(db, QStringLiteral("UPDATE book SET flh = :nc, tslb = :nn WHERE flh = :oc AND tslb = :on"), p);
    done(2);
    execSql(db, QStringLiteral("UPDATE qikan SET flh = :nc, flmc = :nn WHERE flh = :oc AND flmc = :on"), p);
    // Reported before the commit, so hearing the last step does not yet mean the rename is stored.
    done(3);
    t.commit();
    return CategoryOutcome::Done;
}

CategoryOutcome deleteCategory(Database& db, const CategoryPair& node, const CategoryPair& parent)
{
    Transaction t(db);
    const qint64 id = categoryId(db, node.code, node.name);
    if (id == 0)
        return CategoryOutcome::Missing;
    // Children added elsewhere since the tree was read still keep the row.
    if (scalar(db, QStringLiteral("SELECT count(*) FROM booklb WHERE pid = :id"), {{QStringLiteral("id"), id}}).toInt() > 0)
        return CategoryOutcome::HasChildren;
    // A parent pair without a row gives pid 0: the count then covers the top-level rows, and the
    // haschild update matches nothing.
    const qint64 pid = categoryId(db, parent.code, parent.name);
    const int siblings =
        scalar(db, QStringLiteral("SELECT count(*) FROM booklb WHERE pid = :p"), {{QStringLiteral("p"), pid}}).toInt();
    // The node itself is still in the count because the delete comes later: 1 means it is the last
    // child, 2 means one sibling remains and the mark stays.
    if (siblings <= 1)
        execSql(db, QStringLiteral("UPDATE booklb SET haschild = 0 WHERE flh = :c AND flmc = :n"),
                {{QStringLiteral("c"), parent.code}, {QStringLiteral("n"), parent.name}});
    execSql(db, QStringLiteral("DELETE FROM booklb WHERE flh = :c AND flmc = :n"),
            {{QStringLiteral("c"), node.code}, {QStringLiteral("n"), node.name}});
    t.commit();
    return CategoryOutcome::Done;
}

} // namespace zorvik

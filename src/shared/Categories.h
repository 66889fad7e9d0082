#pragma once

#include <QString>
#include <QVariantMap>
#include <QVector>
#include <functional>

namespace zorvik {

class Database;

// The category tree booklb, shared by books and periodicals. A node carries
// only its text "code-name"; rows are found again by that pair.
struct CategoryRow {
    qint64 id = 0;
    QString code; // flh
    QString name; // flmc
    qint64 pid = 0;
    bool hasChild = false;
};

struct CategoryPair {
    QString code;
    QString name;
};

// Splits a node text at its first "-": code before, name after (no "-": all
// of it is the code and the name is empty). The text is trimmed first.
CategoryPair splitNodeText(const QString& text);
QString nodeText(const QString& code, const QString& name);

QVector<CategoryRow> topCategories(Database& db);
QVector<CategoryRow> childCategories(Database& db, qint64 parentId);
// The id of the row with exactly this pair; 0 when there is none.
qint64 categoryId(Database& db, const QString& code, const QString& name);
int categoryCount(Database& db);

// The condition that lists the items filed under a node of the given level
// (0 the root: everything). The code is always bound, never part of the text.
struct ItemFilter {
    QString where; // empty: no condition
    QVariantMap params;
};
ItemFilter categoryFilter(int level, const QString& code, const QString& column = QStringLiteral("flh"));

// Checks of the node dialog, in their order.
enum class CategoryInput { Ok, CodeEmpty, CodeQuote, CodeDash, NameEmpty, NameQuote };
CategoryInput checkCategoryInput(const QString& code, const QString& name);
QString categoryInputMessage(CategoryInput check);

enum class CategoryOutcome { Done, Duplicate, ParentMissing, Missing, HasChildren };

// Adds a row under the parent (an empty parent code means the root) with the
// next id; marks the parent as having children. One transaction.
CategoryOutcome addCategory(Database& db, const CategoryPair& node, const CategoryPair* parent, qint64* newId = nullptr);
// Renames the row with the old pair and rewrites the copies in book and qikan,
// in one transaction; stepDone hears how many of the categoryRenameSteps()
// statements are done, as each is.
CategoryOutcome renameCategory(Database& db, const CategoryPair& oldPair, const CategoryPair& newPair,
                               const std::function<void(int steps)>& stepDone = {});
int categoryRenameSteps();
// Deletes the row with the pair; clears the parent's child mark when this was
// its last child. Items filed under the node keep their code and name.
CategoryOutcome deleteCategory(Database& db, const CategoryPair& node, const CategoryPair& parent);

} // namespace zorvik

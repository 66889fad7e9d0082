#pragma once

#include <QString>
#include <vector>

namespace zorvik {

class Database;

// One right column of table pass, with its place in the rights tree.
struct RightInfo {
    QString column;   // e.g. "sjgl_bookmanage"
    QString caption;  // the item's caption in the rights tree
    QString group;    // the caption of the group node it hangs under
    int order;        // position in the tree, top to bottom
};

// The 127 rights in tree order; the right check, the main window and the
// rights editor all read this one table.
const std::vector<RightInfo>& rightsCatalogue();
bool isRightColumn(const QString& column);

// True only when the operator's column holds exactly 1; NULL, 0, any other
// value, an unknown column or a missing operator refuse.
bool operatorHasRight(Database& db, const QString& operatorName, const QString& column);

} // namespace zorvik

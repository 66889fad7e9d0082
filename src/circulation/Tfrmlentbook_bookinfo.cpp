/*
 * Sets the shared pick list up for books, passing on the matched rows.
 */
#include "circulation/Tfrmlentbook_bookinfo.h"

namespace zorvik {

Tfrmlentbook_bookinfo::Tfrmlentbook_bookinfo(const QVector<LendItem>& rows, QWidget* parent)
    : ItemPickList(bookLending(), rows, parent)
{
}

} // namespace zorvik

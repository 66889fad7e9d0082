/*
 * Sets the shared pick list up for periodicals, passing on the matched rows.
 */
#include "circulation/Tfrmlentqikan_qikaninfo.h"

namespace zorvik {

Tfrmlentqikan_qikaninfo::Tfrmlentqikan_qikaninfo(const QVector<LendItem>& rows, QWidget* parent)
    : ItemPickList(qikanLending(), rows, parent)
{
}

} // namespace zorvik

/*
 * Sets the shared lending desk up for periodicals through qikanLending().
 */
#include "circulation/Tfrmlentqikan.h"

namespace zorvik {

Tfrmlentqikan::Tfrmlentqikan(QWidget* parent) : LendingDesk(qikanLending(), parent) {}

} // namespace zorvik

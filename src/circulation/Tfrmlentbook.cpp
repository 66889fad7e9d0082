/*
 * Sets the shared lending desk up for books through bookLending().
 */
#include "circulation/Tfrmlentbook.h"

namespace zorvik {

Tfrmlentbook::Tfrmlentbook(QWidget* parent) : LendingDesk(bookLending(), parent) {}

} // namespace zorvik

/*
 * Sets the shared search grid up for books through bookLending().
 */
#include "circulation/Tfrmlentbookselect.h"

namespace zorvik {

Tfrmlentbookselect::Tfrmlentbookselect(QWidget* parent) : ItemSearchGrid(bookLending(), parent) {}

} // namespace zorvik

/*
 * Sets the shared search grid up for periodicals through qikanLending().
 */
#include "circulation/Tfrmlentqikanselect.h"

namespace zorvik {

Tfrmlentqikanselect::Tfrmlentqikanselect(QWidget* parent) : ItemSearchGrid(qikanLending(), parent) {}

} // namespace zorvik

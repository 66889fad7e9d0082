/*
 * Opens the shared loss form with the settings from bookLoss().
 */
#include "circulation/Tfrmbooklost.h"

namespace zorvik {

Tfrmbooklost::Tfrmbooklost(QWidget* parent) : LossForm(bookLoss(), parent) {}

} // namespace zorvik

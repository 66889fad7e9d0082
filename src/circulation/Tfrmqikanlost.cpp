/*
 * Sets the shared loss form up for periodicals through qikanLoss().
 */
#include "circulation/Tfrmqikanlost.h"

namespace zorvik {

Tfrmqikanlost::Tfrmqikanlost(QWidget* parent) : LossForm(qikanLoss(), parent) {}

} // namespace zorvik

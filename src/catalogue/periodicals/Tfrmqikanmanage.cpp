/*
 * Sets up the shared catalogue list window for the periodical kind, 1100 by 640 pixels.
 */
#include "catalogue/periodicals/Tfrmqikanmanage.h"

#include "catalogue/ui/CatalogueKinds.h"

namespace zorvik {

Tfrmqikanmanage::Tfrmqikanmanage(QWidget* parent) : CatalogueListWindow(qikanKind(), parent) { resize(1100, 640); }

} // namespace zorvik

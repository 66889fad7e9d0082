/*
 * Sets up the shared catalogue list window for books, 1100 by 640.
 */
#include "catalogue/books/Tfrmbookmanage.h"

#include "catalogue/ui/CatalogueKinds.h"

namespace zorvik {

Tfrmbookmanage::Tfrmbookmanage(QWidget* parent) : CatalogueListWindow(bookKind(), parent) { resize(1100, 640); }

} // namespace zorvik

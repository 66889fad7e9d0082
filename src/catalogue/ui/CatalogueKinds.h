#pragma once

#include "catalogue/ui/CatalogueKind.h"

namespace zorvik {

// The two catalogue kinds.
const CatalogueKind& bookKind();
const CatalogueKind& qikanKind();

// Where the online lookup module plugs in (by ISBN for books, ISSN for
// periodicals); empty until it is installed.
CatalogueLookup& bookLookup();
CatalogueLookup& qikanLookup();

} // namespace zorvik

#pragma once

#include "catalogue/ui/CatalogueKind.h"

namespace zorvik {

// The two catalogue kinds.
const CatalogueKind& bookKind();
const CatalogueKind& qikanKind();

// Where the online lookup plugs into the editors (by ISBN for books, ISSN
// for periodicals); a test may replace it.
CatalogueLookup& bookLookup();
CatalogueLookup& qikanLookup();

} // namespace zorvik

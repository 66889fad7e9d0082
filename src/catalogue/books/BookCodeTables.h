#pragma once

#include "shared/CodeTable.h"

namespace zorvik {

// The code tables that books and periodical issues share.
const CodeTableSpec& formatTable();     // tskb
const CodeTableSpec& languageTable();   // tsyz
const CodeTableSpec& shelfTable();      // place
const CodeTableSpec& publisherTable();  // publish

} // namespace zorvik

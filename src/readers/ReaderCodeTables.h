#pragma once

#include "shared/CodeTable.h"

namespace zorvik {

// The readers' code tables; a rename rewrites the readers only.
const CodeTableSpec& readerCategoryTable(); // dzlb
const CodeTableSpec& departmentTable();     // dzbm

} // namespace zorvik

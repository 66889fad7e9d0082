#pragma once

namespace zorvik {
class Database;
}

namespace zorvik_test {

// Statements on the connection fail from now on as they would with the file
// busy elsewhere: every read of table.column, or every call of a function.
void refuseColumnReads(zorvik::Database& db, const char* table, const char* column);
void refuseFunction(zorvik::Database& db, const char* function);
// Lets every statement through again.
void refuseNothing(zorvik::Database& db);

} // namespace zorvik_test

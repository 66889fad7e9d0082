#pragma once

#include <QString>
#include <QtGlobal>

namespace zorvik {

// The entry point `symbol` of a module of the program (a library opened by
// path when first used, so that the libraries under it do not load at
// start), loaded at the first call for that path and kept for the program's
// life: the module's code must outlive everything it made. Null when the file
// or its entry is missing. Callable from any thread.
QFunctionPointer programModuleEntry(const QString& path, const char* symbol);

} // namespace zorvik

#include "shared/XlsxLibrary.h"

#if defined(__GLIBC__)
#include <dlfcn.h>
#endif

namespace zorvik {

namespace {

XlsxLibrary load()
{
    XlsxLibrary lib;
#if defined(__GLIBC__)
    // Its own symbols first: the library's minizip calls bind to its own
    // minizip whatever else the process has loaded. Not a link namespace of
    // its own (dlmopen): that brings a second C library, whose allocator is
    // not set up on the threads the program starts, and the workbook is
    // written on one.
    void* handle = nullptr;
    for (const char* name : {"libxlsxwriter.so.4", "libxlsxwriter.so"}) {
        handle = dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
        if (handle)
            break;
    }
    if (!handle) {
        const char* why = dlerror();
        lib.error = QString::fromLocal8Bit(why ? why : "libxlsxwriter not found");
        return lib;
    }
#define ZORVIK_XLSX_FUNCTION(name)                                                   \
    lib.name = reinterpret_cast<decltype(lib.name)>(dlsym(handle, #name));           \
    if (!lib.name) {                                                                 \
        lib.error = QStringLiteral("libxlsxwriter has no %1").arg(QLatin1String(#name)); \
        return lib;                                                                  \
    }
#else
#define ZORVIK_XLSX_FUNCTION(name) lib.name = &::name;
#endif
    ZORVIK_XLSX_FUNCTIONS(ZORVIK_XLSX_FUNCTION)
#undef ZORVIK_XLSX_FUNCTION
    lib.loaded = true;
    return lib;
}

} // namespace

const XlsxLibrary& xlsxLibrary()
{
    static const XlsxLibrary lib = load();
    return lib;
}

} // namespace zorvik

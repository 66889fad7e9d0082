#include "shared/ui/ProgramEnd.h"

#include <QCoreApplication>

namespace zorvik {

namespace {
ProgramEndHook& hook()
{
    static ProgramEndHook h;
    return h;
}
} // namespace

void setProgramEndHook(ProgramEndHook h) { hook() = std::move(h); }

void endProgram(int exitCode)
{
    if (hook()) {
        hook()(exitCode);
        return;
    }
    // exit() ends nested loops (a modal dialog) as well as the main one.
    QCoreApplication::exit(exitCode);
}

} // namespace zorvik

/*
 * Sends reader calls to a replaceable library object and keeps the one open handle in shared
 * globals, so opening a port first closes whatever those globals still refer to.
 */
#include "shared/IcReaderLibrary.h"

#include "shared/SerialIcReader.h"
#include "shared/state.h"

#include <cstdlib>

namespace zorvik {

namespace {
IcReaderLibrary*& installed()
{
    static IcReaderLibrary* library = nullptr;
    return library;
}
} // namespace

IcReaderLibrary& icReader()
{
    // Looked up at each call, so an installed library takes effect from the next one.
    if (IcReaderLibrary* l = installed())
        return *l;
    static SerialIcReader serial;
    return serial;
}

void setIcReader(IcReaderLibrary* library) { installed() = library; }

void closeSharedIcReader()
{
    // rf_exit is called just for a handle the library reports as open.
    IcStatus = icReader().rf_get_status(IcDev, &IcStatusBuf);
    if (IcStatus == 0)
        icReader().rf_exit(IcDev);
}

bool openSharedIcReader(int port, int baud)
{
    closeSharedIcReader();
    IcDev = icReader().rf_init(port, baud);
    if (IcDev <= 0)
        return false;
    icReader().rf_beep(IcDev, kIcBeepLength);
    return true;
}

QString icCardNumberText(qint32 serial)
{
    // In 64 bits: the absolute value of the smallest 32-bit number does not fit in 32.
    return QString::number(std::llabs(static_cast<qint64>(serial)));
}

} // namespace zorvik

/*
 * Simulates the card reader in memory for tests. Each call is logged before its arguments are
 * checked, so refused calls show up in the log too. Handles come from rf_init and stay usable
 * until rf_exit.
 */
#include "shared/FakeIcReader.h"

namespace zorvik {

qint32 FakeIcReader::rf_init(int port, int baud)
{
    calls << QStringLiteral("rf_init %1 %2").arg(port).arg(baud);
    // Ports 0 to 7 are accepted; 0 as a result means that no handle was given.
    if (!attached || port < 0 || port >= 8 || baud <= 0)
        return 0;
    for (const auto& [handle, p] : open_)
        if (p == port)
            return 0; // the line is busy
    // Numbers start at 1 and are not reused, so a closed handle stays invalid after a reopen.
    const qint32 handle = nextHandle_++;
    open_.emplace(handle, port);
    return handle;
}

qint16 FakeIcReader::rf_get_status(qint32 handle, QByteArray* statusText)
{
    calls << QStringLiteral("rf_get_status %1").arg(handle);
    if (!isOpen(handle))
        return -1;
    if (statusText)
        *statusText = "fake reader";
    return 0;
}

qint16 FakeIcReader::rf_exit(qint32 handle)
{
    calls << QStringLiteral("rf_exit %1").arg(handle);
    return open_.erase(handle) ? 0 : -1;
}

qint16 FakeIcReader::rf_card(qint32 handle, int mode, qint32* serial)
{
    calls << QStringLiteral("rf_card %1 %2").arg(handle).arg(mode);
    if (!isOpen(handle))
        return -1;
    // An open reader with no card answers 1, unlike the -1 for a bad handle.
    if (!card)
        return 1;
    if (serial)
        *serial = static_cast<qint32>(*card);
    return 0;
}

qint16 FakeIcReader::rf_beep(qint32 handle, int length)
{
    calls << QStringLiteral("rf_beep %1 %2").arg(handle).arg(length);
    if (!isOpen(handle))
        return -1;
    ++beeps;
    return 0;
}

QStringList FakeIcReader::callsOf(const QString& name) const
{
    QStringList out;
    // Compares the whole first word, so "rf_card" finds only that call.
    for (const QString& c : calls)
        if (c.section(u' ', 0, 0) == name)
            out << c;
    return out;
}

} // namespace zorvik

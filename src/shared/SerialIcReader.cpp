/*
 * Talks to card readers over serial lines, exchanging one request line for one reply line. rf_init
 * loads the serial module, opens the device and keeps the line in open_ only once a status request
 * has been answered; the number it returns is the key under which the other calls find that line.
 * They block while ask writes and waits. rf_exit drops the entry and with it the line.
 */
#include "shared/SerialIcReader.h"

#include "shared/Environment.h"
#include "shared/IcReaderProtocol.h"
#include "shared/InstallSettings.h"
#include "shared/ProgramModule.h"

#include <QDeadlineTimer>

namespace zorvik {

namespace {
// Results other than 0; the callers only tell 0 from the rest.
constexpr qint16 kNoReader = -1;
constexpr qint16 kNoAnswer = 1;
constexpr qint16 kNoCard = 2;

SerialLineEntry serialEntry()
{
    return reinterpret_cast<SerialLineEntry>(
        programModuleEntry(shippedFile(QStringLiteral("zorvik_serial.so")), ZORVIK_SERIAL_ENTRY));
}
} // namespace

SerialIcReader::SerialIcReader(int replyTimeoutMs) : timeoutMs_(replyTimeoutMs) {}

SerialIcReader::~SerialIcReader() = default;

SerialLine* SerialIcReader::lineOf(qint32 handle) const
{
    const auto it = open_.find(handle);
    return it == open_.end() ? nullptr : it->second.get();
}

qint32 SerialIcReader::rf_init(int port, int baud)
{
    lastError_.clear();
    if (port < 0 || port >= 8) {
        lastError_ = QStringLiteral("port index %1 out of range").arg(port);
        return 0;
    }
    // The index counts from 0 while the message below counts from 1, so index 0 with an empty
    // entry is reported as COM1.
    const QString device = InstallSettings::current().icPorts[port];
    if (device.isEmpty()) {
        lastError_ = QStringLiteral("no device configured for COM%1").arg(port + 1);
        return 0;
    }
    const SerialLineEntry open = serialEntry();
    if (!open) {
        lastError_ = QStringLiteral("the serial module zorvik_serial.so did not load");
        return 0;
    }
    QString why;
    // Owned from here on, so the early return below also destroys a line on which nothing
    // answered.
    std::unique_ptr<SerialLine> serial(open(device, baud, &why));
    if (!serial) {
        lastError_ = QStringLiteral("%1: %2").arg(device, why);
        return 0;
    }
    const auto reply = ask(*serial, icproto::kStatus);
    if (!reply || !icproto::parseOkReply(*reply)) {
        lastError_ = QStringLiteral("%1: no reader answers").arg(device);
        return 0;
    }
    // Numbers start at 1 and are not reused after rf_exit, so 0 stays free to mean failure and an
    // old handle finds nothing.
    const qint32 handle = nextHandle_++;
    open_.emplace(handle, std::move(serial));
    return handle;
}

qint16 SerialIcReader::rf_get_status(qint32 handle, QByteArray* statusText)
{
    SerialLine* port = lineOf(handle);
    if (!port)
        return kNoReader;
    // The handle is ours whether or not the reader still answers: the caller
    // must close it either way.
    QByteArray text;
    // A missing or bad reply does not change the result, so 0 here means only that the handle is
    // open.
    if (const auto reply = ask(*port, icproto::kStatus))
        icproto::parseOkReply(*reply, &text);
    if (statusText)
        *statusText = text;
    return 0;
}

qint16 SerialIcReader::rf_exit(qint32 handle)
{
    // Erasing destroys the line; a second call with the same handle gets kNoReader.
    return open_.erase(handle) ? 0 : kNoReader;
}

qint16 SerialIcReader::rf_card(qint32 handle, int /*mode*/, qint32* serial)
{
    SerialLine* port = lineOf(handle);
    if (!port)
        return kNoReader;
    const auto reply = ask(*port, icproto::kCard);
    if (!reply)
        return kNoAnswer;
    const auto card = icproto::parseCardReply(*reply);
    if (!card)
        return kNoCard;
    if (serial)
        *serial = static_cast<qint32>(*card);
    return 0;
}

qint16 SerialIcReader::rf_beep(qint32 handle, int length)
{
    SerialLine* port = lineOf(handle);
    if (!port)
        return kNoReader;
    const auto reply = ask(*port, icproto::beepRequest(length));
    return reply && icproto::parseOkReply(*reply) ? 0 : kNoAnswer;
}

std::optional<QByteArray> SerialIcReader::ask(SerialLine& line, const QByteArray& request)
{
    QIODevice& port = line.device();
    // A late reply to an earlier request must not pass for this one.
    line.clearInput();
    port.readAll();
    // One deadline covers both the writing and the waiting: with 300 ms, a write that takes 40
    // leaves 260 for the reply.
    const QDeadlineTimer deadline(timeoutMs_);
    port.write(request + '\n');
    while (port.bytesToWrite() > 0)
        if (deadline.hasExpired() || !port.waitForBytesWritten(int(deadline.remainingTime())))
            return std::nullopt;
    QByteArray received;
    // A reply may arrive in pieces, so they are gathered until a newline shows up. Bytes after
    // that newline are dropped with the buffer.
    for (;;) {
        received += port.readAll();
        const int end = received.indexOf('\n');
        if (end >= 0) {
            QByteArray line = received.left(end);
            if (line.endsWith('\r'))
                line.chop(1);
            return line.trimmed();
        }
        if (deadline.hasExpired() || !port.waitForReadyRead(int(deadline.remainingTime())))
            return std::nullopt;
    }
}

} // namespace zorvik

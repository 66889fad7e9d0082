/*
 * Builds and parses the text lines of the reader protocol for both ends. The program's side turns
 * reply lines into optional serials or a success flag, while readerReply answers as a reader
 * would, from its arguments alone.
 */
#include "shared/IcReaderProtocol.h"

#include <cctype>

namespace zorvik::icproto {

QByteArray beepRequest(int length) { return QByteArray(kBeep) + ' ' + QByteArray::number(length); }

std::optional<quint32> parseSerial(const QByteArray& hex)
{
    // Eight hex digits fill 32 bits; a ninth could overflow.
    if (hex.isEmpty() || hex.size() > 8)
        return std::nullopt;
    // toUInt in base 16 would also take a "0x" prefix, so the characters are checked first.
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    bool ok = false;
    const quint32 v = hex.toUInt(&ok, 16);
    return ok ? std::optional<quint32>(v) : std::nullopt;
}

std::optional<quint32> parseCardReply(const QByteArray& line)
{
    const QByteArray prefix = QByteArray(kCard) + ' ';
    if (!line.startsWith(prefix))
        return std::nullopt;
    return parseSerial(line.mid(prefix.size()).trimmed());
}

bool parseOkReply(const QByteArray& line, QByteArray* text)
{
    if (line != "OK" && !line.startsWith("OK "))
        return false;
    // For a bare "OK" the offset lies past the end, which yields an empty text.
    if (text)
        *text = line.mid(3);
    return true;
}

QByteArray readerReply(const QByteArray& request, std::optional<quint32> card, const QByteArray& statusText)
{
    const QByteArray r = request.trimmed();
    const int blank = r.indexOf(' ');
    const QByteArray command = (blank < 0 ? r : r.left(blank)).toUpper();
    if (command == kStatus)
        return statusText.isEmpty() ? QByteArray("OK") : "OK " + statusText;
    if (command == kCard) {
        if (!card)
            return kNoCard;
        // Serial 0x1A2B becomes "CARD 00001A2B".
        return QByteArray(kCard) + ' ' + QByteArray::number(*card, 16).toUpper().rightJustified(8, '0');
    }
    if (command == kBeep)
        return "OK";
    return "ERR unknown request";
}

} // namespace zorvik::icproto

#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

namespace zorvik {

// The line protocol between the program and a serial card reader (and the
// simulator tools/icsim). ASCII lines ending in LF (a CR before the LF is
// ignored); every request gets exactly one reply line:
//   STATUS      -> OK <free text>
//   CARD        -> CARD <1 to 8 hex digits>   or   NOCARD
//   BEEP <n>    -> OK
//   other       -> ERR <free text>
namespace icproto {

inline constexpr char kStatus[] = "STATUS";
inline constexpr char kCard[] = "CARD";
inline constexpr char kBeep[] = "BEEP";
inline constexpr char kNoCard[] = "NOCARD";

QByteArray beepRequest(int length);
// The serial of a CARD reply; nothing for NOCARD or anything malformed.
std::optional<quint32> parseCardReply(const QByteArray& line);
// True for an "OK" reply; its text (possibly empty) goes into *text.
bool parseOkReply(const QByteArray& line, QByteArray* text = nullptr);
// Parses 1 to 8 hex digits.
std::optional<quint32> parseSerial(const QByteArray& hex);

// What a reader holding card (or none) answers to one request line.
QByteArray readerReply(const QByteArray& request, std::optional<quint32> card,
                       const QByteArray& statusText);

} // namespace icproto
} // namespace zorvik

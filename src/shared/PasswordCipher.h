#pragma once

#include <QString>

namespace zorvik {

// Operator passwords as stored in pass.pwd: CAST-256 in 8-bit CFB under the
// SHA-256 of the pass phrase, the initial vector being the encryption of a zero
// block, over the UTF-16LE text, in Base64.
QString encipherPassword(const QString& plain, const QString& passPhrase);
// The stored form deciphered; false for a value that is not valid Base64 or
// does not decode to whole UTF-16 code units (never throws).
bool decipherPassword(const QString& stored, const QString& passPhrase, QString* plain);
// True when the typed text, trimmed as the login trims it, equals the
// deciphered stored password exactly; an empty stored password matches nothing.
bool passwordMatches(const QString& typed, const QString& stored, const QString& passPhrase);
// Removes blanks and control characters (code 32 and below) at both ends.
QString trimBlanks(const QString& text);

} // namespace zorvik

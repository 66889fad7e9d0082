#pragma once

#include "shared/PasswordCipher.h" // trimBlanks: the blanks of codes up to 32

#include <QString>

namespace zorvik {

// The text operations the catalogue pages are cut apart with. Positions and
// blanks follow the service's pages, not Qt's notions: a blank is any code up
// to 32, lower case touches A-Z only.

// The text between the first `start` and the first `end` (both searched from
// the beginning); empty when `end` does not lie behind `start`. With `start`
// absent the cut begins at character length(start).
QString GetStr(const QString& text, const QString& start, const QString& end);
// The text without every character of code 32 or less.
QString RemoveBlanks(const QString& text);
// A-Z become a-z; every other character stays.
QString asciiLower(const QString& text);
QString asciiUpper(const QString& text);
// How often `part` (not empty) occurs in the text, case-sensitive.
int SubstringCount(const QString& text, const QString& part);
// The text with every occurrence of `part` removed.
QString removeAll(QString text, const QString& part);
// The text before the first `c`; the whole text when `c` is absent.
QString textBefore(const QString& text, QChar c);
// True for a non-empty text of the digits 0-9 only.
bool allDigits(const QString& text);

} // namespace zorvik

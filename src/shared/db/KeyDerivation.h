#pragma once

#include <QByteArray>
#include <QString>

namespace zorvik {

// The rounds of PBKDF2 the engine runs on a pass phrase (SQLCipher 3's
// default; no connection of the program changes it).
constexpr int kCipherKdfRounds = 64000;

// PBKDF2-HMAC-SHA1 of 32 bytes: its two 20-byte blocks are independent,
// each a chain of `rounds` HMACs, and are computed on two threads.
QByteArray pbkdf2Sha1Key32(const QByteArray& passPhrase, const QByteArray& salt, int rounds);

// The key the engine would derive from the pass phrase for the database
// file at path (its salt is the file's first 16 bytes), as the engine's raw
// key text "x'<64 hex digits>'". Empty when the file has no salt to read or
// the pass phrase is itself a raw key: the engine then derives it.
QByteArray rawKeyForFile(const QString& path, const QByteArray& passPhrase);

} // namespace zorvik

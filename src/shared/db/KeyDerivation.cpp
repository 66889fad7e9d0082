/*
 * Derives a database file's raw key from a pass phrase ahead of the engine. rawKeyForFile reads
 * the salt from the file's head, pbkdf2Sha1Key32 runs the two block chains side by side, and the
 * result is returned as hex key text. An empty result means nothing was derived.
 */
#include "shared/db/KeyDerivation.h"

#include <QFile>
#include <cryptopp/hmac.h>
#include <cryptopp/misc.h>
#include <cryptopp/sha.h>
#include <cstring>
#include <thread>

namespace zorvik {

namespace {

constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;

// Block `index` (from 1) of PBKDF2-HMAC-SHA1: U1 = HMAC(P, S || index),
// Un = HMAC(P, Un-1), the block the XOR of all.
void pbkdf2Block(const QByteArray& pass, const QByteArray& salt, int rounds, quint32 index, CryptoPP::byte* out)
{
    using namespace CryptoPP;
    HMAC<SHA1> mac(reinterpret_cast<const byte*>(pass.constData()), size_t(pass.size()));
    const byte counter[4] = {byte(index >> 24), byte(index >> 16), byte(index >> 8), byte(index)};
    byte u[SHA1::DIGESTSIZE];
    mac.Update(reinterpret_cast<const byte*>(salt.constData()), size_t(salt.size()));
    mac.Update(counter, sizeof counter);
    mac.Final(u);
    std::memcpy(out, u, sizeof u);
    for (int i = 1; i < rounds; ++i) {
        // Each HMAC replaces its own input in u, while out gathers the XOR; 64000 rounds mean U1
        // and 63999 passes here.
        mac.CalculateDigest(u, u, sizeof u);
        xorbuf(out, u, sizeof u);
    }
    SecureWipeArray(u, sizeof u);
}

bool isRawKey(const QByteArray& key)
{
    // "x'" + 64 hex digits (+ 32 of a salt) + "'", as the engine reads it.
    return (key.size() == 2 * kKeyBytes + 3 || key.size() == 2 * (kKeyBytes + kSaltBytes) + 3)
        && (key.startsWith("x'") || key.startsWith("X'")) && key.endsWith('\'');
}

} // namespace

QByteArray pbkdf2Sha1Key32(const QByteArray& passPhrase, const QByteArray& salt, int rounds)
{
    CryptoPP::byte blocks[2][CryptoPP::SHA1::DIGESTSIZE];
    // Each thread writes only its own row of blocks, and join() comes before either is read.
    std::thread second([&] { pbkdf2Block(passPhrase, salt, rounds, 2, blocks[1]); });
    pbkdf2Block(passPhrase, salt, rounds, 1, blocks[0]);
    second.join();
    QByteArray key(reinterpret_cast<const char*>(blocks[0]), CryptoPP::SHA1::DIGESTSIZE);
    // 20 bytes of the first block and 12 of the second make 32.
    key.append(reinterpret_cast<const char*>(blocks[1]), kKeyBytes - CryptoPP::SHA1::DIGESTSIZE);
    CryptoPP::SecureWipeArray(&blocks[0][0], sizeof blocks);
    return key;
}

QByteArray rawKeyForFile(const QString& path, const QByteArray& passPhrase)
{
    if (isRawKey(passPhrase))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray salt = file.read(kSaltBytes);
    if (salt.size() != kSaltBytes)
        return {};
    QByteArray key = pbkdf2Sha1Key32(passPhrase, salt, kCipherKdfRounds);
    QByteArray hex = key.toHex();
    QByteArray raw = "x'" + hex + '\'';
    // raw has its own copy of the digits, so both intermediates can be overwritten.
    key.fill('\0');
    hex.fill('\0');
    return raw;
}

} // namespace zorvik

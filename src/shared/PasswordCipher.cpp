/*
 * Turns passwords into Base64 text and back, and checks a typed password against a stored one. The
 * pass phrase is hashed with SHA-256 into a CAST-256 key, from which the starting register is
 * derived; the UTF-16 text then passes through CFB mode. Both directions share runCfb8, so key,
 * register and byte order agree. Nothing random enters, so equal inputs give equal stored text.
 */
#include "shared/PasswordCipher.h"

#include <QByteArray>
#include <QStringEncoder>

#include <cryptopp/base64.h>
#include <cryptopp/cast.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>
#include <cryptopp/sha.h>

#include <array>
#include <exception>
#include <string>

namespace zorvik {

namespace {

using Key = std::array<CryptoPP::byte, CryptoPP::SHA256::DIGESTSIZE>;
using Block = std::array<CryptoPP::byte, CryptoPP::CAST256::BLOCKSIZE>;

// The pass phrase as the system's 8-bit code page gives it (GBK on the
// Chinese systems this runs on; for the digits of a pass phrase, plain ASCII).
QByteArray passPhraseBytes(const QString& passPhrase)
{
    QStringEncoder gbk("GBK");
    // Without a GBK codec in Qt the UTF-8 bytes are used. ASCII gives the same key either way;
    // Chinese characters give a different one.
    if (gbk.isValid())
        return gbk.encode(passPhrase);
    return passPhrase.toUtf8();
}

Key keyOf(const QString& passPhrase)
{
    const QByteArray bytes = passPhraseBytes(passPhrase);
    Key key{};
    CryptoPP::SHA256().CalculateDigest(key.data(), reinterpret_cast<const CryptoPP::byte*>(bytes.constData()),
                                       static_cast<size_t>(bytes.size()));
    return key;
}

// Every operation starts from the same register: the zero block encrypted
// under the key.
Block initialVector(const Key& key)
{
    Block zero{}, iv{};
    CryptoPP::CAST256::Encryption(key.data(), key.size()).ProcessBlock(zero.data(), iv.data());
    return iv;
}

// Mode is the encrypting or the decrypting CFB class. Feedback of one byte makes the output
// exactly as long as the input, without padding; both directions need the same feedback size.
template <class Mode>
QByteArray runCfb8(const QByteArray& in, const QString& passPhrase)
{
    const Key key = keyOf(passPhrase);
    const Block iv = initialVector(key);
    Mode mode(key.data(), key.size(), iv.data(), 1);
    QByteArray out(in.size(), '\0');
    if (!in.isEmpty())
        mode.ProcessData(reinterpret_cast<CryptoPP::byte*>(out.data()),
                         reinterpret_cast<const CryptoPP::byte*>(in.constData()), static_cast<size_t>(in.size()));
    return out;
}

// The low byte goes first on every machine, so "A" becomes 41 00 in hex. decipherPassword joins
// the pairs in this order.
QByteArray utf16le(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xff));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// Standard alphabet with "=" padding, nothing else: Crypto++'s decoder skips
// foreign characters silently, so a damaged value is refused here first.
bool isStrictBase64(const QString& text)
{
    // Empty text passes and later deciphers to an empty password, which passwordMatches refuses.
    if (text.size() % 4 != 0)
        return false;
    int padding = 0;
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (c == '=') {
            ++padding;
            continue;
        }
        if (padding > 0)
            return false; // data after padding
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
                        || c == '/';
        if (!ok)
            return false;
    }
    // "QUI=" passes, while "Q===" fails here and "QU=I" fails above for data after padding.
    return padding <= 2;
}

} // namespace

QString encipherPassword(const QString& plain, const QString& passPhrase)
{
    const QByteArray cipher = runCfb8<CryptoPP::CFB_Mode<CryptoPP::CAST256>::Encryption>(utf16le(plain), passPhrase);
    std::string encoded;
    // The source takes ownership of the chained filters, so nothing is deleted here. The false
    // turns off line breaks, which isStrictBase64 would refuse.
    CryptoPP::StringSource(reinterpret_cast<const CryptoPP::byte*>(cipher.constData()),
                           static_cast<size_t>(cipher.size()), true,
                           new CryptoPP::Base64Encoder(new CryptoPP::StringSink(encoded), false));
    return QString::fromLatin1(encoded.data(), static_cast<qsizetype>(encoded.size()));
}

// True means that the text could be decoded, not that the pass phrase was right: another one
// yields other characters. On false, *plain is left as it was.
bool decipherPassword(const QString& stored, const QString& passPhrase, QString* plain)
{
    if (!isStrictBase64(stored))
        return false;
    try {
        const QByteArray text = stored.toLatin1();
        std::string decoded;
        CryptoPP::StringSource(reinterpret_cast<const CryptoPP::byte*>(text.constData()),
                               static_cast<size_t>(text.size()), true,
                               new CryptoPP::Base64Decoder(new CryptoPP::StringSink(decoded)));
        // A UTF-16 unit takes two bytes, so an odd length such as the single byte of "QQ==" cannot
        // be a password.
        if (decoded.size() % 2 != 0)
            return false;
        const QByteArray bytes = runCfb8<CryptoPP::CFB_Mode<CryptoPP::CAST256>::Decryption>(
            QByteArray(decoded.data(), static_cast<qsizetype>(decoded.size())), passPhrase);
        QString out;
        out.reserve(bytes.size() / 2);
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            out.append(QChar(ushort(uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8))));
        if (plain)
            *plain = out;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool passwordMatches(const QString& typed, const QString& stored, const QString& passPhrase)
{
    // An empty (or NULL) stored password is no password: it matches nothing.
    QString plain;
    // Only the typed side is trimmed; the deciphered text is compared as it stands, upper and
    // lower case distinct.
    return decipherPassword(stored, passPhrase, &plain) && !plain.isEmpty() && trimBlanks(typed) == plain;
}

QString trimBlanks(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    // Code units up to 32 count as blanks, so tabs and line ends go too, but the wide Chinese
    // space stays. Inner blanks are kept, and text of blanks alone becomes empty.
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace zorvik

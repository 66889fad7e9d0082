/*
 * Pins down the stored form of a password: its UTF-16 text run through CAST-256 in 8-bit cipher
 * feedback, under a key hashed from a pass phrase, then written as Base64. The tests build on one
 * another, from the bare block cipher, through encipherPassword against a hand-written loop, to
 * round trip, comparison and refusal. Because that loop works apart from encipherPassword, a
 * changed byte order, key or register start shows up there even if enciphering and deciphering
 * still agree with each other.
 */
#include "shared/PasswordCipher.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <cryptopp/cast.h>
#include <cryptopp/sha.h>

#include <cstring>

using namespace zorvik;

namespace {
const QString kPhrase = QStringLiteral("20261217");
}

// The block cipher against the published CAST-256 vectors (zero plain text).
TEST(PasswordCipher, Cast256MatchesRfc2612Vectors)
{
    struct Vector {
        const char* key;
        const char* cipher;
    };
    const Vector vectors[] = {
        {"2342bb9efa38542c0af75647f29f615d", "c842a08972b43d20836c91d1b7530f6b"},
        {"2342bb9efa38542cbed0ac83940ac298bac77a7717942863", "1b386c0210dcadcbdd0e41aa08a7a7e8"},
        {"2342bb9efa38542cbed0ac83940ac2988d7c47ce264908461cc1b5137ae6b604", "4f6a2038286897b9c9870136553317fa"},
    };
    for (const Vector& v : vectors) {
        // The key length follows from the hex text: 32, 48 and 64 digits give 16, 24 and 32 bytes,
        // so the three vectors cover 128, 192 and 256 bits.
        const QByteArray key = QByteArray::fromHex(v.key);
        QByteArray plain(16, '\0'), out(16, '\0');
        CryptoPP::CAST256::Encryption(reinterpret_cast<const CryptoPP::byte*>(key.constData()), key.size())
            .ProcessBlock(reinterpret_cast<const CryptoPP::byte*>(plain.constData()),
                          reinterpret_cast<CryptoPP::byte*>(out.data()));
        EXPECT_EQ(out.toHex(), QByteArray(v.cipher)) << key.size() * 8 << "-bit key";
    }
}

// The stored form worked out byte by byte from the block cipher: key = SHA-256
// of the phrase, register = E(0), and per byte E(register)[0] xor plain, the
// cipher byte shifted in from the right.
TEST(PasswordCipher, EightBitFeedbackFromTheZeroBlock)
{
    using CryptoPP::byte;
    const QByteArray phrase = kPhrase.toLatin1();
    byte key[32];
    CryptoPP::SHA256().CalculateDigest(key, reinterpret_cast<const byte*>(phrase.constData()), phrase.size());
    CryptoPP::CAST256::Encryption block(key, sizeof key);
    byte reg[16] = {}, tmp[16];
    // With one argument the block is enciphered in place, so the register goes from sixteen zero
    // bytes to E(0) before the first password byte is handled.
    block.ProcessBlock(reg);

    const QString password = QStringLiteral("图书Ab1");
    QByteArray plain;
    // Each UTF-16 unit goes in low byte first, so "A" (U+0041) becomes 41 00. Swapping the two
    // appends would change every stored value.
    for (QChar c : password)
        plain.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    QByteArray cipher;
    for (char p : plain) {
        // The result goes to tmp because the register itself must survive: its last 15 bytes are
        // still needed for the shift below.
        block.ProcessBlock(reg, tmp);
        const byte c = byte(p) ^ tmp[0];
        cipher.append(char(c));
        // Source and target overlap by 14 bytes, which memmove allows and memcpy does not.
        std::memmove(reg, reg + 1, 15);
        reg[15] = c;
    }
    EXPECT_EQ(encipherPassword(password, kPhrase), QString::fromLatin1(cipher.toBase64()));
}

TEST(PasswordCipher, RoundTrips)
{
    // The sizes reach each Base64 remainder: "123" is 6 bytes and gives 8 characters, "a" is 2
    // bytes and gives 4, the empty text gives none. The character outside the basic plane is a
    // surrogate pair, so it counts as 2.
    const QString passwords[] = {
        QStringLiteral("123"),         QStringLiteral("管理员密码"), QStringLiteral("混合Mixed 123!"),
        QStringLiteral(""),            QStringLiteral("a"),        QString::fromUtf8("\xF0\xA0\x80\x80"),
        QString(40, QChar(0x4E2D)),
    };
    for (const QString& p : passwords) {
        const QString stored = encipherPassword(p, kPhrase);
        // n characters give 4 * ((2n + 2) / 3) Base64 characters.
        EXPECT_EQ(stored.size(), 4 * ((2 * p.size() + 2) / 3)) << p.toStdString();
        EXPECT_EQ(stored, encipherPassword(p, kPhrase)) << "register restarted for every operation";
        QString back;
        ASSERT_TRUE(decipherPassword(stored, kPhrase, &back)) << p.toStdString();
        EXPECT_EQ(back, p);
        // Every string contains the empty one, so the check would fail for the empty password.
        if (!p.isEmpty())
            EXPECT_FALSE(stored.contains(p));
    }
}

TEST(PasswordCipher, ComparesTheTrimmedTypedText)
{
    const QString stored = encipherPassword(QStringLiteral("Pa55密码"), kPhrase);
    struct Case {
        QString typed;
        bool matches;
    };
    const Case cases[] = {
        {QStringLiteral("Pa55密码"), true},
        {QStringLiteral("  Pa55密码 "), true},
        {QStringLiteral("\tPa55密码\r\n"), true},
        {QStringLiteral("Pa55密码") + QChar(1), true},
        {QStringLiteral("pa55密码"), false},   // case counts
        {QStringLiteral("PA55密码"), false},
        {QStringLiteral("Pa5 5密码"), false},  // inner blanks stay
        {QStringLiteral("\u3000Pa55密码"), false}, // ideographic space is no blank
        {QStringLiteral("Pa55"), false},
        {QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(passwordMatches(c.typed, stored, kPhrase), c.matches) << c.typed.toStdString();
}

TEST(PasswordCipher, TrimsOnlyCodesUpTo32AtBothEnds)
{
    // Code 0x7f and the no-break space (160) lie above 32 and stay. Qt compares null and empty
    // strings as equal, so an all-blank text may come back as either.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral(" a b "), QStringLiteral("a b")},
        {QStringLiteral("\x01\x1f a\x7f"), QStringLiteral("a\x7f")},
        {QStringLiteral("\u00a0a"), QStringLiteral("\u00a0a")},
        {QStringLiteral(" \t\r\n"), QString()},
        {QString(), QString()},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(trimBlanks(in), out) << in.toStdString();
}

TEST(PasswordCipher, AnotherPassPhraseDoesNotGiveItBack)
{
    const QString stored = encipherPassword(QStringLiteral("123"), kPhrase);
    QString back;
    // True only says that the stored value was well formed. The wrong phrase still yields some
    // text, so callers must compare the text and not rely on the result alone.
    ASSERT_TRUE(decipherPassword(stored, QStringLiteral("20261218"), &back));
    EXPECT_NE(back, QStringLiteral("123"));
    EXPECT_FALSE(passwordMatches(QStringLiteral("123"), stored, QStringLiteral("20261218")));
    EXPECT_NE(encipherPassword(QStringLiteral("123"), QStringLiteral("20261218")), stored);
}

TEST(PasswordCipher, BrokenStoredValuesNeverMatch)
{
    // "AAAA" is valid Base64 but decodes to 3 bytes, which is no whole number of UTF-16 units.
    // "AAA=" alone would decode to 2 bytes, so the last case is refused for its newline.
    const QString broken[] = {
        QStringLiteral("!!!!"),      QStringLiteral("abc"),       QStringLiteral("AA=="), // one byte
        QStringLiteral("AAAA"),      QStringLiteral("A==="),      QStringLiteral("AB=C"),
        QStringLiteral("中文中文"),  QStringLiteral("AAAA AAAA"), QStringLiteral("AAA=\n"),
    };
    for (const QString& s : broken) {
        QString plain = QStringLiteral("untouched");
        EXPECT_FALSE(decipherPassword(s, kPhrase, &plain)) << s.toStdString();
        EXPECT_EQ(plain, QStringLiteral("untouched"));
        // The empty typed text is the telling one: if a failed deciphering counted as an empty
        // password, it would match here.
        EXPECT_FALSE(passwordMatches(QString(), s, kPhrase)) << s.toStdString();
    }
}

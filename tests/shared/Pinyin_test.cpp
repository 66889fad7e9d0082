#include "shared/Pinyin.h"

#include <gtest/gtest.h>
#include <iconv.h>

using namespace zorvik;

namespace {

struct Case {
    const char* text;
    const char* initials; // PinyinOf, before any upper-casing
};

const Case kCases[] = {
    {"", ""},
    {"中国", "ZG"},
    {"张 三", "Z S"},
    {"1号", "1H"},
    {"“书”", "“S”"},
    {"abc", "abc"},
    {"Ａ", "Ａ"},
    {"ISO标准", "ISOBZ"},
    {"A-1, b_2。", "A-1, b_2。"},
    // Polyphonic level-1 characters take the letter of their place.
    {"行重长单", "XZCD"},
    // Level-2 characters come from the table, including the hand-fixed rows.
    {"冼亍佘邝邬晟覃琪瑾婧怡鑫馨", "XCSKWSTQJJYXX"},
    // GBK characters outside GB2312 carried by the table.
    {"啫噁媞焗癥", "ZETJZ"},
    // GBK outside GB2312 but numerically inside a level-1 row takes its letter.
    {"祎", "D"},
    // GBK outside GB2312, outside the rows and the table: kept.
    {"彧", "彧"},
    // Not in GBK at all (Hangul, a character outside the basic plane): kept.
    {"한", "한"},
    {"a𠀀b", "a𠀀b"},
    // The last level-2 character.
    {"齄", "Z"},
};

TEST(PinyinOf, Examples)
{
    for (const Case& c : kCases) {
        const QString in = QString::fromUtf8(c.text);
        const QString out = PinyinOf(in);
        EXPECT_EQ(out, QString::fromUtf8(c.initials)) << c.text;
        EXPECT_EQ(out.size(), in.size()) << c.text;
    }
}

TEST(PinyinOf, CallersUpperCase)
{
    EXPECT_EQ(pinyinInitials(QStringLiteral("abc")), QStringLiteral("ABC"));
    EXPECT_EQ(pinyinInitials(QStringLiteral("ISO标准")), QStringLiteral("ISOBZ"));
}

TEST(PinyinOf, EditorsRecomputeOnNameChange)
{
    EXPECT_EQ(initialsAfterNameChange(QStringLiteral(" 张 三 "), QStringLiteral("X"), false), QStringLiteral(" Z S "));
    // An erased name keeps the old initials, except where the editor clears them.
    EXPECT_EQ(initialsAfterNameChange(QStringLiteral("  "), QStringLiteral("ZGWX"), false), QStringLiteral("ZGWX"));
    EXPECT_EQ(initialsAfterNameChange(QString(), QStringLiteral("ZS"), true), QString());
}

// The first and last character of each level-1 row.
TEST(PinyinOf, Level1RowEnds)
{
    const char* firsts = "啊芭擦搭蛾发噶哈击喀垃妈拿哦啪期然撒塌挖昔压匝";
    const char* lasts = "澳怖错堕贰咐过祸骏阔络穆诺沤瀑群弱所唾误迅孕座";
    const QString letters = QStringLiteral("ABCDEFGHJKLMNOPQRSTWXYZ");
    EXPECT_EQ(PinyinOf(QString::fromUtf8(firsts)), letters);
    EXPECT_EQ(PinyinOf(QString::fromUtf8(lasts)), letters);
}

TEST(GbkInitial, NothingForCharactersWithoutInitial)
{
    for (const QChar ch : QStringLiteral("aZ09 ，Ａ彧한")) {
        EXPECT_FALSE(GbkInitial(ch).has_value()) << QString(ch).toStdString();
    }
    EXPECT_FALSE(GbkInitial(QChar(0xD840)).has_value()); // a lone surrogate
    EXPECT_EQ(GbkInitial(QChar(0x4E2D)), QChar(u'Z'));  // 中
}

// Every GB2312 character, level 1 and level 2, has an initial, and never I, U or V.
TEST(GbkInitial, EveryGb2312CharacterHasOne)
{
    iconv_t cd = iconv_open("UTF-8", "GBK");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    int count = 0;
    for (int first = 0xB0; first <= 0xF7; ++first) {
        for (int second = 0xA1; second <= 0xFE; ++second) {
            if (first == 0xD7 && second > 0xF9)
                continue; // the unused end of the last level-1 row
            char in[2] = {static_cast<char>(first), static_cast<char>(second)};
            char out[8];
            char* inPtr = in;
            char* outPtr = out;
            size_t inLeft = 2, outLeft = sizeof out;
            ASSERT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<size_t>(-1));
            const QString ch = QString::fromUtf8(out, outPtr - out);
            ASSERT_EQ(ch.size(), 1);
            const auto initial = GbkInitial(ch.at(0));
            ASSERT_TRUE(initial.has_value()) << std::hex << first << second;
            EXPECT_FALSE(QStringLiteral("IUV").contains(*initial)) << ch.toStdString();
            ++count;
        }
    }
    iconv_close(cd);
    EXPECT_EQ(count, 3755 + 3008);
}

} // namespace

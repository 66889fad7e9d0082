#include "shared/Pinyin.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <iterator>
#include <vector>

namespace zorvik {

namespace {

struct LevelRange {
    char letter;
    int first;
    int last;
};

// GB2312 level-1 characters are ordered by pinyin; each row spans one initial.
constexpr LevelRange kLevel1[] = {
    {'A', 0xB0A1, 0xB0C4}, {'B', 0xB0C5, 0xB2C0}, {'C', 0xB2C1, 0xB4ED}, {'D', 0xB4EE, 0xB6E9},
    {'E', 0xB6EA, 0xB7A1}, {'F', 0xB7A2, 0xB8C0}, {'G', 0xB8C1, 0xB9FD}, {'H', 0xB9FE, 0xBBF6},
    {'J', 0xBBF7, 0xBFA5}, {'K', 0xBFA6, 0xC0AB}, {'L', 0xC0AC, 0xC2E7}, {'M', 0xC2E8, 0xC4C2},
    {'N', 0xC4C3, 0xC5B5}, {'O', 0xC5B6, 0xC5BD}, {'P', 0xC5BE, 0xC6D9}, {'Q', 0xC6DA, 0xC8BA},
    {'R', 0xC8BB, 0xC8F5}, {'S', 0xC8F6, 0xCBF9}, {'T', 0xCBFA, 0xCDD9}, {'W', 0xCDDA, 0xCEF3},
    {'X', 0xCEF4, 0xD1B8}, {'Y', 0xD1B9, 0xD4D0}, {'Z', 0xD4D1, 0xD7F9},
};

struct TableRow {
    char16_t ch;
    char letter;
};

constexpr TableRow kLevel2[] = {
#include "shared/PinyinTable.inc"
};

// One converter per thread: an iconv descriptor keeps state and is not shared.
class GbkConverter {
public:
    GbkConverter() : cd_(iconv_open("GBK", "UTF-8")) {}
    ~GbkConverter()
    {
        if (cd_ != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd_);
    }
    GbkConverter(const GbkConverter&) = delete;
    GbkConverter& operator=(const GbkConverter&) = delete;

    // The two-byte GBK code of the character, or -1 (one byte, or not in GBK).
    int code(QChar ch)
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1) || ch.unicode() < 0x80 || ch.isSurrogate())
            return -1;
        QByteArray in = QString(ch).toUtf8();
        char out[8];
        char* inPtr = in.data();
        size_t inLeft = static_cast<size_t>(in.size());
        char* outPtr = out;
        size_t outLeft = sizeof out;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        const size_t done = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
        if (done == static_cast<size_t>(-1) || inLeft != 0 || outPtr - out != 2)
            return -1;
        return static_cast<unsigned char>(out[0]) * 256 + static_cast<unsigned char>(out[1]);
    }

private:
    iconv_t cd_;
};

// The initial's letter, or 0.
char lookUpInitial(QChar ch)
{
    thread_local GbkConverter converter;
    const int code = converter.code(ch);
    if (code < 0)
        return 0;
    for (const LevelRange& r : kLevel1)
        if (code >= r.first && code <= r.last)
            return r.letter;
    const char16_t key = ch.unicode();
    const auto it = std::lower_bound(std::begin(kLevel2), std::end(kLevel2), key,
                                     [](const TableRow& row, char16_t c) { return row.ch < c; });
    return it != std::end(kLevel2) && it->ch == key ? it->letter : 0;
}

} // namespace

std::optional<QChar> GbkInitial(QChar ch)
{
    // Each character converted once per thread: an import takes the initials
    // of a hundred thousand titles.
    thread_local std::vector<char> known; // by UTF-16 unit: 0 not yet, 1 none, else the letter
    if (known.empty())
        known.resize(0x10000);
    char& letter = known[ch.unicode()];
    if (letter == 0)
        letter = std::max<char>(lookUpInitial(ch), 1);
    if (letter == 1)
        return std::nullopt;
    return QChar(QLatin1Char(letter));
}

QString PinyinOf(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar ch : text)
        result.append(GbkInitial(ch).value_or(ch));
    return result;
}

QString pinyinInitials(const QString& text)
{
    return PinyinOf(text).toUpper();
}

QString initialsAfterNameChange(const QString& name, const QString& current, bool emptyNameClears)
{
    if (!name.trimmed().isEmpty())
        return pinyinInitials(name);
    return emptyNameClears ? QString() : current;
}

} // namespace zorvik

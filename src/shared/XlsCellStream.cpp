/*
 * Writes and reads back the framed byte stream that carries a sheet's cells. Writer builds a
 * payload in a string, and frame() puts the tag and length before it. Parser::step() gathers the
 * magic, a frame's head and its payload over as many calls as the bytes take, then hands the whole
 * payload to frameRead(), which checks values and order and fills the Item. A failed check ends
 * the parsing for good.
 */
#include "shared/XlsCellStream.h"

#include <algorithm>
#include <cstring>

namespace zorvik::xlsstream {

namespace {

constexpr std::size_t kHead = 5; // tag and length

// Lowest byte first whatever the machine's own order: 0x0102 is written as 02 01 00 00.
void putU32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

// Four bytes must lie at `at`; lengthFits() has settled that for the offsets frameRead() uses.
std::uint32_t getU32(std::string_view b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | std::uint8_t(b[at + i]);
    return v;
}

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF) without NUL.
bool plainUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const std::uint8_t c = std::uint8_t(s[i]);
        if (c == 0)
            return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // n is the number of bytes that follow the lead byte, least the smallest code point that
        // needs that many. C0 80 gives cp 0, below 0x80, and is refused as overlong.
        std::size_t n = 0;
        std::uint32_t cp = 0, least = 0;
        if ((c & 0xE0) == 0xC0) {
            n = 1, cp = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2, cp = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3, cp = c & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // A character cut off by the end: two bytes left with n = 2 is one too few.
        if (s.size() - i <= n)
            return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const std::uint8_t d = std::uint8_t(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// The payload length each tag allows.
bool lengthFits(char tag, std::uint32_t length)
{
    // 9 is the dates byte and two 32-bit counts, 12 a column and a double, 4 a row index or the
    // column before a text.
    switch (tag) {
    case 'S':
        return length == 9;
    case 'R':
        return length == 4;
    case 'N':
        return length == 12;
    case 'T':
    case 'D':
        // Tested against 4 first, since the unsigned subtraction would wrap for a shorter length.
        return length >= 4 && length - 4 <= kMaxText;
    case 'E':
        return length == 0;
    case 'X':
        return length == 1;
    default:
        return false;
    }
}

} // namespace

// ---- Writer ---------------------------------------------------------------------

Writer::Writer(std::string* out) : out_(*out) { out_.append(kMagic, sizeof kMagic); }

void Writer::frame(char tag, std::string_view payload)
{
    out_.push_back(tag);
    putU32(out_, std::uint32_t(payload.size()));
    out_.append(payload);
}

void Writer::sheet(bool dates1904, std::uint32_t rows, std::uint32_t columns)
{
    std::string p(1, dates1904 ? '\1' : '\0');
    putU32(p, rows);
    putU32(p, columns);
    frame('S', p);
}

void Writer::row(std::uint32_t row)
{
    std::string p;
    putU32(p, row);
    frame('R', p);
}

void Writer::number(std::uint32_t column, double value)
{
    // The bits are copied, not converted, so the value arrives exactly; the low half goes first to
    // keep all eight bytes little-endian.
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    std::string p;
    putU32(p, column);
    putU32(p, std::uint32_t(bits));
    putU32(p, std::uint32_t(bits >> 32));
    frame('N', p);
}

bool Writer::textFrame(char tag, std::uint32_t column, std::string_view utf8)
{
    // Refused before anything is appended, so the stream stays whole. The UTF-8 form is not
    // checked here but by the parser.
    if (utf8.size() > kMaxText || utf8.find('\0') != std::string_view::npos)
        return false;
    std::string p;
    putU32(p, column);
    p.append(utf8);
    frame(tag, p);
    return true;
}

bool Writer::text(std::uint32_t column, std::string_view utf8) { return textFrame('T', column, utf8); }

bool Writer::date(std::uint32_t column, std::string_view text) { return textFrame('D', column, text); }

void Writer::end() { frame('E', {}); }

void Writer::refuse(Refusal why) { frame('X', std::string(1, char(why))); }

// ---- Parser ---------------------------------------------------------------------

Parser::Status Parser::fail()
{
    state_ = State::Failed;
    head_.clear();
    payload_.clear();
    return Malformed;
}

Parser::Status Parser::step(const char*& p, const char* end, Item* item)
{
    // Fills `into` up to `wanted` bytes and says whether it is full. What an earlier call left
    // there counts, so a piece cut by the end of the input is carried on.
    const auto take = [&](std::string& into, std::size_t wanted) {
        const std::size_t n = std::min(wanted - into.size(), std::size_t(end - p));
        into.append(p, n);
        p += n;
        return into.size() == wanted;
    };
    switch (state_) {
    case State::Failed:
        return Malformed;
    case State::Done:
        return p == end ? NeedMore : fail(); // nothing may follow the end
    case State::Magic:
        if (!take(head_, sizeof kMagic))
            return NeedMore;
        if (std::memcmp(head_.data(), kMagic, sizeof kMagic) != 0)
            return fail();
        head_.clear();
        state_ = State::FirstFrame;
        // Goes on to the frame below, as the same bytes may hold it too.
        break;
    case State::FirstFrame:
    case State::Frames:
        break;
    }
    // headRead_ lasts between calls: after a NeedMore within the payload the next call must not
    // take payload bytes for a head.
    if (!headRead_) {
        if (!take(head_, kHead))
            return NeedMore;
        tag_ = head_[0];
        length_ = getU32(head_, 1);
        head_.clear();
        // Checked before any payload is gathered, so a false length cannot make payload_ grow past
        // kMaxText + 4.
        if (!lengthFits(tag_, length_))
            return fail();
        headRead_ = true;
    }
    // A frame lying whole in the bytes given is read where it lies.
    std::string_view payload;
    // Only with payload_ empty, as a payload begun in an earlier call has to be completed there. A
    // length of 0 passes here without further bytes.
    if (payload_.empty() && std::size_t(end - p) >= length_) {
        payload = std::string_view(p, length_);
        p += length_;
    } else {
        if (!take(payload_, length_))
            return NeedMore;
        payload = payload_;
    }
    headRead_ = false;
    const Status s = frameRead(payload, item);
    // Cleared only after frameRead(), because the view may point into it.
    payload_.clear();
    return s;
}

Parser::Status Parser::frameRead(std::string_view payload, Item* item)
{
    if (state_ == State::FirstFrame && tag_ != 'S' && tag_ != 'X')
        return fail();
    *item = Item();
    switch (tag_) {
    case 'S': {
        if (state_ != State::FirstFrame)
            return fail();
        const std::uint8_t dates = std::uint8_t(payload[0]);
        rows_ = getU32(payload, 1);
        columns_ = getU32(payload, 5);
        // The limits are checked before the counts are narrowed to int; rows_ and columns_ then
        // bound the indexes of later frames.
        if (dates > 1 || rows_ > kMaxRows || columns_ > kMaxColumns)
            return fail();
        state_ = State::Frames;
        item->kind = Item::Sheet;
        item->dates1904 = dates == 1;
        item->rows = int(rows_);
        item->columns = int(columns_);
        return GotItem;
    }
    case 'R': {
        const std::uint32_t r = getU32(payload, 0);
        // lastRow_ is signed and starts at -1, so row 0 can come first while a repeated or lower
        // index fails.
        if (r >= rows_ || std::int64_t(r) <= lastRow_)
            return fail();
        lastRow_ = r;
        // Columns ascend anew within each row.
        lastColumn_ = -1;
        inRow_ = true;
        item->kind = Item::Row;
        item->row = int(r);
        return GotItem;
    }
    case 'N':
    case 'T':
    case 'D': {
        const std::uint32_t c = getU32(payload, 0);
        if (!inRow_ || c >= columns_ || std::int64_t(c) <= lastColumn_)
            return fail();
        lastColumn_ = c;
        item->kind = Item::Cell;
        item->column = int(c);
        if (tag_ == 'N') {
            const std::uint64_t bits = getU32(payload, 4) | (std::uint64_t(getU32(payload, 8)) << 32);
            double value = 0;
            std::memcpy(&value, &bits, sizeof value);
            item->cell = SheetCell::ofNumber(value);
            return GotItem;
        }
        const std::string_view bytes = payload.substr(4);
        // Checked before decoding, because fromUtf8() puts replacement characters for bad bytes
        // instead of failing.
        if (!plainUtf8(bytes))
            return fail();
        const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        if (tag_ == 'D') {
            // Ten characters hold the day: "2001-03-05 10:30" gives 5 March, while "2001-02-30" is
            // no day and stays text.
            const QDate d = QDate::fromString(text.left(10), Qt::ISODate);
            item->cell = d.isValid() ? SheetCell::ofDate(d) : SheetCell::ofText(text);
        } else {
            item->cell = SheetCell::ofText(text);
        }
        return GotItem;
    }
    case 'E':
        state_ = State::Done;
        item->kind = Item::End;
        return GotItem;
    case 'X': {
        const std::uint8_t why = std::uint8_t(payload[0]);
        if (why < std::uint8_t(Refusal::Damaged) || why > std::uint8_t(Refusal::NoSheet))
            return fail();
        state_ = State::Done;
        item->kind = Item::Refused;
        item->refusal = Refusal(why);
        return GotItem;
    }
    default:
        return fail();
    }
}

} // namespace zorvik::xlsstream

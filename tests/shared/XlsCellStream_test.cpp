/*
 * Checks a framed byte stream that carries the cells of one sheet, from Writer to Parser and with
 * frames built by hand. The stream is a magic, a sheet frame, then rows with their cells, and it
 * is finished by an end or a refusal. parse() feeds the bytes in pieces of a chosen size and
 * writes the items as short text, so a test compares one string for the items, their order and the
 * way the stream ended.
 */
#include "shared/XlsCellStream.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>

using namespace zorvik;
using namespace zorvik::xlsstream;

namespace {

// A frame written by hand: the tag, the payload's length and the payload.
std::string frame(char tag, const std::string& payload, std::uint32_t length)
{
    // The length is given apart from the payload, so a frame can announce more bytes than follow.
    std::string f(1, tag);
    // Lowest byte first: a length of 260 becomes 04 01 00 00.
    for (int i = 0; i < 4; ++i)
        f.push_back(char((length >> (8 * i)) & 0xFF));
    return f + payload;
}
std::string frame(char tag, const std::string& payload) { return frame(tag, payload, std::uint32_t(payload.size())); }

// Uses the length field of an empty frame as the encoder and cuts off the tag in front of it.
std::string u32(std::uint32_t v) { return frame(0, {}, v).substr(1); }

// The items as text, fed in pieces of `piece` bytes; "!" ends it at a fault,
// "…" when the bytes end before the stream does.
std::string parse(const std::string& stream, std::size_t piece)
{
    Parser parser;
    std::string out;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        const char* p = stream.data() + at;
        const char* end = p + std::min(piece, stream.size() - at);
        Item item;
        // One piece may hold several items or only a part of one. step() moves p forward, and the
        // loop asks again until it needs more; the parser keeps a frame that is begun until the
        // next piece brings the rest.
        for (;;) {
            const Parser::Status s = parser.step(p, end, &item);
            if (s == Parser::Malformed)
                return out + "!";
            if (s == Parser::NeedMore)
                break;
            switch (item.kind) {
            case Item::Sheet:
                out += "S" + std::to_string(item.dates1904) + "," + std::to_string(item.rows) + ","
                    + std::to_string(item.columns) + " ";
                break;
            case Item::Row:
                out += "R" + std::to_string(item.row) + " ";
                break;
            case Item::Cell:
                // The kind is used as an index into "-TND", so the enum has to keep the order
                // Empty, Text, Number, Date. cellText() trims, which is why " a\tb " comes out
                // without its outer blanks.
                out += std::to_string(item.column) + "=" + "-TND"[item.cell.kind] + ":"
                    + cellText(item.cell).toStdString() + " ";
                break;
            case Item::End:
                out += "E";
                break;
            case Item::Refused:
                out += "X" + std::to_string(int(item.refusal));
                break;
            }
        }
        // Bytes left behind would be lost, because the next round starts at the next piece.
        EXPECT_EQ(p, end) << "every byte given is taken";
    }
    return parser.done() ? out : out + "…";
}

std::string written(const std::function<void(Writer&)>& write)
{
    std::string s;
    Writer w(&s);
    write(w);
    return s;
}

// Rows and columns count from 0 and may leave gaps, but only go up; row 9 and column 2 are the
// last that 10 rows and 3 columns allow. A date with a time reads back as the date alone, a time
// alone as text, and an empty text is still a text cell.
const std::string kSheet = written([](Writer& w) {
    w.sheet(true, 10, 3);
    w.row(0);
    w.text(0, "编号");
    w.text(2, "");
    w.row(4);
    w.number(0, 1001);
    w.number(1, -0.25);
    w.date(2, "2015-03-09");
    w.row(9);
    w.date(0, "2015-03-09 10:20:30");
    w.date(1, "10:20:30");
    w.text(2, " a\tb ");
    w.end();
});
const std::string kSheetItems =
    "S1,10,3 R0 0=T:编号 2=T: R4 0=N:1001 1=N:-0.25 2=D:2015-03-09 R9 0=D:2015-03-09 1=T:10:20:30 2=T:a\tb E";

// What the writer writes reads back the same, however the bytes are cut up.
TEST(XlsCellStream, WrittenStreamReadsBackInPiecesOfAnySize)
{
    // Pieces of one byte split each length field and each UTF-8 sequence; the last size gives the
    // whole stream at once.
    for (const std::size_t piece : {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(7), std::size_t(64),
                                    kSheet.size()})
        EXPECT_EQ(parse(kSheet, piece), kSheetItems) << piece;
    // A refusal, at the start or after rows; numbers bit for bit.
    EXPECT_EQ(parse(written([](Writer& w) { w.refuse(Refusal::Password); }), 1), "X2");
    EXPECT_EQ(parse(written([](Writer& w) {
                  w.sheet(false, 2, 1);
                  w.row(1);
                  w.number(0, 7);
                  w.refuse(Refusal::Damaged);
              }),
                    3),
              "S0,2,1 R1 0=N:7 X1");
    // NaN is not equal to itself and -0.0 is equal to 0.0, so the checks below look at the sign
    // and at NaN separately. 5e-324 is the smallest double above zero.
    for (const double v : {std::numeric_limits<double>::quiet_NaN(), -0.0, 1e308, 5e-324}) {
        Parser parser;
        const std::string s = written([&](Writer& w) {
            w.sheet(false, 1, 1);
            w.row(0);
            w.number(0, v);
        });
        const char* p = s.data();
        Item item;
        // Passes over the sheet and the row to reach the cell. The stream has no end frame, which
        // does not matter, because the item is handed out as soon as its own frame is complete.
        while (parser.step(p, s.data() + s.size(), &item) == Parser::GotItem && item.kind != Item::Cell) {
        }
        ASSERT_EQ(item.kind, Item::Cell);
        EXPECT_EQ(std::signbit(item.cell.number), std::signbit(v));
        EXPECT_TRUE(item.cell.number == v || (std::isnan(v) && std::isnan(item.cell.number)));
    }
}

// A stream broken off anywhere is never whole; nothing may follow its end.
TEST(XlsCellStream, CutOrLengthenedStreamIsNotWhole)
{
    // A prefix of a good stream is unfinished, not wrong, so no cut may report a fault. back()
    // compares only the last byte of the three that "…" takes in UTF-8.
    for (std::size_t cut = 0; cut < kSheet.size(); ++cut) {
        const std::string got = parse(kSheet.substr(0, cut), 5);
        EXPECT_EQ(got.back(), std::string("…").back()) << cut << ": " << got;
        EXPECT_EQ(got.find('!'), std::string::npos) << cut;
    }
    // Once the end is read, a single byte more is a fault, whether or not it would begin a proper
    // frame.
    EXPECT_EQ(parse(kSheet + "E", 4).back(), '!');
    EXPECT_EQ(parse(kSheet + frame('E', ""), 64).back(), '!');
}

// Each fault of a stream is found at its frame.
TEST(XlsCellStream, MalformedStreamsRefused)
{
    const std::string magic(kMagic, sizeof kMagic);
    // The payload is one byte for the 1904 flag, then the rows and the columns: here 5 and 2, so
    // rows 0 to 4 and columns 0 and 1 are allowed.
    const std::string sheet = frame('S', std::string(1, '\0') + u32(5) + u32(2));
    const std::string row1 = frame('R', u32(1));
    const auto text = [](std::uint32_t column, const std::string& t) { return frame('T', u32(column) + t); };
    const std::string end = frame('E', "");
    struct Case {
        const char* what;
        std::string stream;
        std::string items; // read before the fault
    };
    // The cases walk through the rules in order: the magic, one sheet frame before all else,
    // counts within the format, rows and columns that strictly go up, exact lengths, and text that
    // is valid UTF-8 without NUL. A number frame needs 4 bytes of column and 8 of value, so the
    // one with 11 is refused. ED A0 80 would be U+D800 and F4 90 80 80 U+110000. Items before the
    // fault are still handed out.
    const Case cases[] = {
        {"another magic", "ZXC2" + sheet + end, ""},
        {"no sheet first", magic + row1 + end, ""},
        {"an end without a sheet", magic + end, ""},
        {"a second sheet", magic + sheet + sheet, "S0,5,2 "},
        {"an unknown tag", magic + sheet + frame('Q', ""), "S0,5,2 "},
        {"a sheet frame of another length", magic + frame('S', std::string(1, '\0') + u32(5) + u32(2) + "x"), ""},
        {"a 1904 flag neither 0 nor 1", magic + frame('S', std::string(1, '\2') + u32(5) + u32(2)), ""},
        {"more rows than the format has", magic + frame('S', std::string(1, '\0') + u32(kMaxRows + 1) + u32(2)), ""},
        {"more columns than the format has",
         magic + frame('S', std::string(1, '\0') + u32(5) + u32(kMaxColumns + 1)), ""},
        {"a row past the sheet", magic + sheet + frame('R', u32(5)), "S0,5,2 "},
        {"a row again", magic + sheet + row1 + row1, "S0,5,2 R1 "},
        {"a row going back", magic + sheet + row1 + frame('R', u32(0)), "S0,5,2 R1 "},
        {"a cell before any row", magic + sheet + text(0, "a"), "S0,5,2 "},
        {"a cell past the columns", magic + sheet + row1 + text(2, "a"), "S0,5,2 R1 "},
        {"a column again", magic + sheet + row1 + text(1, "a") + text(1, "b"), "S0,5,2 R1 1=T:a "},
        {"a number frame of another length", magic + sheet + row1 + frame('N', u32(0) + "1234567"), "S0,5,2 R1 "},
        {"a text frame without its column", magic + sheet + row1 + frame('T', "ab"), "S0,5,2 R1 "},
        {"a NUL in a text", magic + sheet + row1 + text(0, std::string("a\0b", 3)), "S0,5,2 R1 "},
        {"a byte UTF-8 never starts with", magic + sheet + row1 + text(0, "a\xFF"), "S0,5,2 R1 "},
        {"a lone continuation byte", magic + sheet + row1 + text(0, "\x80"), "S0,5,2 R1 "},
        {"a sequence broken off", magic + sheet + row1 + text(0, "\xE7\xBC"), "S0,5,2 R1 "},
        {"an overlong form", magic + sheet + row1 + text(0, "\xC0\xAF"), "S0,5,2 R1 "},
        {"a surrogate", magic + sheet + row1 + text(0, "\xED\xA0\x80"), "S0,5,2 R1 "},
        {"past U+10FFFF", magic + sheet + row1 + frame('D', u32(0) + "\xF4\x90\x80\x80"), "S0,5,2 R1 "},
        {"an end with a payload", magic + sheet + frame('E', "x"), "S0,5,2 "},
        {"an unknown refusal", magic + frame('X', "\4"), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.stream, 3), c.items + "!") << c.what;
}

// A text longer than a cell can be is refused from its length alone, before
// its bytes are held; the writer never writes one, nor a NUL.
TEST(XlsCellStream, OverlongTextRefusedFromItsLength)
{
    const std::string start = std::string(kMagic, sizeof kMagic) + frame('S', std::string(1, '\0') + u32(1) + u32(1))
        + frame('R', u32(0));
    // The 4 is the column's own bytes, so this is one byte over the limit. Only the column follows
    // the header; a parser that waited for the announced text would end with "…" and not with "!".
    EXPECT_EQ(parse(start + frame('T', u32(0), 4 + kMaxText + 1), 64), "S0,1,1 R0 !");
    EXPECT_EQ(parse(start + frame('T', u32(0), 0xFFFFFFFF), 64), "S0,1,1 R0 !");
    const std::string longest = written([](Writer& w) {
        w.sheet(false, 1, 1);
        w.row(0);
        EXPECT_TRUE(w.text(0, std::string(kMaxText, 'a')));
        w.end();
    });
    // Exactly kMaxText bytes must pass both ways; only the size is compared, to keep a failure
    // readable.
    EXPECT_EQ(parse(longest, 4096).size(), std::string("S0,1,1 R0 0=T: E").size() + kMaxText);

    std::string s;
    Writer w(&s);
    // Taken after the Writer is made, so only what the two refused calls add could change it. They
    // must add nothing, since half a frame would spoil all that follows.
    const std::size_t before = s.size();
    EXPECT_FALSE(w.text(0, std::string(kMaxText + 1, 'a')));
    EXPECT_FALSE(w.date(0, std::string("2015\0", 5)));
    EXPECT_EQ(s.size(), before);
}

} // namespace

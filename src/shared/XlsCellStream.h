#pragma once

#include "shared/SpreadsheetReader.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zorvik {

// The cells of an .xls workbook's first sheet as the reading helper program
// sends them to the program over a pipe. The helper parses the workbook in a
// process of its own because the parser it uses can crash or run away on a
// damaged file; the program takes nothing from it unchecked.
//
// The stream: the four bytes "ZXC1", then frames of a tag byte, the payload's
// length (32 bits, little-endian) and the payload:
//   'S'  the sheet: 1904 dates (one byte, 0 or 1), rows, columns (32 bits each)
//   'R'  a row holding cells: its index (32 bits, from 0, ascending)
//   'N'  a number cell: its column (32 bits, ascending within the row), the
//        value (IEEE double, little-endian)
//   'T'  a text cell: its column, the text (UTF-8, no NUL)
//   'D'  a date cell: its column, the day as "yyyy-mm-dd" (a time may follow)
//   'E'  the end (no payload)
//   'X'  instead of the rest: the workbook cannot be read; why (one byte)
// 'S' comes first (or 'X'), then rows with their cells, then 'E'; nothing
// follows 'E' or 'X'.
namespace xlsstream {

inline constexpr char kMagic[4] = {'Z', 'X', 'C', '1'};
// Limits of the .xls format itself (BIFF8): nothing real comes past them.
inline constexpr std::uint32_t kMaxRows = 65536;
inline constexpr std::uint32_t kMaxColumns = 256;
// A cell holds at most 32,767 characters; continued records could make a
// damaged one longer.
inline constexpr std::uint32_t kMaxText = 256 * 1024;

enum class Refusal : std::uint8_t { Damaged = 1, Password = 2, NoSheet = 3 };

// Appends the stream to a buffer that its owner sends on.
class Writer {
public:
    explicit Writer(std::string* out);
    void sheet(bool dates1904, std::uint32_t rows, std::uint32_t columns);
    void row(std::uint32_t row);
    void number(std::uint32_t column, double value);
    // False, nothing written, for a text longer than kMaxText or holding a NUL.
    bool text(std::uint32_t column, std::string_view utf8);
    bool date(std::uint32_t column, std::string_view text);
    void end();
    void refuse(Refusal why);

private:
    void frame(char tag, std::string_view payload);
    bool textFrame(char tag, std::uint32_t column, std::string_view utf8);
    std::string& out_;
};

struct Item {
    enum Kind { Sheet, Row, Cell, End, Refused };
    Kind kind = End;
    bool dates1904 = false; // Sheet
    int rows = 0;           // Sheet
    int columns = 0;        // Sheet
    int row = 0;            // Row
    int column = 0;         // Cell
    SheetCell cell;         // Cell
    Refusal refusal = Refusal::Damaged; // Refused
};

// Reads the stream from bytes given in pieces of any size, checking every
// frame and their order. Holds at most one frame's bytes.
class Parser {
public:
    enum Status { NeedMore, GotItem, Malformed };
    // Takes bytes from [p, end), advancing p, up to the end of the next
    // frame: GotItem with *item filled when a frame is complete, NeedMore when
    // the bytes end first. After Malformed every call gives Malformed.
    Status step(const char*& p, const char* end, Item* item);
    // 'E' or 'X' read: the stream is whole and must end here.
    bool done() const { return state_ == State::Done; }

private:
    enum class State { Magic, FirstFrame, Frames, Done, Failed };
    Status frameRead(std::string_view payload, Item* item);
    Status fail();

    State state_ = State::Magic;
    std::string head_;    // the magic or a frame's tag and length, as they come
    std::string payload_; // a frame's payload, as it comes
    char tag_ = 0;
    std::uint32_t length_ = 0;
    bool headRead_ = false;
    std::uint32_t rows_ = 0;
    std::uint32_t columns_ = 0;
    std::int64_t lastRow_ = -1;
    std::int64_t lastColumn_ = -1;
    bool inRow_ = false;
};

} // namespace xlsstream
} // namespace zorvik

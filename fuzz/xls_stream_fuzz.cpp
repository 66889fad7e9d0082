// The cell stream the .xls helper sends: whatever the bytes, the parser ends
// in an item, a need for more bytes or a refusal, holds at most one frame, and
// reads the same however the bytes arrive.

#include "shared/XlsCellStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace zorvik::xlsstream;

namespace {

// The items read, as a trace, giving the parser pieces of `piece` bytes
// (all at once when 0).
std::string trace(const char* data, std::size_t size, std::size_t piece)
{
    Parser parser;
    std::string out;
    const char* p = data;
    const char* end = data + size;
    for (;;) {
        const char* stop = piece == 0 || std::size_t(end - p) < piece ? end : p + piece;
        Item item;
        for (;;) {
            const Parser::Status s = parser.step(p, stop, &item);
            if (s == Parser::Malformed)
                return out + "!";
            if (s == Parser::NeedMore)
                break;
            out += char('0' + item.kind);
            if (item.kind == Item::Cell) {
                out += std::to_string(item.column) + char('0' + item.cell.kind);
                out += item.cell.text.toStdString();
                out += std::to_string(item.cell.number);
            }
        }
        if (p != stop)
            std::abort(); // a piece not taken whole
        if (p == end)
            break;
    }
    return parser.done() ? out + "." : out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses how the rest is cut up.
    const std::size_t piece = data[0] % 17;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    if (trace(bytes, size - 1, 0) != trace(bytes, size - 1, piece == 0 ? 1 : piece))
        std::abort();
    return 0;
}

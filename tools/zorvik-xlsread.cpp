// zorvik-xlsread FILE
//
// Reads the first worksheet of an .xls workbook with FreeXL and writes its
// cells to standard output as the cell stream of shared/XlsCellStream.h.
// FreeXL crashes, corrupts its heap or runs for minutes on some damaged
// workbooks, so the program never reads one itself: it starts this helper
// for each reading and takes only a whole, well-formed stream from it. Here
// the damage stays in a process that holds nothing but the file, limited in
// memory and processor time and leaving no core file.

#include "shared/XlsCellStream.h"

#include <algorithm>
#include <cerrno>
#include <freexl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace zorvik::xlsstream;

namespace {

// Well above what FreeXL needs for the largest sheet the format allows.
constexpr rlim_t kAddressSpace = rlim_t(1) << 30;
constexpr rlim_t kProcessorSeconds = 30;
constexpr std::size_t kFlushAt = 64 * 1024;

void limit(int resource, rlim_t value)
{
    const rlimit r{value, value};
    setrlimit(resource, &r);
}

// Everything written, or the program ends: no one is reading any more.
void send(std::string& buffer)
{
    const char* p = buffer.data();
    std::size_t left = buffer.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            _exit(1);
        p += n;
        left -= std::size_t(n);
    }
    buffer.clear();
}

// The stream sent and the program ended at once: FreeXL's own clean-up is
// one of the places a damaged workbook makes it crash.
[[noreturn]] void finish(std::string& buffer)
{
    send(buffer);
    _exit(0);
}

[[noreturn]] void refuse(std::string& buffer, Writer& out, Refusal why)
{
    out.refuse(why);
    finish(buffer);
}

} // namespace

int main(int argc, char** argv)
{
    // No core file, not even through a dump handler the system pipes cores to.
    limit(RLIMIT_CORE, 0);
    prctl(PR_SET_DUMPABLE, 0);
    limit(RLIMIT_AS, kAddressSpace);
    // Past the soft limit the system sends SIGXCPU, which ends the program.
    const rlimit cpu{kProcessorSeconds, kProcessorSeconds + 1};
    setrlimit(RLIMIT_CPU, &cpu);
    if (argc != 2)
        return 2;

    std::string buffer;
    Writer out(&buffer);
    const void* book = nullptr;
    if (freexl_open(argv[1], &book) != FREEXL_OK)
        refuse(buffer, out, Refusal::Damaged);
    unsigned int value = 0;
    if (freexl_get_info(book, FREEXL_BIFF_PASSWORD, &value) == FREEXL_OK && value == FREEXL_BIFF_OBFUSCATED)
        refuse(buffer, out, Refusal::Password);
    if (freexl_get_info(book, FREEXL_BIFF_SHEET_COUNT, &value) != FREEXL_OK || value == 0)
        refuse(buffer, out, Refusal::NoSheet);
    bool dates1904 = false;
    if (freexl_get_info(book, FREEXL_BIFF_DATEMODE, &value) == FREEXL_OK)
        dates1904 = value == FREEXL_BIFF_DATEMODE_1904;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(book, 0) != FREEXL_OK
        || freexl_worksheet_dimensions(book, &rows, &columns) != FREEXL_OK)
        refuse(buffer, out, Refusal::Damaged);
    // Nothing of a real workbook lies past the format's limits.
    const std::uint32_t sentRows = std::min<std::uint32_t>(rows, kMaxRows);
    const std::uint32_t sentColumns = std::min<std::uint32_t>(columns, kMaxColumns);
    out.sheet(dates1904, sentRows, sentColumns);
    for (std::uint32_t r = 0; r < sentRows; ++r) {
        bool rowSent = false;
        for (std::uint32_t c = 0; c < sentColumns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(book, r, static_cast<unsigned short>(c), &v) != FREEXL_OK)
                refuse(buffer, out, Refusal::Damaged);
            if (v.type == FREEXL_CELL_NULL)
                continue;
            if (!rowSent) {
                out.row(r);
                rowSent = true;
            }
            bool written = true;
            switch (v.type) {
            case FREEXL_CELL_INT:
                out.number(c, v.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                out.number(c, v.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_TIME:
                written = v.value.text_value && out.text(c, v.value.text_value);
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
                written = v.value.text_value && out.date(c, v.value.text_value);
                break;
            default:
                break;
            }
            if (!written)
                refuse(buffer, out, Refusal::Damaged);
        }
        if (buffer.size() >= kFlushAt)
            send(buffer);
    }
    out.end();
    finish(buffer);
}

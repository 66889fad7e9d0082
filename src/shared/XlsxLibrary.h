#pragma once

#include <QString>
#include <xlsxwriter.h>

// Every function used, for the table and its loader.
#define ZORVIK_XLSX_FUNCTIONS(X) \
    X(workbook_new_opt) \
    X(workbook_add_worksheet) \
    X(workbook_add_format) \
    X(workbook_close) \
    X(lxw_workbook_free) \
    X(format_set_font_name) \
    X(format_set_font_size) \
    X(format_set_font_charset) \
    X(format_set_bold) \
    X(format_set_border) \
    X(format_set_align) \
    X(format_set_num_format) \
    X(worksheet_set_column) \
    X(worksheet_merge_range) \
    X(worksheet_write_string) \
    X(worksheet_write_number) \
    X(worksheet_write_blank)

namespace zorvik {

// The functions of libxlsxwriter the program uses, reached through this table
// only. The library is loaded apart from the rest of the process: it and
// QuaZip both export the minizip functions under the same names, and bound
// together the workbook writer would call QuaZip's and crash.
struct XlsxLibrary {
#define ZORVIK_XLSX_POINTER(name) decltype(&::name) name = nullptr;
    ZORVIK_XLSX_FUNCTIONS(ZORVIK_XLSX_POINTER)
#undef ZORVIK_XLSX_POINTER

    bool loaded = false;
    QString error; // why it could not be loaded
};

// Loaded at the first call; check loaded before use.
const XlsxLibrary& xlsxLibrary();

} // namespace zorvik

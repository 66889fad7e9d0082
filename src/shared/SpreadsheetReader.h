#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

namespace zorvik {

// One cell as the workbook typed it.
struct SheetCell {
    enum Kind { Empty, Text, Number, Date };
    Kind kind = Empty;
    QString text;  // Text: as stored (not trimmed)
    double number = 0;
    QDate date;

    static SheetCell ofText(const QString& t) { return {Text, t, 0, {}}; }
    static SheetCell ofNumber(double n) { return {Number, {}, n, {}}; }
    static SheetCell ofDate(const QDate& d) { return {Date, {}, 0, d}; }
};

// A data row: its own row number in the sheet (the header being the first
// row that holds anything) and its cells by column.
struct SheetRow {
    int sheetRow = 0; // 1-based, as the spreadsheet program shows it
    QVector<SheetCell> cells;
    // A column past the last cell reads as an empty cell.
    const SheetCell& cell(int column) const
    {
        static const SheetCell empty;
        return column >= 0 && column < cells.size() ? cells[column] : empty;
    }
};

class SheetSource;

// Reads the first worksheet (in workbook order) of an .xls or .xlsx file, the
// format told by the file's signature. The first row that holds anything is
// the header; the rows after it that hold anything are streamed one by one.
class SpreadsheetReader {
public:
    SpreadsheetReader();
    ~SpreadsheetReader();
    SpreadsheetReader(const SpreadsheetReader&) = delete;
    SpreadsheetReader& operator=(const SpreadsheetReader&) = delete;

    // Called often while the file is read, so that a window stays responsive.
    void setTick(std::function<void()> tick);

    // False with error() saying why when the file cannot be read.
    bool open(const QString& path);
    void close();
    QString error() const { return error_; }

    QStringList captions() const { return captions_; } // trimmed
    // The column of a caption, Latin letters matched without case; -1 when missing.
    int column(const QString& caption) const;
    bool dates1904() const;

    // The next data row; false at the end or on an error (error() then says why).
    bool next(SheetRow* row);
    // Back to the first data row.
    bool rewind();
    // The data rows as the sheet's own dimensions give them (empty rows
    // counted, so at least the real number); 0 when it does not say.
    int estimatedRows() const;
    // Counts the data rows (reads the sheet through and rewinds).
    int countRows();

private:
    bool readHeader();

    std::unique_ptr<SheetSource> source_;
    QStringList captions_;
    QString error_;
    std::function<void()> tick_;
};

// The helper program that reads .xls workbooks in a process of its own: the
// one beside the program. Tests put stand-ins in its place (empty: back to
// the real one) and shorten how long it may take (0: the default).
QString xlsReaderProgram();
void setXlsReaderProgram(const QString& path);
void setXlsReaderTimeLimit(int milliseconds);

// The cell rules shared by every import.
// A cell as text: trimmed; a whole number as "1001", others as their shortest
// decimal; a date as yyyy-mm-dd.
QString cellText(const SheetCell& cell);
// A date cell, a serial number (1900 or 1904 system) or the text yyyy-m-d or
// yyyy/m/d of a real day, as yyyy-mm-dd; nothing otherwise.
std::optional<QString> cellDate(const SheetCell& cell, bool dates1904);
// The day of a serial number of the workbook's date system.
std::optional<QDate> serialDate(double serial, bool dates1904);

} // namespace zorvik

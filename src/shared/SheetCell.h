#pragma once

#include <QDate>
#include <QString>
#include <QVector>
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

// What a row's cells hold in memory, their texts included.
qint64 rowBytes(const QVector<SheetCell>& cells);

// The most rows and columns a worksheet has.
constexpr int kSheetRows = 1 << 20;
constexpr int kSheetColumns = 1 << 14;

// The cell rules shared by every import.
// A cell as text: trimmed; a whole number as "1001", others as their shortest
// decimal; a date as yyyy-mm-dd.
QString cellText(const SheetCell& cell);
// A date cell, a serial number (1900 or 1904 system) or the text yyyy-m-d or
// yyyy/m/d of a real day up to 9999-12-31, as yyyy-mm-dd; nothing otherwise.
std::optional<QString> cellDate(const SheetCell& cell, bool dates1904);
// The day of a serial number of the workbook's date system, up to 9999-12-31.
std::optional<QDate> serialDate(double serial, bool dates1904);

} // namespace zorvik

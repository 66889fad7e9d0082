#pragma once

#include "shared/SheetCell.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace zorvik {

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

} // namespace zorvik

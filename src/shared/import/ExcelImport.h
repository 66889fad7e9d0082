#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

namespace zorvik {

class Database;

// A test a row must pass, with the text shown after "第N行" when it fails.
struct ImportCheck {
    enum Kind {
        Required, // the cell is not empty
        NoQuote,  // no apostrophe, when filled
        Date,     // reads as a date, when filled
        Money,    // a currency amount, when filled
        Price,    // a currency amount not below zero, when filled
        InTable,  // equals a value of `table`.`column`
        Equals,   // equals `value`
    };
    Kind kind;
    QString caption;
    QString tail;     // the message after the row number; derived from kind and caption when empty
    QString table;    // InTable
    QString column;   // InTable
    QString value;    // Equals
};

// What one column of the new row gets.
struct ImportField {
    enum Kind {
        Text,     // the trimmed cell
        Title,    // the trimmed cell, apostrophes as "’"
        Initials, // the pinyin initials of the trimmed cell
        Money,    // the amount, two decimals
        Date,     // yyyy-mm-dd
        Fixed,    // `fixed`
    };
    QString field;
    Kind kind;
    QString caption; // all but Fixed
    QVariant fixed;
};

// One member of the spreadsheet import: the table it fills and how.
struct ImportMember {
    QString table;         // "book"
    QString numberCaption; // "图书编号": rows without it are passed over
    QString numberField;   // "tsbh"
    // A number no row holds may still be refused for the history it carries:
    // a statement yielding a row then (the number as ?1), and the text after
    // "第N行". Empty: no such test.
    QString historySql;
    QString historyTail;
    QStringList captions;  // every caption the sheet must have
    QVector<ImportCheck> checks; // after the number's own checks, in order
    QVector<ImportField> fields;
    QString templateFile;  // beside the program
    QString windowTitle;
    QString objectName;    // of the dialog
};

const ImportMember& bookImport();
const ImportMember& readerImport();
const ImportMember& periodicalImport();

// Stages and progress, for the window that shows them.
class ImportObserver {
public:
    virtual ~ImportObserver() = default;
    enum Stage { Checking, Inserting };
    virtual void stage(Stage, int rows) = 0;
    virtual void progress(int done) = 0; // after every row
    virtual void tick() {}                // often, while the file is read
};

struct ImportResult {
    enum Outcome {
        Imported,
        EmptySheet,     // no data rows: nothing, silently
        Unreadable,     // the file could not be read
        MissingCaption, // a column is missing
        RowRefused,     // a row failed a check
        Failed,         // a database error; rolled back
    };
    Outcome outcome = EmptySheet;
    QString message;  // the text to show (Unreadable, MissingCaption, RowRefused, Failed)
    int sheetRow = 0; // RowRefused
    int read = 0;     // data rows read
    int imported = 0;
    int discarded() const { return read - imported; }
    // "数据导入成功！本次共导入正确数据 8 条，摒弃 2条。"
    QString successText() const;
};

// Reads the first worksheet of the file, checks every row, then writes every
// row that has a number; both passes in one transaction, so a failure leaves
// no row of the sheet.
ImportResult runImport(Database& db, const ImportMember& member, const QString& path,
                       ImportObserver* observer = nullptr);

// The data rows of the file's first worksheet; -1 with *error set when it
// cannot be read.
int countSheetRows(const QString& path, QString* error, const std::function<void()>& tick = {});

} // namespace zorvik

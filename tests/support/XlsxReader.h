#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

namespace zorvik_test {

// A written .xlsx workbook read back from its XML parts, for checking what an
// export produced.
struct XlsxCell {
    QString type;  // the "t" attribute: "" or "n" for numbers, "s", "inlineStr", "str"
    QString value; // the number as written or the text (shared strings resolved)
    int style = 0;
    bool isNumber() const { return type.isEmpty() || type == QLatin1String("n"); }
    bool isText() const { return type == QLatin1String("s") || type == QLatin1String("inlineStr"); }
};

struct XlsxSheet {
    QString name;
    QMap<QString, XlsxCell> cells; // by reference, "A1"
    QStringList merges;            // "A1:B1"
    QMap<int, double> widths;      // column (1-based) -> width
    QMap<int, int> columnStyles;   // column (1-based) -> style
    int rowCount = 0;              // rows with at least one element
    bool has(const QString& ref) const { return cells.contains(ref); }
    XlsxCell at(const QString& ref) const { return cells.value(ref); }
};

struct XlsxBook {
    bool ok = false;
    QVector<XlsxSheet> sheets;
    QStringList sharedStrings;
    QVector<int> styleNumFmt;          // cellXfs index -> numFmtId
    QHash<int, QString> numFmtCodes;   // custom numFmtId -> code
    QStringList styleFonts;            // cellXfs index -> font name
    QVector<bool> styleBold;           // cellXfs index -> bold

    // The number format code of a style ("@", "0.00", "General").
    QString numberFormat(int style) const;
};

XlsxBook readXlsx(const QString& path);
// "A" for 1, "AA" for 27.
QString columnName(int column);

} // namespace zorvik_test

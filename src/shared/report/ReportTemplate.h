#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

namespace zorvik {

// A report template: one XML file under report/ (the ".fr3" names are kept;
// the content is ours). All lengths are millimetres.

enum class BandKind { ReportTitle, PageHeader, ColumnHeader, MasterData, Summary, PageFooter };
enum class ObjectKind { Text, Barcode, Picture, Line, Frame };

// Sides of a text object's frame.
enum FrameSide { FrameNone = 0, FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QString name;
    QRectF rect;          // within the band; a line runs from topLeft to bottomRight
    // Text: the content, with expressions in brackets such as
    // [frxDBDataset1."tsmc"], [Page#], [TotalPages#], [Date], [Line#], [COUNT],
    // [SUM(frxDBDataset1."tsjg")].
    QString text;
    bool literal = false; // the text was put in by a window: printed as it stands
    QString fontFamily;   // empty: the report's font
    double fontSize = 0;  // points; 0: the report's size
    bool bold = false;
    int hAlign = 0;       // 0 left, 1 centre, 2 right
    int vAlign = 1;       // 0 top, 1 centre, 2 bottom
    bool wrap = false;    // word wrap inside the rectangle, else one line, elided
    int frame = FrameNone;
    double lineWidth = 0.2;
    int decimals = -1;    // numbers from fields shown with this many decimals
    // Barcode and picture: the data field; a picture may also be static.
    QString field;
    QString symbology = QStringLiteral("code128");
    bool showText = true; // the barcode's number under the bars
    QByteArray image;     // a static picture (the file's bytes)
};

struct ReportBand {
    BandKind kind = BandKind::MasterData;
    double height = 0;
    // Label sheets: the master band as a grid of cells, filled across, then down.
    int columns = 1;
    double columnWidth = 0; // 0: the printable width divided by the columns
    double columnGap = 0;
    int rows = 0;           // at most this many rows of cells per page (0: as many as fit)
    double rowGap = 0;
    QVector<ReportObject> objects;
};

struct ReportTemplate {
    QString name;
    QString dataset = QStringLiteral("frxDBDataset1");
    double pageWidth = 210;
    double pageHeight = 297;
    bool landscape = false;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    QString fontFamily = QStringLiteral("Noto Sans CJK SC");
    double fontSize = 9;
    QVector<ReportBand> bands;

    // The page as printed (orientation applied).
    double paperWidth() const { return landscape ? pageHeight : pageWidth; }
    double paperHeight() const { return landscape ? pageWidth : pageHeight; }

    const ReportBand* band(BandKind kind) const;
    ReportObject* findObject(const QString& name);
    const ReportObject* findObject(const QString& name) const;

    // Reads a template file; false with *error set when it cannot be read or
    // is not a template.
    static bool load(const QString& path, ReportTemplate* out, QString* error);
    static bool parse(const QByteArray& xml, ReportTemplate* out, QString* error);
    QByteArray toXml() const;
    bool save(const QString& path, QString* error) const;
};

} // namespace zorvik

#pragma once

#include "shared/report/ReportTemplate.h"

#include <QString>
#include <QStringList>

namespace zorvik {

// What the report designer needs of the template model besides reading and
// writing it: comparing, naming, the stacking order of bands and the field
// expressions of the dataset.

// Equal in everything a template file keeps (the window-filled `literal`
// mark is not part of a file).
bool sameObject(const ReportObject& a, const ReportObject& b);
bool sameBand(const ReportBand& a, const ReportBand& b);
bool sameTemplate(const ReportTemplate& a, const ReportTemplate& b);

// Lengths the designer produces are kept to 0.01 mm, so that a value reads
// back from the file exactly as it was written.
double roundMm(double mm);
// To the whole millimetre (the designer's grid).
double snapMm(double mm);

// "报表标题", "页眉", "列标题", "主数据", "报表合计", "页脚".
QString bandCaption(BandKind kind);
// The order in which bands stand on the page, top to bottom.
int bandRank(BandKind kind);
// Indexes of t.bands in page order (the file keeps its own order).
QVector<int> bandsInPageOrder(const ReportTemplate& t);
// Where a new band of that kind goes in t.bands; -1 when the template has one.
int bandInsertIndex(const ReportTemplate& t, BandKind kind);

// "文本", "条形码", "图片", "直线", "边框".
QString objectKindCaption(ObjectKind kind);
// The object's name, else its kind and text ("文本 序号").
QString objectCaption(const ReportObject& o);
// A name no object of the template has yet: Memo1, Memo2 ... (text),
// BarCode1 ..., Picture1 ..., Line1 ..., Frame1 ...
QString uniqueObjectName(const ReportTemplate& t, ObjectKind kind);

// [frxDBDataset1."tsmc"]
QString fieldExpression(const QString& dataset, const QString& field);
// The dataset fields a template refers to, in order of first use: in
// expressions of its texts and as data fields of barcodes and pictures.
QStringList templateFields(const ReportTemplate& t);

} // namespace zorvik

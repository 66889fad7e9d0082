#pragma once

#include "shared/report/ReportDataset.h"
#include "shared/report/ReportTemplate.h"

#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

namespace zorvik {

// One object placed on a prepared page: its template object (kind, name and
// style, shared by every placing of it), where it stands on the paper (mm
// from the paper's top-left corner) and what it shows: the text of a text
// object, the data of a barcode, the bytes of a picture.
struct PreparedObject {
    const ReportObject* style = nullptr;
    QRectF rect;
    QString text;
    QByteArray image;
};

struct PreparedPage {
    QVector<PreparedObject> objects;
};

struct PreparedReport {
    QString name;
    double paperWidth = 210;
    double paperHeight = 297;
    bool landscape = false;
    QVector<PreparedPage> pages;
    // The template as filled, which the placed objects point into.
    std::shared_ptr<const ReportTemplate> source;
    // What the template asked for and the dataset lacks (unknown fields and
    // expressions); printing refuses a report that has any.
    QStringList problems;

    int pageCount() const { return int(pages.size()); }
    // The objects of the given kind on a page, in placing order.
    QVector<PreparedObject> objects(int page, ObjectKind kind) const;
    // The texts of the text objects on a page, in placing order.
    QStringList texts(int page) const;
    // The data of every barcode, page by page.
    QStringList barcodes() const;
    // The placed objects of that name, over all pages.
    QVector<PreparedObject> named(const QString& name) const;
};

// The values a printing window puts into the template's named objects: the
// text of a text object (Meo_title, Meo_hj ...), the data field of a barcode
// or picture (BarCode1, Picture1). A name the template lacks is skipped.
using ReportValues = QMap<QString, QString>;

// Applies the values to the template's objects.
void fillObjects(ReportTemplate& t, const ReportValues& values);

// Lays the template out over the rows: the report title on the first page,
// page header and column header on every page, one master band per row (or
// per label cell), the summary after the last row, the page footer at the
// foot of every page. Page numbers and totals are known on every page.
PreparedReport prepareReport(const ReportTemplate& t, const ReportDataset& data);

} // namespace zorvik

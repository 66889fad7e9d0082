#pragma once

#include "shared/report/ReportDataset.h"
#include "shared/report/ReportTemplate.h"

#include <QCache>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <iterator>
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

// The pages of a prepared report. A laid-out report fills a page only when it
// is asked for, from the rows and the placing of its bands, so a long list
// holds its rows once rather than every page's texts; the last few pages
// asked for are kept, and a reference to one stays valid until 16 other
// pages have been asked for.
class PreparedPages {
public:
    class Source {
    public:
        virtual ~Source() = default;
        virtual int pageCount() const = 0;
        virtual PreparedPage page(int p) const = 0;
    };

    PreparedPages() = default;
    explicit PreparedPages(std::shared_ptr<const Source> source);
    // A copy fills its own pages.
    PreparedPages(const PreparedPages& o) : source_(o.source_), filled_(o.filled_) {}
    PreparedPages& operator=(const PreparedPages& o);

    int size() const { return source_ ? source_->pageCount() : int(filled_.size()); }
    bool isEmpty() const { return size() == 0; }
    const PreparedPage& at(int p) const;
    const PreparedPage& operator[](int p) const { return at(p); }
    // A page filled by the caller (a report made without rows).
    void append(const PreparedPage& page);

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = PreparedPage;
        using difference_type = int;
        using pointer = const PreparedPage*;
        using reference = const PreparedPage&;
        const_iterator(const PreparedPages* pages, int p) : pages_(pages), p_(p) {}
        const PreparedPage& operator*() const { return pages_->at(p_); }
        const PreparedPage* operator->() const { return &pages_->at(p_); }
        const_iterator& operator++()
        {
            ++p_;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return p_ == o.p_; }
        bool operator!=(const const_iterator& o) const { return p_ != o.p_; }

    private:
        const PreparedPages* pages_;
        int p_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    static constexpr int kKeptPages = 16;
    std::shared_ptr<const Source> source_;
    QVector<PreparedPage> filled_;
    mutable QCache<int, PreparedPage> kept_{kKeptPages};
};

struct PreparedReport {
    QString name;
    double paperWidth = 210;
    double paperHeight = 297;
    bool landscape = false;
    PreparedPages pages;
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

// The dataset fields the template's objects name (in text expressions,
// sums, barcodes and pictures), so a print reads only these columns.
QStringList reportFields(const ReportTemplate& t);

// Lays the template out over the rows: the report title on the first page,
// page header and column header on every page, one master band per row (or
// per label cell), the summary after the last row, the page footer at the
// foot of every page. Page numbers and totals are known on every page.
// The rows are kept (shared, not copied) to fill the pages when asked for.
// progress hears the rows laid out.
PreparedReport prepareReport(const ReportTemplate& t, const ReportDataset& data, const ReportProgress& progress = {});

} // namespace zorvik

/*
 * Lays a template out over a dataset and builds its pages on request. prepareReport makes a copy
 * with fonts resolved, the Layout constructor compiles the expressions, and run records which band
 * stands where for which row. PreparedPages then asks the Layout for a page when it is read and
 * keeps some of them. Prepared objects point at styles inside the resolved copy, which the Layout
 * and the PreparedReport both hold. run has to finish before pages are built, since the total page
 * count is read from the recorded pages.
 */
#include "shared/report/ReportEngine.h"

#include "shared/Environment.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace zorvik {

QVector<PreparedObject> PreparedReport::objects(int page, ObjectKind kind) const
{
    QVector<PreparedObject> out;
    if (page < 0 || page >= pages.size())
        return out;
    for (const PreparedObject& o : pages.at(page).objects)
        if (o.style->kind == kind)
            out << o;
    return out;
}

QStringList PreparedReport::texts(int page) const
{
    QStringList out;
    for (const PreparedObject& o : objects(page, ObjectKind::Text))
        out << o.text;
    return out;
}

QStringList PreparedReport::barcodes() const
{
    QStringList out;
    for (int p = 0; p < pages.size(); ++p)
        for (const PreparedObject& o : objects(p, ObjectKind::Barcode))
            out << o.text;
    return out;
}

QVector<PreparedObject> PreparedReport::named(const QString& name) const
{
    QVector<PreparedObject> out;
    for (const PreparedPage& p : pages)
        for (const PreparedObject& o : p.objects)
            if (o.style->name == name)
                out << o;
    return out;
}

PreparedPages::PreparedPages(std::shared_ptr<const Source> source) : source_(std::move(source)) {}

// The kept pages are not copied; the copy shares the source and builds its own again when they are
// asked for.
PreparedPages& PreparedPages::operator=(const PreparedPages& o)
{
    if (this != &o) {
        source_ = o.source_;
        filled_ = o.filled_;
        kept_.clear();
    }
    return *this;
}

// A page built from the source belongs to kept_, so the reference holds only as long as the page
// stays there; do not keep it across calls for other pages.
const PreparedPage& PreparedPages::at(int p) const
{
    if (!source_)
        return filled_.at(p);
    const PreparedPage* page = kept_.object(p);
    if (!page) {
        auto* filled = new PreparedPage(source_->page(p));
        kept_.insert(p, filled); // one of kKeptPages: never refused
        page = filled;
    }
    return *page;
}

// Switches to stored pages: the source and the pages made from it are dropped, and at() reads
// filled_ from then on.
void PreparedPages::append(const PreparedPage& page)
{
    source_.reset();
    kept_.clear();
    filled_.append(page);
}

// Puts window values into the objects named by the keys; names the template lacks are skipped, as
// are lines and frames. Text is marked literal so that brackets in a value are not parsed, while
// barcodes and pictures get the value as their field name.
void fillObjects(ReportTemplate& t, const ReportValues& values)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        ReportObject* o = t.findObject(it.key());
        if (!o)
            continue;
        if (o->kind == ObjectKind::Text) {
            o->text = it.value();
            o->literal = true;
        } else if (o->kind == ObjectKind::Barcode || o->kind == ObjectKind::Picture) {
            o->field = it.value();
        }
    }
}

namespace {

QString numberText(double v, int decimals)
{
    if (decimals >= 0)
        return QString::number(v, 'f', decimals);
    return QString::number(v, 'g', 15);
}

QString valueText(const QVariant& v, int decimals)
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(v.toDouble(), decimals);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return decimals >= 0 ? numberText(v.toDouble(), decimals) : v.toString();
    // Binary data has no text form here; a picture object reads it through fieldValue instead.
    case QMetaType::QByteArray:
        return QString();
    default:
        break;
    }
    const QString s = v.toString();
    // Numbers that arrive as strings are formatted too: "12.5" with two decimals prints 12.50.
    // Text that does not parse comes back unchanged, spaces included.
    if (decimals >= 0) {
        bool ok = false;
        const double d = s.trimmed().toDouble(&ok);
        if (ok)
            return numberText(d, decimals);
    }
    return s;
}

// Objects without a font family or with a size of zero or less take the template's. The caller's
// template stays untouched, and later changes to it do not reach the report.
std::shared_ptr<ReportTemplate> resolvedCopy(const ReportTemplate& t)
{
    auto copy = std::make_shared<ReportTemplate>(t);
    for (ReportBand& b : copy->bands)
        for (ReportObject& o : b.objects) {
            if (o.fontFamily.isEmpty())
                o.fontFamily = t.fontFamily;
            if (o.fontSize <= 0)
                o.fontSize = t.fontSize;
        }
    return copy;
}

// The report laid out: which band stands where on which page, for which row.
// A page's objects are made from this when the page is asked for.
class Layout : public PreparedPages::Source {
public:
    Layout(std::shared_ptr<const ReportTemplate> t, const ReportDataset& d) : shared_(t), t_(*t), d_(d)
    {
        const ReportBand* footer = t_.band(BandKind::PageFooter);
        // The lowest y a band may reach: paper height 297 with a bottom margin of 10 and a footer
        // of 8 gives 279.
        bottom_ = t_.paperHeight() - t_.marginBottom - (footer ? footer->height : 0);
        // Every expression is read once, so what the dataset lacks shows even
        // when it has no rows.
        for (const ReportBand& b : t_.bands)
            for (const ReportObject& o : b.objects)
                compile(o);
    }

    int pageCount() const override { return int(pages_.size()); }

    // Builds the page anew on each call from its recorded placings; a page number out of range
    // gives an empty page.
    PreparedPage page(int p) const override
    {
        PreparedPage out;
        if (p < 0 || p >= pages_.size())
            return out;
        for (const Placing& at : pages_.at(p))
            place(out, p, *at.band, at.row, at.x, at.y);
        return out;
    }

    QStringList problems() const
    {
        QStringList out(problems_.begin(), problems_.end());
        // A QSet has no fixed order, so sorting keeps the messages in the same order from run to
        // run.
        out.sort();
        return out;
    }

    // The columns that expressions, barcodes and pictures resolved to while compiling, in no
    // particular order.
    QStringList fields() const
    {
        QStringList out;
        for (const int c : usedColumns_)
            out << d_.columns.value(c);
        return out;
    }

    // Places the bands in an order that matters: rows first, the summary below them, and the
    // footers last, when the number of pages is known. Footers on every page therefore show the
    // last row of the report, not the last row of their own page.
    void run(const ReportProgress& progress)
    {
        newPage(true);
        if (const ReportBand* master = t_.band(BandKind::MasterData))
            placeRows(*master, progress);
        if (const ReportBand* summary = t_.band(BandKind::Summary)) {
            // The tolerance keeps rounding errors in the summed heights from pushing out a band
            // that just fits. On a page with no content yet the summary stays, since a new page
            // would offer no more room than its column header takes.
            if (y_ + summary->height > bottom_ + 1e-6 && y_ > contentTop_ + 1e-6)
                newPage(false);
            place(*summary, lastRow_, t_.marginLeft, y_);
            y_ += summary->height;
        }
        if (const ReportBand* footer = t_.band(BandKind::PageFooter))
            for (int p = 0; p < pages_.size(); ++p) {
                page_ = p;
                place(*footer, lastRow_, t_.marginLeft, t_.paperHeight() - t_.marginBottom - footer->height);
            }
    }

private:
    // A text object's content, read once: literal pieces and expressions.
    struct Segment {
        // column is used by Field and Sum, text by Literal; -1 stands for a field the dataset
        // lacks.
        enum Kind { Literal, Field, Page, TotalPages, Date, Line, Count, Sum } kind = Literal;
        QString text;
        int column = -1;
    };

    // One band at one position, for one row. band points into the resolved template, which must
    // not change once placings exist.
    struct Placing {
        const ReportBand* band;
        int row;
        double x, y;
    };

    void newPage(bool columnHeader)
    {
        pages_.append(QVector<Placing>());
        page_ = int(pages_.size()) - 1;
        y_ = t_.marginTop;
        // Header bands show the row about to be printed. After the last row the index stays on
        // that row, and with an empty dataset it is -1, for which fields print blank.
        const int row = qMin(lastRow_ + 1, d_.rowCount() - 1);
        if (const ReportBand* header = t_.band(BandKind::PageHeader)) {
            place(*header, row, t_.marginLeft, y_);
            y_ += header->height;
        }
        if (page_ == 0)
            if (const ReportBand* title = t_.band(BandKind::ReportTitle)) {
                place(*title, row, t_.marginLeft, y_);
                y_ += title->height;
            }
        if (columnHeader)
            if (const ReportBand* ch = t_.band(BandKind::ColumnHeader)) {
                place(*ch, row, t_.marginLeft, y_);
                y_ += ch->height;
            }
        // Marks where content starts on this page; a y_ still at this height means that nothing
        // has been placed below the headers.
        contentTop_ = y_;
    }

    // Fills each line from left to right before moving down: with three columns, row 6 starts the
    // third line. b.columns has to be at least 1 for the width and the wrap test to work.
    void placeRows(const ReportBand& b, const ReportProgress& progress)
    {
        constexpr int kReportEvery = 1024;
        const double printable = t_.paperWidth() - t_.marginLeft - t_.marginRight;
        const double cellWidth = b.columnWidth > 0 ? b.columnWidth : printable / b.columns;
        int column = 0;
        int rowsOnPage = 0;
        for (int r = 0; r < d_.rowCount(); ++r) {
            if (progress && r % kReportEvery == 0 && !progress(r))
                throw ReportCancelled();
            // The page break is tested just at the start of a line, so cells side by side stay on
            // one page.
            if (column == 0) {
                const bool full = (y_ + b.height > bottom_ + 1e-6) || (b.rows > 0 && rowsOnPage >= b.rows);
                // Without the second test a band taller than the page would leave an empty page
                // before its first row; with it, such a band gets one line per page.
                if (full && y_ > contentTop_ + 1e-6) {
                    newPage(true);
                    rowsOnPage = 0;
                }
            }
            place(b, r, t_.marginLeft + column * (cellWidth + b.columnGap), y_);
            lastRow_ = r;
            if (++column == b.columns) {
                column = 0;
                y_ += b.height + b.rowGap;
                ++rowsOnPage;
            }
        }
        // An unfinished last line still takes its full height, so the summary stands below it.
        if (column != 0)
            y_ += b.height + b.rowGap;
    }

    // Records the placing on page_, which must be set beforehand; the overload below makes the
    // objects later.
    void place(const ReportBand& b, int row, double x, double y) { pages_[page_].append({&b, row, x, y}); }

    void place(PreparedPage& p, int page, const ReportBand& b, int row, double x, double y) const
    {
        for (const ReportObject& o : b.objects) {
            PreparedObject po;
            // Points into the template copy rather than copying the style, so the object must not
            // outlive that copy.
            po.style = &o;
            po.rect = o.rect.translated(x, y);
            switch (o.kind) {
            case ObjectKind::Text:
                po.text = o.literal ? o.text : evaluate(o, row, page);
                break;
            case ObjectKind::Barcode:
                po.text = valueText(fieldValue(o, row), -1);
                break;
            case ObjectKind::Picture:
                // Without a field the picture printed is the one stored in the template.
                po.image = o.field.isEmpty() ? o.image : fieldValue(o, row).toByteArray();
                break;
            default:
                break;
            }
            p.objects.append(po);
        }
    }

    // Looks a field up while compiling and notes the outcome: a missing one goes to problems_, a
    // found one to usedColumns_.
    int column(const QString& field)
    {
        const int c = d_.columnIndex(field);
        if (c < 0)
            problems_.insert(QStringLiteral("字段“%1”").arg(field));
        else
            usedColumns_.insert(c);
        return c;
    }

    // The barcode's or picture's field in the row.
    QVariant fieldValue(const ReportObject& o, int row) const
    {
        // An object that was never compiled to a field gets -1 and so an invalid value.
        const int c = compiledField_.value(&o, -1);
        if (c < 0 || row < 0 || row >= d_.rowCount() || c >= d_.row(row).size())
            return QVariant();
        return d_.row(row).at(c);
    }

    // Totals the column over the whole dataset, not over the page. The first request reads every
    // row and later ones take the kept total, so a sum repeated on each page costs one pass.
    double sum(int c) const
    {
        auto it = sums_.find(c);
        if (it != sums_.end())
            return *it;
        // Amounts add up in whole cents, so a long list totals exactly.
        qint64 cents = 0;
        // 1.10 and 2.20 add up as 110 + 220 = 330 cents. A value that is not a number counts as 0,
        // and rows too short for the column are skipped.
        for (int i = 0; i < d_.rowCount(); ++i)
            if (const QVariantList& r = d_.row(i); c < r.size())
                cents += toCents(r.at(c).toDouble());
        const double total = fromCents(cents);
        sums_.insert(c, total);
        return total;
    }

    // A field reference: frxDBDataset1."name" or <frxDBDataset1."name">.
    bool fieldReference(const QString& expr, int* c)
    {
        static const QRegularExpression re(QStringLiteral("^<?\\s*([A-Za-z0-9_]+)\\.\"([^\"]+)\"\\s*>?$"));
        const QRegularExpressionMatch m = re.match(expr);
        if (!m.hasMatch())
            return false;
        // A different dataset name is reported, but the field is still looked up in the one
        // dataset there is.
        if (m.captured(1).compare(t_.dataset, Qt::CaseInsensitive) != 0)
            problems_.insert(QStringLiteral("数据集“%1”").arg(m.captured(1)));
        *c = column(m.captured(2));
        // True even when the field is missing and *c is -1: the reference was well formed, so it
        // is listed as a field problem and not as an unknown expression too.
        return true;
    }

    // Turns the text between brackets into a segment, trying field references first. Anything
    // unknown is reported and stays an empty Literal, which prints nothing. The fixed names are
    // matched with regard to case.
    Segment compileExpression(const QString& raw)
    {
        const QString expr = raw.trimmed();
        Segment s;
        if (fieldReference(expr, &s.column))
            s.kind = Segment::Field;
        else if (expr == QLatin1String("Page#"))
            s.kind = Segment::Page;
        else if (expr == QLatin1String("TotalPages#"))
            s.kind = Segment::TotalPages;
        else if (expr == QLatin1String("Date"))
            s.kind = Segment::Date;
        else if (expr == QLatin1String("Line#"))
            s.kind = Segment::Line;
        else if (expr == QLatin1String("COUNT") || expr.startsWith(QLatin1String("COUNT(")))
            s.kind = Segment::Count;
        else if (expr.startsWith(QLatin1String("SUM(")) && expr.endsWith(u')')
                 && fieldReference(expr.mid(4, expr.size() - 5).trimmed(), &s.column))
            s.kind = Segment::Sum;
        else
            problems_.insert(QStringLiteral("表达式“%1”").arg(expr));
        return s;
    }

    // Prepares one object for later evaluation. A barcode always has its field looked up, even an
    // empty one, while a picture without a field uses its stored image and needs nothing.
    void compile(const ReportObject& o)
    {
        if (o.kind == ObjectKind::Barcode || (o.kind == ObjectKind::Picture && !o.field.isEmpty())) {
            compiledField_.insert(&o, column(o.field));
            return;
        }
        if (o.kind != ObjectKind::Text || o.literal)
            return;
        QVector<Segment> segments;
        const QString& text = o.text;
        int i = 0;
        // "No. [Line#] of" becomes the literal "No. ", a Line segment and the literal " of". The
        // first closing bracket ends an expression, and an opening bracket without one makes the
        // rest literal.
        while (i < text.size()) {
            const int open = text.indexOf(u'[', i);
            const int close = open < 0 ? -1 : text.indexOf(u']', open + 1);
            if (close < 0) {
                segments.append({Segment::Literal, text.mid(i), -1});
                break;
            }
            if (open > i)
                segments.append({Segment::Literal, text.mid(i, open - i), -1});
            segments.append(compileExpression(text.mid(open + 1, close - open - 1)));
            i = close + 1;
        }
        compiled_.insert(&o, segments);
    }

    // Joins the segments for one row and page. It runs when the page is built, so Date gives the
    // day of building and TotalPages# the finished count.
    QString evaluate(const ReportObject& o, int row, int page) const
    {
        QString out;
        for (const Segment& s : compiled_.value(&o)) {
            switch (s.kind) {
            case Segment::Literal:
                out += s.text;
                break;
            case Segment::Field:
                if (s.column >= 0 && row >= 0 && row < d_.rowCount() && s.column < d_.row(row).size())
                    out += valueText(d_.row(row).at(s.column), o.decimals);
                break;
            case Segment::Page:
                out += QString::number(page + 1);
                break;
            case Segment::TotalPages:
                out += QString::number(pages_.size());
                break;
            case Segment::Date:
                out += todayText();
                break;
            // Counts from 1 through the whole dataset and does not restart on a new page.
            case Segment::Line:
                if (row >= 0)
                    out += QString::number(row + 1);
                break;
            case Segment::Count:
                out += QString::number(d_.rowCount());
                break;
            case Segment::Sum:
                if (s.column >= 0)
                    out += numberText(sum(s.column), o.decimals);
                break;
            }
        }
        return out;
    }

    // Keeps alive the template that t_, the placings and the keys of the compiled maps refer to.
    std::shared_ptr<const ReportTemplate> shared_;
    const ReportTemplate& t_;
    // Shares the caller's rows (implicitly shared), never copies them.
    const ReportDataset d_;
    QVector<QVector<Placing>> pages_;
    QSet<QString> problems_;
    QSet<int> usedColumns_;
    // Keyed by object address, which works because the bands and objects of the copy stay where
    // they are after compiling.
    QHash<const ReportObject*, QVector<Segment>> compiled_;
    QHash<const ReportObject*, int> compiledField_;
    // Mutable because sum() fills it while a const page() call is building a page.
    mutable QHash<int, double> sums_;
    int page_ = 0;
    // The last row placed so far, -1 before the first; newPage takes the next one for its headers.
    int lastRow_ = -1;
    double y_ = 0;
    double contentTop_ = 0;
    double bottom_ = 0;
};

} // namespace

// Runs the layout completely but builds no page objects; out.pages holds the Layout and asks it
// for them later. A false from progress leaves through ReportCancelled, so no partial report is
// returned.
PreparedReport prepareReport(const ReportTemplate& t, const ReportDataset& data, const ReportProgress& progress)
{
    const std::shared_ptr<const ReportTemplate> source = resolvedCopy(t);
    auto layout = std::make_shared<Layout>(source, data);
    layout->run(progress);
    PreparedReport out;
    out.source = source;
    out.name = source->name;
    out.paperWidth = source->paperWidth();
    out.paperHeight = source->paperHeight();
    out.landscape = source->landscape;
    out.problems = layout->problems();
    out.pages = PreparedPages(layout);
    return out;
}

QStringList reportFields(const ReportTemplate& t)
{
    // Laid out over no rows, whose columns are every name the template uses.
    ReportDataset names;
    for (const ReportBand& b : t.bands)
        for (const ReportObject& o : b.objects) {
            // A picture without a field adds an empty name here, which is removed below before the
            // layout sees the columns.
            if (o.kind == ObjectKind::Barcode || o.kind == ObjectKind::Picture)
                names.columns << o.field;
            static const QRegularExpression ref(QStringLiteral("\\.\"([^\"]+)\""));
            // This also collects names from literal texts; they drop out because compile skips
            // those objects and does not mark their columns as used.
            for (auto it = ref.globalMatch(o.text); it.hasNext();)
                names.columns << it.next().captured(1);
        }
    names.columns.removeAll(QString());
    names.columns.removeDuplicates();
    // The constructor alone compiles the expressions, so fields() is complete without a call to
    // run.
    return Layout(resolvedCopy(t), names).fields();
}

} // namespace zorvik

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
        if (o.style.kind == kind)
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
            if (o.style.name == name)
                out << o;
    return out;
}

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

// Stands for the number of pages until the last page is known.
const QString totalPagesMark = QStringLiteral("\x01TotalPages\x01");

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
    case QMetaType::QByteArray:
        return QString();
    default:
        break;
    }
    const QString s = v.toString();
    if (decimals >= 0) {
        bool ok = false;
        const double d = s.trimmed().toDouble(&ok);
        if (ok)
            return numberText(d, decimals);
    }
    return s;
}

class Layout {
public:
    Layout(const ReportTemplate& t, const ReportDataset& d) : t_(t), d_(d)
    {
        out_.name = t.name;
        out_.paperWidth = t.paperWidth();
        out_.paperHeight = t.paperHeight();
        out_.landscape = t.landscape;
        const ReportBand* footer = t.band(BandKind::PageFooter);
        bottom_ = t.paperHeight() - t.marginBottom - (footer ? footer->height : 0);
    }

    PreparedReport run()
    {
        newPage(true);
        if (const ReportBand* master = t_.band(BandKind::MasterData))
            placeRows(*master);
        if (const ReportBand* summary = t_.band(BandKind::Summary)) {
            if (y_ + summary->height > bottom_ + 1e-6 && y_ > contentTop_ + 1e-6)
                newPage(false);
            place(*summary, lastRow_, t_.marginLeft, y_);
            y_ += summary->height;
        }
        if (const ReportBand* footer = t_.band(BandKind::PageFooter))
            for (int p = 0; p < out_.pages.size(); ++p) {
                page_ = p;
                placeOn(p, *footer, lastRow_, t_.marginLeft, t_.paperHeight() - t_.marginBottom - footer->height);
            }
        const QString total = QString::number(out_.pages.size());
        for (PreparedPage& p : out_.pages)
            for (PreparedObject& o : p.objects)
                o.text.replace(totalPagesMark, total);
        QStringList problems(problems_.begin(), problems_.end());
        problems.sort();
        out_.problems = problems;
        return out_;
    }

private:
    void newPage(bool columnHeader)
    {
        out_.pages.append(PreparedPage());
        page_ = int(out_.pages.size()) - 1;
        y_ = t_.marginTop;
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
        contentTop_ = y_;
    }

    void placeRows(const ReportBand& b)
    {
        const double printable = t_.paperWidth() - t_.marginLeft - t_.marginRight;
        const double cellWidth = b.columnWidth > 0 ? b.columnWidth : printable / b.columns;
        int column = 0;
        int rowsOnPage = 0;
        for (int r = 0; r < d_.rowCount(); ++r) {
            if (column == 0) {
                const bool full = (y_ + b.height > bottom_ + 1e-6) || (b.rows > 0 && rowsOnPage >= b.rows);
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
        if (column != 0)
            y_ += b.height + b.rowGap;
        if (d_.rowCount() == 0)
            checkFields(b); // an empty grid still shows what the template lacks
    }

    void place(const ReportBand& b, int row, double x, double y) { placeOn(page_, b, row, x, y); }

    void placeOn(int page, const ReportBand& b, int row, double x, double y)
    {
        PreparedPage& p = out_.pages[page];
        for (const ReportObject& o : b.objects) {
            PreparedObject po;
            po.style = o;
            if (po.style.fontFamily.isEmpty())
                po.style.fontFamily = t_.fontFamily;
            if (po.style.fontSize <= 0)
                po.style.fontSize = t_.fontSize;
            po.rect = o.rect.translated(x, y);
            switch (o.kind) {
            case ObjectKind::Text:
                po.text = o.literal ? o.text : evaluate(o.text, row, o.decimals);
                break;
            case ObjectKind::Barcode:
                po.text = fieldText(o.field, row, -1);
                break;
            case ObjectKind::Picture:
                po.image = o.field.isEmpty() ? o.image : fieldValue(o.field, row).toByteArray();
                break;
            default:
                break;
            }
            p.objects.append(po);
        }
    }

    void checkFields(const ReportBand& b)
    {
        for (const ReportObject& o : b.objects) {
            if (o.kind == ObjectKind::Text && !o.literal)
                evaluate(o.text, -1, o.decimals);
            else if (o.kind == ObjectKind::Barcode || (o.kind == ObjectKind::Picture && !o.field.isEmpty()))
                fieldValue(o.field, -1);
        }
    }

    QVariant fieldValue(const QString& field, int row)
    {
        if (d_.columnIndex(field) < 0) {
            problems_.insert(QStringLiteral("unknown field \"%1\"").arg(field));
            return QVariant();
        }
        return row >= 0 ? d_.value(row, field) : QVariant();
    }

    QString fieldText(const QString& field, int row, int decimals)
    {
        return valueText(fieldValue(field, row), decimals);
    }

    double sum(const QString& field)
    {
        auto it = sums_.find(field.toLower());
        if (it != sums_.end())
            return *it;
        double total = 0;
        const int c = d_.columnIndex(field);
        if (c < 0)
            problems_.insert(QStringLiteral("unknown field \"%1\"").arg(field));
        else
            for (const QVariantList& r : d_.rows)
                if (c < r.size())
                    total += r.at(c).toDouble();
        sums_.insert(field.toLower(), total);
        return total;
    }

    // A field reference: frxDBDataset1."name" or <frxDBDataset1."name">.
    bool fieldReference(const QString& expr, QString* field)
    {
        static const QRegularExpression re(QStringLiteral("^<?\\s*([A-Za-z0-9_]+)\\.\"([^\"]+)\"\\s*>?$"));
        const QRegularExpressionMatch m = re.match(expr);
        if (!m.hasMatch())
            return false;
        if (m.captured(1).compare(t_.dataset, Qt::CaseInsensitive) != 0)
            problems_.insert(QStringLiteral("unknown dataset \"%1\"").arg(m.captured(1)));
        *field = m.captured(2);
        return true;
    }

    QString evaluateOne(const QString& raw, int row, int decimals)
    {
        const QString expr = raw.trimmed();
        QString field;
        if (fieldReference(expr, &field))
            return fieldText(field, row, decimals);
        if (expr == QLatin1String("Page#"))
            return QString::number(page_ + 1);
        if (expr == QLatin1String("TotalPages#"))
            return totalPagesMark;
        if (expr == QLatin1String("Date"))
            return todayText();
        if (expr == QLatin1String("Line#"))
            return row >= 0 ? QString::number(row + 1) : QString();
        if (expr == QLatin1String("COUNT") || expr.startsWith(QLatin1String("COUNT(")))
            return QString::number(d_.rowCount());
        if (expr.startsWith(QLatin1String("SUM(")) && expr.endsWith(u')')) {
            if (fieldReference(expr.mid(4, expr.size() - 5).trimmed(), &field))
                return numberText(sum(field), decimals);
        }
        problems_.insert(QStringLiteral("unknown expression \"%1\"").arg(expr));
        return QString();
    }

    QString evaluate(const QString& text, int row, int decimals)
    {
        QString out;
        int i = 0;
        while (i < text.size()) {
            const int open = text.indexOf(u'[', i);
            if (open < 0) {
                out += text.mid(i);
                break;
            }
            const int close = text.indexOf(u']', open + 1);
            if (close < 0) {
                out += text.mid(i);
                break;
            }
            out += text.mid(i, open - i);
            out += evaluateOne(text.mid(open + 1, close - open - 1), row, decimals);
            i = close + 1;
        }
        return out;
    }

    const ReportTemplate& t_;
    const ReportDataset& d_;
    PreparedReport out_;
    QSet<QString> problems_;
    QHash<QString, double> sums_;
    int page_ = 0;
    int lastRow_ = -1;
    double y_ = 0;
    double contentTop_ = 0;
    double bottom_ = 0;
};

} // namespace

PreparedReport prepareReport(const ReportTemplate& t, const ReportDataset& data)
{
    return Layout(t, data).run();
}

} // namespace zorvik

/*
 * Helper functions over a template that they read but do not change: comparison, rounding,
 * captions, band order, object names and field lists. Two constant tables drive much of it:
 * bandInfo supplies captions and, through the position of its entries, the page order, while
 * kindInfo gives each object kind its caption and name prefix.
 */
#include "shared/report/ReportDesignModel.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace zorvik {

// The comparison is exact for lengths too, so values should have gone through roundMm first. A new
// property that the file keeps has to be added here, or a change to it goes unnoticed.
bool sameObject(const ReportObject& a, const ReportObject& b)
{
    return a.kind == b.kind && a.name == b.name && a.rect == b.rect && a.text == b.text
        && a.fontFamily == b.fontFamily && a.fontSize == b.fontSize && a.bold == b.bold && a.hAlign == b.hAlign
        && a.vAlign == b.vAlign && a.wrap == b.wrap && a.frame == b.frame && a.lineWidth == b.lineWidth
        && a.decimals == b.decimals && a.field == b.field && a.symbology == b.symbology && a.showText == b.showText
        && a.image == b.image;
}

bool sameBand(const ReportBand& a, const ReportBand& b)
{
    // The four-iterator form of std::equal also gives false when the object counts differ; the
    // order of the objects matters.
    return a.kind == b.kind && a.height == b.height && a.columns == b.columns && a.columnWidth == b.columnWidth
        && a.columnGap == b.columnGap && a.rows == b.rows && a.rowGap == b.rowGap
        && std::equal(a.objects.begin(), a.objects.end(), b.objects.begin(), b.objects.end(), sameObject);
}

bool sameTemplate(const ReportTemplate& a, const ReportTemplate& b)
{
    return a.name == b.name && a.dataset == b.dataset && a.pageWidth == b.pageWidth && a.pageHeight == b.pageHeight
        && a.landscape == b.landscape && a.marginLeft == b.marginLeft && a.marginTop == b.marginTop
        && a.marginRight == b.marginRight && a.marginBottom == b.marginBottom && a.fontFamily == b.fontFamily
        && a.fontSize == b.fontSize
        && std::equal(a.bands.begin(), a.bands.end(), b.bands.begin(), b.bands.end(), sameBand);
}

double roundMm(double mm)
{
    // 12.3456 becomes 12.35; halves round away from zero.
    return std::round(mm * 100.0) / 100.0;
}

double snapMm(double mm)
{
    return std::round(mm);
}

namespace {

struct BandInfo {
    BandKind kind;
    const char* caption;
};
// The position of an entry is the rank of its band, so reordering this table changes
// bandsInPageOrder and bandInsertIndex.
constexpr BandInfo bandInfo[] = {
    {BandKind::ReportTitle, "报表标题"}, {BandKind::PageHeader, "页眉"},  {BandKind::ColumnHeader, "列标题"},
    {BandKind::MasterData, "主数据"},    {BandKind::Summary, "报表合计"}, {BandKind::PageFooter, "页脚"},
};

struct KindInfo {
    ObjectKind kind;
    const char* caption;
    const char* namePrefix;
};
constexpr KindInfo kindInfo[] = {
    {ObjectKind::Text, "文本", "Memo"},       {ObjectKind::Barcode, "条形码", "BarCode"},
    {ObjectKind::Picture, "图片", "Picture"}, {ObjectKind::Line, "直线", "Line"},
    {ObjectKind::Frame, "边框", "Frame"},
};

// A kind without an entry is treated as Text, the first one.
const KindInfo& infoOf(ObjectKind kind)
{
    for (const KindInfo& k : kindInfo)
        if (k.kind == kind)
            return k;
    return kindInfo[0];
}

} // namespace

QString bandCaption(BandKind kind)
{
    for (const BandInfo& b : bandInfo)
        if (b.kind == kind)
            return QString::fromUtf8(b.caption);
    return QString();
}

int bandRank(BandKind kind)
{
    for (int i = 0; i < int(std::size(bandInfo)); ++i)
        if (bandInfo[i].kind == kind)
            return i;
    return 0;
}

QVector<int> bandsInPageOrder(const ReportTemplate& t)
{
    QVector<int> order;
    for (int i = 0; i < t.bands.size(); ++i)
        order << i;
    // A stable sort keeps bands of the same kind in the order of t.bands.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return bandRank(t.bands.at(a).kind) < bandRank(t.bands.at(b).kind); });
    return order;
}

// With a page header and master data present, a column header (rank 2) goes to index 1, before the
// master data (rank 3). A kind that nothing ranks below is appended.
int bandInsertIndex(const ReportTemplate& t, BandKind kind)
{
    if (t.band(kind))
        return -1;
    // Before the first band that stands below it on the page.
    for (int i = 0; i < t.bands.size(); ++i)
        if (bandRank(t.bands.at(i).kind) > bandRank(kind))
            return i;
    return int(t.bands.size());
}

QString objectKindCaption(ObjectKind kind)
{
    return QString::fromUtf8(infoOf(kind).caption);
}

QString objectCaption(const ReportObject& o)
{
    if (!o.name.isEmpty())
        return o.name;
    QString text = o.kind == ObjectKind::Text ? o.text : o.field;
    text.replace(u'\n', u' ');
    // Longer text is cut to 24 UTF-16 units, with the ellipsis added after them.
    if (text.size() > 24)
        text = text.left(24) + QStringLiteral("…");
    return text.isEmpty() ? objectKindCaption(o.kind) : objectKindCaption(o.kind) + u' ' + text;
}

QString uniqueObjectName(const ReportTemplate& t, ObjectKind kind)
{
    // Names are compared in lower case, so an existing "memo1" also rules out Memo1.
    QSet<QString> used;
    for (const ReportBand& b : t.bands)
        for (const ReportObject& o : b.objects)
            used.insert(o.name.toLower());
    const QString prefix = QString::fromLatin1(infoOf(kind).namePrefix);
    // The lowest free number wins: with Memo1 and Memo3 in use the result is Memo2. The loop ends
    // because the used names are finite.
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!used.contains(name.toLower()))
            return name;
    }
}

QString fieldExpression(const QString& dataset, const QString& field)
{
    // Passing both strings to one arg() call fills them in a single pass, so a "%2" inside the
    // dataset name is not replaced.
    return QStringLiteral("[%1.\"%2\"]").arg(dataset, field);
}

QStringList templateFields(const ReportTemplate& t)
{
    // Captures the quoted name after a dot, whatever dataset stands before it:
    // [frxDBDataset1."tsmc"] gives tsmc.
    static const QRegularExpression ref(QStringLiteral("\\.\"([^\"]+)\""));
    QStringList fields;
    auto add = [&](const QString& f) {
        if (!f.isEmpty() && !fields.contains(f, Qt::CaseInsensitive))
            fields << f;
    };
    for (int i : bandsInPageOrder(t))
        for (const ReportObject& o : t.bands.at(i).objects) {
            if (o.kind == ObjectKind::Text) {
                auto it = ref.globalMatch(o.text);
                while (it.hasNext())
                    add(it.next().captured(1));
            } else if (o.kind == ObjectKind::Barcode || o.kind == ObjectKind::Picture) {
                add(o.field);
            }
        }
    return fields;
}

} // namespace zorvik

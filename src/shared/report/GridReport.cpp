/*
 * Builds a template in code from a title and a column list: a page header with caption and rule, a
 * band of column headings and a master data band of field expressions. Headings and cells are made
 * in one loop and share the same x and width, so they stay aligned. No rows are read here; the
 * expressions get their values when the template is laid out over a dataset.
 */
#include "shared/report/GridReport.h"

namespace zorvik {

ReportTemplate gridReportTemplate(const QString& title, const QVector<GridReportColumn>& columns)
{
    ReportTemplate t;
    t.name = QStringLiteral("grid");
    t.fontFamily = QStringLiteral("Noto Serif CJK SC");
    t.fontSize = 9;
    const double printable = t.paperWidth() - t.marginLeft - t.marginRight;

    ReportBand header;
    header.kind = BandKind::PageHeader;
    header.height = 14;
    ReportObject caption;
    caption.name = QStringLiteral("Meo_title");
    caption.text = title;
    // Literal text is not parsed, so a title with square brackets prints as it is.
    caption.literal = true;
    caption.rect = QRectF(0, 0, printable, 10);
    caption.hAlign = 1;
    caption.bold = true;
    caption.fontSize = 14;
    header.objects << caption;
    ReportObject rule;
    rule.kind = ObjectKind::Line;
    rule.name = QStringLiteral("Line1");
    rule.rect = QRectF(0, 11, printable, 0);
    rule.lineWidth = 0.3;
    header.objects << rule;

    int total = 0;
    for (const GridReportColumn& c : columns)
        total += std::max(c.widthPixels, 1);
    ReportBand heads;
    heads.kind = BandKind::ColumnHeader;
    heads.height = 7;
    ReportBand rows;
    rows.kind = BandKind::MasterData;
    rows.height = 6;
    double x = 0;
    int n = 0;
    for (const GridReportColumn& c : columns) {
        // With 190 mm printable and widths 100, 50 and 50 the columns get 95, 47.5 and 47.5 mm.
        const double w = printable * std::max(c.widthPixels, 1) / std::max(total, 1);
        ReportObject h;
        h.name = QStringLiteral("Head%1").arg(++n);
        h.text = c.caption;
        h.literal = true;
        h.rect = QRectF(x, 0, w, heads.height);
        h.hAlign = 1;
        h.bold = true;
        h.frame = FrameAll;
        heads.objects << h;
        ReportObject v;
        v.name = QStringLiteral("Cell%1").arg(n);
        v.text = QStringLiteral("[frxDBDataset1.\"%1\"]").arg(c.field);
        v.rect = QRectF(x, 0, w, rows.height);
        v.hAlign = c.money ? 2 : 0;
        v.decimals = c.money ? 2 : -1;
        v.frame = FrameAll;
        rows.objects << v;
        x += w;
    }
    t.bands << header << heads << rows;
    return t;
}

} // namespace zorvik

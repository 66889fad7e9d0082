#pragma once

#include "shared/report/ReportTemplate.h"

namespace zorvik {

// One grid column as a printed grid shows it.
struct GridReportColumn {
    QString field;
    QString caption;
    int widthPixels = 64;
    bool money = false; // right-aligned with two decimals
};

// A grid printed without a template: the title centred in bold with a line
// under it on every page, the columns fitted to the page width, every cell
// framed, no page footer. Widths keep the grid's proportions.
ReportTemplate gridReportTemplate(const QString& title, const QVector<GridReportColumn>& columns);

} // namespace zorvik

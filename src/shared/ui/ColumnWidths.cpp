/*
 * Converts column widths between stored pixels and the view's font, and sizes report columns by
 * the larger of that width and their content.
 */
#include "shared/ui/ColumnWidths.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace zorvik {

namespace {
constexpr double kDigit = 6, kIdeograph = 12;
constexpr int kPadding = 4;
} // namespace

ColumnWidths::ColumnWidths(const QWidget* view)
{
    const QFontMetricsF fm(view->font());
    // The wider of the two ratios wins and never falls below 1. With digits 9 wide, ideographs 18
    // and padding 8, a stored 64 becomes 60 * 1.5 + 8 = 98, and stored(98) gives 64 again.
    scale_ = std::max({1.0, fm.horizontalAdvance(QLatin1Char('0')) / kDigit, fm.horizontalAdvance(QChar(0x56FE)) / kIdeograph});
    padding_ = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 2;
}

int ColumnWidths::onScreen(int stored) const
{
    // Widths no larger than the padding pass unchanged, which keeps 0 at 0.
    if (stored <= kPadding)
        return stored;
    return int(std::lround((stored - kPadding) * scale_)) + padding_;
}

int ColumnWidths::stored(int onScreen) const
{
    if (onScreen <= padding_)
        return onScreen;
    return int(std::lround((onScreen - padding_) / scale_)) + kPadding;
}

int fitReportColumns(QTreeWidget* list, const QList<int>& stored, const QStringList& widest, bool checkable)
{
    const ColumnWidths scaled(list);
    // The list measures a row of the widest values itself, check box, fonts
    // and margins included, and lets it go again.
    auto* sample = new QTreeWidgetItem(widest);
    if (checkable)
        sample->setCheckState(0, Qt::Checked);
    list->addTopLevelItem(sample);
    // QTreeView makes sizeHintForColumn() protected; through the base class it is public.
    auto* view = static_cast<QAbstractItemView*>(list);
    int total = 2 * list->frameWidth() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    for (int c = 0; c < stored.size(); ++c) {
        const int width = std::max({scaled.onScreen(stored[c]), view->sizeHintForColumn(c), list->header()->sectionSizeHint(c)});
        list->setColumnWidth(c, width);
        total += width;
    }
    // Deleting the item also takes it out of the list.
    delete sample;
    return total;
}

} // namespace zorvik

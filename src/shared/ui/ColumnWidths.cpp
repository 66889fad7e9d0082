#include "shared/ui/ColumnWidths.h"

#include <QFontMetricsF>
#include <QStyle>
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
    scale_ = std::max({1.0, fm.horizontalAdvance(QLatin1Char('0')) / kDigit, fm.horizontalAdvance(QChar(0x56FE)) / kIdeograph});
    padding_ = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 2;
}

int ColumnWidths::onScreen(int stored) const
{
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

} // namespace zorvik

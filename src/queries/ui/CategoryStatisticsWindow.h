#pragma once

#include "queries/ui/StatisticsWindow.h"

namespace zorvik {

struct StatisticsKind;

// The holdings of one item kind per top-level category, over all items or
// those registered in a date range, with the overall turnover in the footer.
class CategoryStatisticsWindow : public StatisticsWindow {
    Q_OBJECT
public:
    CategoryStatisticsWindow(const StatisticsKind& kind, QWidget* parent);

    void BtnSearchClick() override;
    void BtnExportClick() override;
    void BtnPrintClick() override;

    // The totals of the last count.
    qint64 totalTimesLent() const { return totalTimesLent_; }
    qint64 totalItems() const { return totalItems_; }

protected:
    void FormShow() override;

private:
    const StatisticsKind& kind_;
    qint64 totalTimesLent_ = 0;
    qint64 totalItems_ = 0;
};

class Tfrmviewbooklb_tongji : public CategoryStatisticsWindow {
    Q_OBJECT
public:
    explicit Tfrmviewbooklb_tongji(QWidget* parent = nullptr);
};

class Tfrmviewqikanlb_tongji : public CategoryStatisticsWindow {
    Q_OBJECT
public:
    explicit Tfrmviewqikanlb_tongji(QWidget* parent = nullptr);
};

} // namespace zorvik

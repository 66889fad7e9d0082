#pragma once

#include "queries/ui/BrowseWindow.h"

#include <QVector>

namespace zorvik {

// One list of the day's records: a browse grid narrowed to the rows whose
// date column holds today's date, printed with a title.
struct TodayMember {
    QString name;    // "Tfrmviewtodayaddbook"
    QString caption; // "今日新增图书"
    QString handler; // the main window's task, "Menu_Today_addbookClick"
    QString subject; // "今日新增图书资料": print title and empty-grid messages
    // The browse definition the list reuses, its date already joined.
    std::function<BrowseSpec()> browse;
};

// The twelve members in menu order.
const QVector<TodayMember>& todayMembers();

class TodayWindow : public BrowseWindow {
    Q_OBJECT
public:
    explicit TodayWindow(const TodayMember& member, QWidget* parent = nullptr);
};

} // namespace zorvik

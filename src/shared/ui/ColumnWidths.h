#pragma once

#include <QList>
#include <QStringList>

class QTreeWidget;
class QWidget;

namespace zorvik {

// The widths in fieldshow are the original's pixels: a 9-point Song face whose
// digits are 6 pixels wide and ideographs 12, with 2 pixels of padding on each
// side of a cell. On screen they are scaled to the view's font and padding, so
// that a value that fitted there fits here; what is saved is scaled back, so a
// saved width comes back as it was.
class ColumnWidths {
public:
    explicit ColumnWidths(const QWidget* view);
    int onScreen(int stored) const;
    int stored(int onScreen) const;

private:
    double scale_ = 1;
    int padding_ = 4;
};

// Sets the columns of a report list to their stored widths on screen, each
// widened where its caption or the widest value it is given (a 13-digit ISBN
// with hyphens, a date; empty for free text) would not show whole, with room
// for a check box in the first column of a checkable list. Returns the width
// the list needs to show every column without scrolling sideways.
int fitReportColumns(QTreeWidget* list, const QList<int>& stored, const QStringList& widest, bool checkable);

} // namespace zorvik

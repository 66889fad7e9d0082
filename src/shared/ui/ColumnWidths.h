#pragma once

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

} // namespace zorvik

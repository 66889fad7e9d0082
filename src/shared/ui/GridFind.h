#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace zorvik {

class DataGrid;

// The find box of a grid (Ctrl+F): a text in one column or in all shown
// columns, the whole cell or a part, forwards or backwards from the current
// row, going on from the other end with a message. It searches through the
// grid's query, so a long list is never loaded whole.
class GridFind : public QDialog {
    Q_OBJECT
public:
    explicit GridFind(DataGrid* grid);

    // Opens the grid's find box (one per grid), its text selected.
    static GridFind* open(DataGrid* grid);

    QLineEdit* EdtFindText;
    QComboBox* CmbFindColumn; // "所有列", then the shown columns in grid order
    QCheckBox* ChkWhole;
    QPushButton* BtnFindNext;
    QPushButton* BtnFindPrev;
    QPushButton* BtnClose;

    // Moves the grid to the next (previous) hit; false when there is none.
    bool findNext();
    bool findPrevious();

private:
    bool find(bool forward);
    void fillColumns();

    DataGrid* grid_;
};

} // namespace zorvik

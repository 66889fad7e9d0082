#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QAbstractItemView;
class QKeyEvent;
class QLineEdit;
class QTreeWidget;

namespace zorvik {

// A barcode scanner types a number and then Enter into whatever has the
// focus. These keep such keys from choosing a near match or getting lost.

// On a grid or pick list: the characters typed into the view are collected
// instead of moving the view by type-ahead to the row whose number begins
// like them (which stops on the longest matching prefix, a wrong item).
// Enter after them chooses only the row whose number is exactly the
// collected text; without one nothing is chosen and the window says so.
// Enter with nothing typed, arrows, a click and the space bar keep their
// meaning in the view, and moving or clicking forgets what was typed.
class ExactNumberKeys : public QObject {
    Q_OBJECT
public:
    // rowOf: the row whose number is exactly the text, or -1 (may throw
    // DbError); choose: makes that row current and chooses it. noun names
    // what the rows are ("图书", "读者") in the message.
    ExactNumberKeys(QAbstractItemView* view, const QString& noun, std::function<int(const QString&)> rowOf,
                    std::function<void(int)> choose);

    // What has been typed since the view last moved or chose.
    QString typed() const { return typed_; }

    static QString missingText(const QString& number, const QString& noun);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool keyPress(QKeyEvent* e);
    void enter();

    QAbstractItemView* view_;
    QString noun_;
    std::function<int(const QString&)> rowOf_;
    std::function<void(int)> choose_;
    QString typed_;
};

class DataGrid;

// The two kinds of picker: a grid whose rows hold their number in a field,
// and a pick list whose rows show it in a column (the first, unless said).
// choose takes the current row, which the keys have made the exactly
// matching one.
void chooseExactNumbers(DataGrid* grid, const QString& field, const QString& noun, std::function<void()> choose);
void chooseExactNumbers(QTreeWidget* list, const QString& noun, std::function<void()> choose, int column = 0);

// On a desk's list: the characters and Enter that reach the list go to the
// desk's lookup field, as if the field had had the focus. The first
// character moves the focus there and replaces the field's text, as a fresh
// scan does; Enter runs the lookup when the field holds something typed.
// The space bar still ticks the list's rows.
void sendScansTo(QAbstractItemView* list, QLineEdit* field);

} // namespace zorvik

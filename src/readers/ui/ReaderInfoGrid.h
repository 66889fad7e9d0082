#pragma once

#include "shared/ui/DataGrid.h"

#include <QString>
#include <QStringList>

class QBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace zorvik {

// The read-only grid of a reader information window: fixed columns, money
// fields with two decimals, "合计：", the row count and the sums of sumFields.
DataGrid* makeReaderInfoGrid(QWidget* parent, const QString& name, const QVector<DataGrid::FixedColumn>& columns,
                             const QStringList& moneyFields, const QStringList& sumFields);

// A caption followed by its value label (named name), added to row.
QLabel* addValueLabel(QWidget* parent, QBoxLayout* row, const QString& caption, const QString& name, const QString& trailer = {});

// A button of the window's top row; Enter never presses it.
QPushButton* addButton(QWidget* parent, QBoxLayout* row, const QString& name, const QString& caption);

} // namespace zorvik

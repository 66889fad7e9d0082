#pragma once

#include <QString>

class QComboBox;
class QLineEdit;
class QToolButton;
class QWidget;

namespace zorvik {

// The fields of the record editors, built alike.
QLineEdit* makeLineEdit(QWidget* parent, const QString& name);
// An editable combo box whose list never grows by typing.
QComboBox* makeComboBox(QWidget* parent, const QString& name);
// The small "…" button beside a field; it takes no focus.
QToolButton* makePickButton(QWidget* parent, const QString& name, const QString& hint);
// The field and its button side by side, for one grid cell.
QWidget* withPickButton(QWidget* field, QToolButton* button);

// Fills a combo box's list with one column of a code table, in id order, on
// the data module's scratch query; the typed text stays.
void fillComboList(QComboBox* box, const QString& column, const QString& table);

// Keys a count or money field takes besides the digits: backspace, Esc and
// control combinations, and for money the point.
bool digitKeyAllowed(const QString& typed, bool money);

} // namespace zorvik

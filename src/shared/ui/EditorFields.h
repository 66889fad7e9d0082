#pragma once

#include "shared/AutoNumber.h"

#include <QList>
#include <QMessageBox>
#include <QString>

class QComboBox;
class QDateEdit;
class QEvent;
class QObject;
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

// A date field of a record that may hold no date: it shows nothing until a
// date is set or chosen, so that a record without one is saved without one.
QDateEdit* makeDateField(QWidget* parent, const QString& name);
// A stored yyyy-mm-dd text (a time after it is ignored) into the field; text
// that is no date leaves the field empty.
void setDateFieldText(QDateEdit* field, const QString& stored);
// The field's date as yyyy-mm-dd; empty when it holds none.
QString dateFieldText(const QDateEdit* field);

// Fills a combo box's list with one column of a code table, in id order, on
// the data module's scratch query; the typed text stays.
void fillComboList(QComboBox* box, const QString& column, const QString& table);

// Keys a count or money field takes besides the digits: backspace, Esc and
// control combinations, and for money the point.
bool digitKeyAllowed(const QString& typed, bool money);

// The window watches the fields of its Enter chain (a combo box through its
// edit too); the memo keeps its Enter.
void watchFields(QObject* window, const QList<QWidget*>& chain, const QWidget* memo);

// The field an event went to: a combo box's edit stands for its box.
QWidget* fieldOf(QObject* watched);

// Puts the focus back into a field whose text was just refused. The control
// it leaves was not left by the operator: its own exit check does not run,
// so that two refused fields never hand the focus back and forth with a box
// each time, and the operator can always empty or correct the first.
void returnFocusTo(QWidget* field);

// A refused save: the message (title "提示") and the focus on the field; false.
bool refuseField(QWidget* window, QWidget* field, const QString& text,
                 QMessageBox::Icon icon = QMessageBox::Information);

// The record number's checks, in order: not empty, no apostrophe. `noun`
// names the record ("读者", "图书").
bool numberAccepted(QWidget* window, QLineEdit* number, const QString& noun);

// A field's exit handler runs when the focus goes to another control of the
// window, not to a popup or another window, nor back to a refused field.
bool leftForAnotherControl(const QEvent* e);

// Leaving a money field: empty becomes "0"; a text that is no amount shows
// the message (error icon) and takes the focus back. False then.
bool amountFieldExit(QWidget* window, QLineEdit* field, const QString& message);

// The number button: the next number of that kind into the field; then the
// focus goes on to `next`, or stays when there is no number.
void proposeNumberInto(NumberedRecord record, QLineEdit* number, QWidget* next);
// The number button run by itself when automatic numbering is on.
void proposeNumberIfOn(NumberedRecord record, QLineEdit* number, QWidget* next);

} // namespace zorvik

#pragma once

#include "circulation/Lending.h"
#include "readers/ui/ReaderPanel.h"

#include <functional>

class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace zorvik {

// What the lending desks and the loss forms share: the reader block, the
// item key row, and the reader key's handling.
QPushButton* deskButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint = {});

// "读者信息" (GroupBox1): the caller's ReaderPanel with the search and clear
// buttons beside its key field.
struct ReaderBlock {
    QGroupBox* group;
    ReaderPanel* panel;
    QLineEdit* key;
    QPushButton* search;
    QPushButton* clear;
};
ReaderBlock makeReaderBlock(QWidget* window, ReaderCaller caller, const QString& clearHint);

// The item key field of the kind (a LookupField) with its caption and two buttons.
struct ItemKeyRow {
    QHBoxLayout* row;
    QLineEdit* key;
    QPushButton* search;
    QPushButton* clear;
};
struct ItemButtons {
    QString searchName, searchHint, clearName, clearHint;
};
ItemKeyRow makeItemKeyRow(QWidget* parent, const LendingKind& kind, const ItemButtons& buttons);

// Lays out the columns of a desk's or picker's list of items or loans (its
// captions set) from the stored widths so that every number, ISBN or ISSN,
// date, amount and operator shows whole at the window's default size, with
// room for a check box in the first column of a checkable list; returns the
// width the list needs for all of them.
int fitDeskColumns(QTreeWidget* list, const QList<int>& widths, bool checkable = true);

// Puts the idle text back into a lookup field, selected and focused.
void resetLookupField(QLineEdit* field, bool focus = true);
// The focus into a lookup field with its text selected, so that the next
// scan replaces it: after a picker closes, which would otherwise leave the
// focus on the button that opened it, where a scan's Enter opens it again.
void focusLookupField(QLineEdit* field);
// The caller's reader key lookup on key; nobody found puts Edtdzbh back to
// the idle text, selected and focused.
ReaderLookupResult lookUpDeskReader(QWidget* window, ReaderCaller caller, const QString& key);
// The reader search dialog for the caller; true when the window then shows a
// reader. Unless the chooser moved the focus on, it goes back to Edtdzbh.
bool searchDeskReader(QWidget* window, ReaderCaller caller);
// Empties the reader block; the key idle and focused.
void clearDeskReader(QWidget* window, QLineEdit* key);
// A desk's change to its reader's loans, run as every window runs a change
// (one transaction, its error shown); then, committed or not, the reader
// block shows the reader's row as the database now holds it. True when
// committed.
bool runDeskChange(QWidget* window, ReaderCaller caller, const std::function<void()>& change);

} // namespace zorvik

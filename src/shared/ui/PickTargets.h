#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace zorvik {

// The editors that code-table windows write a pick into. An editor registers
// itself while it is open; a picker finds it by kind and writes into its
// controls by their names.
enum class PickEditor { Book, Periodical, Reader };

void setPickEditor(PickEditor kind, QWidget* editor);
// Unregisters the editor if it is the registered one.
void clearPickEditor(PickEditor kind, QWidget* editor);
QWidget* pickEditor(PickEditor kind);

// The pick into an editable combo box: the chosen value as its text and the
// picker's rows, in the picker's order, as its list.
void pickIntoCombo(QWidget* editor, const QString& comboName, const QString& value, const QStringList& items);
// The pick into an edit (category code and name).
void pickIntoEdit(QWidget* editor, const QString& editName, const QString& value);

} // namespace zorvik

/*
 * Keeps one registered editor for each kind and writes a picked value into a named control of
 * whichever editor the caller passes.
 */
#include "shared/ui/PickTargets.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

namespace zorvik {

namespace {
QPointer<QWidget>& slot(PickEditor kind)
{
    // A QPointer empties itself when its editor is destroyed, so pickEditor then gives null. The
    // size must cover every PickEditor value.
    static QPointer<QWidget> editors[3];
    return editors[static_cast<int>(kind)];
}
} // namespace

void setPickEditor(PickEditor kind, QWidget* editor) { slot(kind) = editor; }

void clearPickEditor(PickEditor kind, QWidget* editor)
{
    // An editor that closes late must not unregister one registered after it.
    if (slot(kind) == editor)
        slot(kind) = nullptr;
}

QWidget* pickEditor(PickEditor kind) { return slot(kind).data(); }

void pickIntoCombo(QWidget* editor, const QString& comboName, const QString& value, const QStringList& items)
{
    if (!editor)
        return;
    if (auto* box = editor->findChild<QComboBox*>(comboName)) {
        box->clear();
        box->addItems(items);
        box->setCurrentText(value);
    }
}

void pickIntoEdit(QWidget* editor, const QString& editName, const QString& value)
{
    if (!editor)
        return;
    if (auto* edit = editor->findChild<QLineEdit*>(editName))
        edit->setText(value);
}

} // namespace zorvik

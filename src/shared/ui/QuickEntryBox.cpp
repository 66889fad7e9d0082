/*
 * Replaces what was typed into a combo box by the text it resolves to, once the focus moves to
 * another control. installQuickEntry hangs a filter on the box, and the filter calls
 * quickEntryExit, which resolves the text on the data module's FDQuery9.
 */
#include "shared/ui/QuickEntryBox.h"

#include "shared/TDM.h"
#include "shared/ui/EditorFields.h"
#include "shared/ui/Messages.h"

#include <QComboBox>
#include <QEvent>

namespace zorvik {

namespace {

class ExitFilter : public QObject {
public:
    ExitFilter(QComboBox* box, QuickEntryField field) : QObject(box), box_(box), field_(field) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Opening the box's own list or switching windows is not leaving it.
        if (watched == box_ && leftForAnotherControl(event))
            quickEntryExit(box_, field_);
        // The event goes on, so the box still handles its own loss of focus.
        return false;
    }

private:
    QComboBox* box_;
    QuickEntryField field_;
};

} // namespace

void quickEntryExit(QComboBox* box, QuickEntryField field)
{
    // Without a data module the text stays as typed.
    if (!DM)
        return;
    QuickEntryResult result;
    try {
        result = resolveQuickEntry(DM->FDQuery9, field, box->currentText());
    } catch (const DbError& e) {
        error(box, e.text());
        return;
    }
    switch (result.kind) {
    case QuickEntryResult::Unchanged:
        break;
    case QuickEntryResult::Quote:
        warn(box, result.text, QStringLiteral("失败"));
        returnFocusTo(box);
        break;
    case QuickEntryResult::Replaced:
        box->setCurrentText(result.text);
        break;
    }
}

void installQuickEntry(QComboBox* box, QuickEntryField field)
{
    box->setToolTip(quickEntrySpec(field).hint);
    // The filter is a child of the box and goes with it. Call this once for a box: a second filter
    // would resolve the text twice.
    box->installEventFilter(new ExitFilter(box, field));
}

} // namespace zorvik

#pragma once

#include "shared/QuickEntry.h"

class QComboBox;

namespace zorvik {

// The exit handler of a quick-entry combo box (CmbcbsExit, CmbplaceExit, ...):
// initials typed into the box become the full name from the code table, on
// the data module's scratch query. A quote is refused with a message and the
// focus goes back into the box.
void quickEntryExit(QComboBox* box, QuickEntryField field);

// Makes the box a quick-entry box: its hint, and quickEntryExit whenever the
// focus leaves it for another control.
void installQuickEntry(QComboBox* box, QuickEntryField field);

} // namespace zorvik

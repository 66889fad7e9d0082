#pragma once

#include <QString>

namespace zorvik {

class Query;

// The code tables whose initials a combo box turns into the full name.
enum class QuickEntryField { Publisher, Shelf, Department, ReaderCategory };

struct QuickEntrySpec {
    const char* table;          // code table
    const char* initialsColumn; // its stored initials
    const char* nameColumn;     // the name put into the box
    QString hint;               // tool tip of the combo box
    QString quoteMessage;       // shown (title "失败") when the text holds a quote
};

const QuickEntrySpec& quickEntrySpec(QuickEntryField field);

struct QuickEntryResult {
    enum Kind {
        Unchanged, // empty, or no row has these initials: the text stays as typed
        Quote,     // refused: message is the text to show
        Replaced,  // text is the full name
    };
    Kind kind = Unchanged;
    QString text;
};

// What leaving a quick-entry combo box does with its text. The typed initials
// are matched exactly (no upper-casing) on the given query, as a parameter;
// the first row found gives the name.
QuickEntryResult resolveQuickEntry(Query& query, QuickEntryField field, const QString& typed);

} // namespace zorvik

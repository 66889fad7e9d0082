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

// A name from elsewhere (an online catalogue's page) as a quick-entry box
// takes it: the straight apostrophe the box refuses becomes the typographic
// one, as the editors store a title's, so that O'Reilly stays readable as
// O’Reilly; a straight double quote, in a cut-out name a leftover of the
// page's markup, is dropped.
QString quickEntryAcceptable(QString text);

// What leaving a quick-entry combo box does with its text. The typed initials
// are matched exactly (no upper-casing) on the given query, as a parameter;
// the first row found gives the name.
QuickEntryResult resolveQuickEntry(Query& query, QuickEntryField field, const QString& typed);

} // namespace zorvik

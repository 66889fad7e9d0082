#pragma once

#include "catalogue/lookup/LookupParsers.h"

#include <QString>

class QWidget;

namespace zorvik {

class LookupTransport;

enum class LookupOutcome {
    Refused, // input refused, a lookup already running or cancelled: nothing to apply
    Found,
    NotFound,
    Failed // failed or refused by the service: the form stays as it was
};

struct BookLookupResult {
    LookupOutcome outcome = LookupOutcome::Refused;
    QString isbn; // trimmed
    BookRecord record;
};

struct PeriodicalLookupResult {
    LookupOutcome outcome = LookupOutcome::Refused;
    QString issn;
    PeriodicalRecord record;
    QString className;
};

// The online lookups of the two editors. `editor` is the editor window: its
// buttons are disabled and its close and Esc do nothing while the lookup
// runs, its "ProgressBar1" shows the progress with a button "取消"
// ("BtnLookupCancel") beside it that stops the lookup and leaves the form as
// it was, and it owns the HTTP client (one cookie jar per editor). Messages (input, errors) are shown here; the
// not-found message by the apply step.
BookLookupResult lookupBook(QWidget* editor, const QString& isbnText);
PeriodicalLookupResult lookupPeriodical(QWidget* editor, const QString& issnText);

// Writes a result into the editor's fields by their names: the book editor's
// EdtsearchIsbn, Edtbookid, Edtbookname, Edtpyjm, Edtwriter, Edtisbn, Cmbcbs,
// Edtcbrq, Edtflh, Edtbooklb, Edtprice, Cmbkaiben, Cmbyuzhong, Edtpages,
// Edtfujian, Cmbplace, Edtjccs, Edtmemo; the periodical editor's
// EdtsearchIssn, Edtqikanid, Edtqikanname, Edtpyjm, Edtzhubian, Edtissn,
// Cmbcbs, Edtflh, Edtflmc, Edtqkkc, Edtzkcs, Cmbcbzq, Cmbkaiben, Cmbyuzhong,
// Edtpages, Edtfujian, Cmbplace, Edtprice, Edtjccs, Edtmemo. Times lent is
// reset to 0 only when adding. A lookup that failed, was refused or was
// cancelled writes nothing.
void applyBookLookup(QWidget* editor, const BookLookupResult& result, bool adding);
void applyPeriodicalLookup(QWidget* editor, const PeriodicalLookupResult& result, bool adding);

// True while a lookup of this editor runs.
bool lookupRunning(const QWidget* editor);

// The editor's HTTP client; a test may install its own before the lookup
// (a LookupTransport child of the editor).
LookupTransport& lookupTransport(QWidget* editor);

} // namespace zorvik

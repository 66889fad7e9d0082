#pragma once

#include <QString>

namespace zorvik {

// How a statement wants the planner to treat the open-loan test; the test
// itself is the same for all.
enum class OpenLoanHint {
    Plain,     // either half may pick an index
    NotByFlag, // the flag picks no index: the loans are found by a number
    Likely,    // each half marked as matching half the rows, so that the
               // statement's own conditions lead
};

// The one test of an open loan: not returned ("未还") and not written off by
// a loss (sfzx 0). The written-off flag is never empty: the database turns
// an empty one, from rows that came from elsewhere, into 0 (schema step 29),
// so the test needs no ifnull and keeps the open-loan indexes.
// `loans` is the table or alias that qualifies the columns (empty: none),
// `status` the loan table's status column ("tszt" / "qkzt").
QString openLoanClause(const QString& loans, const QString& status, OpenLoanHint hint = OpenLoanHint::Plain);

} // namespace zorvik

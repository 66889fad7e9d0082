/*
 * Builds the SQL condition for an open loan from two tests. The hint changes only its form for
 * SQLite: a unary plus keeps sfzx from using an index, and likelihood states an expected share.
 */
#include "shared/OpenLoan.h"

namespace zorvik {

QString openLoanClause(const QString& loans, const QString& status, OpenLoanHint hint)
{
    const QString prefix = loans.isEmpty() ? QString() : loans + QLatin1Char('.');
    const QString open = prefix + status + QStringLiteral(" = '未还'");
    const QString kept = prefix + QStringLiteral("sfzx = 0");
    switch (hint) {
    case OpenLoanHint::NotByFlag:
        return open + QStringLiteral(" and +") + kept;
    case OpenLoanHint::Likely:
        return QStringLiteral("likelihood(%1, 0.5) and likelihood(%2, 0.5)").arg(open, kept);
    case OpenLoanHint::Plain:
        break;
    }
    return open + QStringLiteral(" and ") + kept;
}

} // namespace zorvik

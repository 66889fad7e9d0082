#pragma once

#include "circulation/Lending.h"
#include "shared/SearchCondition.h"
#include "shared/db/Query.h"

#include <QStringList>

namespace zorvik_test {

// The numbers an item search grid lists under the condition, in id order.
inline QStringList pickerGridNumbers(zorvik::Database& db, const zorvik::LendingKind& k,
                                     const zorvik::SearchCondition& cond)
{
    zorvik::Query q(&db);
    q.setSql(cond.statement(zorvik::pickerGridBase(k)) + QStringLiteral(" order by id"));
    const QVariantMap params = cond.params();
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    QStringList out;
    for (q.open(); !q.eof(); q.next())
        out << q.text(k.tables->number);
    return out;
}

} // namespace zorvik_test

/*
 * Looks up the operator's right anew at each call; a database error is shown and counts as a
 * refusal, and so does a null DM, with the usual refusal message.
 */
#include "shared/ui/RightCheck.h"

#include "shared/TDM.h"
#include "shared/Rights.h"
#include "shared/state.h"
#include "shared/ui/Messages.h"

namespace zorvik {

bool checkRight(QWidget* parent, const QString& column)
{
    bool allowed = false;
    try {
        allowed = DM && operatorHasRight(DM->FDCon1, CurrentOperator, column);
    } catch (const DbError& e) {
        error(parent, e.text());
        return false;
    }
    if (!allowed)
        info(parent, QStringLiteral("对不起，您没有这个权限！"), QStringLiteral("提示"));
    return allowed;
}

} // namespace zorvik

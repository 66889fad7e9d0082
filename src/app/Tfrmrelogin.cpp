/*
 * Sets the title, button caption and object name; OperatorDialog does the rest.
 */
#include "app/Tfrmrelogin.h"

namespace zorvik {

Tfrmrelogin::Tfrmrelogin(QWidget* parent)
    : OperatorDialog(QStringLiteral("更换操作员重新登陆"), QStringLiteral("登陆(&L)"), parent)
{
    setObjectName(QStringLiteral("frmrelogin"));
}

} // namespace zorvik

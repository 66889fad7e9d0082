#include "app/ui/PathDialog.h"

#include "shared/ui/FileDialogs.h"

#include <QDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace zorvik {

PathDialogControls makePathDialogControls(QDialog* dialog, const QString& pathName, const QString& okText)
{
    PathDialogControls c;
    c.path = new QLineEdit(dialog);
    c.path->setObjectName(pathName);
    makeChosenPathField(c.path);
    c.path->setMinimumWidth(320);
    c.pick = new QToolButton(dialog);
    c.pick->setObjectName(QStringLiteral("PathSearchBtn"));
    c.pick->setText(QStringLiteral("..."));
    c.ok = new QPushButton(okText, dialog);
    c.ok->setObjectName(QStringLiteral("BackBtn"));
    c.cancel = new QPushButton(QStringLiteral("取消(&C)"), dialog);
    c.cancel->setObjectName(QStringLiteral("CancelBtn"));
    c.progress = new QProgressBar(dialog);
    c.progress->setObjectName(QStringLiteral("ProgressBar1"));
    c.progress->setRange(0, 100);
    return c;
}

} // namespace zorvik

// The windows the main window's tasks open. A window that is built is added
// here with one line; a task without an entry says "该功能尚未安装。".
// A factory may prepare its window before it is shown: the password change
// ("Menu_system_passeditClick") gets CurrentOperator in its EdtName.

#include "app/TfrmMain.h"
#include "app/Tfrmabout.h"
#include "app/ui/MainTasks.h"

namespace zorvik {

template <class Dialog>
static void dialog(const char* handler)
{
    registerDialog(QString::fromLatin1(handler), [](QWidget* parent) { return new Dialog(parent); });
}

void registerInstalledWindows()
{
    // The main window's own tasks.
    registerAction(QStringLiteral("Menu_system_likaiClick"), [](TfrmMain& m) { m.lockScreen(); });
    registerAction(QStringLiteral("Menu_system_reloginClick"), [](TfrmMain& m) { m.changeOperator(); });
    registerAction(QStringLiteral("Menu_system_exitClick"), [](TfrmMain& m) { m.close(); });
    registerAction(QStringLiteral("Menu_help_helpClick"), [](TfrmMain& m) { m.showHelp(); });
    dialog<Tfrmabout>("Menu_help_aboutClick");
}

} // namespace zorvik

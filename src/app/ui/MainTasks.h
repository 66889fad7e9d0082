#pragma once

#include "shared/ui/WindowOpeners.h"

#include <QKeySequence>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QDialog;
class QWidget;

namespace zorvik {

class TfrmMain;

// How a task shows its window.
enum class TaskKind {
    Modal,  // a dialog, shown modally and freed
    Desk,   // a child window of the main window, at most one
    Action, // done by the main window itself
};

// One task of the main window. The menus, the toolbar, the side bar and the
// function keys are all built from this table; every entry point of a task
// runs the same handler.
struct MainTask {
    QString handler;   // e.g. "Menu_base_manage_lentbookClick"; the QAction is named without "Click"
    QString menu;      // top menu caption
    QString submenu;   // caption of a sub-menu, or empty
    QString caption;   // the menu item's caption with its "&" letter
    QKeySequence key;
    QString right;     // column of pass; empty for the tasks everybody may run
    TaskKind kind = TaskKind::Modal;
    std::function<void()> resetFlags; // flags put back to their plain values first
    bool separatorBefore = false;
};

// The tasks in menu order.
const std::vector<MainTask>& mainTasks();
const MainTask* findTask(const QString& handler);
// The top menus in order.
QStringList mainMenus();

// Toolbar buttons; a button with drop-down items opens its menu on a click.
struct ToolDropItem {
    QString caption;
    QString handler;
};
struct ToolButtonDef {
    QString name;    // objectName, e.g. "TBtn_LentBook"
    QString caption;
    QString hint;
    QString handler; // empty for a drop-down button
    QString popupName;
    std::vector<ToolDropItem> dropDown;
    bool rowBreakAfter = false;
    QString icon;    // name of the drawn picture
};
const std::vector<ToolButtonDef>& toolButtons();

// Side-bar groups; each entry runs the handler of the menu item it names.
struct SideItem {
    QString caption;
    QString handler;
};
struct SideGroup {
    QString name;
    QString caption;
    std::vector<SideItem> items;
};
const std::vector<SideGroup>& sideGroups();

// What a task opens. Windows register here as they are built; a task with
// nothing registered says that the function is not installed.
using DialogFactory = std::function<QDialog*(QWidget* parent)>;
using DeskFactory = std::function<QWidget*()>;
using TaskAction = std::function<void(TfrmMain&)>;
void registerDialog(const QString& handler, DialogFactory factory);
void registerDesk(const QString& handler, DeskFactory factory);
void registerAction(const QString& handler, TaskAction action);
void unregisterTask(const QString& handler);
bool taskInstalled(const QString& handler);
DialogFactory dialogFactory(const QString& handler);
DeskFactory deskFactory(const QString& handler);
TaskAction taskAction(const QString& handler);

// The one place where the windows of the program are registered.
void registerInstalledWindows();


} // namespace zorvik

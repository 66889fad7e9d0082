#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QSplitter;
class QTimer;
class QToolBar;
class QTreeWidget;

namespace zorvik {

class BackgroundArea;

// The main window: menus, toolbar, side bar and function keys all run the
// tasks of the task table; the lending and return desks open inside it.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // AfterLoginShown: the menus, toolbar, side bar and status bar are built
    // once the login is on the screen (at the latest when it is accepted),
    // so that the program's start does not wait for them.
    enum class Build { Now, AfterLoginShown };
    explicit TfrmMain(QWidget* parent = nullptr, Build when = Build::Now);
    ~TfrmMain() override;

    // The first show: the login, then the settings row, the background and
    // the status bar, then the window maximised. Returns false when the login
    // was not accepted (the program is ending).
    bool startSession();

    // The one handler of every task: right, flags, window. False when the
    // task was refused or is unknown.
    bool runTask(const QString& handler);

    // The open desk of a task, if any.
    QWidget* desk(const QString& handler) const;
    QMdiArea* mdiArea() const { return mdi_; }
    QString panelText(int panel) const;
    QString backgroundPath() const; // the file shown, empty for none
    bool hasBackground() const;

    // Lock screen, change of operator, help: the main window's own tasks.
    void lockScreen();
    void changeOperator();
    void showHelp();
    // A second start asked this instance to come to the front.
    void bringToFront();

    // Panels 0, 2 and 3; the lunar date only at the first show.
    void writeStatusPanels(bool withCalendar);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void build();
    void buildMenus();
    void buildToolBar();
    void buildSideBar();
    void buildStatusBar();
    void readSettingsView();
    void offerExitBackup();
    void openDesk(const QString& handler);
    void FormClose();

    QMdiArea* mdi_ = nullptr;
    BackgroundArea* background_ = nullptr;
    QSplitter* RzSPMain = nullptr;
    QTreeWidget* RzGroupBar1 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QLabel* panels_[6] = {};
    QTimer* Timer1 = nullptr;
    QHash<QString, QPointer<QMdiSubWindow>> desks_;
    bool closing_ = false;
    bool built_ = false;
};

// The application's main window while the program runs.
inline TfrmMain* frmMain = nullptr;

} // namespace zorvik

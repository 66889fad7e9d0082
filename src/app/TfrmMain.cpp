/*
 * Runs the main window: it takes the operator through the login, builds the frame around the area
 * of the desks, starts tasks and ends the program. Menus, tool buttons and the side bar are built
 * from tables whose entries carry a handler name, and choosing a command there ends in runTask,
 * which checks the right and then opens a dialog or a desk or runs an action. The status panels
 * exist only after build(), which startSession makes sure has run before it fills them. On
 * closing, the backup is offered first, while the database is still connected.
 */
#include "app/TfrmMain.h"

#include "app/DataBackup.h"
#include "app/SystemParameters.h"
#include "shared/TDM.h"
#include "app/Tfrmlikai.h"
#include "app/Tfrmlogin.h"
#include "app/Tfrmrelogin.h"
#include "app/ui/ChildMnemonics.h"
#include "app/ui/MainTasks.h"
#include "app/ui/MainWindowLink.h"
#include "app/ui/TaskIcons.h"
#include "shared/Environment.h"
#include "shared/Hourglass.h"
#include "shared/LunarCalendar.h"
#include "shared/state.h"
#include "shared/ui/DesktopOpen.h"
#include "shared/ui/InactiveWindowKeys.h"
#include "shared/ui/OpeningKeys.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/ProgramEnd.h"
#include "shared/ui/RightCheck.h"
#include "shared/ui/WorkWithBar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <utility>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <memory>

namespace zorvik {

namespace {

// The one place the status bar asks for the lunar date; a date outside the
// calendar data gives the solar date alone.
QString lunarDateText(const QDate& d) { return LunarText(d); }

QString weekdayName(const QDate& d)
{
    // Qt counts Monday as 1 and Sunday as 7; the remainder by 7 turns Sunday into 0, the first
    // entry, and leaves the other days at their own number.
    static const char* names[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    return QString::fromUtf8(names[d.dayOfWeek() % 7]);
}

QString longDate(const QDate& d) { return d.toString(QStringLiteral("yyyy年M月d日")); }

const QString kProgramCaption = QStringLiteral("岚舟图书管理系统 V2.0");

// The splitter bar of the side bar: dragging changes the width, a click on
// its middle part hides or shows the side bar.
class SizePanelHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        pressPos_ = e->position().toPoint();
        QSplitterHandle::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QSplitterHandle::mouseReleaseEvent(e);
        const QPoint p = e->position().toPoint();
        const bool click = (p - pressPos_).manhattanLength() < 3;
        // Only the middle third reacts: on a bar 600 pixels high, y from 201 to 399. paintEvent
        // draws its grip over the same thirds, so change both together.
        if (click && p.y() > height() / 3 && p.y() < height() * 2 / 3)
            toggle();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const int top = height() / 3, bottom = height() * 2 / 3;
        p.fillRect(QRect(1, top, width() - 2, bottom - top), palette().mid());
        p.setPen(palette().light().color());
        for (int y = top + 6; y < bottom - 6; y += 5)
            p.drawPoint(width() / 2, y);
    }

private:
    // Hides the side bar by giving its width to the other pane, or brings it back at the width it
    // had. The total stays the same: {197, 900} becomes {0, 1097} and then {197, 900} again. It
    // counts on the splitter having exactly two panes.
    void toggle()
    {
        QSplitter* s = splitter();
        QList<int> sizes = s->sizes();
        const int total = sizes[0] + sizes[1];
        if (sizes[0] > 0) {
            saved_ = sizes[0];
            s->setSizes({0, total});
        } else {
            s->setSizes({saved_, total - saved_});
        }
    }
    QPoint pressPos_;
    // The width used when the bar is shown before any hiding has stored one; the same as the first
    // size set in buildSideBar.
    int saved_ = 197;
};

// Exists only to supply the clickable handle: QSplitter calls createHandle() for the bars between
// its panes.
class SizePanel : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle* createHandle() override { return new SizePanelHandle(orientation(), this); }
};

// The desk and its frame, smaller by what its lists gave up along one axis;
// a desk of fixed size keeps being fixed, at its new size.
void shrinkDesk(QMdiSubWindow* sub, Qt::Orientation axis, int given)
{
    QWidget* desk = sub->widget();
    const QSize less = axis == Qt::Horizontal ? QSize(given, 0) : QSize(0, given);
    // Equal minimum and maximum mean a fixed size. A plain resize could not go below that minimum,
    // so the fixed size itself has to be set anew.
    const bool fixed = axis == Qt::Horizontal ? desk->minimumWidth() == desk->maximumWidth()
                                              : desk->minimumHeight() == desk->maximumHeight();
    const QSize size = desk->size() - less;
    if (fixed && axis == Qt::Horizontal)
        desk->setFixedWidth(size.width());
    else if (fixed)
        desk->setFixedHeight(size.height());
    else
        desk->resize(size);
    // The frame shrinks by the same amount as the desk, which keeps its borders and title bar as
    // they were.
    sub->resize(sub->size() - less);
}

// A desk wider than the client area (the return desk's nine columns at
// 1280 × 800 beside the group bar) gives the difference up from its lists'
// widest columns, titles before numbers, down to one level: otherwise its
// buttons and the fine's columns would lie beyond the area's edge.
void fitDeskWidth(QMdiSubWindow* sub, int areaWidth)
{
    const int excess = sub->width() - areaWidth;
    QWidget* desk = sub->widget();
    if (excess <= 0 || !desk)
        return;
    constexpr int kNarrowest = 60;
    int given = 0;
    // The lists give in turn: the next one is touched only when the columns of those before it are
    // all down to the narrowest width and some excess is left.
    for (QTreeWidget* list : desk->findChildren<QTreeWidget*>()) {
        if (given == excess)
            break;
        QList<int> widths;
        for (int c = 0; c < list->columnCount(); ++c)
            widths << list->columnWidth(c);
        int taken = 0;
        while (taken < excess - given) {
            const int widest = *std::max_element(widths.cbegin(), widths.cend());
            if (widest <= kNarrowest)
                break;
            // The next lower width among the columns, but at least the narrowest, is how far the
            // widest may sink before others join in. With widths 200, 150 and 60 and an excess of
            // 70, the first column gives 50 down to 150, then the first two give 10 each, which
            // leaves 140, 140 and 60.
            int next = kNarrowest;
            for (const int w : widths)
                if (w < widest)
                    next = std::max(next, w);
            // One pixel at a time from each of the widest columns, so they
            // meet at one width rather than the first one giving up all.
            for (int& w : widths)
                if (w == widest && taken < excess - given && w > next) {
                    --w;
                    ++taken;
                }
        }
        if (taken == 0)
            continue;
        for (int c = 0; c < widths.size(); ++c)
            list->setColumnWidth(c, widths[c]);
        // Without a lower minimum the list would still claim its old width and the desk could not
        // become narrower.
        list->setMinimumWidth(std::max(0, list->minimumWidth() - taken));
        given += taken;
    }
    // Only what the lists really gave is taken off, so a desk whose columns are all narrow may
    // stay wider than the area.
    if (given > 0)
        shrinkDesk(sub, Qt::Horizontal, given);
}

// A desk taller than the client area (a 1280 × 800 screen under a window
// manager's title bar) gives the difference up from its lists, which scroll
// anyway, down to a few rows each: otherwise the area's scroll bar would show
// and its buttons lie below the edge.
void fitDeskHeight(QMdiSubWindow* sub, int areaHeight)
{
    const int excess = sub->height() - areaHeight;
    QWidget* desk = sub->widget();
    if (excess <= 0 || !desk)
        return;
    constexpr int kFewRows = 120;
    int given = 0;
    for (QAbstractItemView* list : desk->findChildren<QAbstractItemView*>()) {
        // What a list can give is its minimum height above 120, not its present height. With an
        // excess of 100 and minimums of 180 and 200, the first list gives 60 and the second the
        // remaining 40; a list at or below 120 is passed over.
        const int give = std::min(excess - given, list->minimumHeight() - kFewRows);
        if (give <= 0)
            continue;
        list->setMinimumHeight(list->minimumHeight() - give);
        given += give;
        if (given == excess)
            break;
    }
    if (given > 0)
        shrinkDesk(sub, Qt::Vertical, given);
}

} // namespace

// The area of the child windows, with the background picture stretched over it.
class BackgroundArea : public QMdiArea {
public:
    using QMdiArea::QMdiArea;
    // Dropping the scaled copy makes the next paint derive it from the new picture; otherwise a
    // picture set at an unchanged window size would not show. The path is kept only together with
    // a picture that loaded.
    void setPicture(const QPixmap& pm, const QString& path)
    {
        picture_ = pm;
        scaled_ = QPixmap();
        path_ = pm.isNull() ? QString() : path;
        viewport()->update();
    }
    QString path() const { return path_; }
    bool hasPicture() const { return !picture_.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(viewport());
        const QRect r = viewport()->rect();
        // The plain colour is painted first, so the area is filled even without a picture.
        p.fillRect(r, QColor(0x5d, 0x7f, 0xa3));
        if (picture_.isNull())
            return;
        // Stretched over the whole client area, as the picture option says.
        if (scaled_.size() != r.size())
            scaled_ = picture_.scaled(r.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        p.drawPixmap(r.topLeft(), scaled_);
    }

private:
    // The picture in its own size. Scaling starts from it after each change of size, so repeated
    // resizing does not blur the result further; scaled_ only saves the work between paints of
    // equal size.
    QPixmap picture_;
    mutable QPixmap scaled_;
    QString path_;
};

namespace {

// Runs `then` once, after the watched window's first paint has ended.
class AfterFirstPaint : public QObject {
public:
    // The window is the parent, so this object goes with it. The context decides whether the call
    // still happens: if it is destroyed before the timer fires, `then` is dropped.
    AfterFirstPaint(QWidget* window, QObject* context, std::function<void()> then)
        : QObject(window), context_(context), then_(std::move(then))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && then_) {
            o->removeEventFilter(this);
            // The paint event is still to be handled at this point, so the call is put off to the
            // next turn of the event loop. The exchange empties then_, which keeps a second paint
            // from starting it again.
            QTimer::singleShot(0, context_, std::exchange(then_, {}));
        }
        return false;
    }

private:
    QObject* context_;
    std::function<void()> then_;
};

} // namespace

// Creates just the window and the desk area. Unless Build::Now is asked for, menus, bars and
// status panels wait for build(), which startSession calls.
TfrmMain::TfrmMain(QWidget* parent, Build when) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kProgramCaption);
    setWindowIcon(taskIcon(QStringLiteral("books")));
    resize(1024, 720);

    // background_ and mdi_ are the same object. It has no parent until buildSideBar puts it into
    // the splitter.
    background_ = new BackgroundArea;
    background_->setObjectName(QStringLiteral("Image1"));
    mdi_ = background_;
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    new ChildMnemonics(mdi_);
    new InactiveWindowKeys(this);
    if (when == Build::Now)
        build();
}

void TfrmMain::build()
{
    // The call may come from the constructor, from the timer behind the login's first paint and
    // from startSession; only the first one does the work.
    if (built_)
        return;
    built_ = true;
    buildMenus();
    buildToolBar();
    buildSideBar();
    buildStatusBar();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this,
            [this] { panels_[4]->setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))); });
    // Fills the clock at once; the timer's first tick comes a second later. The labels come from
    // buildStatusBar, so that has to run before this.
    panels_[4]->setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
    Timer1->start();

    // The settings window changes the caption and the picture at once.
    MainWindowLink::setCaption = [this](const QString& caption) {
        setWindowTitle(caption.isEmpty() ? kProgramCaption : caption);
    };
    MainWindowLink::setLibraryName = [this](const QString& name) { panels_[1]->setText(name); };
    MainWindowLink::setBackground = [this](const QImage& image) {
        // The image comes without a file, so the path is empty until the settings are read again.
        background_->setPicture(QPixmap::fromImage(image), QString());
    };
}

TfrmMain::~TfrmMain()
{
    // These callbacks hold a pointer to this window and would outlive it, so they are emptied
    // here.
    MainWindowLink::setCaption = {};
    MainWindowLink::setLibraryName = {};
    MainWindowLink::setBackground = {};
    // Another main window may have taken the global pointer since; only our own is cleared.
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::buildMenus()
{
    QHash<QString, QMenu*> menus;
    // All top menus are made first, so their order follows mainMenus() and not the order in which
    // tasks mention them.
    for (const QString& caption : mainMenus())
        menus.insert(caption, menuBar()->addMenu(caption));
    QHash<QString, QMenu*> submenus;
    for (const MainTask& t : mainTasks()) {
        QMenu* menu = menus.value(t.menu);
        if (t.separatorBefore)
            menu->addSeparator();
        if (!t.submenu.isEmpty()) {
            // The key joins menu and submenu caption, so the same submenu caption under two menus
            // gives two submenus. The reference lets the first task create the entry, with its
            // icon, and later tasks find it.
            QMenu*& sub = submenus[t.menu + t.submenu];
            if (!sub) {
                sub = menu->addMenu(t.submenu);
                sub->setIcon(taskIconForHandler(t.handler));
            }
            menu = sub;
        }
        QAction* a = menu->addAction(taskIconForHandler(t.handler), t.caption);
        QString name = t.handler;
        // Cuts five characters whatever they are, so each handler in the table has to end in
        // "Click": "AboutClick" would name the action "About".
        name.chop(5); // "Click"
        a->setObjectName(name);
        if (!t.key.isEmpty())
            a->setShortcut(t.key);
        const QString handler = t.handler;
        connect(a, &QAction::triggered, this, [this, handler] { runTask(handler); });
    }
}

void TfrmMain::buildToolBar()
{
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    QToolBar* bar = ToolBar1;
    for (const ToolButtonDef& def : toolButtons()) {
        // Repeated for each button because `bar` changes at a row break; that way the second row
        // gets the same settings with its first button.
        for (QToolBar* b : {bar})
            b->setMovable(false), b->setIconSize(QSize(28, 28)), b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        auto* button = new QToolButton;
        button->setObjectName(def.name);
        button->setText(def.caption);
        button->setToolTip(def.hint);
        button->setStatusTip(def.hint);
        button->setIcon(taskIcon(def.icon));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setMinimumSize(62, 52);
        // A button with a drop-down list only opens its menu, and the items carry the handlers;
        // the button's own handler is connected only when there is no list.
        if (def.dropDown.empty()) {
            const QString handler = def.handler;
            connect(button, &QToolButton::clicked, this, [this, handler] { runTask(handler); });
        } else {
            auto* pop = new QMenu(button);
            pop->setObjectName(def.popupName);
            for (const ToolDropItem& item : def.dropDown) {
                QAction* a = pop->addAction(taskIconForHandler(item.handler), item.caption);
                const QString handler = item.handler;
                connect(a, &QAction::triggered, this, [this, handler] { runTask(handler); });
            }
            button->setMenu(pop);
            button->setPopupMode(QToolButton::InstantPopup);
        }
        bar->addWidget(button);
        // Later buttons go to a new bar on the next row. ToolBar1 keeps pointing to the first row,
        // whose height openDesk uses.
        if (def.rowBreakAfter) {
            addToolBarBreak();
            bar = addToolBar(QStringLiteral("ToolBar1Row2"));
            bar->setObjectName(QStringLiteral("ToolBar1Row2"));
        }
    }
}

void TfrmMain::buildSideBar()
{
    RzGroupBar1 = new QTreeWidget;
    RzGroupBar1->setObjectName(QStringLiteral("RzGroupBar1"));
    RzGroupBar1->setHeaderHidden(true);
    RzGroupBar1->setRootIsDecorated(false);
    RzGroupBar1->setIndentation(10);
    RzGroupBar1->setIconSize(QSize(20, 20));
    // A click here must not take the keyboard focus from the desk in use.
    RzGroupBar1->setFocusPolicy(Qt::NoFocus);
    RzGroupBar1->setStyleSheet(QStringLiteral(
        "QTreeWidget { background: #eef3f9; border: none; }"
        "QTreeWidget::item { padding: 3px 2px; }"
        "QTreeWidget::item:hover { background: #d5e4f5; }"));
    QFont groupFont = RzGroupBar1->font();
    groupFont.setBold(true);
    for (const SideGroup& g : sideGroups()) {
        auto* group = new QTreeWidgetItem(RzGroupBar1, {g.caption});
        group->setData(0, Qt::UserRole + 1, g.name);
        group->setFont(0, groupFont);
        group->setForeground(0, Qt::white);
        group->setBackground(0, QColor(0x2f, 0x5f, 0x98));
        group->setFlags(Qt::ItemIsEnabled);
        group->setSizeHint(0, QSize(0, 28));
        for (const SideItem& it : g.items) {
            auto* child = new QTreeWidgetItem(group, {it.caption});
            // Only the items under a group store a handler in this role. The click handler below
            // relies on it: an empty value means a group heading, which folds or unfolds instead
            // of starting a task.
            child->setData(0, Qt::UserRole, it.handler);
            child->setIcon(0, taskIconForHandler(it.handler));
            child->setFlags(Qt::ItemIsEnabled);
        }
        group->setExpanded(true);
    }
    connect(RzGroupBar1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const QString handler = item->data(0, Qt::UserRole).toString();
        if (handler.isEmpty())
            item->setExpanded(!item->isExpanded());
        else
            runTask(handler);
    });

    RzSPMain = new SizePanel(Qt::Horizontal);
    RzSPMain->setObjectName(QStringLiteral("RzSPMain"));
    RzSPMain->setHandleWidth(8);
    RzSPMain->setChildrenCollapsible(true);
    RzSPMain->addWidget(RzGroupBar1);
    RzSPMain->addWidget(mdi_);
    // When the window grows, the extra width goes to the desk area and not to the side bar.
    RzSPMain->setStretchFactor(1, 1);
    RzSPMain->setSizes({197, 900});
    // Handle 0 of a QSplitter is never visible; handle 1 is the bar between the two panes.
    RzSPMain->handle(1)->setToolTip(QStringLiteral("点击中段隐藏，移动可以调整宽度"));
    setCentralWidget(RzSPMain);
}

// Panels by index: 0 operator, 1 library name, 2 date, 3 weekday, 4 clock. Other methods write to
// them by these numbers. Panel 1 alone stretches.
void TfrmMain::buildStatusBar()
{
    static const int widths[6] = {180, 380, 300, 90, 90, 90};
    auto* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(true);
    for (int i = 0; i < 6; ++i) {
        auto* l = new QLabel;
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setMinimumWidth(widths[i]);
        l->setAlignment(i == 0 || i == 5 ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
        l->setFrameStyle(QFrame::Panel | (i == 0 ? QFrame::Raised : QFrame::Sunken));
        l->setContentsMargins(4, 0, 4, 0);
        panels_[i] = l;
        bar->addPermanentWidget(l, i == 1 ? 1 : 0);
    }
}

QString TfrmMain::panelText(int panel) const
{
    // An index outside 0 to 5 gives an empty text; a valid one needs build() to have run.
    return panel >= 0 && panel < 6 ? panels_[panel]->text() : QString();
}

QString TfrmMain::backgroundPath() const { return background_->path(); }
bool TfrmMain::hasBackground() const { return background_->hasPicture(); }

// With the calendar, as after the login, the date is written out with the lunar date where there
// is one. Without it, as after a change of operator, the plain form such as 2024-03-05 takes its
// place.
void TfrmMain::writeStatusPanels(bool withCalendar)
{
    const QDate d = today();
    panels_[0]->setText(QStringLiteral("当前操作员：") + CurrentOperator);
    if (withCalendar) {
        QString text = QStringLiteral("公历：") + longDate(d);
        const QString lunar = lunarDateText(d);
        if (!lunar.isEmpty())
            text += QStringLiteral("  农历：") + lunar;
        panels_[2]->setText(text);
    } else {
        panels_[2]->setText(d.toString(QStringLiteral("yyyy-MM-dd")));
    }
    panels_[3]->setText(weekdayName(d));
}

// Returns true when the program may go on. False means that the database did not open or the login
// was not accepted, and the main window is then not shown by this method.
bool TfrmMain::startSession()
{
    if (FromLockScreen)
        return true;
    Tfrmlogin login(this);
    // The login is built while the database opens and shown once it has
    // opened, so that its first paint already lists the operators. A failed
    // opening has said why and ends the program.
    if (DM && DM->openPending() && !DM->waitForOpen())
        return false;
    if (!built_) {
        // Built once the login has been painted, while the operator types.
        new AfterFirstPaint(&login, this, [this] { build(); });
    }
    runModal(&login);
    if (!login.loginAccepted())
        return false;
    // Does nothing if the timer has built the window already; it is needed when the login ended
    // before that. The two calls after it write to the panels and rely on it.
    build();
    readSettingsView();
    writeStatusPanels(true);
    // Also fills the screen where no window manager maximises it.
    if (QScreen* s = screen())
        setGeometry(s->availableGeometry());
    showMaximized();
    // Without a window manager nothing else gives it the keyboard after the
    // login: its keys and the first scan would go nowhere until a click.
    raise();
    activateWindow();
    return true;
}

// Takes picture, caption and library name from the settings row. If reading fails, the message is
// shown and the row stays empty, which leads to the default picture, the program's own caption and
// an empty library name.
void TfrmMain::readSettingsView()
{
    QVariantMap row;
    {
        Hourglass wait;
        try {
            row = DM->FDTable1.readSettings();
        } catch (const DbError& e) {
            error(this, e.text());
        }
    }
    // The qualifier is needed: inside the class the plain name finds the member backgroundPath(),
    // which takes no argument and hides the free function.
    const QString path = zorvik::backgroundPath(row.value(QStringLiteral("picpath")).toString());
    QPixmap pm;
    if (QFileInfo(path).isFile())
        pm.load(path);
    background_->setPicture(pm, path);
    const QString title = row.value(QStringLiteral("title")).toString();
    setWindowTitle(title.isEmpty() ? kProgramCaption : title);
    panels_[1]->setText(row.value(QStringLiteral("tsgmc")).toString());
}

// False means an unknown handler or a refused right. True means the request was dealt with, even
// if that was only the message that the task is not installed.
bool TfrmMain::runTask(const QString& handler)
{
    const MainTask* t = findTask(handler);
    if (!t)
        return false;
    if (!t->right.isEmpty() && !checkRight(this, t->right))
        return false;
    // Comes after the right check, so a refused task leaves the flags untouched, and before the
    // window is made, so it starts with them reset.
    if (t->resetFlags)
        t->resetFlags();
    switch (t->kind) {
    case TaskKind::Modal:
        if (DialogFactory make = dialogFactory(handler)) {
            OpeningKeys keys(this); // a scan sent right after the command
            std::unique_ptr<QDialog> dlg(make(this));
            if (dlg) {
                keys.openedIn(dlg.get());
                runModal(dlg.get());
            }
            return true;
        }
        // A missing factory leaves the switch and reaches the message below, as it does for desks
        // and actions.
        break;
    case TaskKind::Desk:
        if (deskFactory(handler)) {
            openDesk(handler);
            return true;
        }
        break;
    case TaskKind::Action:
        if (TaskAction act = taskAction(handler)) {
            act(*this);
            return true;
        }
        break;
    }
    info(this, notInstalledText(), QStringLiteral("提示"));
    return true;
}

// Keeps one desk per handler: a second request brings the open one forward, restoring it if
// minimized. The factory must exist, which runTask has checked before calling.
void TfrmMain::openDesk(const QString& handler)
{
    if (QMdiSubWindow* open = desks_.value(handler)) {
        if (open->isMinimized())
            open->showNormal();
        mdi_->setActiveSubWindow(open);
        open->raise();
        return;
    }
    QWidget* w = deskFactory(handler)();
    if (!w)
        return;
    w->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = mdi_->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(taskIconForHandler(handler));
    // The desk closing itself frees its frame too, so the next request makes a new one.
    connect(w, &QObject::destroyed, sub, [sub] { sub->close(); });
    // Brings the frame to its natural size first, since the two fitting steps compare that size
    // with the area.
    sub->adjustSize();
    // Before the area is shown, its viewport has no useful size to fit into, so both the fitting
    // and the moved position are skipped.
    if (mdi_->isVisible()) {
        fitDeskWidth(sub, mdi_->viewport()->width());
        fitDeskHeight(sub, mdi_->viewport()->height());
    }
    // The standard place counts the first tool bar row alone; it is moved
    // where the whole window, buttons included, shows in the area.
    const int toolbarHeight = ToolBar1->isVisible() ? ToolBar1->height() : ToolBar1->sizeHint().height();
    // With a side bar of 197 and a tool bar of 80 pixels this gives the point (297, 160).
    const QPoint standard(RzGroupBar1->width() + 100, toolbarHeight + 80);
    sub->move(mdi_->isVisible() ? fittedChildPosition(standard, sub->size(), mdi_->viewport()->size()) : standard);
    sub->show();
    mdi_->setActiveSubWindow(sub);
    desks_.insert(handler, sub);
}

QWidget* TfrmMain::desk(const QString& handler) const
{
    QMdiSubWindow* sub = desks_.value(handler);
    return sub ? sub->widget() : nullptr;
}

// The main window is hidden before the lock appears and returns only when the dialog was accepted
// and also reports unlocked; after another result it stays hidden.
void TfrmMain::lockScreen()
{
    hide();
    Tfrmlikai lock(this);
    const int r = runModal(&lock);
    if (r == QDialog::Accepted && lock.unlocked()) {
        show();
        raise();
        activateWindow();
    }
}

void TfrmMain::changeOperator()
{
    Tfrmrelogin dlg(this);
    runModal(&dlg);
    // After a cancelled dialog the panels keep the present operator.
    if (dlg.loginAccepted())
        writeStatusPanels(false);
}

void TfrmMain::showHelp()
{
    const QString path = programPath(QStringLiteral("help.html"));
    if (!QFileInfo(path).isFile()) {
        warn(this, QStringLiteral("没有找到帮助文件“%1”，请重新安装软件！").arg(path), QStringLiteral("提示"));
        return;
    }
    if (!openWithDesktop(QUrl::fromLocalFile(path)))
        warn(this, QStringLiteral("无法打开帮助文件“%1”，请检查系统是否安装了网页浏览器。").arg(path),
             QStringLiteral("提示"));
}

void TfrmMain::bringToFront()
{
    // While the login or the lock screen is up, that window comes forward;
    // a hidden (locked) main window stays hidden.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
        return;
    }
    if (!isVisible())
        return;
    // Removes only the minimized flag, so a maximized window comes back maximized.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TfrmMain::closeEvent(QCloseEvent* e)
{
    // Once the exit is settled, a further close event is accepted without asking or offering the
    // backup again.
    if (closing_) {
        e->accept();
        return;
    }
    if (!ask(this, QStringLiteral("确定要退出 岚舟图书管理系统 吗？"), QStringLiteral("提示"))) {
        e->ignore();
        return;
    }
    // Has to come before FormClose, which disconnects the database the copy is made from.
    offerExitBackup();
    closing_ = true;
    e->accept();
    FormClose();
}

// Nothing here stops the exit: a missing connection, a failed read, a declined question or a
// failed backup just returns to closeEvent, which goes on closing.
void TfrmMain::offerExitBackup()
{
    if (!DM || !DM->connected())
        return;
    QVariantMap row;
    try {
        row = DM->FDTable1.readSettings();
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    if (!row.value(QStringLiteral("back_hint")).toBool())
        return;
    const QString folder = exitBackupFolder(row.value(QStringLiteral("backpath")).toString());
    if (!ask(this, QStringLiteral("您确实要备份数据吗？备份数据将存放在\r\r〖") + folder + QStringLiteral("〗中！"),
             QStringLiteral("提示")))
        return;
    QString file;
    const QDate day = today();
    try {
        // A large library takes minutes to copy and check: the copy runs off
        // the interface thread, as in the backup window, so the window keeps
        // painting and its bar moves while the program waits to end.
        runWithBar(this, QStringLiteral("退出备份提示"), QStringLiteral("正在备份数据，请稍候……"), 100,
                   [&file, &folder, day](const WorkStep& step) {
                       int shown = -1;
                       file = backupIntoFolder(*DM, folder, day, [&step, &shown](qint64 done, qint64 total) {
                           if (total <= 0)
                               return;
                           // Held at 99, so the bar does not look finished while work remains: 50
                           // of 200 gives 25, and 200 of 200 gives 99. The step is reported only
                           // when the whole percent changes, not for every call.
                           const int percent = int(std::min<qint64>(99, done * 100 / total));
                           if (percent != shown)
                               step(percent);
                           shown = percent;
                       });
                   });
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    showMessage(this, QStringLiteral("数据已成功备份为〖") + file + QStringLiteral("〗文件！"),
                QStringLiteral("退出备份提示"), QMessageBox::Information);
}

// The database is let go before the program is told to end with exit code 0.
void TfrmMain::FormClose()
{
    if (DM)
        DM->disconnect();
    endProgram(0);
}

} // namespace zorvik

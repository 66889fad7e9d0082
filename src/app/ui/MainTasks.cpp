/*
 * Holds the fixed tables behind the main window's menus, tool buttons and side groups, and a
 * registry of what each task opens. The handler name ties them together: a button or side item
 * names a handler, findTask gives its menu row with right, kind and reset, and the registry gives
 * the factory or action. The tables are built on first use and never change afterwards, while the
 * registry is filled at run time, by registerInstalledWindows among others. Registration has to
 * come before a lookup that is meant to find something.
 */
#include "app/ui/MainTasks.h"

#include "shared/state.h"

#include <QHash>

namespace zorvik {

namespace {

// The title serves both as the text shown and as the value in MainTask::menu, and mainMenus()
// lists the same constants, so rows and menus compare equal. These strings are set up during
// static initialisation, so mainTasks() and mainMenus() must not be called from another file's
// static initialiser.
const QString kSystem = QStringLiteral("系统管理(&S)");
const QString kSettings = QStringLiteral("系统设置(&S)");
const QString kData = QStringLiteral("数据管理(&M)");
// The letter after & is the Alt key of the menu. ChildMnemonics gives an Alt letter to the active
// child window first, so a letter that a desk also carries on a control does not open the menu
// while that desk has the focus.
const QString kDesk = QStringLiteral("基本业务(&O)");
const QString kView = QStringLiteral("数据查询(&V)");
const QString kToday = QStringLiteral("今日信息(&T)");
const QString kStats = QStringLiteral("统计排名(&I)");
const QString kMaint = QStringLiteral("数据维护(&D)");
const QString kHelp = QStringLiteral("帮助(&H)");

// Captions are read as UTF-8 and may hold Chinese text; handler and right are read as Latin-1 and
// must stay plain ASCII. Without a reset argument resetFlags is an empty std::function, which
// throws when called, so it has to be tested before use.
MainTask task(const QString& menu, const char* caption, const char* handler, const char* right,
              TaskKind kind = TaskKind::Modal, std::function<void()> reset = {})
{
    // Key, submenu and separator keep the defaults of MainTask here; keyed, under and
    // afterSeparator fill them in around this call.
    MainTask t;
    t.menu = menu;
    t.caption = QString::fromUtf8(caption);
    t.handler = QString::fromLatin1(handler);
    t.right = QString::fromLatin1(right);
    t.kind = kind;
    t.resetFlags = std::move(reset);
    return t;
}

// Takes the task by value and returns it, as under and afterSeparator do, so the wrappers can be
// nested in any order: afterSeparator(keyed(task(...), Qt::Key_F5)) yields one row with both a key
// and a separator.
MainTask keyed(MainTask t, const QKeySequence& key)
{
    t.key = key;
    return t;
}

// Only the equal text links the rows of a submenu. The two operator rows both pass 操作员管理(&M); a
// difference of one character would make them name two different submenus.
MainTask under(MainTask t, const char* submenu)
{
    t.submenu = QString::fromUtf8(submenu);
    return t;
}

// The mark sits on the row below the line, so moving or deleting that row takes its separator
// along.
MainTask afterSeparator(MainTask t)
{
    t.separatorBefore = true;
    return t;
}

// Lists the rows menu by menu, in the order of mainMenus(). Each handler should appear once,
// because findTask stops at the first match and would never reach a second row. The reset lambdas
// only assign shared flags when they are called; building the table changes no flag.
std::vector<MainTask> buildTasks()
{
    // Modal is already the default kind, but a row with a reset has to spell it out, since reset
    // is the parameter after kind.
    const auto modal = TaskKind::Modal;
    const auto desk = TaskKind::Desk;
    const auto action = TaskKind::Action;
    // The rows of a braced list are copied into the vector, so MainTask must stay copyable. The
    // cost arises once, as mainTasks() keeps the result.
    return {
        task(kSystem, "暂时离开(&L)", "Menu_system_likaiClick", "", action),
        task(kSystem, "更换操作员(&R)", "Menu_system_reloginClick", "", action),
        afterSeparator(task(kSystem, "修改口令(&P)", "Menu_system_passeditClick", "xtgl_pwd_edit")),
        under(task(kSystem, "添加或删除操作员(&A)", "Menu_system_czy_add_editClick", "xtgl_user_add"), "操作员管理(&M)"),
        under(task(kSystem, "设置操作员权限(&Q)", "Menu_system_czy_quanxianClick", "xtgl_user_quxian"), "操作员管理(&M)"),
        task(kSystem, "系统参数(&C)", "Menu_system_xtcs_setClick", "xtgl_setxtcs"),
        afterSeparator(task(kSystem, "退出系统(&X)", "Menu_system_exitClick", "", action)),

        task(kSettings, "书架设置(&P)", "Menu_stsz_placeClick", "set_place", modal,
             [] { PlaceForBookEdit = PlaceForQikanEdit = false; }),
        task(kSettings, "书籍开本设置(&K)", "Menu_stsz_kaibenClick", "set_kaiben", modal,
             [] { KaibenForBookEdit = KaibenForQikanEdit = false; }),
        task(kSettings, "书籍语种设置(&L)", "Menu_stsz_languageClick", "set_yuzhong", modal,
             [] { YuzhongForBookEdit = YuzhongForQikanEdit = false; }),
        task(kSettings, "出版社设置(&Z)", "Menu_stsz_publishClick", "set_publish", modal,
             [] { PublishForBookEdit = PublishForQikanEdit = false; }),
        task(kSettings, "书籍类别设置(&L)", "Menu_stsz_booktypesetClick", "set_booklb", modal,
             [] { BooklbForBookEdit = BooklbForQikanEdit = false; }),
        task(kSettings, "期刊出版周期设置(&Q)", "Menu_stsz_qikanzhouqi_setClick", "set_cbzq", modal,
             [] { ZhouqiForQikanEdit = false; }),
        afterSeparator(task(kSettings, "读者类别设置(&Y)", "Menu_stsz_dzlbClick", "set_dzlb", modal,
                            [] { DzlbForReaderEdit = 0; })),
        task(kSettings, "读者单位或部门设置(&C)", "Menu_stsz_danweiClick", "set_dwbm", modal,
             [] { DzbmForReaderEdit = false; }),

        task(kData, "图书资料管理(&B)", "Menu_base_bookmanageClick", "sjgl_bookmanage"),
        task(kData, "期刊资料管理(&Q)", "Menu_base_qikanmanageClick", "sjgl_qikanmanage"),
        task(kData, "读者资料管理(&M)", "Menu_base_readermanageClick", "sjgl_readermanage"),
        afterSeparator(task(kData, "罚款资料管理(&F)", "Menu_base_fakuanmanageClick", "sjgl_fakuanmanage")),

        keyed(task(kDesk, "图书借阅(&H)", "Menu_base_manage_lentbookClick", "base_lentbook", desk), Qt::Key_F2),
        keyed(task(kDesk, "图书续借(&X)", "Menu_base_manage_xujiebookClick", "base_xujiebook"), Qt::Key_F3),
        keyed(task(kDesk, "图书归还(&B)", "Menu_base_manage_returbookClick", "base_huanbook", desk), Qt::Key_F4),
        afterSeparator(keyed(task(kDesk, "期刊借阅(&K)", "Menu_base_manage_lentqikanClick", "base_lentqikan", desk), Qt::Key_F5)),
        keyed(task(kDesk, "期刊续借(&J)", "Menu_base_manage_xujieqikanClick", "base_xujieqikan"), Qt::Key_F6),
        keyed(task(kDesk, "期刊归还(&Q)", "Menu_base_manage_returqikanClick", "base_huanqikan", desk), Qt::Key_F7),
        afterSeparator(task(kDesk, "图书遗失罚款(&P)", "Menu_base_manage_booklostClick", "base_lostbook", modal,
                            [] { BookLostPrefilled = false; })),
        task(kDesk, "期刊遗失罚款(&P)", "Menu_base_manage_qikanlostClick", "base_lostqikan", modal,
             [] { QikanLostPrefilled = false; }),
        afterSeparator(task(kDesk, "读者充退押金(&K)", "Menu_base_manage_yajinClick", "base_yajin", modal,
                            [] { YajinFromReaderGrid = 0; })),
        task(kDesk, "读者状态设置(&Z)", "Menu_base_manage_zhuangtaiClick", "base_zhuangtai", modal,
             [] { ZhuangtaiFromReaderGrid = 0; }),
        task(kDesk, "读者编号更换(&G)", "Menu_base_manage_changeClick", "base_id_change"),
        task(kDesk, "读者退卡(&L)", "Menu_base_manage_tuikaClick", "base_reader_tuika"),

        task(kView, "图书资料查询(&B)", "Menu_View_AllBookClick", "view_allbook"),
        task(kView, "期刊资料查询(&X)", "Menu_View_AllQikanClick", "view_allqikan"),
        task(kView, "读者资料查询(&M)", "Menu_View_AllReaderClick", "view_allreader"),
        afterSeparator(task(kView, "图书借阅情况查询(&L)", "Menu_View_AllLentBookClick", "view_lentbook", modal,
                            [] { LentBookOneItem = 0; })),
        task(kView, "图书未还超期查询(&L)", "Menu_View_AllLentChaoBookClick", "view_lentbook_chaoqi"),
        task(kView, "期刊借阅情况查询(&A)", "Menu_View_AllLentQikanClick", "view_lentqikan", modal,
             [] { LentQikanOneItem = 0; }),
        task(kView, "期刊未还超期查询(&L)", "Menu_View_AllLentChaoQikanClick", "view_lentqikan_chaoqi"),
        afterSeparator(task(kView, "注销图书资料查询(&Q)", "Menu_View_zhuxiaobookClick", "view_zhuxiaobook")),
        task(kView, "注销期刊资料查询(&K)", "Menu_View_zhuxiaoqikanClick", "view_zhuxiaoqikan"),
        task(kView, "图书遗失情况查询(&O)", "Menu_View_AllLostBookClick", "view_lostbook"),
        task(kView, "期刊遗失情况查询(&K)", "Menu_View_AllLostQikanClick", "view_lostqikan"),
        afterSeparator(task(kView, "读者充退押金查询(&K)", "Menu_View_AllMemberMoneyClick", "view_reader_yajin", modal,
                            [] { YajinOneReader = 0; })),

        task(kToday, "今日新增图书(&C)", "Menu_Today_addbookClick", "today_addbook"),
        task(kToday, "今日新增期刊(&A)", "Menu_Today_addqikanClick", "today_addqikan"),
        task(kToday, "今日新增读者(&M)", "Menu_Today_addreaderClick", "today_addreader"),
        afterSeparator(task(kToday, "今日借出图书(&H)", "Menu_Today_lentbookClick", "today_lentbook")),
        task(kToday, "今日借出期刊(&Q)", "Menu_Today_lentqikanClick", "today_lentqikan"),
        task(kToday, "今日归还图书(&B)", "Menu_Today_huanbookClick", "today_huanbook"),
        task(kToday, "今日归还期刊(&S)", "Menu_Today_huanqikanClick", "today_huanqikan"),
        afterSeparator(task(kToday, "今日遗失图书(&L)", "Menu_Today_lostbookClick", "today_lostbook")),
        task(kToday, "今日遗失期刊(&T)", "Menu_Today_lostqikanClick", "today_lostqikan"),
        task(kToday, "今日注销图书(&N)", "Menu_Today_zhuxiaobookClick", "today_zhuxiaobook"),
        task(kToday, "今日注销期刊(&J)", "Menu_Today_zhuxiaoqikanClick", "today_zhuxiaoqikan"),
        afterSeparator(task(kToday, "今日读者充退押金(&G)", "Menu_Today_reader_yajinClick", "today_reader_yajin")),

        task(kStats, "图书借出次数排名(&C)", "Menu_Index_bookjccsClick", "tongji_book_lentcs"),
        task(kStats, "期刊借出次数排名(&S)", "Menu_Index_qikanjccsClick", "tongji_qikan_lentcs"),
        afterSeparator(task(kStats, "读者累计借阅排名(&W)", "Menu_Index_readerljjsClick", "tongji_reader_ljjs")),
        task(kStats, "读者类别累计借阅排名(&P)", "Menu_Index_readlb_jccsClick", "tongji_readerlb_ljjs"),
        task(kStats, "读者单位或部门累计借阅排名(&D)", "Menu_Index_readerdwbm_jccsClick", "tongji_readerdwbm_ljjs"),
        task(kStats, "读者性别累计借阅排名(&X)", "Menu_Index_readxb_jccsClick", "tongji_readersex_ljjs"),
        afterSeparator(task(kStats, "图书分类统计(&B)", "Menu_Index_bookfltjClick", "tongji_book_fenlei")),
        task(kStats, "期刊分类统计(&Q)", "Menu_Index_qikanfltjClick", "tongji_qikan_fenlei"),

        task(kMaint, "数据备份(&B)", "Menu_data_backupClick", "data_backup"),
        task(kMaint, "数据恢复(&R)", "Menu_data_restoreClick", "data_restore"),
        afterSeparator(task(kMaint, "数据压缩和修复(&Y)", "Menu_data_compressClick", "data_compress", action)),
        task(kMaint, "数据清除(&D)", "Menu_data_deletedataClick", "data_clear"),

        keyed(task(kHelp, "使用说明", "Menu_help_helpClick", "", action), Qt::Key_F1),
        afterSeparator(task(kHelp, "关于(&A)", "Menu_help_aboutClick", "")),
    };
}

// A plain button names one task by its handler and stores no right or kind of its own; those stay
// in the task row, so a change there needs no change here.
ToolButtonDef button(const char* name, const char* caption, const char* hint, const char* handler,
                     const char* icon)
{
    ToolButtonDef b;
    b.name = QString::fromLatin1(name);
    b.caption = QString::fromUtf8(caption);
    b.hint = QString::fromUtf8(hint);
    b.handler = QString::fromLatin1(handler);
    b.icon = QString::fromLatin1(icon);
    return b;
}

ToolButtonDef dropDown(const char* name, const char* caption, const char* hint, const char* popup,
                       std::vector<ToolDropItem> items, const char* icon)
{
    // The button itself gets an empty handler, because the tasks hang on the items below it, each
    // with a handler of its own.
    ToolButtonDef b = button(name, caption, hint, "", icon);
    b.popupName = QString::fromLatin1(popup);
    // items was taken by value, so it can be moved into the button without copying the strings
    // again.
    b.dropDown = std::move(items);
    return b;
}

// The braces fill caption first and handler second. Both are QString, so swapping them would still
// compile and give an item that names no task.
ToolDropItem drop(const char* caption, const char* handler)
{
    return {QString::fromUtf8(caption), QString::fromLatin1(handler)};
}

std::vector<ToolButtonDef> buildButtons()
{
    // Kept in a named vector instead of returned directly, so that one button can still be changed
    // by its index below.
    std::vector<ToolButtonDef> b = {
        button("TBtn_LiKai", "暂时离开", "暂时离开系统", "Menu_system_likaiClick", "lock"),
        button("TBtn_LentBook", "图书借阅", "图书借阅", "Menu_base_manage_lentbookClick", "book-out"),
        button("TBtn_XujieBook", "图书续借", "图书续借", "Menu_base_manage_xujiebookClick", "book-renew"),
        button("TBtn_HuanBook", "图书归还", "图书归还", "Menu_base_manage_returbookClick", "book-in"),
        button("TBtn_LentQikan", "期刊借阅", "期刊借阅", "Menu_base_manage_lentqikanClick", "mag-out"),
        button("TBtn_XujieQikan", "期刊续借", "期刊续借", "Menu_base_manage_xujieqikanClick", "mag-renew"),
        button("TBtn_HuanQikan", "期刊归还", "期刊归还", "Menu_base_manage_returqikanClick", "mag-in"),
        button("TBtn_BookMange", "图书管理", "图书资料管理", "Menu_base_bookmanageClick", "books"),
        button("TBtn_QikanMange", "期刊管理", "期刊资料管理", "Menu_base_qikanmanageClick", "mags"),
        button("TBtn_ReaderMange", "读者管理", "读者资料管理", "Menu_base_readermanageClick", "readers"),
        dropDown("TBtn_LentInfo", "借阅查询", "图书期刊借阅查询", "pmPop_LentInfo",
                 {drop("图书借阅情况查询", "Menu_View_AllLentBookClick"),
                  drop("期刊借阅情况查询", "Menu_View_AllLentQikanClick")},
                 "search"),
        dropDown("TBtn_LentChaoInfo", "超期查询", "图书期刊超期查询", "pmPop_ChaoInfo",
                 {drop("图书未还超期查询", "Menu_View_AllLentChaoBookClick"),
                  drop("期刊未还超期查询", "Menu_View_AllLentChaoQikanClick")},
                 "overdue"),
        dropDown("TBtn_ZhuXiaoInfo", "注销查询", "图书期刊注销查询", "pmPop_ZhuXiaoInfo",
                 {drop("注销图书查询", "Menu_View_zhuxiaobookClick"), drop("注销期刊查询", "Menu_View_zhuxiaoqikanClick")},
                 "withdrawn"),
        dropDown("TBtn_LostInfo", "遗失查询", "图书期刊遗失查询", "pmPop_LostInfo",
                 {drop("遗失图书查询", "Menu_View_AllLostBookClick"), drop("遗失期刊查询", "Menu_View_AllLostQikanClick")},
                 "lost"),
        button("TBtn_Backup", "数据备份", "数据备份", "Menu_data_backupClick", "backup"),
        button("TBtn_Help", "使用帮助", "使用说明", "Menu_help_helpClick", "help"),
        button("TBtn_Exit", "退出", "退出系统", "Menu_system_exitClick", "exit"),
    };
    // Indexes count from 0, so b[9] is the tenth button, TBtn_ReaderMange, and the second row
    // starts with TBtn_LentInfo. Adding or removing a button before it shifts the break, and the
    // index has to move with it; operator[] does not check the range.
    b[9].rowBreakAfter = true; // the queries and the rest on the second row
    return b;
}

// Same order as drop: caption, then handler, with nothing but the position to tell the two strings
// apart.
SideItem item(const char* caption, const char* handler)
{
    return {QString::fromUtf8(caption), QString::fromLatin1(handler)};
}

// The captions are written separately from the menu's and may differ: the side shows 读者部门累计借阅排名
// where the menu says 读者单位或部门累计借阅排名. The handler alone links the two, so renaming a menu row
// leaves the side item as it is, while renaming a handler has to be done in every table and at its
// registration.
std::vector<SideGroup> buildGroups()
{
    return {
        {QStringLiteral("sjgl"), QStringLiteral("数据管理"),
         {item("图书资料管理", "Menu_base_bookmanageClick"), item("期刊资料管理", "Menu_base_qikanmanageClick"),
          item("读者资料管理", "Menu_base_readermanageClick"), item("罚款资料管理", "Menu_base_fakuanmanageClick")}},
        {QStringLiteral("jbyw"), QStringLiteral("基本业务"),
         {item("图书借阅", "Menu_base_manage_lentbookClick"), item("图书续借", "Menu_base_manage_xujiebookClick"),
          item("图书归还", "Menu_base_manage_returbookClick"), item("期刊借阅", "Menu_base_manage_lentqikanClick"),
          item("期刊续借", "Menu_base_manage_xujieqikanClick"), item("期刊归还", "Menu_base_manage_returqikanClick"),
          item("图书遗失罚款", "Menu_base_manage_booklostClick"), item("期刊遗失罚款", "Menu_base_manage_qikanlostClick"),
          item("读者充退押金", "Menu_base_manage_yajinClick"), item("读者状态设置", "Menu_base_manage_zhuangtaiClick"),
          item("读者编号更换", "Menu_base_manage_changeClick"), item("读者退卡", "Menu_base_manage_tuikaClick")}},
        {QStringLiteral("sjview"), QStringLiteral("数据查询"),
         {item("图书资料查询", "Menu_View_AllBookClick"), item("期刊资料查询", "Menu_View_AllQikanClick"),
          item("读者资料查询", "Menu_View_AllReaderClick"), item("图书借阅情况查询", "Menu_View_AllLentBookClick"),
          item("图书未还超期查询", "Menu_View_AllLentChaoBookClick"), item("期刊借阅情况查询", "Menu_View_AllLentQikanClick"),
          item("期刊未还超期查询", "Menu_View_AllLentChaoQikanClick"), item("注销图书资料查询", "Menu_View_zhuxiaobookClick"),
          item("注销期刊资料查询", "Menu_View_zhuxiaoqikanClick"), item("图书遗失情况查询", "Menu_View_AllLostBookClick"),
          item("期刊遗失情况查询", "Menu_View_AllLostQikanClick"), item("读者充退押金查询", "Menu_View_AllMemberMoneyClick")}},
        {QStringLiteral("tjpm"), QStringLiteral("统计排名"),
         {item("图书借出次数排名", "Menu_Index_bookjccsClick"), item("期刊借出次数排名", "Menu_Index_qikanjccsClick"),
          item("读者累计借阅排名", "Menu_Index_readerljjsClick"), item("读者类别累计借阅排名", "Menu_Index_readlb_jccsClick"),
          item("读者部门累计借阅排名", "Menu_Index_readerdwbm_jccsClick"), item("读者性别累计借阅排名", "Menu_Index_readxb_jccsClick"),
          item("图书分类统计", "Menu_Index_bookfltjClick"), item("期刊分类统计", "Menu_Index_qikanfltjClick")}},
    };
}

// A handler is in at most one of the three tables. The register functions keep this rule, so
// entries should be added through them and not by inserting directly.
struct Registry {
    QHash<QString, DialogFactory> dialogs;
    QHash<QString, DeskFactory> desks;
    QHash<QString, TaskAction> actions;
};

Registry& registry()
{
    // Created on the first call, so registering works however early it happens. Only this creation
    // is guarded against several threads; later inserts and lookups take no lock and belong on one
    // thread.
    static Registry r;
    return r;
}

} // namespace

const std::vector<MainTask>& mainTasks()
{
    // Built once and const from then on, so references to it and the pointers findTask hands out
    // stay valid until the program's static objects are destroyed.
    static const std::vector<MainTask> tasks = buildTasks();
    return tasks;
}

// Searches the rows from the top for an exact, case-sensitive match. The result points into the
// shared table and must not be deleted.
const MainTask* findTask(const QString& handler)
{
    // The loop variable has to be a reference: with a copy, the returned address would point to a
    // local that is gone after the return.
    for (const MainTask& t : mainTasks())
        if (t.handler == handler)
            return &t;
    // Null means that no menu row has this handler, so callers must test for it. A row and a
    // registration are independent: a handler can be registered without a row, or have a row with
    // nothing registered.
    return nullptr;
}

// Builds a new list on each call. A new menu needs a title constant, rows in buildTasks and a
// place here; rows whose title is not listed here belong to no menu that this function reports.
QStringList mainMenus() { return {kSystem, kSettings, kData, kDesk, kView, kToday, kStats, kMaint, kHelp}; }

const std::vector<ToolButtonDef>& toolButtons()
{
    static const std::vector<ToolButtonDef> b = buildButtons();
    return b;
}

const std::vector<SideGroup>& sideGroups()
{
    // As with the tasks, the groups are built on the first call and callers share that one copy.
    static const std::vector<SideGroup> g = buildGroups();
    return g;
}

void registerDialog(const QString& handler, DialogFactory factory)
{
    // Clears the handler from all three tables first. Without this, a handler that had been a desk
    // and is now registered as a dialog would be found in both, and deskFactory would still hand
    // out the old window.
    unregisterTask(handler);
    registry().dialogs.insert(handler, std::move(factory));
}

void registerDesk(const QString& handler, DeskFactory factory)
{
    // Insert alone would replace only an earlier desk; an earlier dialog or action under this
    // handler goes here.
    unregisterTask(handler);
    registry().desks.insert(handler, std::move(factory));
}

void registerAction(const QString& handler, TaskAction action)
{
    // Actions follow the same rule, so the last registration wins whatever kind the earlier one
    // had.
    unregisterTask(handler);
    registry().actions.insert(handler, std::move(action));
}

// Removing a name that is not there does nothing in QHash, so this is fine for a first
// registration and for repeated calls. The menu row stays; only what it opens is dropped, and
// taskInstalled then answers false.
void unregisterTask(const QString& handler)
{
    registry().dialogs.remove(handler);
    registry().desks.remove(handler);
    registry().actions.remove(handler);
}

bool taskInstalled(const QString& handler)
{
    // Looks only at the names, so an empty factory registered under a handler would also count as
    // installed.
    return registry().dialogs.contains(handler) || registry().desks.contains(handler)
        || registry().actions.contains(handler);
}

// QHash::value gives a default-constructed factory for an unknown handler and adds no entry, so
// ask taskInstalled or test the result before calling it. What comes back is a copy, which stays
// usable even if the handler is registered anew or removed meanwhile. The desk and action lookups
// below behave alike.
DialogFactory dialogFactory(const QString& handler) { return registry().dialogs.value(handler); }
DeskFactory deskFactory(const QString& handler) { return registry().desks.value(handler); }
TaskAction taskAction(const QString& handler) { return registry().actions.value(handler); }

} // namespace zorvik

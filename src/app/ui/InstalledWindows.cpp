// The windows the main window's tasks open. A window that is built is added
// here with one line; a task without an entry says "该功能尚未安装。".

#include "app/TfrmMain.h"
#include "app/Tfrmabout.h"
#include "app/Tfrmdatabackup.h"
#include "app/Tfrmdataclearall.h"
#include "app/Tfrmdatarestore.h"
#include "app/Tfrmsetquanxian.h"
#include "app/Tfrmsetquanxian_add.h"
#include "app/Tfrmsetquanxian_edit.h"
#include "app/Tfrmsetxtcs.h"
#include "app/ui/CompactionTask.h"
#include "app/ui/MainTasks.h"
#include "catalogue/books/Tfrmbookmanage.h"
#include "catalogue/books/Tfrmsetbooklb.h"
#include "catalogue/books/Tfrmsetkaiben.h"
#include "catalogue/books/Tfrmsetplace.h"
#include "catalogue/books/Tfrmsetpublish.h"
#include "catalogue/books/Tfrmsetyuzhong.h"
#include "catalogue/periodicals/Tfrmqikanmanage.h"
#include "catalogue/periodicals/Tfrmqikanzhouqi_set.h"
#include "circulation/Tfrmbooklost.h"
#include "circulation/Tfrmfakuanmanage.h"
#include "circulation/Tfrmlentbook.h"
#include "circulation/Tfrmlentqikan.h"
#include "circulation/Tfrmqikanlost.h"
#include "circulation/ui/RenewalDesk.h"
#include "circulation/ui/ReturnDesk.h"
#include "queries/ui/BrowseWindows.h"
#include "queries/ui/CategoryStatisticsWindow.h"
#include "queries/ui/RankingWindow.h"
#include "queries/ui/RecordBrowses.h"
#include "queries/ui/TodayWindow.h"
#include "readers/Tfrmreader_yajin.h"
#include "readers/Tfrmreadermanage.h"
#include "readers/Tfrmreadermanage_idchange.h"
#include "readers/Tfrmreadermanage_tuika.h"
#include "readers/Tfrmsetzhuangtai.h"
#include "readers/Tfrmsetdzlb.h"
#include "shared/state.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/WindowOpeners.h"

#include <QLineEdit>

namespace zorvik {

// Registers a factory, not a window: nothing is built until the factory is called with a parent.
// Dialog needs a constructor that accepts a QWidget*. The handler must be spelled exactly as in
// the task table of MainTasks.cpp, since both sides meet only through that text.
template <class Dialog>
static void dialog(const char* handler)
{
    // The handler is copied into a QString here and the lambda captures nothing, so the factory
    // depends on no pointer passed to this helper.
    registerDialog(QString::fromLatin1(handler), [](QWidget* parent) { return new Dialog(parent); });
}

// Fills the registry kept in MainTasks.cpp. The order of the lines does not matter as long as each
// handler appears once; a second line for the same handler would silently replace the first, even
// if one registers a dialog and the other an action.
void registerInstalledWindows()
{
    // The main window's own tasks.
    registerAction(QStringLiteral("Menu_system_likaiClick"), [](TfrmMain& m) { m.lockScreen(); });
    // An action receives the running main window by reference and acts on it directly, so no
    // window is built by a factory.
    registerAction(QStringLiteral("Menu_system_reloginClick"), [](TfrmMain& m) { m.changeOperator(); });
    // close() sends the window a close event instead of ending the program outright, so a handler
    // that ignores the event keeps the window open.
    registerAction(QStringLiteral("Menu_system_exitClick"), [](TfrmMain& m) { m.close(); });
    registerAction(QStringLiteral("Menu_help_helpClick"), [](TfrmMain& m) { m.showHelp(); });
    dialog<Tfrmabout>("Menu_help_aboutClick");

    // Operators, rights and system parameters.
    registerDialog(QStringLiteral("Menu_system_passeditClick"), [](QWidget* parent) {
        // Written out instead of using dialog<> because the name field has to be filled before the
        // window is handed back.
        auto* d = new Tfrmsetquanxian_edit(parent);
        // CurrentOperator is read each time the factory runs, not at registration, so after a
        // change of operator the next opening shows the new name.
        d->EdtName->setText(CurrentOperator);
        return d;
    });
    dialog<Tfrmsetquanxian_add>("Menu_system_czy_add_editClick");
    dialog<Tfrmsetquanxian>("Menu_system_czy_quanxianClick");
    dialog<Tfrmsetxtcs>("Menu_system_xtcs_setClick");

    // Backup, restore, compaction and clearing.
    dialog<Tfrmdatabackup>("Menu_data_backupClick");
    dialog<Tfrmdatarestore>("Menu_data_restoreClick");
    // An action, because runCompactionTask brings its own question, progress dialog and report;
    // the main window is passed as the parent of all of them. The task table lists this handler as
    // TaskKind::Action to match.
    registerAction(QStringLiteral("Menu_data_compressClick"), [](TfrmMain& m) { runCompactionTask(&m); });
    dialog<Tfrmdataclearall>("Menu_data_deletedataClick");

    // Book catalogue.
    dialog<Tfrmbookmanage>("Menu_base_bookmanageClick");
    dialog<Tfrmsetbooklb>("Menu_stsz_booktypesetClick");

    // Periodical catalogue.
    dialog<Tfrmqikanmanage>("Menu_base_qikanmanageClick");
    dialog<Tfrmqikanzhouqi_set>("Menu_stsz_qikanzhouqi_setClick");

    // The code tables of books and periodicals.
    dialog<Tfrmsetplace>("Menu_stsz_placeClick");
    dialog<Tfrmsetkaiben>("Menu_stsz_kaibenClick");
    dialog<Tfrmsetyuzhong>("Menu_stsz_languageClick");
    dialog<Tfrmsetpublish>("Menu_stsz_publishClick");

    // Readers.
    dialog<Tfrmreadermanage>("Menu_base_readermanageClick");
    dialog<Tfrmfakuanmanage>("Menu_base_fakuanmanageClick");
    dialog<Tfrmsetdzlb>("Menu_stsz_dzlbClick");
    dialog<Tfrmsetdzbm>("Menu_stsz_danweiClick");
    dialog<Tfrmreader_yajin>("Menu_base_manage_yajinClick");
    dialog<Tfrmsetzhuangtai>("Menu_base_manage_zhuangtaiClick");
    dialog<Tfrmreadermanage_idchange>("Menu_base_manage_changeClick");
    dialog<Tfrmreadermanage_tuika>("Menu_base_manage_tuikaClick");

    // Circulation desks.
    registerDesk(QStringLiteral("Menu_base_manage_lentbookClick"), [] { return new Tfrmlentbook; });
    // Desk factories take no parent, so the window comes back without one and the caller has to
    // place it and take over its lifetime. The handlers registered this way are the ones marked
    // TaskKind::Desk in the task table; changing one to a dialog means changing both places.
    registerDesk(QStringLiteral("Menu_base_manage_lentqikanClick"), [] { return new Tfrmlentqikan; });
    registerDesk(QStringLiteral("Menu_base_manage_returbookClick"), [] { return new Tfrmhuanbook; });
    registerDesk(QStringLiteral("Menu_base_manage_returqikanClick"), [] { return new Tfrmhuanqikan; });
    // Renewals are modal in the task table, unlike lending and returning, and so are built with a
    // parent.
    dialog<Tfrmxujiebook>("Menu_base_manage_xujiebookClick");
    dialog<Tfrmxujieqikan>("Menu_base_manage_xujieqikanClick");
    dialog<Tfrmbooklost>("Menu_base_manage_booklostClick");
    dialog<Tfrmqikanlost>("Menu_base_manage_qikanlostClick");

    // Browses.
    dialog<Tfrmviewallbook>("Menu_View_AllBookClick");
    dialog<Tfrmviewallqikan>("Menu_View_AllQikanClick");
    dialog<Tfrmviewallreader>("Menu_View_AllReaderClick");
    dialog<Tfrmviewalllentbook>("Menu_View_AllLentBookClick");
    dialog<Tfrmviewalllentqikan>("Menu_View_AllLentQikanClick");
    dialog<Tfrmviewalllentbook_chaoqi>("Menu_View_AllLentChaoBookClick");
    dialog<Tfrmviewalllentqikan_chaoqi>("Menu_View_AllLentChaoQikanClick");
    dialog<Tfrmviewalllostbook>("Menu_View_AllLostBookClick");
    dialog<Tfrmviewalllostqikan>("Menu_View_AllLostQikanClick");
    dialog<Tfrmviewallzhuxiaobook>("Menu_View_zhuxiaobookClick");
    dialog<Tfrmviewallzhuxiaoqikan>("Menu_View_zhuxiaoqikanClick");
    dialog<Tfrmviewallreaderyajin>("Menu_View_AllMemberMoneyClick");

    // The lists of the day.
    for (const TodayMember& m : todayMembers())
        registerDialog(m.handler, [&m](QWidget* parent) { return new TodayWindow(m, parent); });

    // Rankings and category statistics.
    dialog<Tfrmviewbooklentcs>("Menu_Index_bookjccsClick");
    dialog<Tfrmviewqikanlentcs>("Menu_Index_qikanjccsClick");
    dialog<Tfrmviewreaderlentcount>("Menu_Index_readerljjsClick");
    // The key says readlb where the class says readerlb. Lookup is by exact, case-sensitive text,
    // so respelling it here alone would cut the menu row, which uses the same spelling, off from
    // its window.
    dialog<Tfrmviewreaderlb_lentcount>("Menu_Index_readlb_jccsClick");
    dialog<Tfrmviewreaderdept_lentcount>("Menu_Index_readerdwbm_jccsClick");
    dialog<Tfrmviewreadersex_lentcount>("Menu_Index_readxb_jccsClick");
    dialog<Tfrmviewbooklb_tongji>("Menu_Index_bookfltjClick");
    dialog<Tfrmviewqikanlb_tongji>("Menu_Index_qikanfltjClick");

    // Windows that lower folders open by name.
    registerOpener(opener::depositBrowseForReader, openDepositBrowseForReader);
    // This opener leaves LentBookOneItem as the caller set it, whereas the menu task for the same
    // window carries a reset to 0. The text argument is ignored.
    registerOpener(opener::bookLoanBrowse, [](QWidget* parent, const QString&) {
        Tfrmviewalllentbook browse(parent);
        // The browse is a local object destroyed when the lambda returns, so this relies on
        // runModal not returning before the window is closed.
        runModal(&browse);
    });
    // Works as the book loan opener does, with LentQikanOneItem as the flag that stays untouched.
    registerOpener(opener::qikanLoanBrowse, [](QWidget* parent, const QString&) {
        Tfrmviewalllentqikan browse(parent);
        runModal(&browse);
    });
}

} // namespace zorvik

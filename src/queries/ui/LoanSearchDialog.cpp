/*
 * Builds the search dialog for the loan browses, for books or qikan and for all loans or the
 * overdue ones. The constructor adds the fields, each tied to a column or expression of the joined
 * loan, item and reader tables. The small overrides at the end supply the query to rewrite and its
 * statement, joins, order and parameters. These come from the same LoanTables calls as loanSpec
 * and overdueSpec use, so a search keeps the columns the browse shows.
 */
#include "queries/ui/LoanSearchDialog.h"

#include "catalogue/ui/CatalogueKind.h"
#include "catalogue/ui/CatalogueKinds.h"
#include "circulation/DeskLoans.h"
#include "queries/LoanQueries.h"
#include "shared/Environment.h"
#include "shared/TDM.h"
#include "shared/ui/IcCardReader.h"
#include "shared/ui/QuickEntryBox.h"

#include <QComboBox>
#include <QLineEdit>

namespace zorvik {

// The overdue flag must match the browse that opens the dialog, since it selects both the fields
// offered here and the base statement. The kind and the loan tables are held by reference.
LoanSearchDialog::LoanSearchDialog(const CatalogueKind& k, const LoanTables& t, bool overdue, QWidget* parent)
    : SearchDialog(overdue ? k.text("未还超期借阅%1资料查询") : k.text("%1借阅情况查询"), parent), loans_(t), kind_(k),
      overdue_(overdue)
{
    setObjectName(QStringLiteral("Tfrmviewall") + t.loans + (overdue ? QStringLiteral("_chaoqi_search")
                                                                     : QStringLiteral("_search")));
    // Decides captions and object names only; the columns themselves come from the loan tables.
    const bool book = t.items == QStringLiteral("book");
    // Columns are qualified with their table because the statement joins several, and a bare name
    // found in two of them would be ambiguous. With loans named lentbook, loan("dzbh") gives
    // lentbook.dzbh.
    const auto loan = [&t](const char* column) { return t.loans + QLatin1Char('.') + QLatin1String(column); };
    const auto item = [&t](const QString& column) { return t.items + QLatin1Char('.') + column; };
    const QString number = t.loans + QLatin1Char('.') + t.number;
    // Kept as a lambda because the same three ranges go in at one of two places: above the fields
    // for the overdue search, near the end for the other. Exactly one of the two calls runs.
    const auto dates = [&] {
        addDateRange(QStringLiteral("借出日期"), QStringLiteral("Chk_jcrq"), QStringLiteral("LentDT1"),
                     QStringLiteral("LentDT2"), t.loans + QLatin1Char('.') + t.lentDate);
        addDateRange(QStringLiteral("续借日期"), QStringLiteral("Chk_xjrq"), QStringLiteral("XuJieDT1"),
                     QStringLiteral("XuJieDT2"), loan("xjrq"));
        addDateRange(QStringLiteral("应还日期"), QStringLiteral("Chk_yhrq"), QStringLiteral("YingHuanDT1"),
                     QStringLiteral("YingHuanDT2"), loan("yhrq"));
    };
    // The overdue search has its date ranges above its fields.
    if (overdue)
        dates();

    addTextEdit(k.text("%1编号"), book ? QStringLiteral("Edttsbh") : QStringLiteral("Edtqkbh"), number);
    addTextEdit(k.text("%1名称"), book ? QStringLiteral("Edttsmc") : QStringLiteral("Edtqkmc"), item(t.title()));
    addTextEdit(book ? QStringLiteral("ISBN 号") : QStringLiteral("ISSN 号"),
                book ? QStringLiteral("Edtisbn") : QStringLiteral("Edtissn"), item(t.isbn()));
    // The object name does not follow the caption in every case: Edtzhubian is used only for qikan
    // in the search of all loans, while the overdue qikan search has Edtwriter under the caption 主
    // 编.
    addTextEdit(book ? QStringLiteral("译 作 者") : QStringLiteral("主    编"),
                book || overdue ? QStringLiteral("Edtwriter") : QStringLiteral("Edtzhubian"), item(t.author()));
    addTextEdit(QStringLiteral("附    件"), QStringLiteral("Edtfujian"), item(QStringLiteral("fujian")));
    QComboBox* cbs = addTextCombo(QStringLiteral("出 版 社"), QStringLiteral("Cmbcbs"), item(QStringLiteral("cbs")),
                                  QStringLiteral("publish"), QStringLiteral("cbs"));
    cbs->setToolTip(QStringLiteral("输入出版社的拼音简码，软件自动识别。"));
    installQuickEntry(cbs, QuickEntryField::Publisher);
    addNumber(k.text("%1价格"), QStringLiteral("Cmbprice_tj"), QStringLiteral("Edtprice"), item(t.price()), true,
              k.text("请输入%1价格！"));
    // The field is kept in a variable because the card reader set up at the end fills it.
    QLineEdit* reader = addTextEdit(QStringLiteral("读者编号"), QStringLiteral("Edtdzbh"), loan("dzbh"));
    addTextEdit(QStringLiteral("读者姓名"), QStringLiteral("Edtdzxm"), QStringLiteral("reader.dzxm"));
    // The table and column names are empty here, as the choices are the two fixed texts.
    addTextCombo(QStringLiteral("读者性别"), QStringLiteral("Cmbsex"), QStringLiteral("reader.dzxb"), QString(), QString(),
                 {QStringLiteral("男"), QStringLiteral("女")});
    QComboBox* category = addTextCombo(QStringLiteral("读者类别"), QStringLiteral("Cmbdzlb"), QStringLiteral("reader.dzlb"),
                                       QStringLiteral("dzlb"), QStringLiteral("lbmc"));
    category->setToolTip(QStringLiteral("输入读者类别的拼音简码，软件自动识别。"));
    installQuickEntry(category, QuickEntryField::ReaderCategory);
    QComboBox* dept = addTextCombo(QStringLiteral("单位或部门"), QStringLiteral("Cmbdept"), QStringLiteral("reader.dzbm"),
                                   QStringLiteral("dzbm"), QStringLiteral("bmmc"));
    dept->setToolTip(QStringLiteral("输入读者单位或部门的拼音简码，软件自动识别。"));
    installQuickEntry(dept, QuickEntryField::Department);
    addTextCombo(QStringLiteral("借出经手人"), QStringLiteral("Cmbjcjsr"), t.loans + QLatin1Char('.') + t.lentOperator,
                 QStringLiteral("pass"), QStringLiteral("czy"));
    addTextCombo(QStringLiteral("续借经手人"), QStringLiteral("Cmbxjjsr"), loan("xjjsr"), QStringLiteral("pass"),
                 QStringLiteral("czy"));
    if (overdue) {
        // The days and the fine as the list shows them today, the fine in
        // whole cents so that "=" finds a row by its shown fine.
        addExpressionNumber(QStringLiteral("超期天数"), QStringLiteral("Cmbcqts_tj"), QStringLiteral("Edtcqts"),
                            t.overdueDays(), false, QStringLiteral("请输入超期天数！"));
        // The expression counts in cents, so a fine shown as 1.50 is 150 there. Comparing whole
        // numbers avoids missing a row through a rounding difference.
        addExpressionNumber(QStringLiteral("应收罚款"), QStringLiteral("Cmbcqfk_tj"), QStringLiteral("Edtcqfk"),
                            t.overdueFineCents(), true, QStringLiteral("请输入应收罚款金额！"));
    } else {
        addTextCombo(QStringLiteral("归还经手人"), QStringLiteral("Cmbghjsr"), loan("ghjsr"), QStringLiteral("pass"),
                     QStringLiteral("czy"));
        const QString status = t.loans + QLatin1Char('.') + t.status;
        // These texts must match the stored status exactly. 已还 is also the value the two overdue
        // fields below depend on and the browse's red rule compares with.
        addTextCombo(k.text("%1状态"), book ? QStringLiteral("Cmbtszt") : QStringLiteral("Cmbqkzt"), status, QString(),
                     QString(), {QStringLiteral("未还"), QStringLiteral("已还"), QStringLiteral("遗失")});
        // Overdue figures are only kept for returned loans.
        addNumber(QStringLiteral("超期天数"), QStringLiteral("Cmbcqts_tj"), QStringLiteral("Edtcqts"), loan("cqts"), false,
                  QStringLiteral("请输入超期天数！"), status, QStringLiteral("已还"));
        addNumber(QStringLiteral("超期罚款"), QStringLiteral("Cmbcqfk_tj"), QStringLiteral("Edtcqfk"), loan("cqfk"), true,
                  QStringLiteral("请输入超期罚款金额！"), status, QStringLiteral("已还"));
        // Texts and values pair up by position: 未注销 searches for 0 and 已注销 for 1. Reordering one
        // list without the other would swap the results.
        addChoice(QStringLiteral("是否注销"), QStringLiteral("Cmbsfzx"), loan("sfzx"),
                  {QStringLiteral("未注销"), QStringLiteral("已注销")}, {0, 1},
                  QStringLiteral("请在“是否注销”下拉栏内选取！"));
        dates();
        addDateRange(QStringLiteral("归还日期"), QStringLiteral("Chk_ghrq"), QStringLiteral("HuanDT1"),
                     QStringLiteral("HuanDT2"), loan("ghrq"));
    }
    // Called once all fields of either variant have been added.
    finishLayout();
    // F8 only fills the number: the operator still presses 查询.
    new IcCardReader(this, reader, {QString(), false});
}

// The same query the browse grid is bound to, so the result appears there directly.
QueryModel* LoanSearchDialog::target() { return &DM->FDQuery1; }
QString LoanSearchDialog::baseStatement() const { return overdue_ ? loans_.overdueSelect() : loans_.select(); }
QString LoanSearchDialog::baseOrder() const { return loans_.orderBy(); }
// For the overdue search these conditions are what limits the result to overdue loans; the user's
// own conditions come on top of them.
QString LoanSearchDialog::baseJoins() const { return overdue_ ? loans_.overdueConditions() : loans_.joins(); }

// The ordinary statement needs no parameters, just as loanSpec sets none. The overdue one needs
// today's date and the fine rate, which are read anew on each call, so a rate changed in the
// meantime takes effect with the next search.
QVariantMap LoanSearchDialog::baseParams() const
{
    if (!overdue_)
        return {};
    return LoanTables::overdueParams(today(), fineRateUnits(DM->FDCon1, *kind_.tables));
}

Tfrmviewalllentbook_search::Tfrmviewalllentbook_search(QWidget* parent)
    : LoanSearchDialog(bookKind(), bookLoanTables(), false, parent)
{
}

Tfrmviewalllentqikan_search::Tfrmviewalllentqikan_search(QWidget* parent)
    : LoanSearchDialog(qikanKind(), qikanLoanTables(), false, parent)
{
}

// Same tables as Tfrmviewalllentbook_search; the true alone switches fields, statement and
// parameters to the overdue variant.
Tfrmviewalllentbook_chaoqi_search::Tfrmviewalllentbook_chaoqi_search(QWidget* parent)
    : LoanSearchDialog(bookKind(), bookLoanTables(), true, parent)
{
}

Tfrmviewalllentqikan_chaoqi_search::Tfrmviewalllentqikan_chaoqi_search(QWidget* parent)
    : LoanSearchDialog(qikanKind(), qikanLoanTables(), true, parent)
{
}

} // namespace zorvik

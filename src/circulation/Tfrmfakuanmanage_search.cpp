/*
 * Turns the criteria a user fills in into a filtered listing of the fines ledger. The constructor
 * registers each criterion with its caption, its widget names and the database column it filters,
 * then closes the layout. The base class gets the query to fill from target(), the select to
 * narrow from baseStatement() and the order, newest id first, from the header. A card reader is
 * tied to the reader number field, so that field is kept while the others are not.
 */
#include "circulation/Tfrmfakuanmanage_search.h"

#include "circulation/Fines.h"
#include "shared/TDM.h"
#include "shared/ui/IcCardReader.h"
#include "shared/ui/QuickEntryBox.h"

#include <QComboBox>
#include <QLineEdit>

namespace zorvik {

Tfrmfakuanmanage_search::Tfrmfakuanmanage_search(QWidget* parent) : SearchDialog(QStringLiteral("罚款资料查询"), parent)
{
    setObjectName(QStringLiteral("Tfrmfakuanmanage_search"));
    // The four date ranges differ only in their names and column. Object names must stay distinct,
    // since findChild() returns just one match for a name.
    addDateRange(QStringLiteral("罚款日期"), QStringLiteral("Chk_fkrq"), QStringLiteral("FK_DT1"), QStringLiteral("FK_DT2"),
                 QStringLiteral("fakuan.fkrq"));
    addDateRange(QStringLiteral("借出日期"), QStringLiteral("Chk_jcrq"), QStringLiteral("Lent_DT1"), QStringLiteral("Lent_DT2"),
                 QStringLiteral("fakuan.jcrq"));
    addDateRange(QStringLiteral("应还日期"), QStringLiteral("Chk_yhrq"), QStringLiteral("Yhrq_DT1"), QStringLiteral("Yhrq_DT2"),
                 QStringLiteral("fakuan.yhrq"));
    addDateRange(QStringLiteral("实还日期"), QStringLiteral("Chk_shrq"), QStringLiteral("Shrq_DT1"), QStringLiteral("Shrq_DT2"),
                 QStringLiteral("fakuan.shrq"));
    // One source pair feeds the three operator combos, while each filters a different fakuan
    // column.
    const QString pass = QStringLiteral("pass"), czy = QStringLiteral("czy");
    addTextCombo(QStringLiteral("借出经手"), QStringLiteral("Cmbjcjsr"), QStringLiteral("fakuan.jcjsr"), pass, czy);
    addTextCombo(QStringLiteral("归还经手"), QStringLiteral("Cmbghjsr"), QStringLiteral("fakuan.ghjsr"), pass, czy);
    addTextCombo(QStringLiteral("罚款经手"), QStringLiteral("Cmbfkjsr"), QStringLiteral("fakuan.fkjsr"), pass, czy);
    // These choices are fixed in code, so a reason stored in other words is not offered here.
    addTextCombo(QStringLiteral("罚款原因"), QStringLiteral("Cmbfkyy"), QStringLiteral("fakuan.fkyy"), QString(), QString(),
                 {QStringLiteral("图书逾期归还"), QStringLiteral("期刊逾期归还"), QStringLiteral("图书遗失"), QStringLiteral("期刊遗失")});
    // The choices come from fineWays(), so a payment way added there appears here with no change
    // to this form.
    addTextCombo(QStringLiteral("罚金支付"), QStringLiteral("Cmbfjzf"), QStringLiteral("fakuan.fjzf"), QString(), QString(),
                 fineWays());
    addNumber(QStringLiteral("罚款金额"), QStringLiteral("Cmbfkje_tj"), QStringLiteral("Edtfkje"), QStringLiteral("fakuan.fkje"), true);
    // Kept in a variable because the card reader set up last needs this very field.
    QLineEdit* number = addTextEdit(QStringLiteral("读者编号"), QStringLiteral("Edtreaderid"), QStringLiteral("fakuan.dzbh"));
    // Criteria on reader columns work only while the select of baseStatement() brings in the
    // reader table under that name.
    addTextEdit(QStringLiteral("读者姓名"), QStringLiteral("Edtreadername"), QStringLiteral("reader.dzxm"));
    addTextCombo(QStringLiteral("性    别"), QStringLiteral("Cmbdzxb"), QStringLiteral("reader.dzxb"), QString(), QString(),
                 {QStringLiteral("男"), QStringLiteral("女")});
    installQuickEntry(addTextCombo(QStringLiteral("读者类别"), QStringLiteral("Cmbdzlb"), QStringLiteral("reader.dzlb"),
                                   QStringLiteral("dzlb"), QStringLiteral("lbmc")),
                      QuickEntryField::ReaderCategory);
    installQuickEntry(addTextCombo(QStringLiteral("单位或部门"), QStringLiteral("Cmbdzbm"), QStringLiteral("reader.dzbm"),
                                   QStringLiteral("dzbm"), QStringLiteral("bmmc")),
                      QuickEntryField::Department);
    addTextEdit(QStringLiteral("资料编号"), QStringLiteral("Edtzlid"), QStringLiteral("fakuan.zlid"));
    addTextEdit(QStringLiteral("资料名称"), QStringLiteral("Edtzlmc"), QStringLiteral("fakuan.zlmc"));
    addTextEdit(QStringLiteral("ISBN/ISSN"), QStringLiteral("Edtisbn"), QStringLiteral("fakuan.isbn_issn"));
    addTextEdit(QStringLiteral("译作者/主编"), QStringLiteral("Edtwriter"), QStringLiteral("fakuan.yzz"));
    addTextCombo(QStringLiteral("资料类别"), QStringLiteral("Cmbzllb"), QStringLiteral("fakuan.zllb"), QString(), QString(),
                 {QStringLiteral("图书"), QStringLiteral("期刊")});
    // Every criterion is added before this call; put new ones above it.
    finishLayout();
    // F8 only fills the number: the dialog never looks the reader up.
    card_ = new IcCardReader(this, number, {QString(), false});
}

// The query is a member of DM, so its rows outlive this dialog.
QueryModel* Tfrmfakuanmanage_search::target() { return &DM->FDQy_Fakuan; }

QString Tfrmfakuanmanage_search::baseStatement() const { return fineListSelect(); }

} // namespace zorvik

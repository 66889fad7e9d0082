/*
 * Builds the reader search dialog by listing its criteria, each tied to a column of reader, and
 * leaves the rest of the dialog to SearchDialog. target and baseStatement supply what depends on
 * the opener: the query that is used and the select it starts from. Both read the global
 * ReaderSearchForManage when called, so it must be set beforehand and stay unchanged while the
 * dialog is in use.
 */
#include "readers/Tfrmreadermanage_search.h"

#include "readers/Readers.h"
#include "shared/TDM.h"
#include "shared/state.h"
#include "shared/ui/IcCardReader.h"
#include "shared/ui/QuickEntryBox.h"

#include <QComboBox>
#include <QLineEdit>

namespace zorvik {

Tfrmreadermanage_search::Tfrmreadermanage_search(QWidget* parent) : SearchDialog(QStringLiteral("读者资料查询"), parent)
{
    setObjectName(QStringLiteral("Tfrmreadermanage_search"));
    QLineEdit* number = addTextEdit(QStringLiteral("读者编号"), QStringLiteral("Edtdzbh"), QStringLiteral("dzbh"));
    addTextEdit(QStringLiteral("读者姓名"), QStringLiteral("Edtdzxm"), QStringLiteral("dzxm"));
    addTextEdit(QStringLiteral("姓名首拼"), QStringLiteral("Edtpyjm"), QStringLiteral("pyjm"));
    // The choices are fixed here, so the two arguments that name a source for the list stay empty;
    // the category and department boxes below pass them.
    addTextCombo(QStringLiteral("性    别"), QStringLiteral("Cmbsex"), QStringLiteral("dzxb"), QString(), QString(),
                 {QStringLiteral("男"), QStringLiteral("女")});
    addTextCombo(QStringLiteral("读者状态"), QStringLiteral("Cmbdzzt"), QStringLiteral("zt"), QString(), QString(),
                 {QStringLiteral("正常"), QStringLiteral("挂失"), QStringLiteral("停用")});
    installQuickEntry(addTextCombo(QStringLiteral("读者类别"), QStringLiteral("Cmbdzlb"), QStringLiteral("dzlb"),
                                   QStringLiteral("dzlb"), QStringLiteral("lbmc")),
                      QuickEntryField::ReaderCategory);
    // dzbm stands here twice with different meanings: first the reader column that is searched,
    // then the table whose bmmc column holds the department names.
    installQuickEntry(addTextCombo(QStringLiteral("单位或部门"), QStringLiteral("Cmbdwbm"), QStringLiteral("dzbm"),
                                   QStringLiteral("dzbm"), QStringLiteral("bmmc")),
                      QuickEntryField::Department);
    addTextEdit(QStringLiteral("联系电话"), QStringLiteral("Edtlxdh"), QStringLiteral("lxdh"));
    addTextEdit(QStringLiteral("备    注"), QStringLiteral("Edtbz"), QStringLiteral("bz"));
    addNumber(QStringLiteral("押金金额"), QStringLiteral("Cmbyjje_tj"), QStringLiteral("Edtyjje"), QStringLiteral("syyj"), true);
    addNumber(QStringLiteral("本次借阅"), QStringLiteral("Cmbbcjs_tj"), QStringLiteral("Edtbcjs"), QStringLiteral("bcjs"), false);
    addNumber(QStringLiteral("累计借阅"), QStringLiteral("Cmbljjs_tj"), QStringLiteral("Edtljjs"), QStringLiteral("ljjs"), false);
    addNumber(QStringLiteral("超期次数"), QStringLiteral("Cmbcqcs_tj"), QStringLiteral("Edtcqcs"), QStringLiteral("cqcs"), false);
    addDateRange(QStringLiteral("登记日期"), QStringLiteral("Check1"), QStringLiteral("DT_Djrq_1"), QStringLiteral("DT_Djrq_2"),
                 QStringLiteral("regdate"));
    addDateRange(QStringLiteral("最后借阅"), QStringLiteral("Check3"), QStringLiteral("DT_Zhyw_1"), QStringLiteral("DT_Zhyw_2"),
                 QStringLiteral("zhjsrq"));
    finishLayout();
    // F8 only fills the number: the operator still presses 查询.
    card_ = new IcCardReader(this, number, {QString(), false});
}

// Has to test the flag the same way as baseStatement: a statement made for one grid would
// otherwise be put into the query of the other, with different columns.
QueryModel* Tfrmreadermanage_search::target()
{
    return ReaderSearchForManage == 1 ? &DM->FDQy_Reader : &DM->FDQuery1;
}

QString Tfrmreadermanage_search::baseStatement() const
{
    // The browse window's grid shows whole rows as before; the list's grid
    // leaves the photo out.
    return ReaderSearchForManage == 1 ? readerListSelect() : QStringLiteral("select * from reader");
}

} // namespace zorvik

/*
 * Describes the periodical search to the shared SearchDialog. The constructor adds one condition
 * per call, naming the label, the controls and the column of qikan, and then finishes the layout.
 * target() chooses the query model by the shared flag QikanSearchForManage, so the flag must be
 * set before the dialog asks for its target.
 */
#include "catalogue/periodicals/Tfrmqikanmanage_search.h"

#include "shared/TDM.h"
#include "shared/state.h"
#include "shared/ui/QuickEntryBox.h"

#include <QComboBox>

namespace zorvik {

Tfrmqikanmanage_search::Tfrmqikanmanage_search(QWidget* parent) : SearchDialog(QStringLiteral("期刊资料查询"), parent)
{
    setObjectName(QStringLiteral("Tfrmqikanmanage_search"));
    // In the order in which the conditions are joined.
    addTextEdit(QStringLiteral("期刊编号"), QStringLiteral("Edtqkbh"), QStringLiteral("qkbh"));
    addTextEdit(QStringLiteral("期刊名称"), QStringLiteral("Edtqkmc"), QStringLiteral("qkmc"));
    addTextEdit(QStringLiteral("拼音简码"), QStringLiteral("Edtpyjm"), QStringLiteral("pyjm"));
    addTextEdit(QStringLiteral("主    编"), QStringLiteral("Edtzhubian"), QStringLiteral("zhubian"));
    addTextEdit(QStringLiteral("ISSN 号"), QStringLiteral("Edtissn"), QStringLiteral("issn"));
    addTextEdit(QStringLiteral("分 类 号"), QStringLiteral("Edtflh"), QStringLiteral("flh"));
    addTextEdit(QStringLiteral("分类名称"), QStringLiteral("Edtflmc"), QStringLiteral("flmc"));
    // The last two arguments of addTextCombo name a code table and its column, here cbs in
    // publish; the argument before them is the column of qikan.
    installQuickEntry(addTextCombo(QStringLiteral("出 版 社"), QStringLiteral("Cmbcbs"), QStringLiteral("cbs"),
                                   QStringLiteral("publish"), QStringLiteral("cbs")),
                      QuickEntryField::Publisher);
    addTextEdit(QStringLiteral("期刊刊次"), QStringLiteral("Edtqkkc"), QStringLiteral("qkkc"));
    addTextEdit(QStringLiteral("总刊次数"), QStringLiteral("Edtzkcs"), QStringLiteral("zkcs"));
    addTextCombo(QStringLiteral("期刊开本"), QStringLiteral("Cmbkaiben"), QStringLiteral("kaiben"), QStringLiteral("tskb"),
                 QStringLiteral("kaiben"));
    addTextCombo(QStringLiteral("语    种"), QStringLiteral("Cmbyuzhong"), QStringLiteral("yuzhong"), QStringLiteral("tsyz"),
                 QStringLiteral("yuzhong"));
    addTextCombo(QStringLiteral("出版周期"), QStringLiteral("Cmbcbzq"), QStringLiteral("cbzq"), QStringLiteral("zhouqi"),
                 QStringLiteral("cbzq"));
    // The column names differ here: an issue holds its shelf in cfsj, while the table place calls
    // it placename.
    installQuickEntry(addTextCombo(QStringLiteral("存放书架"), QStringLiteral("Cmbplace"), QStringLiteral("cfsj"),
                                   QStringLiteral("place"), QStringLiteral("placename")),
                      QuickEntryField::Shelf);
    addTextEdit(QStringLiteral("附    件"), QStringLiteral("Edtfujian"), QStringLiteral("fujian"));
    // The control's name does not follow the column: nrty is the column that the editor loads into
    // its memo and saves from it.
    addTextEdit(QStringLiteral("内容提要"), QStringLiteral("Edtnrjj"), QStringLiteral("nrty"));
    // A numeric condition consists of two controls, so two object names come before the column.
    addNumber(QStringLiteral("期刊价格"), QStringLiteral("Cmbprice_tj"), QStringLiteral("Edtprice"), QStringLiteral("qkjg"), true);
    addNumber(QStringLiteral("借出次数"), QStringLiteral("Cmbjccs_tj"), QStringLiteral("Edtjccs"), QStringLiteral("jccs"), false);
    addTextCombo(QStringLiteral("登 记 人"), QStringLiteral("Cmbdjr"), QStringLiteral("djr"), QStringLiteral("pass"), QStringLiteral("czy"));
    // The status has no code table, so both names are empty and the four values are given here.
    // They must equal the text stored in zt; the editor, for one, enters 在馆 for a new item.
    addTextCombo(QStringLiteral("期刊状态"), QStringLiteral("Cmbqkzt"), QStringLiteral("zt"), QString(), QString(),
                 {QStringLiteral("在馆"), QStringLiteral("借出"), QStringLiteral("遗失"), QStringLiteral("注销")});
    addDateRange(QStringLiteral("登记日期"), QStringLiteral("Check1"), QStringLiteral("DT1"), QStringLiteral("DT2"), QStringLiteral("djrq"));
    // Comes after the last condition; a new one belongs above this call, at its place in the
    // joining order.
    finishLayout();
}

QueryModel* Tfrmqikanmanage_search::target()
{
    // The flag is read at each call, not kept from the opening of the dialog. The value 1 gives
    // FDQy_Qikan, and 0 or anything else gives FDQuery1. Both models belong to DM, so the caller
    // must not delete the result.
    return QikanSearchForManage == 1 ? &DM->FDQy_Qikan : &DM->FDQuery1;
}

} // namespace zorvik

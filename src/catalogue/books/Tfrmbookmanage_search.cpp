/*
 * Builds the book search form and chooses which query receives the result. The constructor
 * declares each criterion with its caption, object name and book column, and the SearchDialog base
 * class works from these, from baseStatement and from target. BookSearchForManage has to be set by
 * the opener, as target reads it at the time of the call.
 */
#include "catalogue/books/Tfrmbookmanage_search.h"

#include "shared/TDM.h"
#include "shared/state.h"
#include "shared/ui/QuickEntryBox.h"

#include <QComboBox>

namespace zorvik {

Tfrmbookmanage_search::Tfrmbookmanage_search(QWidget* parent) : SearchDialog(QStringLiteral("图书查询"), parent)
{
    setObjectName(QStringLiteral("Tfrmbookmanage_search"));
    // The arguments are caption, object name and column of book; the spaces inside some captions
    // only even out their width.
    addTextEdit(QStringLiteral("图书编号"), QStringLiteral("Edttsbh"), QStringLiteral("tsbh"));
    addTextEdit(QStringLiteral("图书名称"), QStringLiteral("Edttsmc"), QStringLiteral("tsmc"));
    addTextEdit(QStringLiteral("拼音简码"), QStringLiteral("Edtpyjm"), QStringLiteral("pyjm"));
    addTextEdit(QStringLiteral("译 作 者"), QStringLiteral("Edtwriter"), QStringLiteral("yzz"));
    addTextEdit(QStringLiteral("ISBN 号"), QStringLiteral("Edtisbn"), QStringLiteral("isbn"));
    addTextEdit(QStringLiteral("分 类 号"), QStringLiteral("Edtflh"), QStringLiteral("flh"));
    addTextEdit(QStringLiteral("书籍类别"), QStringLiteral("Edtflmc"), QStringLiteral("tslb"));
    // The last two arguments name the code table and the column that fills the list: the
    // publishers come from publish.cbs, and the search runs on book.cbs.
    installQuickEntry(addTextCombo(QStringLiteral("出 版 社"), QStringLiteral("Cmbcbs"), QStringLiteral("cbs"),
                                   QStringLiteral("publish"), QStringLiteral("cbs")),
                      QuickEntryField::Publisher);
    addTextEdit(QStringLiteral("出版日期"), QStringLiteral("Edtcbrq"), QStringLiteral("cbrq"));
    // Here tskb is named twice, first as the column of book and then as the code table of the same
    // name.
    addTextCombo(QStringLiteral("书籍开本"), QStringLiteral("Cmbkaiben"), QStringLiteral("tskb"), QStringLiteral("tskb"), QStringLiteral("kaiben"));
    addTextCombo(QStringLiteral("语    种"), QStringLiteral("Cmbyuzhong"), QStringLiteral("tsyz"), QStringLiteral("tsyz"), QStringLiteral("yuzhong"));
    installQuickEntry(addTextCombo(QStringLiteral("存放书架"), QStringLiteral("Cmbplace"), QStringLiteral("cfsj"),
                                   QStringLiteral("place"), QStringLiteral("placename")),
                      QuickEntryField::Shelf);
    addTextEdit(QStringLiteral("图书页数"), QStringLiteral("Edtpages"), QStringLiteral("tsys"));
    addTextEdit(QStringLiteral("附    件"), QStringLiteral("Edtfujian"), QStringLiteral("fujian"));
    addTextEdit(QStringLiteral("内容提要"), QStringLiteral("Edtnrty"), QStringLiteral("nrty"));
    addTextCombo(QStringLiteral("登 记 人"), QStringLiteral("Cmbdjr"), QStringLiteral("djr"), QStringLiteral("pass"), QStringLiteral("czy"));
    // No code table stands behind the status, so both source names are empty and the four choices
    // are given directly. They must be spelled as zt stores them.
    addTextCombo(QStringLiteral("图书状态"), QStringLiteral("Cmbtszt"), QStringLiteral("zt"), QString(), QString(),
                 {QStringLiteral("在馆"), QStringLiteral("借出"), QStringLiteral("遗失"), QStringLiteral("注销")});
    addDateRange(QStringLiteral("登记日期"), QStringLiteral("Check1"), QStringLiteral("DT1"), QStringLiteral("DT2"), QStringLiteral("djrq"));
    // The last argument differs between the two numbers: true for the price and false for the loan
    // count.
    addNumber(QStringLiteral("图书价格"), QStringLiteral("Cmbprice_tj"), QStringLiteral("Edtprice"), QStringLiteral("tsjg"), true);
    addNumber(QStringLiteral("借出次数"), QStringLiteral("Cmbjccs_tj"), QStringLiteral("Edtjccs"), QStringLiteral("jccs"), false);
    // Comes after the last criterion, once all the fields have been added.
    finishLayout();
}

QueryModel* Tfrmbookmanage_search::target()
{
    // Any value other than 1 selects FDQuery1; the pointer refers to a member of DM, so DM must
    // exist and keeps ownership.
    return BookSearchForManage == 1 ? &DM->FDQy_Book : &DM->FDQuery1;
}

} // namespace zorvik

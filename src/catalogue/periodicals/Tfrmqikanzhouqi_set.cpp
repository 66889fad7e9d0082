/*
 * Sets up the shared code table window and its entry dialog for publication cycles.
 * publicationCycleTable holds the table, the value column, the column of qikan with copies of the
 * value, and the messages; the window passes it to its base, and createDialog supplies the
 * matching entry dialog. Window and dialog are given the address of the same ZhouqiAddMode.
 */
#include "catalogue/periodicals/Tfrmqikanzhouqi_set.h"

#include "shared/state.h"

namespace zorvik {

const CodeTableSpec& publicationCycleTable()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. The s inside the lambda is a separate object that initialises this one.
    static const CodeTableSpec s = [] {
        CodeTableSpec s;
        s.table = QStringLiteral("zhouqi");
        s.valueColumn = QStringLiteral("cbzq");
        s.copies = {{QStringLiteral("qikan"), QStringLiteral("cbzq")}};
        s.emptyValue = QStringLiteral("请填写出版周期！");
        s.quoteInValue = QStringLiteral("期刊出版周期中不能出现引号！");
        // Prefix and suffix enclose the value: for 月刊 the message reads 您添加的出版周期〖月刊〗已经存在，请重新填写！
        s.addExistsPrefix = QStringLiteral("您添加的出版周期〖");
        s.addExistsSuffix = QStringLiteral("〗已经存在，请重新填写！");
        s.modifyExists = QStringLiteral("所修改的期刊出版周期重复！");
        s.noRowsToModify = QStringLiteral("表格内没有要修改的期刊出版周期数据！");
        s.noRowsToDelete = QStringLiteral("表格内没有要删除的期刊出版周期数据！");
        s.deletePrefix = QStringLiteral("确实要删除出版周期〖");
        s.noRowsToExport = QStringLiteral("表格内没有要导出的期刊出版周期数据！");
        s.noRowsToPick = QStringLiteral("表格内没有要选择的期刊出版周期！");
        return s;
    }();
    return s;
}

Tfrmqikanzhouqi_set::Tfrmqikanzhouqi_set(QWidget* parent)
    : CodeTableWindow(publicationCycleTable(),
                      {QStringLiteral("Tfrmqikanzhouqi_set"), QStringLiteral("期刊出版周期设置"),
                       {{QStringLiteral("cbzq"), QStringLiteral("期刊出版周期"), 280}},
                       &ZhouqiAddMode, nullptr, &ZhouqiForQikanEdit, QStringLiteral("Cmbcbzq")},
                      parent)
{
}

CodeTableDialog* Tfrmqikanzhouqi_set::createDialog() { return new Tfrmqikanzhouqi_set_add(this); }

Tfrmqikanzhouqi_set_add::Tfrmqikanzhouqi_set_add(CodeTableWindow* window)
    : CodeTableDialog(window,
                      {QStringLiteral("Tfrmqikanzhouqi_set_add"), QStringLiteral("新增出版周期"),
                       QStringLiteral("修改出版周期"), {{QStringLiteral("出版周期："), QStringLiteral("Edtcbzq"), QStringLiteral("cbzq")}}},
                      &ZhouqiAddMode)
{
}

} // namespace zorvik

/*
 * Supplies the settings of two code tables, reader categories and reader departments. makeSpec
 * builds both from a table, its columns and a noun, and each is created on first use and then
 * shared as a constant.
 */
#include "readers/ReaderCodeTables.h"

namespace zorvik {

namespace {
// The messages are made from the noun, so both tables word them alike: 读者部门 gives 请填写读者部门名称！ for
// an empty value.
CodeTableSpec makeSpec(const char* table, const char* valueColumn, const QStringList& others, const char* copy,
                       const QString& noun, const QString& pickTail)
{
    CodeTableSpec s;
    s.table = QLatin1String(table);
    s.valueColumn = QLatin1String(valueColumn);
    s.otherColumns = others;
    // Names the column of reader that holds a copy of the value.
    s.copies = {{QStringLiteral("reader"), QLatin1String(copy)}};
    s.emptyValue = QStringLiteral("请填写%1名称！").arg(noun);
    s.quoteInValue = QStringLiteral("%1名称中不能出现引号！").arg(noun);
    s.addExistsPrefix = QStringLiteral("您添加的%1名称〖").arg(noun);
    s.addExistsSuffix = QStringLiteral("〗已经存在，请核对！");
    s.modifyExists = QStringLiteral("所修改的%1名称重复！").arg(noun);
    s.noRowsToModify = QStringLiteral("表格内没有要修改的%1数据！").arg(noun);
    s.noRowsToDelete = QStringLiteral("表格内没有要删除的%1数据！").arg(noun);
    s.deletePrefix = QStringLiteral("确实要删除%1〖").arg(noun);
    s.noRowsToExport = QStringLiteral("表格内没有要导出的%1数据！").arg(noun);
    s.noRowsToPick = QStringLiteral("表格内没有要选择的%1%2！").arg(noun, pickTail);
    return s;
}
} // namespace

const CodeTableSpec& readerCategoryTable()
{
    // The name dzlb is passed twice, first as the table and then as the column in reader.
    static const CodeTableSpec s = makeSpec(
        "dzlb", "lbmc",
        {QStringLiteral("pyjm"), QStringLiteral("ts_limit_bs"), QStringLiteral("ts_limit_ts"), QStringLiteral("ts_xjts"),
         QStringLiteral("qk_limit_bs"), QStringLiteral("qk_limit_ts"), QStringLiteral("qk_xjts")},
        "dzlb", QStringLiteral("读者类别"), QStringLiteral("信息"));
    return s;
}

const CodeTableSpec& departmentTable()
{
    static const CodeTableSpec s =
        makeSpec("dzbm", "bmmc", {QStringLiteral("pyjm")}, "dzbm", QStringLiteral("读者部门"), QStringLiteral("数据"));
    return s;
}

} // namespace zorvik

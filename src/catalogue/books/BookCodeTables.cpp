/*
 * Describes the four code tables for formats, languages, shelves and publishers as CodeTableSpec
 * values. Each accessor passes one positional Member list to makeSpec, which copies the names and
 * builds the list windows' messages from nouns, and keeps the result in a static, so the returned
 * reference stays valid.
 */
#include "catalogue/books/BookCodeTables.h"

namespace zorvik {

namespace {

// The accessors fill this by position, and most neighbours share a type, so a swapped pair of
// texts would still compile.
struct Member {
    const char* table;
    const char* valueColumn;
    QStringList otherColumns;
    const char* bookCopy;
    const char* qikanCopy;
    QString emptyValue, quoteInValue, addExistsPrefix, addExistsSuffix, modifyExists;
    // The list windows' messages follow one wording with the table's noun.
    QString noun, exportNoun, pickNoun;
};

CodeTableSpec makeSpec(const Member& m)
{
    CodeTableSpec s;
    s.table = QLatin1String(m.table);
    s.valueColumn = QLatin1String(m.valueColumn);
    s.otherColumns = m.otherColumns;
    // The columns of book and qikan that hold a copy of the value; for formats these are book.tskb
    // and qikan.kaiben.
    s.copies = {{QStringLiteral("book"), QLatin1String(m.bookCopy)}, {QStringLiteral("qikan"), QLatin1String(m.qikanCopy)}};
    s.emptyValue = m.emptyValue;
    s.quoteInValue = m.quoteInValue;
    s.addExistsPrefix = m.addExistsPrefix;
    s.addExistsSuffix = m.addExistsSuffix;
    s.modifyExists = m.modifyExists;
    // With the format table's noun this becomes 表格内没有要修改的图书开本数据！
    s.noRowsToModify = QStringLiteral("表格内没有要修改的%1数据！").arg(m.noun);
    s.noRowsToDelete = QStringLiteral("表格内没有要删除的%1数据！").arg(m.noun);
    // Ends on the opening bracket, so it is only the start of the question.
    s.deletePrefix = QStringLiteral("确实要删除%1〖").arg(m.noun);
    s.noRowsToExport = QStringLiteral("表格内没有要导出的%1数据！").arg(m.exportNoun);
    s.noRowsToPick = QStringLiteral("表格内没有要选择的%1！").arg(m.pickNoun);
    return s;
}

} // namespace

const CodeTableSpec& formatTable()
{
    static const CodeTableSpec s = makeSpec(
        {"tskb", "kaiben", {}, "tskb", "kaiben", QStringLiteral("请填写书籍开本名称！"),
         QStringLiteral("书籍开本名称中不能出现引号！"), QStringLiteral("您添加的书籍开本名称〖"),
         QStringLiteral("〗已经存在，请核对！"), QStringLiteral("所修改的书籍开本名称重复！"),
         QStringLiteral("图书开本"), QStringLiteral("图书开本"), QStringLiteral("图书开本")});
    return s;
}

const CodeTableSpec& languageTable()
{
    static const CodeTableSpec s = makeSpec(
        {"tsyz", "yuzhong", {}, "tsyz", "yuzhong", QStringLiteral("请填写书籍语种！"),
         QStringLiteral("书籍语种名称中不能出现引号！"), QStringLiteral("您添加的书籍语种〖"),
         QStringLiteral("〗已经存在，请重新填写！"), QStringLiteral("所修改的书籍语种重复！"),
         QStringLiteral("图书语种"), QStringLiteral("图书语种"), QStringLiteral("图书语种")});
    return s;
}

const CodeTableSpec& shelfTable()
{
    // The value is placename here, while both item tables hold it in cfsj.
    static const CodeTableSpec s = makeSpec(
        {"place", "placename", {QStringLiteral("spell")}, "cfsj", "cfsj", QStringLiteral("请填写书架名称！"),
         QStringLiteral("书架名称中不能出现引号！"), QStringLiteral("您添加的书架名称〖"),
         QStringLiteral("〗已经存在，请核对！"), QStringLiteral("所修改的书架名称重复！"),
         QStringLiteral("书架名称"), QStringLiteral("书架名称"), QStringLiteral("书架名称")});
    return s;
}

const CodeTableSpec& publisherTable()
{
    // The publisher table is the one with three different nouns for the general, export and pick
    // messages.
    static const CodeTableSpec s = makeSpec(
        {"publish", "cbs", {QStringLiteral("pyjm"), QStringLiteral("isbn")}, "cbs", "cbs",
         QStringLiteral("请填写出版社名称！"), QStringLiteral("出版社名称中不能出现引号！"),
         QStringLiteral("您添加的图书出版社名称〖"), QStringLiteral("〗已经存在，请核对！"),
         QStringLiteral("所修改的出版社名称重复！"), QStringLiteral("出版社"), QStringLiteral("出版社类别"),
         QStringLiteral("出版社资料")});
    return s;
}

} // namespace zorvik

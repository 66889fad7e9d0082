/*
 * Describes the three spreadsheets that can be imported: books, periodicals and readers. Each make
 * function lists the target columns with the captions they are filled from and the checks a row
 * must pass, and member() puts them together and derives the captions the sheet must have. The
 * public functions build their description at the first call and return the same object from then
 * on. The code that runs the import takes all differences between the three from these tables, so
 * a new column needs only a new field entry and any check it calls for.
 */
#include "shared/import/ExcelImport.h"

#include "shared/DepartedReaders.h"

namespace zorvik {

namespace {

ImportField text(const QString& field, const QString& caption) { return {field, ImportField::Text, caption, {}}; }
ImportField fixed(const QString& field, const QVariant& v) { return {field, ImportField::Fixed, {}, v}; }

// Collects each caption once, in field order, leaving out fixed fields because they read no cell.
// The book's 20 fields include 2 fixed ones and two that share 图书名称, which leaves 17 captions.
QStringList captionsOf(const QVector<ImportField>& fields)
{
    QStringList out;
    for (const ImportField& f : fields)
        if (f.kind != ImportField::Fixed && !out.contains(f.caption))
            out << f.caption;
    return out;
}

ImportMember member(const QString& table, const QString& numberCaption, const QString& numberField,
                    QVector<ImportField> fields, QVector<ImportCheck> checks, const QString& templateFile,
                    const QString& windowTitle, const QString& objectName)
{
    ImportMember m;
    m.table = table;
    m.numberCaption = numberCaption;
    m.numberField = numberField;
    // Must come before the move of `fields` below, which leaves the list emptied. Only captions of
    // fields are required of the sheet, so a check should name a caption that some field also
    // uses; otherwise a missing column would simply read as empty.
    m.captions = captionsOf(fields);
    m.fields = std::move(fields);
    m.checks = std::move(checks);
    m.templateFile = templateFile;
    m.windowTitle = windowTitle;
    m.objectName = objectName;
    return m;
}

// The checks books and periodical issues share, with their own captions.
QVector<ImportCheck> itemChecks(const QString& title, const QString& identifier, const QString& price)
{
    const QString date = QStringLiteral("登记日期");
    // Required stands before Date and Price because those accept an empty cell, and so a blank is
    // reported as a blank. The identifier may be empty but may not hold an apostrophe. The title
    // needs no such check, since the Title kind replaces apostrophes when the value is stored.
    return {
        {ImportCheck::Required, title, {}, {}, {}, {}},
        {ImportCheck::NoQuote, identifier, {}, {}, {}, {}},
        {ImportCheck::Required, date, {}, {}, {}, {}},
        {ImportCheck::Date, date, {}, {}, {}, {}},
        {ImportCheck::Required, price, {}, {}, {}, {}},
        {ImportCheck::Price, price, {}, {}, {}, {}},
    };
}

ImportMember makeBook()
{
    // The title feeds two columns, once as text and once as its initials. 出版日期 is taken as plain
    // text, whatever its form, while 登记日期 is stored as a checked date. The fixed values at the end
    // apply to every new row and are not read from the sheet.
    const QVector<ImportField> fields = {
        text(QStringLiteral("tsbh"), QStringLiteral("图书编号")),
        {QStringLiteral("tsmc"), ImportField::Title, QStringLiteral("图书名称"), {}},
        {QStringLiteral("pyjm"), ImportField::Initials, QStringLiteral("图书名称"), {}},
        text(QStringLiteral("yzz"), QStringLiteral("译作者")),
        text(QStringLiteral("isbn"), QStringLiteral("ISBN号")),
        text(QStringLiteral("cbs"), QStringLiteral("出版社")),
        text(QStringLiteral("cbrq"), QStringLiteral("出版日期")),
        text(QStringLiteral("flh"), QStringLiteral("分类号")),
        text(QStringLiteral("tslb"), QStringLiteral("书籍类别")),
        {QStringLiteral("tsjg"), ImportField::Money, QStringLiteral("图书价格"), {}},
        text(QStringLiteral("tskb"), QStringLiteral("书籍开本")),
        text(QStringLiteral("tsyz"), QStringLiteral("书籍语种")),
        text(QStringLiteral("tsys"), QStringLiteral("图书页数")),
        text(QStringLiteral("fujian"), QStringLiteral("附件")),
        text(QStringLiteral("cfsj"), QStringLiteral("存放书架")),
        text(QStringLiteral("nrty"), QStringLiteral("内容提要")),
        {QStringLiteral("djrq"), ImportField::Date, QStringLiteral("登记日期"), {}},
        text(QStringLiteral("djr"), QStringLiteral("登记人")),
        fixed(QStringLiteral("zt"), QStringLiteral("在馆")),
        fixed(QStringLiteral("jccs"), 0),
    };
    return member(QStringLiteral("book"), QStringLiteral("图书编号"), QStringLiteral("tsbh"), fields,
                  itemChecks(QStringLiteral("图书名称"), QStringLiteral("ISBN号"), QStringLiteral("图书价格")),
                  QStringLiteral("图书数据导入模板.xls"), QStringLiteral("图书资料Excel导入"),
                  QStringLiteral("Tfrmbookmanage_in_excel"));
}

// Has the same shape as the book: one caption read twice, a checked price and registration date,
// and the same two fixed values. Only the captions differ in the shared checks.
ImportMember makePeriodical()
{
    const QVector<ImportField> fields = {
        text(QStringLiteral("qkbh"), QStringLiteral("期刊编号")),
        {QStringLiteral("qkmc"), ImportField::Title, QStringLiteral("期刊名称"), {}},
        {QStringLiteral("pyjm"), ImportField::Initials, QStringLiteral("期刊名称"), {}},
        text(QStringLiteral("issn"), QStringLiteral("ISSN号")),
        text(QStringLiteral("zhubian"), QStringLiteral("主编")),
        text(QStringLiteral("flh"), QStringLiteral("分类号")),
        text(QStringLiteral("flmc"), QStringLiteral("分类名称")),
        text(QStringLiteral("cbs"), QStringLiteral("出版社")),
        text(QStringLiteral("qkkc"), QStringLiteral("期刊刊次")),
        text(QStringLiteral("zkcs"), QStringLiteral("总刊次数")),
        text(QStringLiteral("cbzq"), QStringLiteral("出版周期")),
        text(QStringLiteral("kaiben"), QStringLiteral("期刊开本")),
        text(QStringLiteral("yuzhong"), QStringLiteral("期刊语种")),
        text(QStringLiteral("pages"), QStringLiteral("期刊页数")),
        text(QStringLiteral("fujian"), QStringLiteral("附件")),
        {QStringLiteral("qkjg"), ImportField::Money, QStringLiteral("期刊价格"), {}},
        text(QStringLiteral("cfsj"), QStringLiteral("存放书架")),
        text(QStringLiteral("nrty"), QStringLiteral("内容提要")),
        {QStringLiteral("djrq"), ImportField::Date, QStringLiteral("登记日期"), {}},
        text(QStringLiteral("djr"), QStringLiteral("登记人")),
        fixed(QStringLiteral("zt"), QStringLiteral("在馆")),
        fixed(QStringLiteral("jccs"), 0),
    };
    return member(QStringLiteral("qikan"), QStringLiteral("期刊编号"), QStringLiteral("qkbh"), fields,
                  itemChecks(QStringLiteral("期刊名称"), QStringLiteral("ISSN号"), QStringLiteral("期刊价格")),
                  QStringLiteral("期刊数据导入模板.xls"), QStringLiteral("期刊资料Excel导入"),
                  QStringLiteral("Tfrmqikanmanage_in_excel"));
}

ImportMember makeReader()
{
    // The name is a Text field with no apostrophe check, so it is stored as typed, unlike the
    // titles of books and periodicals. The status does come from the sheet, but the checks below
    // admit a single value for it.
    const QVector<ImportField> fields = {
        text(QStringLiteral("dzbh"), QStringLiteral("读者编号")),
        text(QStringLiteral("dzxm"), QStringLiteral("读者姓名")),
        {QStringLiteral("pyjm"), ImportField::Initials, QStringLiteral("读者姓名"), {}},
        text(QStringLiteral("dzxb"), QStringLiteral("性别")),
        text(QStringLiteral("dzlb"), QStringLiteral("读者类别")),
        text(QStringLiteral("dzbm"), QStringLiteral("单位或部门")),
        {QStringLiteral("regdate"), ImportField::Date, QStringLiteral("登记日期"), {}},
        text(QStringLiteral("lxdh"), QStringLiteral("联系电话")),
        {QStringLiteral("syyj"), ImportField::Money, QStringLiteral("押金金额"), {}},
        text(QStringLiteral("bz"), QStringLiteral("备注")),
        text(QStringLiteral("zt"), QStringLiteral("读者状态")),
        fixed(QStringLiteral("bcjs"), 0),
        fixed(QStringLiteral("ljjs"), 0),
        fixed(QStringLiteral("cqcs"), 0),
    };
    const QString category = QStringLiteral("读者类别"), status = QStringLiteral("读者状态"),
                  date = QStringLiteral("登记日期"), deposit = QStringLiteral("押金金额");
    // Order decides the message: a blank category or status is reported as empty before it is
    // compared with anything. InTable and Equals carry their own tails because none is derived for
    // them. The category must match a `lbmc` value of table `dzlb`, which is also the name of the
    // reader column it fills. The deposit uses Money, which sets no lower bound, where item prices
    // use Price.
    const QVector<ImportCheck> checks = {
        {ImportCheck::Required, QStringLiteral("读者姓名"), {}, {}, {}, {}},
        {ImportCheck::Required, category, {}, {}, {}, {}},
        {ImportCheck::InTable, category,
         QStringLiteral("行的读者类别在软件数据库中不存在，请先在软件中添加该读者类别！"), QStringLiteral("dzlb"),
         QStringLiteral("lbmc"), {}},
        {ImportCheck::Required, status, {}, {}, {}, {}},
        {ImportCheck::Equals, status, QStringLiteral("行的读者状态只能为：正常，导入失败！"), {}, {},
         QStringLiteral("正常")},
        {ImportCheck::Required, date, {}, {}, {}, {}},
        {ImportCheck::Date, date, {}, {}, {}, {}},
        {ImportCheck::Required, deposit, {}, {}, {}, {}},
        {ImportCheck::Money, deposit, {}, {}, {}, {}},
    };
    // Left modifiable so that the history test, which the other two members do not have, can be
    // added.
    ImportMember m = member(QStringLiteral("reader"), QStringLiteral("读者编号"), QStringLiteral("dzbh"), fields, checks,
                            QStringLiteral("读者数据导入模板.xls"), QStringLiteral("读者资料Excel导入"),
                            QStringLiteral("Tfrmreadermanage_in_excel"));
    // The placeholder has to be ?1 because the check pass binds the number as the statement's only
    // parameter. It is run only for a number not found in the reader table, and a row coming back
    // refuses the import with the tail set below.
    m.historySql = readerHistorySql(QStringLiteral("?1"));
    m.historyTail = departedNumberRowTail();
    return m;
}

} // namespace

// Built at the first call and kept until the program ends, so the importer can hold a reference to
// it instead of a copy. C++ makes this initialization happen once even if threads call together.
const ImportMember& bookImport()
{
    static const ImportMember m = makeBook();
    return m;
}

const ImportMember& readerImport()
{
    static const ImportMember m = makeReader();
    return m;
}

const ImportMember& periodicalImport()
{
    static const ImportMember m = makePeriodical();
    return m;
}

} // namespace zorvik

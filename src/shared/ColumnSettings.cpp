/*
 * Keeps the column settings of the six grid kinds: a fixed table of captions, rights and messages
 * in code, and per-column rows in the database table fieldshow. Both readers go through one helper
 * and differ only in sort order and in the fields left out. The two savers touch different columns
 * of the same rows, one is_show and the other f_width and index_id, so neither overwrites the
 * other's work. None of the savers looks at the mandatory captions; a caller has to ask
 * anyMandatory() before it hides anything.
 */
#include "shared/ColumnSettings.h"

#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "shared/db/Transaction.h"

namespace zorvik {

namespace {
// Two carriage returns, used as the line break inside the refusal texts. It is an object of this
// file that the table below copies on first use, so gridKinds() must not be called from another
// file's static initialiser.
const QString kBreak = QStringLiteral("\r\r");
}

// The loan grids ship the return operator's column as "归还经手" while their
// refusal names it "归还经手人": both spellings count as mandatory.
const std::vector<GridKind>& gridKinds()
{
    // Filled by position, so each entry must follow the field order of GridKind; two swapped
    // strings would still compile. The table is built on the first call and never changed
    // afterwards, which is why references and pointers into it stay valid while the program runs.
    static const std::vector<GridKind> kinds = {
        {QStringLiteral("book"), QStringLiteral("Tfrmbookfieldviewset"), QStringLiteral("图书资料表格显示字段设置"),
         QStringLiteral("sjgl_bookmanage_setgrid"), QStringLiteral("sjgl_bookmanage_savegrid"),
         {QStringLiteral("tsmc"), QStringLiteral("cbs"), QStringLiteral("tslb"), QStringLiteral("nrty")},
         {QStringLiteral("图书编号"), QStringLiteral("图书名称"), QStringLiteral("图书价格"), QStringLiteral("登记日期"),
          QStringLiteral("图书状态")},
         QStringLiteral("图书编号、图书名称、图书价格、登记日期、图书状态 此5项") + kBreak
             + QStringLiteral("为必须显示项，不能设置成不显示！"),
         QStringLiteral("图书资料表格显示字段显示设置成功！"), QStringLiteral("图书资料表格属性保存成功！")},
        {QStringLiteral("qikan"), QStringLiteral("Tfrmqikanfieldviewset"), QStringLiteral("期刊资料表格显示字段设置"),
         QStringLiteral("sjgl_qikanmanage_setgrid"), QStringLiteral("sjgl_qikanmanage_savegrid"),
         {QStringLiteral("qkmc"), QStringLiteral("cbs"), QStringLiteral("flmc"), QStringLiteral("nrty")},
         {QStringLiteral("期刊编号"), QStringLiteral("期刊名称"), QStringLiteral("期刊价格"), QStringLiteral("登记日期"),
          QStringLiteral("期刊状态")},
         QStringLiteral("期刊编号、期刊名称、期刊价格、登记日期、期刊状态 此5项") + kBreak
             + QStringLiteral("为必须显示项，不能设置成不显示！"),
         QStringLiteral("期刊资料表格显示字段显示设置成功！"), QStringLiteral("期刊资料表格属性保存成功！")},
        {QStringLiteral("reader"), QStringLiteral("Tfrmreaderfieldviewset"), QStringLiteral("读者资料表格显示字段设置"),
         QStringLiteral("sjgl_readermanage_setgrid"), QStringLiteral("sjgl_readermanage_savegrid"),
         {QStringLiteral("dzbm"), QStringLiteral("lxdh"), QStringLiteral("bz")},
         {QStringLiteral("读者编号"), QStringLiteral("读者姓名"), QStringLiteral("读者类别"), QStringLiteral("读者状态"),
          QStringLiteral("登记日期")},
         QStringLiteral("读者编号、读者姓名、读者类别、读者状态、登记日期 此5项为") + kBreak
             + QStringLiteral("必须显示项，不能设置成不显示！"),
         QStringLiteral("读者资料表格显示字段显示设置成功！"), QStringLiteral("读者资料表格属性保存成功！")},
        {QStringLiteral("lentbook"), QStringLiteral("Tfrmviewlentbookfieldset"), QStringLiteral("借阅图书资料表格显示字段设置"),
         QStringLiteral("view_lentbook_setgrid"), QStringLiteral("view_lentbook_savegrid"),
         {QStringLiteral("dzbm"), QStringLiteral("tsmc"), QStringLiteral("cbs")},
         {QStringLiteral("借出日期"), QStringLiteral("借出经手人"), QStringLiteral("读者编号"), QStringLiteral("读者姓名"),
          QStringLiteral("图书编号"), QStringLiteral("图书名称"), QStringLiteral("归还日期"), QStringLiteral("归还经手人"), QStringLiteral("归还经手"),
          QStringLiteral("图书状态")},
         QStringLiteral("借出日期、借出经手人、读者编号、读者姓名、图书编号、图书名称、") + kBreak
             + QStringLiteral("归还日期、归还经手人、图书状态 此9项为必须显示项，不能设置成") + kBreak
             + QStringLiteral("不显示！"),
         QStringLiteral("借阅图书资料表格显示字段显示设置成功！"), QStringLiteral("借阅图书资料表格属性保存成功！")},
        {QStringLiteral("lentqikan"), QStringLiteral("Tfrmviewlentqikanfieldset"), QStringLiteral("借阅期刊资料表格显示字段设置"),
         QStringLiteral("view_lentqikan_setgrid"), QStringLiteral("view_lentqikan_savegrid"),
         {QStringLiteral("dzbm"), QStringLiteral("qkmc"), QStringLiteral("cbs")},
         {QStringLiteral("借出日期"), QStringLiteral("借出经手人"), QStringLiteral("读者编号"), QStringLiteral("读者姓名"),
          QStringLiteral("期刊编号"), QStringLiteral("期刊名称"), QStringLiteral("归还日期"), QStringLiteral("归还经手人"), QStringLiteral("归还经手"),
          QStringLiteral("期刊状态")},
         QStringLiteral("借出日期、借出经手人、读者编号、读者姓名、期刊编号、期刊名称、") + kBreak
             + QStringLiteral("归还日期、归还经手人、期刊状态 此9项为必须显示项，不能设置成") + kBreak
             + QStringLiteral("不显示！"),
         QStringLiteral("借阅期刊资料表格显示字段显示设置成功！"), QStringLiteral("借阅期刊资料表格属性保存成功！")},
        {QStringLiteral("fakuan"), QStringLiteral("Tfrmfakuanfieldviewset"), QStringLiteral("罚款管理表格显示字段设置"),
         QStringLiteral("sjgl_fakuanmanage_setgird"), QStringLiteral("sjgl_fakuanmanage_savegird"),
         {QStringLiteral("zlmc"), QStringLiteral("fkyy")},
         {QStringLiteral("罚款原因"), QStringLiteral("罚款日期"), QStringLiteral("罚金支付"), QStringLiteral("罚款金额"),
          QStringLiteral("读者编号"), QStringLiteral("读者姓名"), QStringLiteral("资料编号"), QStringLiteral("资料名称")},
         QStringLiteral("罚款原因、罚款日期、罚金支付、罚款金额、读者编号、读者姓名、") + kBreak
             + QStringLiteral("资料编号、资料名称 此8项为必须显示项，不能设置成不显示！"),
         QStringLiteral("罚款资料表格显示字段显示设置成功！"), QStringLiteral("罚款管理表格属性保存成功！")},
    };
    return kinds;
}

// The match is exact and case-sensitive: "Book" finds nothing. The pointer leads into the static
// table, so callers must not delete it.
const GridKind* gridKind(const QString& table)
{
    for (const GridKind& k : gridKinds())
        if (k.table == table)
            return &k;
    return nullptr;
}

namespace {
// The statement passed in must bind :t and return the id, field_name, f_name, f_width, index_id
// and is_show columns; the callers choose only the order.
QVector<ColumnRow> readRows(Database& db, const QString& sql, const QString& table, const QStringList& leftOut)
{
    Query q(&db);
    q.setSql(sql);
    q.setParam(QStringLiteral("t"), table);
    q.open();
    QVector<ColumnRow> rows;
    for (; !q.eof(); q.next()) {
        ColumnRow r;
        r.id = q.integer(QStringLiteral("id"));
        r.field = q.text(QStringLiteral("field_name"));
        // The field name is compared without regard to case. The positions of the remaining rows
        // are not renumbered, so leaving out the field at 2 yields 1, 3, 4.
        if (leftOut.contains(r.field, Qt::CaseInsensitive))
            continue;
        r.caption = q.text(QStringLiteral("f_name"));
        r.width = int(q.integer(QStringLiteral("f_width")));
        r.position = int(q.integer(QStringLiteral("index_id")));
        // Only a stored 1 shows the column; NULL, 0 and other numbers count as hidden.
        r.shown = !q.isNull(QStringLiteral("is_show")) && q.integer(QStringLiteral("is_show")) == 1;
        rows << r;
    }
    return rows;
}
} // namespace

QVector<ColumnRow> readColumnRows(Database& db, const QString& table, const QStringList& leftOut)
{
    // The id settles ties, so two rows that both have index_id 3 come back in the same order on
    // each read.
    return readRows(db, QStringLiteral("SELECT * FROM fieldshow WHERE table_name = :t ORDER BY index_id, id"), table,
                    leftOut);
}

QVector<ColumnRow> readColumnRowsByDesign(Database& db, const QString& table)
{
    // Ignoring index_id keeps the editor's list steady even after a layout save has moved columns
    // in the grid.
    return readRows(db, QStringLiteral("SELECT * FROM fieldshow WHERE table_name = :t ORDER BY id"), table, {});
}

// Rows are found by caption, not by field name, so the captions must be spelled as in f_name. A
// caption without a row changes nothing and raises no error, while two rows of one table sharing a
// caption change together.
void saveShownColumns(Database& db, const QString& table, const QStringList& shown, const QStringList& hidden)
{
    Transaction t(db);
    Query q(&db);
    q.setSql(QStringLiteral("UPDATE fieldshow SET is_show = :s WHERE f_name = :c AND table_name = :t"));
    // The lists are held by pointer to spare copies. As the hidden list runs second, a caption
    // that stands in both lists ends up with is_show 0.
    for (const auto& [list, value] : {std::pair{&shown, 1}, std::pair{&hidden, 0}}) {
        for (const QString& caption : *list) {
            q.setParam(QStringLiteral("s"), value);
            q.setParam(QStringLiteral("c"), caption);
            q.setParam(QStringLiteral("t"), table);
            q.exec();
        }
    }
    // Reached only after each update has run, so an exception on the way leaves the changes
    // uncommitted.
    t.commit();
}

// Rows are found by field name here, and fields not passed in keep their old width and index. That
// is why positions must count hidden columns: with A, hidden B and C, the caller passes 0 for A
// and 2 for C, and B keeps its place at 1.
void saveColumnLayout(Database& db, const QString& table, const QVector<ColumnLayout>& columns)
{
    Transaction t(db);
    Query q(&db);
    q.setSql(QStringLiteral("UPDATE fieldshow SET f_width = :w, index_id = :i WHERE field_name = :f AND table_name = :t"));
    for (const ColumnLayout& c : columns) {
        q.setParam(QStringLiteral("w"), c.width);
        q.setParam(QStringLiteral("i"), c.position);
        q.setParam(QStringLiteral("f"), c.field);
        q.setParam(QStringLiteral("t"), table);
        q.exec();
    }
    t.commit();
}

bool anyMandatory(const GridKind& kind, const QStringList& captions)
{
    // Captions are compared exactly, so a different spelling passes as not mandatory. An empty
    // list gives false.
    for (const QString& c : captions)
        if (kind.mandatory.contains(c))
            return true;
    return false;
}

} // namespace zorvik

/*
 * Holds the fixed table of rights and answers whether an operator has one of them. The constant
 * rows are turned once into the catalogue of Qt strings, and a hash of its column names is built
 * from that on the first check. operatorHasRight looks the column up in the hash first and queries
 * table pass only for a name found there. Both lists are built at first use and do not change
 * afterwards, while the operator's own value is read from the database at each check, so a changed
 * right counts from the next call.
 */
#include "shared/Rights.h"

#include "shared/db/Query.h"

#include <QHash>

namespace zorvik {

namespace {

// One row of the table below, kept as plain literals so that the whole table can be constexpr;
// rightsCatalogue makes the Qt strings from it. A new right needs a row here and a column of the
// same name in table pass, since the name goes into the select as it stands.
struct RightRow {
    // Plain ASCII, as it is read with fromLatin1 and serves both as the hash key and as the column
    // name in the statement.
    const char* column;
    // UTF-8 text, as is the group; reading either with fromLatin1 would garble the Chinese.
    const char* caption;
    // Repeated on each row of a group; the rows of one group stand together and their order values
    // run on without a gap.
    const char* group;
    // Not the row's index: the numbers skip one place at each change of group. 系统管理 ends at 4 and
    // 系统设置 starts at 6, because 5 is the node of 系统设置 itself. A right inserted in the middle
    // therefore shifts the order of all the rows after it.
    int order;
};

// The rights in the order of the rights tree; order is the item's position in
// that tree, the group nodes taking the positions between the groups.
constexpr RightRow kRights[] = {
    {"xtgl_pwd_edit", "修改口令", "系统管理", 1},
    {"xtgl_user_add", "添加或删除操作员", "系统管理", 2},
    {"xtgl_user_quxian", "设置操作员权限", "系统管理", 3},
    {"xtgl_setxtcs", "系统参数", "系统管理", 4},
    {"set_place", "书架设置", "系统设置", 6},
    {"set_kaiben", "书籍开本设置", "系统设置", 7},
    {"set_yuzhong", "书籍语种设置", "系统设置", 8},
    {"set_publish", "出版社设置", "系统设置", 9},
    {"set_booklb", "书籍类别设置", "系统设置", 10},
    {"set_cbzq", "期刊出版周期设置", "系统设置", 11},
    {"set_dzlb", "读者类别设置", "系统设置", 12},
    {"set_dwbm", "读者单位或部门设置", "系统设置", 13},
    {"sjgl_bookmanage", "图书资料管理", "数据管理", 15},
    {"sjgl_bookmanage_add", "图书资料管理--新增", "数据管理", 16},
    {"sjgl_bookmanage_add_edit_djr", "图书资料管理--新增--登记人可修改", "数据管理", 17},
    {"sjgl_bookmanage_edit", "图书资料管理--修改", "数据管理", 18},
    {"sjgl_bookmanage_delete", "图书资料管理--删除", "数据管理", 19},
    {"sjgl_bookmanage_zhuxiao", "图书资料管理--图书注销", "数据管理", 20},
    {"sjgl_bookmanage_reportdesigner", "图书资料管理--图书报表设计", "数据管理", 21},
    {"sjgl_bookmanage_barcode_designer", "图书资料管理--条形码报表设计", "数据管理", 22},
    {"sjgl_bookmanage_designer_bq1", "图书资料管理--书标设计样式1", "数据管理", 23},
    {"sjgl_bookmanage_designer_bq2", "图书资料管理--书标设计样式2", "数据管理", 24},
    {"sjgl_bookmanage_designer_bq3", "图书资料管理--书标设计样式3", "数据管理", 25},
    {"sjgl_bookmanage_in_excel", "图书资料管理--导入", "数据管理", 26},
    {"sjgl_bookmanage_setgrid", "图书资料管理--设置表格列显示", "数据管理", 27},
    {"sjgl_bookmanage_savegrid", "图书资料管理--保存表格属性", "数据管理", 28},
    {"sjgl_qikanmanage", "期刊资料管理", "数据管理", 29},
    {"sjgl_qikanmanage_add", "期刊资料管理--新增", "数据管理", 30},
    {"sjgl_qikanmanage_add_edit_djr", "期刊资料管理--新增--登记人可修改", "数据管理", 31},
    {"sjgl_qikanmanage_edit", "期刊资料管理--修改", "数据管理", 32},
    {"sjgl_qikanmanage_delete", "期刊资料管理--删除", "数据管理", 33},
    {"sjgl_qikanmanage_zhuxiao", "期刊资料管理--期刊注销", "数据管理", 34},
    {"sjgl_qikanmanage_reportdesigner", "期刊资料管理--期刊报表设计", "数据管理", 35},
    {"sjgl_qikanmanage_barcode_designer", "期刊资料管理--条形码报表设计", "数据管理", 36},
    {"sjgl_qikanmanage_designer_bq1", "期刊资料管理--书标设计样式1", "数据管理", 37},
    {"sjgl_qikanmanage_designer_bq2", "期刊资料管理--书标设计样式2", "数据管理", 38},
    {"sjgl_qikanmanage_designer_bq3", "期刊资料管理--书标设计样式3", "数据管理", 39},
    {"sjgl_qikanmanage_in_excel", "期刊资料管理--导入", "数据管理", 40},
    {"sjgl_qikanmanage_setgrid", "期刊资料管理--设置表格列显示", "数据管理", 41},
    {"sjgl_qikanmanage_savegrid", "期刊资料管理--保存表格属性", "数据管理", 42},
    {"sjgl_readermanage", "读者资料管理", "数据管理", 43},
    {"sjgl_readermanage_add", "读者资料管理--新增", "数据管理", 44},
    {"sjgl_readermanage_edit", "读者资料管理--修改", "数据管理", 45},
    {"sjgl_readermanage_delete", "读者资料管理--删除", "数据管理", 46},
    {"sjgl_readermanage_reportdesigner", "读者资料管理--读者报表设计", "数据管理", 47},
    {"sjgl_readermanage_barcode_designer", "读者资料管理--条形码报表设计", "数据管理", 48},
    {"sjgl_readermanage_jsz_designer", "读者资料管理--借阅证报表设计", "数据管理", 49},
    {"sjgl_readermanage_in_excel", "读者资料管理--导入", "数据管理", 50},
    {"sjgl_readermanage_setgrid", "读者资料管理--设置表格列显示", "数据管理", 51},
    {"sjgl_readermanage_savegrid", "读者资料管理--保存表格属性", "数据管理", 52},
    {"sjgl_readermanage_edityajin", "读者资料管理--修改押金", "数据管理", 53},
    {"sjgl_fakuanmanage", "罚款资料管理", "数据管理", 54},
    {"sjgl_fakuanmanage_fk", "罚款资料管理--罚款", "数据管理", 55},
    {"sjgl_fakuanmanage_delete", "罚款资料管理--删除", "数据管理", 56},
    {"sjgl_fakuanmanage_report_designer", "罚款资料管理--报表设计", "数据管理", 57},
    {"sjgl_fakuanmanage_setgird", "罚款资料管理--设置表格列显示", "数据管理", 58},
    {"sjgl_fakuanmanage_savegird", "罚款资料管理--保存表格属性", "数据管理", 59},
    {"base_lentbook", "图书借阅", "基本业务", 61},
    {"base_xujiebook", "图书续借", "基本业务", 62},
    {"base_huanbook", "图书归还", "基本业务", 63},
    {"base_lentqikan", "期刊借阅", "基本业务", 64},
    {"base_xujieqikan", "期刊续借", "基本业务", 65},
    {"base_huanqikan", "期刊归还", "基本业务", 66},
    {"base_lostbook", "图书遗失罚款", "基本业务", 67},
    {"base_lostqikan", "期刊遗失罚款", "基本业务", 68},
    {"base_yajin", "读者充退押金", "基本业务", 69},
    {"base_zhuangtai", "读者状态设置", "基本业务", 70},
    {"base_id_change", "读者编号更换", "基本业务", 71},
    {"base_reader_tuika", "读者退卡", "基本业务", 72},
    {"view_allbook", "图书资料查询", "数据查询", 74},
    {"view_allqikan", "期刊资料查询", "数据查询", 75},
    {"view_allreader", "读者资料查询", "数据查询", 76},
    {"view_lentbook", "图书借阅情况查询", "数据查询", 77},
    {"view_lentbook_lostfakuan", "图书借阅情况查询--遗失罚款", "数据查询", 78},
    {"view_lentbook_desiger", "图书借阅情况查询--报表设计", "数据查询", 79},
    {"view_lentbook_setgrid", "图书借阅情况查询--设置表格列显示", "数据查询", 80},
    {"view_lentbook_savegrid", "图书借阅情况查询--保存表格属性", "数据查询", 81},
    {"view_lentbook_chaoqi", "图书未还超期查询", "数据查询", 82},
    {"view_lentbook_chaoqi_lostfakuan", "图书未还超期查询--遗失罚款", "数据查询", 83},
    {"view_lentbook_chaoqi_desiger", "图书未还超期查询--报表设计", "数据查询", 84},
    {"view_lentqikan", "期刊借阅情况查询", "数据查询", 85},
    {"view_lentqikan_lostfakuan", "期刊借阅情况查询--遗失罚款", "数据查询", 86},
    {"view_lentqikan_desiger", "期刊借阅情况查询--报表设计", "数据查询", 87},
    {"view_lentqikan_setgrid", "期刊借阅情况查询--设置表格列显示", "数据查询", 88},
    {"view_lentqikan_savegrid", "期刊借阅情况查询--保存表格属性", "数据查询", 89},
    {"view_lentqikan_chaoqi", "期刊未还超期查询", "数据查询", 90},
    {"view_lentqikan_chaoqi_lostfakuan", "期刊未还超期查询--遗失罚款", "数据查询", 91},
    {"view_lentqikan_chaoqi_desiger", "期刊未还超期查询--报表设计", "数据查询", 92},
    {"view_zhuxiaobook", "注销图书资料查询", "数据查询", 93},
    {"view_zhuxiaobook_chexiao", "注销图书资料查询--撤销注销", "数据查询", 94},
    {"view_zhuxiaobook_desiger", "注销图书资料查询--报表设计", "数据查询", 95},
    {"view_zhuxiaoqikan", "注销期刊资料查询", "数据查询", 96},
    {"view_zhuxiaoqikan_chexiao", "注销期刊资料查询--撤销注销", "数据查询", 97},
    {"view_zhuxiaoqikan_desiger", "注销期刊资料查询--报表设计", "数据查询", 98},
    {"view_lostbook", "图书遗失情况查询", "数据查询", 99},
    {"view_lostbook_chexiao", "图书遗失情况查询--撤销遗失", "数据查询", 100},
    {"view_lostbook_desiger", "图书遗失情况查询--报表设计", "数据查询", 101},
    {"view_lostqikan", "期刊遗失情况查询", "数据查询", 102},
    {"view_lostqikan_chexiao", "期刊遗失情况查询--撤销遗失", "数据查询", 103},
    {"view_lostqikan_desiger", "期刊遗失情况查询--报表设计", "数据查询", 104},
    {"view_reader_yajin", "读者充退押金查询", "数据查询", 105},
    {"view_reader_yajin_delete", "读者充退押金查询--删除", "数据查询", 106},
    {"view_reader_yajin_desiger", "读者充退押金查询--报表设计", "数据查询", 107},
    {"today_addbook", "今日新增图书", "今日信息", 109},
    {"today_addqikan", "今日新增期刊", "今日信息", 110},
    {"today_addreader", "今日新增读者", "今日信息", 111},
    {"today_lentbook", "今日借出图书", "今日信息", 112},
    {"today_lentqikan", "今日借出期刊", "今日信息", 113},
    {"today_huanbook", "今日归还图书", "今日信息", 114},
    {"today_huanqikan", "今日归还期刊", "今日信息", 115},
    {"today_lostbook", "今日遗失图书", "今日信息", 116},
    {"today_lostqikan", "今日遗失期刊", "今日信息", 117},
    {"today_zhuxiaobook", "今日注销图书", "今日信息", 118},
    {"today_zhuxiaoqikan", "今日注销期刊", "今日信息", 119},
    {"today_reader_yajin", "今日读者充退押金", "今日信息", 120},
    {"tongji_book_lentcs", "图书借出次数排名", "统计排名", 122},
    {"tongji_qikan_lentcs", "期刊借出次数排名", "统计排名", 123},
    {"tongji_reader_ljjs", "读者累计借阅排名", "统计排名", 124},
    {"tongji_readerlb_ljjs", "读者类别累计借阅排名", "统计排名", 125},
    {"tongji_readerdwbm_ljjs", "读者单位或部门累计借阅排名", "统计排名", 126},
    {"tongji_readersex_ljjs", "读者性别累计借阅排名", "统计排名", 127},
    {"tongji_book_fenlei", "图书分类统计", "统计排名", 128},
    {"tongji_qikan_fenlei", "期刊分类统计", "统计排名", 129},
    {"data_backup", "数据备份", "数据维护", 131},
    {"data_restore", "数据恢复", "数据维护", 132},
    {"data_compress", "数据压缩和修复", "数据维护", 133},
    {"data_clear", "数据清除", "数据维护", 134},
};

} // namespace

// The reference stays good until the program ends, so callers may keep it or pointers to its rows.
// The rows come out in the order of kRights, which is also ascending by order.
const std::vector<RightInfo>& rightsCatalogue()
{
    // Built by the first caller; the language makes other threads wait until a function's static
    // is ready, so no lock is needed here.
    static const std::vector<RightInfo> catalogue = [] {
        std::vector<RightInfo> out;
        // One allocation for the whole table, as its size is known beforehand.
        out.reserve(std::size(kRights));
        for (const RightRow& r : kRights)
            out.push_back({QString::fromLatin1(r.column), QString::fromUtf8(r.caption), QString::fromUtf8(r.group),
                           r.order});
        return out;
    }();
    return catalogue;
}

// An exact, case-sensitive match on the column name: "base_yajin" is found, "Base_Yajin" and the
// empty string are not. Captions and group names do not count as rights.
bool isRightColumn(const QString& column)
{
    // Filled from the catalogue rather than from kRights, so the two cannot differ; the first call
    // here also builds the catalogue if nobody has asked for it yet.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> out;
        for (const RightInfo& r : rightsCatalogue())
            out.insert(r.column, r.order);
        return out;
    }();
    return index.contains(column);
}

// A database error is not swallowed: the caller shows its text and the
// guarded action does not run.
bool operatorHasRight(Database& db, const QString& operatorName, const QString& column)
{
    // Only a column from the catalogue ever enters the statement text.
    if (!isRightColumn(column))
        return false;
    // Each check runs its own query on the given database and keeps nothing of the answer.
    Query q(&db);
    // A column name cannot be bound as a parameter, so it is put into the text, which is why the
    // catalogue check has to come before this line. The operator's name is data and goes in as
    // :czy. For "base_yajin" the text becomes "select base_yajin from pass where czy=:czy".
    q.setSql(QStringLiteral("select %1 from pass where czy=:czy").arg(column));
    q.setParam(QStringLiteral("czy"), operatorName);
    q.open();
    // No row for this operator name: refused, and not treated as an error.
    if (q.eof())
        return false;
    // Only the first row counts, and its single column is the right asked for.
    const QVariant v = q.value(0);
    // The type is tested before the number because toLongLong converts: a text "1" or a real 1.0
    // would also give 1. With the type test only a value delivered as a 64-bit integer can grant
    // the right; a 2 has the right type but fails the comparison.
    return v.typeId() == QMetaType::LongLong && v.toLongLong() == 1;
}

} // namespace zorvik

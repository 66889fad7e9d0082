/*
 * Holds a fixed table that ties a window and its export handler to a button caption, data set,
 * grid and empty-list message. The table is kept as UTF-16 literals and turned into QString
 * entries on the first call of listExports, which hands out that same list from then on.
 * listExport searches the list from the top, so the order of the rows decides which one answers a
 * search by window alone.
 */
#include "shared/ListExports.h"

namespace zorvik {

namespace {
// One table row as pointers to null-terminated literals, which live as long as the program. Values
// are matched to members by position, here and again when listExports copies them, and since they
// share one type the compiler cannot notice a swap.
struct Row {
    // First half of the search key, compared case-sensitively. It may repeat as long as the
    // handlers differ; listExport would never reach a second row with the same pair.
    const char16_t* window;
    // Second half of the key, which has to match exactly: "TBtnExcelClick" and "btnTBtnExcelClick"
    // are different handlers.
    const char16_t* handler;
    // In Qt button texts "&" marks the shortcut letter, so "&E" gives Alt+E.
    const char16_t* button;
    // Names such as FDQuery1 recur across windows, so this identifies nothing without the window.
    const char16_t* dataSet;
    const char16_t* grid;
    // Not unique: Tfrmbookmanage and Tfrmviewallbook share one text, so it cannot serve to find a
    // row.
    const char16_t* emptyMessage;
};

// Tfrmviewreaderlentinfo is the one window with two rows: BtnExportBookClick goes with FDQuery7
// and DBGridEh1, BtnExportQikanClick with FDQuery8 and DBGridEh2. The BtnExportBookClick row has
// to stay first for a search without a handler to return it.
const Row Rows[] = {
    {u"Tfrmbookmanage", u"TBtnExcelClick", u"导出(&E)", u"FDQy_Book", u"DBGridEh1", u"表格内没有要导出到EXCEL的图书数据！"},
    {u"Tfrmfakuanmanage", u"TBtnExcelClick", u"导出(&E)", u"FDQy_Fakuan", u"DBGridEh1", u"表格内没有要导出的罚款资料数据！"},
    {u"Tfrmqikanmanage", u"TBtnExcelClick", u"导出(&E)", u"FDQy_Qikan", u"DBGridEh1", u"表格内没有要导出到EXCEL的期刊数据！"},
    {u"Tfrmqikanzhouqi_set", u"TBtnExportClick", u"导出(&E)", u"FDQuery8", u"DBGridEh1", u"表格内没有要导出的期刊出版周期数据！"},
    {u"Tfrmreadermanage", u"TBtnExcelClick", u"导出(&E)", u"FDQy_Reader", u"DBGridEh1", u"表格内没有要导出到EXCEL的读者数据！"},
    {u"Tfrmsetdzbm", u"TBtnExportClick", u"导出(&E)", u"FDQuery8", u"DBGridEh1", u"表格内没有要导出的读者部门数据！"},
    {u"Tfrmsetdzlb", u"TBtnExportClick", u"导出(&E)", u"FDQuery8", u"DBGridEh1", u"表格内没有要导出的读者类别数据！"},
    {u"Tfrmsetkaiben", u"TBtnExportClick", u"导出(&E)", u"FDQuery8", u"DBGridEh1", u"表格内没有要导出的图书开本数据！"},
    {u"Tfrmsetplace", u"TBtnExportClick", u"导出(&E)", u"FDQuery8", u"DBGridEh1", u"表格内没有要导出的书架名称数据！"},
    {u"Tfrmsetpublish", u"TBtnExportClick", u"导出(E)", u"FDQuery8", u"DBGridEh1", u"表格内没有要导出的出版社类别数据！"},
    {u"Tfrmsetyuzhong", u"TBtnExportClick", u"导出(&E)", u"FDQuery8", u"DBGridEh1", u"表格内没有要导出的图书语种数据！"},
    {u"Tfrmviewallbook", u"TBtnExcelClick", u"导出(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出到EXCEL的图书数据！"},
    {u"Tfrmviewalllentbook", u"TBtnExcelClick", u"导出(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出到EXCEL的借阅图书数据！"},
    {u"Tfrmviewalllentbook_chaoqi", u"btnTBtnExcelClick", u"导出(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出到EXCEL的未还超期借阅图书数据！"},
    {u"Tfrmviewalllentqikan", u"TBtnExcelClick", u"导出(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出到EXCEL的借阅期刊数据！"},
    {u"Tfrmviewalllentqikan_chaoqi", u"btnTBtnExcelClick", u"导出(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出到EXCEL的未还超期借阅期刊数据！"},
    {u"Tfrmviewalllostbook", u"TBtnExcelClick", u"导出(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出到EXCEL的遗失图书数据！"},
    {u"Tfrmviewalllostqikan", u"TBtnExcelClick", u"导出(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出到EXCEL的遗失期刊数据！"},
    {u"Tfrmviewallqikan", u"TBtnExcelClick", u"导出(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出到EXCEL的期刊数据！"},
    {u"Tfrmviewallreader", u"TBtnExcelClick", u"导出(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出到EXCEL的读者数据！"},
    {u"Tfrmviewallreaderyajin", u"TBtnExcelClick", u"导出(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出到EXCEL的读者充退押金数据！"},
    {u"Tfrmviewallzhuxiaobook", u"TBtnExcelClick", u"导出(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出到EXCEL的注销图书数据！"},
    {u"Tfrmviewallzhuxiaoqikan", u"TBtnExcelClick", u"导出(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出到EXCEL的注销期刊数据！"},
    {u"Tfrmviewbooklb_tongji", u"BtnExportClick", u"导出Excel(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出到EXCEL的图书分类统计数据！"},
    {u"Tfrmviewbooklentcs", u"BtnExportClick", u"导出Excel(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出到EXCEL的图书借出次数排名数据！"},
    {u"Tfrmviewqikanlb_tongji", u"BtnExportClick", u"导出Excel(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出到EXCEL的期刊分类统计数据！"},
    {u"Tfrmviewqikanlentcs", u"BtnExportClick", u"导出Excel(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出到EXCEL的期刊借出次数排名数据！"},
    {u"Tfrmviewreaderdept_lentcount", u"BtnExportClick", u"导出Excel", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出到EXCEL的读者单位或部门累计借阅排名数据！"},
    {u"Tfrmviewreaderfakuaninfo", u"BtnExportClick", u"导出Excel(&E)", u"FDQuery8", u"DBGridEh1", u"表格内没有要导出到EXCEL的罚款数据！"},
    {u"Tfrmviewreaderlb_lentcount", u"BtnExportClick", u"导出Excel", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出到EXCEL的读者类别累计借阅排名数据！"},
    {u"Tfrmviewreaderlentcount", u"BtnExportClick", u"导出Excel(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出到EXCEL的读者累计借阅排名数据！"},
    {u"Tfrmviewreaderlentinfo", u"BtnExportBookClick", u"导出Excel", u"FDQuery7", u"DBGridEh1", u"表格内没有要导出的读者借阅图书数据！"},
    {u"Tfrmviewreaderlentinfo", u"BtnExportQikanClick", u"导出Excel", u"FDQuery8", u"DBGridEh2", u"表格内没有要导出的读者借阅期刊数据！"},
    {u"Tfrmviewreadersex_lentcount", u"BtnExportClick", u"导出Excel", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出到EXCEL的读者性别累计借阅排名数据！"},
    {u"Tfrmviewtodayaddbook", u"TBtnExcelClick", u"导出Excel(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出的今日新增图书资料数据！"},
    {u"Tfrmviewtodayaddqikan", u"TBtnExcelClick", u"导出Excel(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出的今日新增期刊资料数据！"},
    {u"Tfrmviewtodayaddreader", u"TBtnExcelClick", u"导出Excel(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出的今日新增读者资料数据！"},
    {u"Tfrmviewtodayhuanbook", u"TBtnExcelClick", u"导出Excel(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出的今日归还图书资料数据！"},
    {u"Tfrmviewtodayhuanqikan", u"TBtnExcelClick", u"导出Excel(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出的今日归还期刊资料数据！"},
    {u"Tfrmviewtodaylentbook", u"TBtnExcelClick", u"导出Excel(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出的今日借出图书资料数据！"},
    {u"Tfrmviewtodaylentqikan", u"TBtnExcelClick", u"导出Excel(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出的今日借出期刊资料数据！"},
    {u"Tfrmviewtodaylostbook", u"TBtnExcelClick", u"导出Excel(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出的今日遗失图书资料数据！"},
    {u"Tfrmviewtodaylostqikan", u"TBtnExcelClick", u"导出Excel(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出的今日遗失期刊资料数据！"},
    {u"Tfrmviewtodayreaderyajin", u"TBtnExcelClick", u"导出Excel(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出的今日读者充退押金资料数据！"},
    {u"Tfrmviewtodayzhuxiaobook", u"TBtnExcelClick", u"导出Excel(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出的今日注销图书资料数据！"},
    {u"Tfrmviewtodayzhuxiaoqikan", u"TBtnExcelClick", u"导出Excel(&E)", u"FDQuery1", u"DBGridEh1", u"表格内没有要导出的今日注销期刊资料数据！"},
};
} // namespace

const QVector<ListExport>& listExports()
{
    // The initialiser of a static local runs once, even when threads race for the first call, so
    // later calls convert nothing and the returned reference stays valid.
    static const QVector<ListExport> all = [] {
        QVector<ListExport> out;
        for (const Row& r : Rows) {
            out.push_back({QString::fromUtf16(r.window), QString::fromUtf16(r.handler), QString::fromUtf16(r.button),
                           QString::fromUtf16(r.dataSet), QString::fromUtf16(r.grid),
                           QString::fromUtf16(r.emptyMessage)});
        }
        return out;
    }();
    return all;
}

// An empty handler matches the window's first row: "Tfrmviewreaderlentinfo" alone gives the
// BtnExportBookClick row, while adding "BtnExportQikanClick" makes the scan pass over it to the
// next. The result is a copy, independent of the shared list.
ListExport listExport(const QString& window, const QString& handler)
{
    for (const ListExport& e : listExports()) {
        if (e.window == window && (handler.isEmpty() || e.handler == handler))
            return e;
    }
    // An unknown window, or a handler the window does not have, ends here with a default-made
    // entry instead of an error, so a caller has to check what it got.
    return {};
}

} // namespace zorvik

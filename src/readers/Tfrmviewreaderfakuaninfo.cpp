/*
 * Lists the fines of one reader in a grid, with totals by payment way above it and buttons to
 * export or print the list. The constructor only builds widgets and columns; the data comes in
 * FormShow, which showEvent runs on the first show. The reader's number travels in the shared
 * HandoverKey, so it has to be set before the window is shown, as openReaderFines does. Export and
 * print work from the grid, while the totals come from a query of their own.
 */
#include "readers/Tfrmviewreaderfakuaninfo.h"

#include "readers/ReaderInformation.h"
#include "readers/ui/ReaderInfoGrid.h"
#include "shared/Environment.h"
#include "shared/Hourglass.h"
#include "shared/ListExports.h"
#include "shared/TDM.h"
#include "shared/state.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/DataGridActions.h"
#include "shared/ui/DialogKeys.h"
#include "shared/ui/FirstShow.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/ReportPrinting.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvik {

namespace {

// One row for each grid column, in display order. left is set for the unit, the title and the
// author, whose texts vary in length.
const struct {
    const char16_t* field;
    const char16_t* caption;
    int width;
    bool left;
} kFineColumns[] = {
    {u"fkyy", u"罚款原因", 96, false},       {u"fkrq", u"罚款日期", 80, false},
    {u"fjzf", u"罚金支付", 86, false},       {u"fkje", u"罚款金额", 66, false},
    {u"fkjsr", u"罚款经手人", 76, false},    {u"dzbh", u"读者编号", 76, false},
    {u"dzxm", u"读者姓名", 70, false},       {u"dzxb", u"性别", 40, false},
    {u"dzlb", u"读者类别", 70, false},       {u"dzbm", u"单位或部门", 110, true},
    {u"zlid", u"资料编号", 80, false},       {u"zlmc", u"资料名称", 160, true},
    {u"isbn_issn", u"ISBN号(ISSN号)", 124, false}, {u"yzz", u"译作者(或主编)", 90, true},
    {u"price", u"价格", 60, false},          {u"zllb", u"资料类别", 60, false},
    {u"jcrq", u"借出日期", 80, false},       {u"jcjsr", u"借出经手人", 76, false},
    {u"yhrq", u"应还日期", 80, false},       {u"shrq", u"实还日期", 80, false},
    {u"ghjsr", u"归还经手人", 76, false},
};

} // namespace

Tfrmviewreaderfakuaninfo::Tfrmviewreaderfakuaninfo(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfrmviewreaderfakuaninfo"));
    setWindowTitle(QStringLiteral("当前读者罚款历史记录"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(4, 4, 4, 4);
    auto* row = new QHBoxLayout;
    Lblysfk = addValueLabel(this, row, QStringLiteral("应收罚款："), QStringLiteral("Lblysfk"));
    row->addSpacing(12);
    Lblxjzf = addValueLabel(this, row, QStringLiteral("现金支付："), QStringLiteral("Lblxjzf"));
    row->addSpacing(12);
    Lblyjzf = addValueLabel(this, row, QStringLiteral("押金支付："), QStringLiteral("Lblyjzf"));
    row->addSpacing(12);
    Lblzsws = addValueLabel(this, row, QStringLiteral("暂时未收："), QStringLiteral("Lblzsws"));
    row->addStretch(1);
    BtnExport = addButton(this, row, QStringLiteral("BtnExport"), QStringLiteral("导出Excel(&E)"));
    BtnPrint = addButton(this, row, QStringLiteral("BtnPrint"), QStringLiteral("打印(&P)"));
    BtnClose = addButton(this, row, QStringLiteral("BtnClose"), QStringLiteral("关闭(&X)"));
    box->addLayout(row);
    QVector<DataGrid::FixedColumn> columns;
    for (const auto& c : kFineColumns)
        columns.append({QString::fromUtf16(c.field), QString::fromUtf16(c.caption), c.width, c.left});
    DBGridEh1 = makeReaderInfoGrid(this, QStringLiteral("DBGridEh1"), columns,
                                   {QStringLiteral("fkje"), QStringLiteral("price")},
                                   {QStringLiteral("fkje"), QStringLiteral("price")});
    box->addWidget(DBGridEh1, 1);
    connect(BtnExport, &QPushButton::clicked, this, &Tfrmviewreaderfakuaninfo::BtnExportClick);
    connect(BtnPrint, &QPushButton::clicked, this, &Tfrmviewreaderfakuaninfo::BtnPrintClick);
    connect(BtnClose, &QPushButton::clicked, this, &Tfrmviewreaderfakuaninfo::BtnCloseClick);
    resize(900, 480);
}

void Tfrmviewreaderfakuaninfo::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A show event comes again whenever the window is hidden and shown. The check keeps the
    // queries and the column setup to the first time.
    if (firstShow(this))
        FormShow();
}

void Tfrmviewreaderfakuaninfo::keyPressEvent(QKeyEvent* e)
{
    // Only keys that handleDialogKey does not take reach QDialog, which has its own handling of
    // Esc and Enter.
    if (!handleDialogKey(this, e, false))
        QDialog::keyPressEvent(e);
}

void Tfrmviewreaderfakuaninfo::FormShow()
{
    // A local object, so it lasts until the function returns, by way of the catch block too.
    Hourglass wait;
    try {
        // The reader's number is passed as the named value dzbh, apart from the SQL text.
        DBGridEh1->setQuery(readerFinesSql(), QStringLiteral("id desc"), {{QStringLiteral("dzbh"), HandoverKey}});
        DBGridEh1->applyColumnSettings();
        // If this throws after the grid was filled, the rows stay and the four labels keep their
        // earlier text.
        const FineTotals t = readerFineTotals(DM->FDCon1, HandoverKey);
        // The amounts are held in cents and become text only here. The assignments do not follow
        // the screen order, where cash stands before deposit.
        Lblysfk->setText(centsText(t.all));
        Lblyjzf->setText(centsText(t.deposit));
        Lblxjzf->setText(centsText(t.cash));
        Lblzsws->setText(centsText(t.deferred));
    } catch (const DbError& e) {
        error(this, e.text());
    }
}

void Tfrmviewreaderfakuaninfo::BtnExportClick()
{
    // The export entry is requested by window name and handler name. Renaming either one means
    // changing the matching entry of listExport as well.
    exportDataGrid(this, listExport(objectName(), QStringLiteral("BtnExportClick")).emptyMessage, DBGridEh1,
                   windowTitle());
}

void Tfrmviewreaderfakuaninfo::BtnPrintClick()
{
    // The grid is not open if its query failed. A null model then stands for "no data", and the
    // message is the text for an empty table.
    PrintRequest r = PrintRequest::grid(QStringLiteral("fakuan"), DBGridEh1->isOpen() ? DBGridEh1->model() : nullptr,
                                        {}, QStringLiteral("表格内没有要打印的罚款数据！"));
    // Prefix and suffix enclose the record count, so 12 fines read "共有记录数：12条".
    r.countPrefix = QStringLiteral("    共有记录数：");
    r.countSuffix = QStringLiteral("条");
    printReport(this, r);
}

void openReaderFines(QWidget* parent, const QString& dzbh)
{
    // FormShow reads HandoverKey while runModal shows the window, so it is set first. The window
    // is a local object and is destroyed when this function returns, which is why it has to run
    // modally.
    HandoverKey = dzbh;
    Tfrmviewreaderfakuaninfo window(parent);
    runModal(&window);
}

} // namespace zorvik

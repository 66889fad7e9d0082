/*
 * Runs a loan ranking described by a RankingMember: the constructor turns the definition into grid
 * columns, a footer and a limit box, FormShow presets the range and ranks ten rows, and the search
 * button ranks again with the typed limit. Both routes meet in rank, which closes the grid, lets
 * runRanking do the database work and then shows the rows of rankingGridSql. Export and print take
 * the rows from the grid, while the printed title and date line are read from the input fields at
 * that moment. The concrete windows at the end only choose a definition.
 */
#include "queries/ui/RankingWindow.h"

#include "queries/Rankings.h"
#include "shared/Hourglass.h"
#include "shared/TDM.h"
#include "shared/db/QueryModel.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/DataGridActions.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ReportPrinting.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QValidator>

namespace zorvik {

namespace {

// Keeps only the digits of what is typed or pasted.
class DigitsOnly : public QValidator {
public:
    using QValidator::QValidator;
    // Edits the input in place and then accepts it, so a mixed paste is filtered instead of
    // refused: "1a2" with the cursor at 3 becomes "12" with the cursor at 2. Empty text passes too
    // and is dealt with on leaving the box or on searching.
    State validate(QString& input, int& pos) const override
    {
        QString kept;
        int keptPos = 0;
        for (int i = 0; i < input.size(); ++i) {
            // isDigit also accepts digits of other scripts, such as full-width ones; the bound of
            // 128 leaves only 0 to 9.
            if (input[i].isDigit() && input[i].unicode() < 128) {
                kept += input[i];
                if (i < pos)
                    ++keptPos;
            }
        }
        input = kept;
        pos = keptPos;
        return Acceptable;
    }
};

} // namespace

RankingWindow::RankingWindow(const RankingMember& member, QWidget* parent)
    : StatisticsWindow(parent, member.window, member.caption, member.rangeRadio, member.allTimeRadio,
                       member.exportCaption),
      member_(member)
{
    extraRow()->addWidget(new QLabel(member.limitLabel, this));
    Edtpaiming = new QLineEdit(QStringLiteral("10"), this);
    Edtpaiming->setObjectName(QStringLiteral("Edtpaiming"));
    Edtpaiming->setAlignment(Qt::AlignCenter);
    Edtpaiming->setFixedWidth(60);
    Edtpaiming->setValidator(new DigitsOnly(Edtpaiming));
    // Needed for eventFilter to see the mouse presses and focus changes of the box.
    Edtpaiming->installEventFilter(this);
    extraRow()->addWidget(Edtpaiming);
    extraRow()->addSpacing(16);
    connect(Edtpaiming, &QLineEdit::returnPressed, this, &RankingWindow::BtnSearchClick);

    QVector<DataGrid::FixedColumn> columns;
    QStringList money;
    QVector<DataGrid::FooterSum> sums;
    bool counted = false;
    for (const RankingColumn& c : member.columns) {
        columns.append({c.field, c.caption, c.width, c.leftAligned});
        if (c.money)
            money << c.field;
        if (c.footer == RankingColumn::Sum)
            sums.append({c.field, c.money});
        // One column asking for Count is enough to show the row count; which column asked is not
        // kept.
        counted = counted || c.footer == RankingColumn::Count;
    }
    DBGridEh1->setFixedColumns(columns);
    setFieldFormats(money);
    DBGridEh1->setFooter(QStringLiteral("合计："), sums);
    DBGridEh1->setFooterCountShown(counted);
    setScratchTable(rankingTable(), member.closesScratchQuery);
    setMinimumWidth(member.minimumWidth);
    resize(std::max(member.minimumWidth, 900), 560);
}

bool RankingWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edtpaiming) {
        // The filter runs before the edit handles the press, and that press would place the cursor
        // and drop a selection made here. The zero timer selects afterwards, and naming the edit
        // as context cancels the call if the edit is destroyed first.
        if (event->type() == QEvent::MouseButtonPress)
            QTimer::singleShot(0, Edtpaiming, [e = Edtpaiming] { e->selectAll(); });
        else if (event->type() == QEvent::FocusOut && Edtpaiming->text().isEmpty())
            Edtpaiming->setText(QStringLiteral("10"));
    }
    return StatisticsWindow::eventFilter(watched, event);
}

void RankingWindow::FormShow()
{
    presetAllTime();
    rank(10);
    // Opened wide enough for every column: the counts stand at the right end.
    QTableView* view = DBGridEh1->view();
    // Compares the columns with the visible width and reserves room for a scroll bar not yet
    // showing. Columns of 1000 in a viewport of 880 with a 16 pixel bar widen the window by 136.
    int overflow = view->horizontalHeader()->length() - view->viewport()->width();
    if (!view->verticalScrollBar()->isVisible())
        overflow += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (overflow > 0)
        resize(width() + overflow, height());
}

void RankingWindow::BtnSearchClick()
{
    qint64 limit = 0;
    // Empty and zero return before rank, so the last ranking stays in the grid while the focus
    // goes back to the box.
    switch (parseRankingLimit(Edtpaiming->text().trimmed(), &limit)) {
    case RankingLimit::Empty:
        showMessage(this, QStringLiteral("请输入准备排名的名次！"), QStringLiteral("提醒"), QMessageBox::Information);
        Edtpaiming->setFocus();
        return;
    case RankingLimit::Zero:
        showMessage(this, QStringLiteral("准备排名的名次不能为0！"), QStringLiteral("提醒"), QMessageBox::Warning);
        Edtpaiming->setFocus();
        return;
    case RankingLimit::Ok:
        break;
    }
    rank(limit);
}

void RankingWindow::rank(qint64 limit)
{
    Hourglass wait;
    try {
        // The grid gives up its old rows before runRanking works; an error there skips showRows,
        // so the old ranking does not come back.
        DBGridEh1->close();
        runRanking(DM->FDCon1, member_, {limit, rangeChosen(), fromText(), toText()});
        showRows(rankingGridSql());
    } catch (const DbError& e) {
        error(this, e.text());
    }
}

void RankingWindow::BtnExportClick()
{
    exportDataGrid(this, QStringLiteral("表格内没有要导出到EXCEL的%1排名数据！").arg(member_.subject), DBGridEh1,
                   member_.caption);
}

void RankingWindow::BtnPrintClick()
{
    PrintRequest r = PrintRequest::grid(member_.templateName, DBGridEh1->isOpen() ? DBGridEh1->model() : nullptr, {},
                                        QStringLiteral("表格内没有要打印的%1排名数据！").arg(member_.subject));
    r.values.insert(QStringLiteral("Meo_title"), rankingTitle(member_, Edtpaiming->text()));
    r.values.insert(QStringLiteral("Meo_date"), rankingDateLine(member_, rangeChosen(), fromText(), toText()));
    printReport(this, r);
}

Tfrmviewbooklentcs::Tfrmviewbooklentcs(QWidget* parent) : RankingWindow(bookRanking(), parent) {}
Tfrmviewqikanlentcs::Tfrmviewqikanlentcs(QWidget* parent) : RankingWindow(qikanRanking(), parent) {}
Tfrmviewreaderlentcount::Tfrmviewreaderlentcount(QWidget* parent) : RankingWindow(readerRanking(), parent) {}
Tfrmviewreaderlb_lentcount::Tfrmviewreaderlb_lentcount(QWidget* parent)
    : RankingWindow(readerCategoryRanking(), parent)
{
}
Tfrmviewreaderdept_lentcount::Tfrmviewreaderdept_lentcount(QWidget* parent)
    : RankingWindow(readerDepartmentRanking(), parent)
{
}
Tfrmviewreadersex_lentcount::Tfrmviewreadersex_lentcount(QWidget* parent) : RankingWindow(readerSexRanking(), parent)
{
}

} // namespace zorvik

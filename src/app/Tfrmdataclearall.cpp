/*
 * Clears library data from a dialog with two tabs: chosen kinds of history within a span of dates,
 * and chosen base tables. Both tabs are built by the same helpers from lists of ClearItem, and
 * both clear buttons go through runClearingClick, which gathers the ticked boxes, asks, and runs
 * the deletion off the interface thread while a progress bar follows it. A box's object name is
 * the key that links its tick to what clearHistory or clearBaseTables receives. DM must exist when
 * a clear button is pressed.
 */
#include "app/Tfrmdataclearall.h"

#include "app/DataMaintenance.h"
#include "shared/TDM.h"
#include "shared/Environment.h"
#include "shared/ui/BackgroundWork.h"
#include "shared/ui/Messages.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zorvik {

namespace {

const QString kAdvice = QStringLiteral("提示：数据清除前，最好先备份一下数据，以免误删数据！");

QPushButton* button(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

// Lays the boxes out two to a row: the fifth item has i = 4 and lands in row 2, column 0, counted
// from 0. The boxes are returned in list order, and each takes its object name from item.box,
// which chosen() reads back later.
QList<QCheckBox*> addBoxes(QWidget* page, QGridLayout* grid, const std::vector<ClearItem>& items)
{
    QList<QCheckBox*> boxes;
    int i = 0;
    for (const ClearItem& item : items) {
        auto* box = new QCheckBox(item.caption, page);
        box->setObjectName(item.box);
        grid->addWidget(box, i / 2, i % 2);
        boxes << box;
        ++i;
    }
    return boxes;
}

// Stacks one tab from top to bottom; pass null for above when a tab has nothing to put over its
// boxes. Adding the bar, boxes and buttons to the page's layout makes the page their parent,
// though they were created with the dialog as parent.
QWidget* makePage(QWidget* parent, QLayout* above, QGridLayout* boxes, QProgressBar* bar,
                  const QList<QPushButton*>& buttons)
{
    auto* page = new QWidget(parent);
    auto* v = new QVBoxLayout(page);
    if (above)
        v->addLayout(above);
    v->addLayout(boxes);
    v->addWidget(new QLabel(kAdvice, page));
    v->addWidget(bar);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : buttons)
        row->addWidget(b);
    v->addLayout(row);
    return page;
}

// Flips each box by itself, so a mixed selection stays mixed: ticked, clear, clear becomes clear,
// ticked, ticked. Two clicks restore the first state.
void invert(const QList<QCheckBox*>& boxes)
{
    for (QCheckBox* b : boxes)
        b->setChecked(!b->isChecked());
}

// Returns object names rather than captions, so a caption can be reworded without changing what
// gets cleared.
QSet<QString> chosen(const QList<QCheckBox*>& boxes)
{
    QSet<QString> names;
    for (QCheckBox* b : boxes)
        if (b->isChecked())
            names.insert(b->objectName());
    return names;
}

// One click of "数据清除": nothing chosen warns; otherwise ask, then run the
// clearing with the page's progress bar, reporting success or the error.
void runClearingClick(QWidget* window, const QList<QCheckBox*>& boxes, QProgressBar* bar, int steps,
                      const QString& nothingChosen, const QString& question, const QString& success,
                      const std::function<void(const QSet<QString>&, const ClearProgress&)>& clear)
{
    const QSet<QString> names = chosen(boxes);
    if (names.isEmpty()) {
        warn(window, nothingChosen);
        return;
    }
    if (!ask(window, question))
        return;
    bar->setRange(0, steps);
    bar->setValue(0);
    bar->show();
    QString failure;
    try {
        // Emptying a large table takes seconds: the window repaints and its
        // bar moves meanwhile, and nothing else can be started. One table
        // emptied is one statement with nothing to report until it ends:
        // while it lasts the bar only says that the work goes on.
        int counted = 0;
        // The first function does the clearing, the second moves the bar as steps are counted, and
        // the third shows the busy state, a range of 0 to 0. counted is captured by reference, so
        // it must outlive this call.
        runOffInterfaceThread([&](const WorkStep& step) { clear(names, step); },
                              [bar, steps, &counted](int done) {
                                  // Kept because the busy range of 0 to 0 makes the bar forget its
                                  // value.
                                  counted = done;
                                  bar->setRange(0, steps);
                                  bar->setValue(done);
                              },
                              [bar] { bar->setRange(0, 0); });
        // Leaves the busy state if that came last, and puts the last count back: 7 counted of 10
        // shows as 70 percent.
        bar->setRange(0, steps);
        bar->setValue(counted);
    } catch (const DbError& e) {
        failure = e.text();
    }
    if (!failure.isEmpty()) {
        bar->setValue(0);
        error(window, failure, QStringLiteral("出错了"));
        return;
    }
    info(window, success);
    bar->setValue(0);
}

} // namespace

Tfrmdataclearall::Tfrmdataclearall(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmdataclearall"));
    setWindowTitle(QStringLiteral("数据清除    (请谨慎使用！)"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);

    // Page 1: history by date.
    DTStart = new QDateEdit(this);
    DTStart->setObjectName(QStringLiteral("DTStart"));
    DTEnd = new QDateEdit(this);
    DTEnd->setObjectName(QStringLiteral("DTEnd"));
    for (QDateEdit* d : {DTStart, DTEnd}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    auto* dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("清除时间从"), this));
    dates->addWidget(DTStart);
    dates->addWidget(new QLabel(QStringLiteral("到"), this));
    dates->addWidget(DTEnd);
    dates->addStretch(1);
    auto* grid1 = new QGridLayout;
    HistoryBoxes = addBoxes(this, grid1, historyClearItems());
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    BtnSelect1 = button(this, QStringLiteral("BtnSelect1"), QStringLiteral("全部选择或取消"));
    BtnSure1 = button(this, QStringLiteral("BtnSure1"), QStringLiteral("数据清除"));
    BtnExit1 = button(this, QStringLiteral("BtnExit1"), QStringLiteral("取消退出"));
    PageControl1->addTab(makePage(PageControl1, dates, grid1, ProgressBar1, {BtnSelect1, BtnSure1, BtnExit1}),
                         QStringLiteral("按时间段清除数据"));

    // Page 2: base tables.
    auto* grid2 = new QGridLayout;
    BaseBoxes = addBoxes(this, grid2, baseClearItems());
    ProgressBar2 = new QProgressBar(this);
    ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
    BtnSelect2 = button(this, QStringLiteral("BtnSelect2"), QStringLiteral("全部选择或取消"));
    BtnSure2 = button(this, QStringLiteral("BtnSure2"), QStringLiteral("数据清除"));
    BtnExit2 = button(this, QStringLiteral("BtnExit2"), QStringLiteral("取消退出"));
    PageControl1->addTab(makePage(PageControl1, nullptr, grid2, ProgressBar2, {BtnSelect2, BtnSure2, BtnExit2}),
                         QStringLiteral("清除基础数据"));

    auto* top = new QVBoxLayout(this);
    top->addWidget(PageControl1);

    connect(BtnSelect1, &QPushButton::clicked, this, &Tfrmdataclearall::BtnSelect1Click);
    connect(BtnSelect2, &QPushButton::clicked, this, &Tfrmdataclearall::BtnSelect2Click);
    connect(BtnSure1, &QPushButton::clicked, this, &Tfrmdataclearall::BtnSure1Click);
    connect(BtnSure2, &QPushButton::clicked, this, &Tfrmdataclearall::BtnSure2Click);
    connect(BtnExit1, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnExit2, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrmdataclearall::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Restoring a minimised window must not reset the tab and the dates.
    if (!event->spontaneous())
        FormShow();
}

// Starts on the first tab with the last 30 days: on 31 March the span runs from 1 March to 31
// March. The ticks are not reset here.
void Tfrmdataclearall::FormShow()
{
    PageControl1->setCurrentIndex(0);
    ProgressBar1->hide();
    ProgressBar2->hide();
    DTStart->setDate(today().addDays(-30));
    DTEnd->setDate(today());
}

void Tfrmdataclearall::done(int result)
{
    // Accept, reject and the window's close button all come through here, so the shared query is
    // closed however the dialog ends; DM may be null at this point.
    if (DM)
        DM->FDQuery9.close();
    QDialog::done(result);
}

void Tfrmdataclearall::BtnSelect1Click() { invert(HistoryBoxes); }
void Tfrmdataclearall::BtnSelect2Click() { invert(BaseBoxes); }

void Tfrmdataclearall::BtnSure1Click()
{
    const QDate from = DTStart->date();
    const QDate to = DTEnd->date();
    // 10 is the top of the bar's range, against which the counts reported by clearHistory are
    // drawn.
    runClearingClick(this, HistoryBoxes, ProgressBar1, 10, QStringLiteral("没有选择按时间段清除数据的项目！"),
                     QStringLiteral("确实要清除所选项目指定时间段内的数据吗？"),
                     QStringLiteral("选择的指定时间段内的数据清除成功！"),
                     [&](const QSet<QString>& names, const ClearProgress& progress) {
                         clearHistory(DM->FDCon1, names, from, to, progress);
                     });
}

void Tfrmdataclearall::BtnSure2Click()
{
    // No dates are passed: the choice of tables is all that limits this clearing.
    runClearingClick(this, BaseBoxes, ProgressBar2, 12, QStringLiteral("没有选择要清理的基础数据的项目！"),
                     QStringLiteral("确实要清除所选项目的基础数据吗？"), QStringLiteral("选择的基础数据清除成功！"),
                     [](const QSet<QString>& names, const ClearProgress& progress) {
                         clearBaseTables(DM->FDCon1, names, progress);
                     });
}

} // namespace zorvik

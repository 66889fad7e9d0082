/*
 * Searches a grid's query for a text and moves the grid to the row that holds it. Next and
 * previous both end in find(), which copies the model's SQL, order and parameters into a RowFind,
 * looks on from the current row and then, after a message, through the rest. The hit comes back as
 * a row number, so the search has to run over the same rows in the same order as the grid shows
 * them. The dialog hangs on its grid as a child, and open() finds it there again, with its last
 * text and options.
 */
#include "shared/ui/GridFind.h"

#include "shared/Hourglass.h"
#include "shared/db/Database.h"
#include "shared/db/QueryModel.h"
#include "shared/db/RowFind.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvik {

GridFind::GridFind(DataGrid* grid) : QDialog(grid), grid_(grid)
{
    setObjectName(QStringLiteral("GridFind"));
    setWindowTitle(QStringLiteral("查找"));
    EdtFindText = new QLineEdit;
    EdtFindText->setObjectName(QStringLiteral("EdtFindText"));
    CmbFindColumn = new QComboBox;
    CmbFindColumn->setObjectName(QStringLiteral("CmbFindColumn"));
    ChkWhole = new QCheckBox(QStringLiteral("整个单元格匹配(&W)"));
    ChkWhole->setObjectName(QStringLiteral("ChkWhole"));
    BtnFindNext = new QPushButton(QStringLiteral("查找下一个(&N)"));
    BtnFindNext->setObjectName(QStringLiteral("BtnFindNext"));
    BtnFindPrev = new QPushButton(QStringLiteral("查找上一个(&P)"));
    BtnFindPrev->setObjectName(QStringLiteral("BtnFindPrev"));
    BtnClose = new QPushButton(QStringLiteral("关闭"));
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    // Enter in the text finds the next hit.
    BtnFindNext->setDefault(true);
    // A push button in a dialog is auto-default and would take Enter while it has the focus. With
    // that off here and on the close button, Enter still means find next.
    BtnFindPrev->setAutoDefault(false);
    BtnClose->setAutoDefault(false);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("查找内容：")), 0, 0);
    form->addWidget(EdtFindText, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("查找范围：")), 1, 0);
    form->addWidget(CmbFindColumn, 1, 1);
    form->addWidget(ChkWhole, 2, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(BtnFindNext);
    buttons->addWidget(BtnFindPrev);
    buttons->addWidget(BtnClose);
    buttons->addStretch();
    auto* top = new QHBoxLayout(this);
    top->addLayout(form, 1);
    top->addLayout(buttons);
    EdtFindText->setMinimumWidth(220);

    connect(BtnFindNext, &QPushButton::clicked, this, &GridFind::findNext);
    connect(BtnFindPrev, &QPushButton::clicked, this, &GridFind::findPrevious);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::close);
}

GridFind* GridFind::open(DataGrid* grid)
{
    // A null name matches any name. Closing the dialog just hides it, so a later call finds the
    // same one instead of making a second.
    auto* f = grid->findChild<GridFind*>(QString(), Qt::FindDirectChildrenOnly);
    if (!f)
        f = new GridFind(grid);
    f->fillColumns();
    f->show();
    f->raise();
    f->activateWindow();
    f->EdtFindText->setFocus();
    f->EdtFindText->selectAll();
    return f;
}

void GridFind::fillColumns()
{
    // Read before clear() drops it, so that a column chosen earlier stays chosen when the shown
    // columns have changed. If it is no longer shown, findData() gives -1 and the choice falls
    // back to all columns.
    const QString current = CmbFindColumn->currentData().toString();
    CmbFindColumn->clear();
    // The empty field name marks "all columns"; find() tests for it.
    CmbFindColumn->addItem(QStringLiteral("所有列"), QString());
    for (const DataGrid::VisibleColumn& c : grid_->visibleColumns())
        CmbFindColumn->addItem(c.caption, c.field);
    const int i = CmbFindColumn->findData(current);
    CmbFindColumn->setCurrentIndex(i < 0 ? 0 : i);
}

bool GridFind::findNext() { return find(true); }
bool GridFind::findPrevious() { return find(false); }

bool GridFind::find(bool forward)
{
    const QString text = EdtFindText->text().trimmed();
    if (text.isEmpty()) {
        info(this, QStringLiteral("请输入要查找的内容！"));
        EdtFindText->setFocus();
        return false;
    }
    QueryModel* model = grid_->model();
    if (!model->isActive() || model->rowCount() == 0) {
        info(this, QStringLiteral("表格内没有资料！"));
        return false;
    }

    RowFind f;
    f.base = model->baseSql();
    f.orderBy = model->orderBy();
    f.params = model->params();
    f.moneyFields = model->moneyFields();
    f.text = text;
    f.whole = ChkWhole->isChecked();
    const QString field = CmbFindColumn->currentData().toString();
    if (!field.isEmpty()) {
        f.fields << field;
    } else {
        for (const DataGrid::VisibleColumn& c : grid_->visibleColumns())
            f.fields << c.field;
    }

    // A long search shows its progress and can be stopped.
    Hourglass wait;
    QPointer<QProgressDialog> progress;
    QElapsedTimer clock;
    clock.start();
    qint64 total = 0;
    // Returning false asks the search to stop. The lambda holds locals by reference, so f must not
    // run after this function ends. Clock and dialog serve both passes.
    f.progress = [&](qint64 rows) {
        // A search done within 400 ms shows no dialog, and the total is not asked for until one is
        // needed.
        if (!progress && clock.elapsed() > 400) {
            total = model->totalRows();
            progress = new QProgressDialog(QStringLiteral("正在查找“%1”……").arg(text), QStringLiteral("取消"), 0,
                                           int(std::max<qint64>(total, 1)), this);
            progress->setWindowTitle(QStringLiteral("查找"));
            progress->setWindowModality(Qt::WindowModal);
            // The clock has done the waiting already, so the dialog adds no delay of its own.
            progress->setMinimumDuration(0);
        }
        if (progress) {
            // For a modal dialog setValue() also processes events, which is how a click on cancel
            // gets noticed.
            progress->setValue(int(std::min<qint64>(rows, total)));
            return !progress->wasCanceled();
        }
        return true;
    };

    qint64 hit = -1;
    bool stopped = false;
    try {
        const qint64 cur = grid_->currentRow();
        if (forward) {
            // With current row 4 the first pass starts at 5 and the second gets the bounds 0 and
            // 5. Without a current row the first pass starts at 0 and has covered everything, so
            // no second one follows.
            const qint64 from = cur < 0 ? 0 : cur + 1;
            hit = f.first(model->database(), from);
            stopped = f.stopped();
            if (hit < 0 && !stopped && from > 0) {
                info(this, QStringLiteral("已查找到表格末尾，将从表格开头继续查找。"));
                hit = f.first(model->database(), 0, from);
                stopped = f.stopped();
            }
        } else {
            const qint64 rows = model->totalRows();
            // The mirror case: of 10 rows with row 3 current, the first pass gets 0 and 3, the
            // second starts at 3. Without a current row, before is 10 and one pass is enough.
            const qint64 before = cur < 0 ? rows : cur;
            hit = f.last(model->database(), 0, before);
            stopped = f.stopped();
            if (hit < 0 && !stopped && before < rows) {
                info(this, QStringLiteral("已查找到表格开头，将从表格末尾继续查找。"));
                hit = f.last(model->database(), before);
                stopped = f.stopped();
            }
        }
    } catch (const DbError& e) {
        // The progress dialog is modal to this window, so it goes before the error is shown.
        delete progress;
        error(this, e.text());
        return false;
    }
    delete progress;
    // A cancelled search is not a failed one: no "not found" message, and the current row stays.
    if (stopped)
        return false;
    if (hit < 0) {
        info(this, QStringLiteral("没有找到“%1”！").arg(text));
        return false;
    }
    model->ensureCount();
    grid_->setCurrentRow(int(hit));
    return true;
}

} // namespace zorvik

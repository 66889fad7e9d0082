/*
 * Shows the hits of a lookup as a table and lets the user choose one. The constructor builds the
 * tool buttons and the list, worded and sized by kind, and keeps the set number and entry of a hit
 * in two hidden columns. Button, double click, Enter and F4 all lead to TBtnSelectClick, which
 * rebuilds a LookupHit from those columns and passes it to the fetch callback while LookupBusy
 * holds the dialog. Success closes the dialog as accepted; a failed fetch leaves a periodical list
 * open but closes a book list with its error kept for failure().
 */
#include "catalogue/lookup/ui/LookupHitList.h"

#include "catalogue/lookup/ui/CatalogueLookup.h"
#include "catalogue/lookup/ui/LookupBusy.h"
#include "shared/Hourglass.h"
#include "shared/ui/Messages.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zorvik {

namespace {

QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

} // namespace

LookupHitList::LookupHitList(LookupKind kind, const QList<LookupHit>& hits, HitFetch fetch, QWidget* parent)
    : QDialog(parent), kind_(kind), fetch_(std::move(fetch))
{
    const bool book = kind == LookupKind::Book;
    setObjectName(book ? QStringLiteral("Tfrmbookmanage_add_select_isbn_2")
                       : QStringLiteral("Tfrmqikanmanage_add_select_issn"));
    setWindowTitle(book ? QStringLiteral("图书资料选择") : QStringLiteral("期刊资料选择"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout;
    TBtnSelect = toolButton(this, "TBtnSelect", QStringLiteral("选择选定行(F4)"), QStyle::SP_DialogApplyButton);
    TBtnClose = toolButton(this, "TBtnClose", QStringLiteral("关闭(Esc)"), QStyle::SP_DialogCloseButton);
    bar->addWidget(TBtnSelect);
    bar->addWidget(TBtnClose);
    bar->addStretch();
    top->addLayout(bar);

    LV1 = new QTreeWidget(this);
    LV1->setObjectName(QStringLiteral("LV1"));
    LV1->setRootIsDecorated(false);
    LV1->setAllColumnsShowFocus(true);
    LV1->setSelectionBehavior(QAbstractItemView::SelectRows);
    LV1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV1->setToolTip(book ? QStringLiteral("双击图书所在栏，可以选定！") : QStringLiteral("双击期刊所在栏，可以选定！"));
    // Grid lines; a style sheet on the items must also give the selection's colours.
    LV1->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }"
                                      "QTreeView::item:selected { background: palette(highlight); color: palette(highlighted-text); }"));
    LV1->setHeaderLabels({book ? QStringLiteral("图书名称") : QStringLiteral("期刊名称"),
                          book ? QStringLiteral("译作者") : QStringLiteral("主编"), QStringLiteral("出版社"),
                          QStringLiteral("出版年份"), QStringLiteral("id"), QStringLiteral("i")});
    const int widths[] = {book ? 280 : 180, book ? 130 : 120, book ? 135 : 240, 80};
    for (int c = 0; c < 4; ++c)
        LV1->setColumnWidth(c, widths[c]);
    // TBtnSelectClick reads columns 4 and 5 back by index, so a change in the column order has to
    // be made there too.
    LV1->setColumnHidden(4, true);
    LV1->setColumnHidden(5, true);
    const QIcon rowIcon = style()->standardIcon(QStyle::SP_FileIcon);
    // Added at once: the list tells its view of a long list one time, not per row.
    QList<QTreeWidgetItem*> rows;
    rows.reserve(hits.size());
    for (const LookupHit& h : hits) {
        auto* item = new QTreeWidgetItem({h.title, h.author, h.publisher, h.year, h.setNumber, QString::number(h.entry)});
        item->setIcon(0, rowIcon);
        item->setTextAlignment(3, Qt::AlignCenter);
        if (book)
            item->setTextAlignment(1, Qt::AlignCenter);
        rows << item;
    }
    // From here on the tree owns the row items.
    LV1->addTopLevelItems(rows);
    if (LV1->topLevelItemCount() > 0)
        LV1->setCurrentItem(LV1->topLevelItem(0)); // Enter or F4 takes the first hit
    top->addWidget(LV1);
    // For books 280 + 130 + 135 + 80 + 30 gives 655 pixels, for periodicals 180 + 120 + 240 + 80 +
    // 30 gives 650.
    resize(widths[0] + widths[1] + widths[2] + widths[3] + 30, 360);

    connect(TBtnSelect, &QToolButton::clicked, this, &LookupHitList::TBtnSelectClick);
    connect(TBtnClose, &QToolButton::clicked, this, &LookupHitList::TBtnCloseClick);
    connect(LV1, &QTreeWidget::itemDoubleClicked, this, &LookupHitList::TBtnSelectClick);
}

void LookupHitList::TBtnCloseClick() { reject(); }

void LookupHitList::TBtnSelectClick()
{
    // A double click or key while the chosen record is fetched starts no second fetch.
    if (lookupRunning(this))
        return;
    if (LV1->topLevelItemCount() == 0) {
        info(this, kind_ == LookupKind::Book ? QStringLiteral("表格内没有可供选取的图书！")
                                             : QStringLiteral("表格内没有可供选取的期刊！"));
        return;
    }
    QTreeWidgetItem* row = LV1->currentItem();
    // Qt keeps the current row apart from the selection, so a row that has the focus without being
    // selected counts as no choice.
    if (!row || !row->isSelected())
        return; // nothing chosen yet
    LookupHit hit;
    hit.setNumber = row->text(4).trimmed();
    // Turns back into a number what the constructor wrote with QString::number; the other members
    // of the hit are not filled in for the fetch.
    hit.entry = row->text(5).trimmed().toInt();
    try {
        // Both objects live only inside the try block, so the dialog is unlocked again before an
        // error message opens or accept() runs.
        LookupBusy busy(this);
        Hourglass wait;
        fetch_(hit);
    } catch (const LookupError& e) {
        // The periodical list stays open after a failure, and the user can try another row or
        // close it.
        if (kind_ == LookupKind::Periodical) {
            error(this, lookupErrorMessage(e));
            return;
        }
        // A failed book fetch goes on to accept() below, so the caller has to look at failure()
        // before it takes an accepted dialog as success.
        failure_ = e;
    }
    accept();
}

void LookupHitList::keyPressEvent(QKeyEvent* e)
{
    // Enter and Esc are handled here instead of by QDialog's own rules for default buttons. During
    // a fetch Esc does not get this far, because the filter of LookupBusy on the window takes it
    // first.
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F4:
        TBtnSelectClick();
        return;
    case Qt::Key_Escape:
        TBtnCloseClick();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

} // namespace zorvik

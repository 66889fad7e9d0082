/*
 * Gives tree widgets one flat, read-only look with grey cell lines: the overload that takes a
 * parent creates the list, passes it through the other overload, then adds the columns.
 */
#include "shared/ui/ReportList.h"

#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace zorvik {

namespace {
class GridLines : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(p, option, index);
        p->save();
        p->setPen(QColor(208, 208, 208));
        // Each cell draws its right and bottom edge only; the neighbours to the left and above
        // supply the other two.
        p->drawLine(option.rect.topRight(), option.rect.bottomRight());
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        p->restore();
    }
};
} // namespace

void makeReportList(QTreeWidget* list)
{
    list->setRootIsDecorated(false);
    list->setAllColumnsShowFocus(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // setItemDelegate takes no ownership, so the list is made the delegate's parent and deletes
    // it.
    list->setItemDelegate(new GridLines(list));
}

QTreeWidget* makeReportList(QWidget* parent, const QString& hint, const QStringList& captions, const QList<int>& widths,
                            const QList<int>& centred)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QStringLiteral("LV1"));
    makeReportList(list);
    list->setToolTip(hint);
    // The captions create the columns, so they come before the widths: a width for a missing
    // column is dropped.
    list->setHeaderLabels(captions);
    for (int i = 0; i < widths.size(); ++i)
        list->setColumnWidth(i, widths[i]);
    for (int i : centred)
        list->headerItem()->setTextAlignment(i, Qt::AlignCenter);
    return list;
}

} // namespace zorvik

#include "shared/ui/ReportList.h"

#include <QDialog>
#include <QKeyEvent>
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
    list->setItemDelegate(new GridLines(list));
}

bool pickListKey(QDialog* dialog, QKeyEvent* e, const std::function<void()>& choose)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        choose();
        return true;
    }
    if (e->key() == Qt::Key_Escape) {
        dialog->reject();
        return true;
    }
    return false;
}

} // namespace zorvik

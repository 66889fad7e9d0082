#include "shared/ui/ScanKeys.h"

#include "shared/db/Database.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/LookupField.h"
#include "shared/ui/Messages.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTreeWidget>

namespace zorvik {

namespace {

bool isEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

// Text a person or a scanner types: no control characters, and no modifier
// but Shift (Ctrl and Alt keys are commands and mnemonics).
bool isTyping(const QKeyEvent* e)
{
    if (e->text().isEmpty() || (e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
        return false;
    for (QChar c : e->text())
        if (!c.isPrint())
            return false;
    return true;
}

bool isSpace(const QKeyEvent* e) { return e->text() == QStringLiteral(" "); }

// The key again, for another widget.
void resend(QWidget* to, const QKeyEvent* e)
{
    QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(), ushort(e->count()));
    QApplication::sendEvent(to, &copy);
}

class ScanForwarder : public QObject {
public:
    ScanForwarder(QAbstractItemView* list, QLineEdit* field) : QObject(list), list_(list), field_(field) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != list_ || event->type() != QEvent::KeyPress)
            return false;
        auto* e = static_cast<QKeyEvent*>(event);
        if (isEnter(e)) {
            if (lookupKeyText(field_->text()).isEmpty() || field_->text() == LookupField::promptText())
                return false;
            field_->setFocus(Qt::OtherFocusReason);
            resend(field_, e);
            return true;
        }
        if (!isTyping(e) || isSpace(e))
            return false;
        if (!field_->hasFocus()) {
            // A fresh scan: its first key replaces whatever the field held.
            field_->setFocus(Qt::OtherFocusReason);
            field_->selectAll();
        }
        resend(field_, e);
        return true;
    }

private:
    QAbstractItemView* list_;
    QLineEdit* field_;
};

} // namespace

ExactNumberKeys::ExactNumberKeys(QAbstractItemView* view, const QString& noun, std::function<int(const QString&)> rowOf,
                                 std::function<void(int)> choose)
    : QObject(view), view_(view), noun_(noun), rowOf_(std::move(rowOf)), choose_(std::move(choose))
{
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
}

QString ExactNumberKeys::missingText(const QString& number, const QString& noun)
{
    return QStringLiteral("表格内没有编号为“%1”的%2，请仔细核对！").arg(number, noun);
}

bool ExactNumberKeys::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == view_)
            return keyPress(static_cast<QKeyEvent*>(event));
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::FocusOut:
        typed_.clear();
        break;
    default:
        break;
    }
    return false;
}

bool ExactNumberKeys::keyPress(QKeyEvent* e)
{
    if (isEnter(e)) {
        if (typed_.isEmpty())
            return false; // the row the operator moved to
        enter();
        return true;
    }
    if (e->key() == Qt::Key_Backspace && !typed_.isEmpty()) {
        typed_.chop(1);
        return true;
    }
    if (isTyping(e) && !(isSpace(e) && typed_.isEmpty())) {
        typed_ += e->text();
        return true;
    }
    // Arrows, paging, Tab, Esc: the operator moves on.
    typed_.clear();
    return false;
}

void ExactNumberKeys::enter()
{
    const QString number = typed_.trimmed();
    typed_.clear();
    int row = -1;
    try {
        row = rowOf_(number);
    } catch (const DbError& e) {
        error(view_->window(), e.text());
        return;
    }
    if (row < 0) {
        info(view_->window(), missingText(number, noun_), QStringLiteral("提醒"));
        return;
    }
    choose_(row);
}

void chooseExactNumbers(DataGrid* grid, const QString& field, const QString& noun, std::function<void()> choose)
{
    new ExactNumberKeys(
        grid->view(), noun, [grid, field](const QString& number) { return grid->model()->rowWithText(field, number); },
        [grid, choose](int row) {
            grid->setCurrentRow(row);
            choose();
        });
}

void chooseExactNumbers(QTreeWidget* list, const QString& noun, std::function<void()> choose, int column)
{
    new ExactNumberKeys(
        list, noun,
        [list, column](const QString& number) {
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(column) == number)
                    return i;
            return -1;
        },
        [list, choose](int row) {
            list->setCurrentItem(list->topLevelItem(row));
            choose();
        });
}

void sendScansTo(QAbstractItemView* list, QLineEdit* field) { list->installEventFilter(new ScanForwarder(list, field)); }

} // namespace zorvik

/*
 * Builds the input controls of record editors and holds the checks that run on them. A window
 * hands its controls to watchFields and then gets their events in its own event filter, where
 * fieldOf can name the field and leftForAnotherControl tells whether an exit check is due. Failed
 * checks go through refuseField, which shows a message and returns the focus with g_returningFocus
 * raised; leftForAnotherControl reads that counter, so the refusal does not set off a second
 * check.
 */
#include "shared/ui/EditorFields.h"

#include "shared/Environment.h"
#include "shared/TDM.h"
#include "shared/ui/DialogKeys.h"
#include "shared/ui/Messages.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace zorvik {

QLineEdit* makeLineEdit(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    noSilentCut(e);
    return e;
}

QComboBox* makeComboBox(QWidget* parent, const QString& name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    // This creates the inner line edit. Before it lineEdit() is null, so noSilentCut has to come
    // later.
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    noSilentCut(c->lineEdit());
    return c;
}

namespace {

// The field's lowest date stands for "no date" and shows as a blank.
const QDate kNoDate(1752, 9, 14);

// The calendar of an empty field opens on the current month, not on the
// month that stands for no date.
class EmptyDateCalendar : public QObject {
public:
    explicit EmptyDateCalendar(QDateEdit* field) : QObject(field), field_(field) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Show && field_->date() == kNoDate)
            static_cast<QCalendarWidget*>(watched)->setCurrentPage(today().year(), today().month());
        return QObject::eventFilter(watched, e);
    }

private:
    QDateEdit* field_;
};

} // namespace

QDateEdit* makeDateField(QWidget* parent, const QString& name)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setMinimumDate(kNoDate);
    // Qt shows this text in place of the date when the field is at its minimum. It has to be a
    // space, because an empty text turns the feature off.
    d->setSpecialValueText(QStringLiteral(" "));
    d->setCalendarPopup(true);
    // calendarWidget() returns null until the calendar popup is switched on, so the order of these
    // calls matters. The filter belongs to the field and goes with it.
    d->calendarWidget()->installEventFilter(new EmptyDateCalendar(d));
    d->setDate(kNoDate);
    return d;
}

void setDateFieldText(QDateEdit* field, const QString& stored)
{
    // Ten characters are just the date part: "2024-03-05 10:20:00" is read as 2024-03-05. An
    // unreadable text gives an invalid date, and that, like a date on or before kNoDate, leaves
    // the field blank.
    const QDate date = QDate::fromString(stored.trimmed().left(10), Qt::ISODate);
    field->setDate(date.isValid() && date > kNoDate ? date : kNoDate);
}

QString dateFieldText(const QDateEdit* field)
{
    return field->date() == kNoDate ? QString() : field->date().toString(Qt::ISODate);
}

QToolButton* makePickButton(QWidget* parent, const QString& name, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(QStringLiteral("…"));
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QWidget* withPickButton(QWidget* field, QToolButton* button)
{
    // The new container takes the field's present parent, so it must be created before the field
    // is moved into it.
    auto* w = new QWidget(field->parentWidget());
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    field->setParent(w);
    h->addWidget(field, 1);
    button->setParent(w);
    h->addWidget(button);
    return w;
}

void fillComboList(QComboBox* box, const QString& column, const QString& table)
{
    // Clearing and refilling the list also changes the text of an editable box, so the text is
    // kept here and put back last.
    const QString text = box->currentText();
    box->clear();
    Query& q = DM->FDQuery9;
    q.close();
    q.setSql(QStringLiteral("SELECT %1 AS v FROM %2 ORDER BY id").arg(column, table));
    q.clearParams();
    q.open();
    for (; !q.eof(); q.next())
        box->addItem(q.text(QStringLiteral("v")));
    q.close();
    box->setCurrentText(text);
}

bool digitKeyAllowed(const QString& typed, bool money)
{
    if (typed.isEmpty())
        return true;
    // Control characters such as backspace pass as unprintable. Of the printable ones, "7" passes
    // in both modes, "." only for money, and "-" in neither.
    const QChar c = typed.at(0);
    if (!c.isPrint())
        return true;
    return (c >= u'0' && c <= u'9') || (money && c == u'.');
}

void watchFields(QObject* window, const QList<QWidget*>& chain, const QWidget* memo)
{
    for (QWidget* w : chain) {
        if (w == memo)
            continue;
        w->installEventFilter(window);
        // Keys and focus changes of an editable box reach its inner edit, so a filter on the box
        // alone would miss them.
        if (auto* box = qobject_cast<QComboBox*>(w))
            box->lineEdit()->installEventFilter(window);
    }
}

QWidget* fieldOf(QObject* watched)
{
    QWidget* w = qobject_cast<QWidget*>(watched);
    // The parent must be a combo box and the object its own line edit. Other widgets are returned
    // as they are, and an object that is no widget gives null.
    if (auto* box = w ? qobject_cast<QComboBox*>(w->parentWidget()) : nullptr; box && box->lineEdit() == w)
        return box;
    return w;
}

namespace {
// Set while a refusal moves the focus back (see returnFocusTo).
int g_returningFocus = 0;
} // namespace

void returnFocusTo(QWidget* field)
{
    // In an active window setFocus sends FocusOut to the control being left before it returns, so
    // the counter must be up around the call. A count, unlike a flag, also survives nested calls.
    ++g_returningFocus;
    field->setFocus();
    --g_returningFocus;
}

bool refuseField(QWidget* window, QWidget* field, const QString& text, QMessageBox::Icon icon)
{
    // The box comes first because closing it hands the focus back to the window; only then is the
    // field focused. The fixed false lets a check return this call directly.
    showMessage(window, text, QStringLiteral("提示"), icon);
    returnFocusTo(field);
    return false;
}

bool numberAccepted(QWidget* window, QLineEdit* number, const QString& noun)
{
    const QString text = number->text().trimmed();
    if (text.isEmpty())
        return refuseField(window, number, noun + QStringLiteral("编号不能为空！"));
    if (text.contains(u'\''))
        return refuseField(window, number, noun + QStringLiteral("编号中不能出现引号！"));
    return true;
}

bool leftForAnotherControl(const QEvent* e)
{
    if (e->type() != QEvent::FocusOut || g_returningFocus > 0)
        return false;
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(e)->reason();
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

bool amountFieldExit(QWidget* window, QLineEdit* field, const QString& message)
{
    if (field->text().trimmed().isEmpty())
        field->setText(QStringLiteral("0"));
    // The amount itself is dropped: parsing serves as the check, and the field keeps its text.
    qint64 cents = 0;
    if (parseCents(field->text().trimmed(), &cents))
        return true;
    return refuseField(window, field, message, QMessageBox::Critical);
}

void proposeNumberInto(NumberedRecord record, QLineEdit* number, QWidget* next)
{
    try {
        if (const auto proposal = AutoNumber(DM->FDCon1, record))
            number->setText(*proposal);
    } catch (const DbError&) {
        // No proposal: the field keeps its text.
    }
    // The field's text decides, not the proposal: a number that was already there also sends the
    // focus on to next.
    if (!number->text().trimmed().isEmpty())
        next->setFocus();
    else
        number->setFocus();
}

void proposeNumberIfOn(NumberedRecord record, QLineEdit* number, QWidget* next)
{
    // If the setting can't be read, numbering counts as off and the field is left alone.
    bool numbering = false;
    try {
        numbering = autoNumberingOn(DM->FDCon1, record);
    } catch (const DbError&) {
    }
    if (numbering)
        proposeNumberInto(record, number, next);
}

} // namespace zorvik

#include "shared/ui/ScanKeys.h"

#include "shared/db/Database.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/LookupField.h"
#include "shared/ui/Messages.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QValidator>
#include <utility>

namespace zorvik {

bool isSpace(const QKeyEvent* e) { return e->text() == QStringLiteral(" "); }

namespace {

// The key again, for another widget.
void resend(QWidget* to, const QKeyEvent* e)
{
    QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(), ushort(e->count()));
    QApplication::sendEvent(to, &copy);
}

// A field the operator types into (an amount, a new number, a date), whose
// keys are its own; read-only ones only show a value.
bool isTypingField(const QWidget* w)
{
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return !e->isReadOnly();
    if (auto* s = qobject_cast<const QAbstractSpinBox*>(w))
        return !s->isReadOnly();
    if (auto* t = qobject_cast<const QTextEdit*>(w))
        return !t->isReadOnly();
    if (auto* t = qobject_cast<const QPlainTextEdit*>(w))
        return !t->isReadOnly();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->isEditable();
    return false;
}

bool isDeskButton(const QObject* o) { return qobject_cast<const QPushButton*>(o) || qobject_cast<const QToolButton*>(o); }

// The pop-up window (a drop-down's list, a menu) w is in, or null.
QWidget* popupOf(const QWidget* w)
{
    QWidget* win = w ? w->window() : nullptr;
    return win && win->windowType() == Qt::Popup ? win : nullptr;
}

} // namespace

// The field's text with the key in place of the selection, as the field
// itself would check it.
bool refusedByValidator(const QWidget* w, const QKeyEvent* e)
{
    auto* edit = qobject_cast<const QLineEdit*>(w);
    if (!edit || !edit->validator() || edit->isReadOnly())
        return false;
    QString text = edit->text();
    int pos = edit->cursorPosition();
    if (edit->hasSelectedText()) {
        pos = edit->selectionStart();
        text.remove(pos, edit->selectedText().size());
    }
    text.insert(pos, e->text());
    pos += int(e->text().size());
    return edit->validator()->validate(text, pos) == QValidator::Invalid;
}

bool isEnterKey(const QKeyEvent* e)
{
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & ~Qt::KeypadModifier) == 0;
}

bool isTypedText(const QKeyEvent* e)
{
    if (e->text().isEmpty() || (e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
        return false;
    for (QChar c : e->text())
        if (!c.isPrint())
            return false;
    return true;
}

bool isBareModifier(const QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

bool isFirstReceiver(const QObject* o)
{
    // An open pop-up (a drop-down's list, a menu) takes the keyboard.
    if (QWidget* popup = QApplication::activePopupWidget())
        return o == (popup->focusWidget() ? popup->focusWidget() : popup);
    if (QWidget* focus = QApplication::focusWidget())
        return o == focus;
    return o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow();
}

namespace {
qint64 clockMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}
} // namespace

bool RefusedRun::goesOn(const QKeyEvent* e) const
{
    if (!on_)
        return false;
    const bool stamped = e->timestamp() != 0 && lastStamp_ != 0;
    const qint64 gap = stamped ? qint64(e->timestamp()) - qint64(lastStamp_) : clockMs() - lastClock_;
    const int limit = isEnterKey(e) ? enterGapMs : stamped ? scannerGapMs : unstampedGapMs;
    return gap >= 0 && gap <= limit;
}

bool RefusedRun::refuse(const QKeyEvent* e)
{
    const bool first = !goesOn(e);
    on_ = true;
    lastStamp_ = e->timestamp();
    lastClock_ = clockMs();
    return first;
}

namespace {
// Marks a view whose typed keys an ExactNumberKeys collects.
constexpr char kCollected[] = "zorvikExactNumbers";
} // namespace

ExactNumberKeys::ExactNumberKeys(QAbstractItemView* view, const QString& noun, std::function<int(const QString&)> rowOf,
                                 std::function<void(int)> choose)
    : QObject(view), view_(view), noun_(noun), rowOf_(std::move(rowOf)), choose_(std::move(choose))
{
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    view->setProperty(kCollected, true);
}

void ExactNumberKeys::collectFrom(QAbstractItemView* other)
{
    others_ << other;
    other->installEventFilter(this);
    other->viewport()->installEventFilter(this);
    other->setProperty(kCollected, true);
}

void ExactNumberKeys::takeKeysFirst()
{
    // Installed again, a filter is asked first.
    view_->installEventFilter(this);
}

bool ExactNumberKeys::collects(const QWidget* w) { return w && w->property(kCollected).toBool(); }

QString ExactNumberKeys::missingText(const QString& number, const QString& noun)
{
    return QStringLiteral("表格内没有编号为“%1”的%2，请仔细核对！").arg(number, noun);
}

bool ExactNumberKeys::watches(const QObject* o) const
{
    if (o == view_)
        return true;
    for (const QPointer<QAbstractItemView>& v : others_)
        if (v == o)
            return true;
    return false;
}

bool ExactNumberKeys::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watches(watched))
            return keyPress(watched, static_cast<QKeyEvent*>(event));
        break;
    case QEvent::ShortcutOverride:
        // A character of a number is no shortcut of the window.
        if (watches(watched) && takesAsNumber(watched, static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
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

bool ExactNumberKeys::takesAsNumber(const QObject* view, const QKeyEvent* e) const
{
    return isTypedText(e) && !(typed_.isEmpty() && (isSpace(e) || foldsTree(view, e)));
}

bool ExactNumberKeys::foldsTree(const QObject* view, const QKeyEvent* e)
{
    // No number begins with them: before any other key they are the tree's
    // own, folding and unfolding its branches.
    return qobject_cast<const QTreeView*>(view)
        && (e->key() == Qt::Key_Plus || e->key() == Qt::Key_Minus || e->key() == Qt::Key_Asterisk);
}

bool ExactNumberKeys::keyPress(const QObject* view, QKeyEvent* e)
{
    if (isBareModifier(e))
        return false; // the Shift before a capital is part of the number
    if (isEnterKey(e)) {
        if (typed_.isEmpty())
            return false; // the row the operator moved to
        enter();
        return true;
    }
    if (e->key() == Qt::Key_Backspace && !typed_.isEmpty()) {
        typed_.chop(1);
        return true;
    }
    if (takesAsNumber(view, e)) {
        typed_ += e->text();
        return true;
    }
    // While a number is looked up the rows stay where the answer finds them.
    if (asking())
        return true;
    // Arrows, paging, Tab, Esc: the operator moves on.
    typed_.clear();
    return false;
}

void ExactNumberKeys::enter()
{
    const QString number = typed_.trimmed();
    typed_.clear();
    asked_.clear();
    int row = -1;
    try {
        row = rowOf_(number);
    } catch (const DbError& e) {
        error(view_->window(), e.text());
        return;
    }
    if (row == asked) {
        asked_ = number;
        return;
    }
    conclude(number, row);
}

void ExactNumberKeys::answerFailed(const QString& number, const QString& message)
{
    if (number.isEmpty() || number != asked_)
        return;
    asked_.clear();
    error(view_->window(), message);
}

void ExactNumberKeys::answer(const QString& number, int row)
{
    if (number.isEmpty() || number != asked_)
        return;
    asked_.clear();
    conclude(number, row);
}

void ExactNumberKeys::conclude(const QString& number, int row)
{
    if (row < 0) {
        info(view_->window(), missingText(number, noun_), QStringLiteral("提醒"));
        return;
    }
    // Typed into the tree beside it, the number is shown where it was found.
    if (!view_->hasFocus())
        view_->setFocus(Qt::OtherFocusReason);
    choose_(row);
}

void chooseExactNumbers(DataGrid* grid, const QString& field, const QString& noun, std::function<void()> choose)
{
    grid->setNumberFields({field}, noun);
    ExactNumberKeys* keys = grid->numberKeys();
    keys->setChoose([grid, choose](int row) {
        grid->setCurrentRow(row);
        choose();
    });
    keys->takeKeysFirst();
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

namespace {

// Widgets whose printable keys are theirs outside the desks.
bool keepsTypedKeys(const QWidget* w)
{
    // A drop-down chooses by the letters typed on it, and the menu bar in
    // its keyboard mode opens the menu of a letter.
    if (isTypingField(w) || ExactNumberKeys::collects(w) || popupOf(w) || qobject_cast<const QComboBox*>(w)
        || qobject_cast<const QMenuBar*>(w))
        return true;
    // A calendar takes digits for a date, the report designer's page its
    // keys, the file dialog's list the start of a file name.
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (qobject_cast<const QCalendarWidget*>(p) || qobject_cast<const QGraphicsView*>(p)
            || qobject_cast<const QFileDialog*>(p))
            return true;
    return false;
}

// A menu of the menu bar itself (not a submenu), which Esc closes.
QMenuBar* barOfMenu(const QObject* o)
{
    auto* menu = qobject_cast<const QMenu*>(o);
    return menu ? qobject_cast<QMenuBar*>(menu->parentWidget()) : nullptr;
}

class WindowKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress) {
            run_.end();
            return false;
        }
        if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType())
            return false;
        auto* k = static_cast<QKeyEvent*>(event);
        auto* w = static_cast<QWidget*>(watched);
        auto* b = qobject_cast<QPushButton*>(w);
        if (type == QEvent::KeyPress && k->key() == Qt::Key_Escape && barOfMenu(w) && isFirstReceiver(w)
            && !closingMenu_)
            return closeMenu(w, k);
        // A key on its way up to the parents was seen where it came in (a
        // button has no children it comes from).
        if (isBareModifier(k) || (!b && !isFirstReceiver(w)))
            return false;
        const bool inRun = run_.goesOn(k);
        const bool refused = isTypedText(k) && !(isSpace(k) && !inRun) && !keepsTypedKeys(w)
            && !ExactNumberKeys::foldsTree(w, k);
        if (type == QEvent::ShortcutOverride) {
            // Claimed, a refused character reaches no shortcut either.
            if (refused)
                event->accept();
            return refused;
        }
        if (refused) {
            if (run_.refuse(k))
                beep(); // once for the whole scan
            return true;
        }
        run_.end();
        if (!isEnterKey(k))
            return false;
        // Enter: right after refused characters it ends them and presses nothing.
        if (inRun)
            return true;
        if (!b || !b->isEnabled() || !b->isVisible())
            return false;
        if (!k->isAutoRepeat()) {
            if (b->menu())
                b->showMenu();
            else
                b->click();
        }
        return true;
    }

private:
    // Qt leaves the menu bar holding the keyboard after Esc closed its menu,
    // until a second Esc: a scan at a desk would go to the bar and be lost.
    // One Esc gives the keyboard back to where it was.
    bool closeMenu(QWidget* menu, QKeyEvent* k)
    {
        const QPointer<QMenuBar> bar = barOfMenu(menu);
        const QPointer<QWidget> before = QApplication::focusWidget();
        closingMenu_ = true;
        QApplication::sendEvent(menu, k);
        closingMenu_ = false;
        if (bar && bar->hasFocus()) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(bar, &esc);
            if (bar && bar->hasFocus() && before && before != bar)
                before->setFocus(Qt::MenuBarFocusReason);
        }
        return true;
    }

    RefusedRun run_;
    bool closingMenu_ = false;
};

} // namespace

void installWindowKeys(QApplication& app)
{
    static QPointer<WindowKeys> filter;
    if (filter)
        return;
    filter = new WindowKeys(&app);
    app.installEventFilter(filter);
}

DeskScans::DeskScans(QWidget* desk, const QList<QLineEdit*>& lookupFields) : QObject(desk), desk_(desk)
{
    for (QLineEdit* f : lookupFields)
        fields_ << f;
    // On the application, so that every widget of the desk is covered, also
    // one it gains later.
    qApp->installEventFilter(this);
}

DeskScans::~DeskScans() { qApp->removeEventFilter(this); }

bool DeskScans::isLookupField(const QWidget* w) const
{
    for (const QPointer<QLineEdit>& f : fields_)
        if (f == w)
            return true;
    return false;
}

QLineEdit* DeskScans::home() const
{
    // The desk's own step may have put the focus into a field while its
    // window was not active, before any focus-in.
    if (auto* focused = qobject_cast<QLineEdit*>(desk_->window()->focusWidget()); focused && isLookupField(focused))
        home_ = focused;
    if (!home_)
        for (const QPointer<QLineEdit>& f : fields_)
            if (f) {
                home_ = f;
                break;
            }
    return home_;
}

bool DeskScans::inDesk(const QWidget* w) const
{
    if (w == desk_ || desk_->isAncestorOf(w))
        return true;
    // The open list of a drop-down of the desk is a window of its own.
    if (QWidget* popup = popupOf(w); popup && popup->parentWidget() && inDesk(popup->parentWidget()))
        return true;
    // The frame of the desk in the main window's work area.
    return w && w->isAncestorOf(desk_) && qobject_cast<const QMdiSubWindow*>(w);
}

void DeskScans::watchButton(QObject* o)
{
    // Connected when the button is first shown, after the desk's own handler
    // (connected while the desk was built), so this runs when it is done.
    if (!isDeskButton(o))
        return;
    auto* b = static_cast<QAbstractButton*>(o);
    connect(b, &QAbstractButton::pressed, this, &DeskScans::buttonPressed, Qt::UniqueConnection);
    connect(b, &QAbstractButton::clicked, this, &DeskScans::buttonDone, Qt::UniqueConnection);
}

void DeskScans::buttonPressed() { focusBeforePress_ = desk_->window()->focusWidget(); }

bool DeskScans::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::FocusIn
        && type != QEvent::MouseButtonPress && type != QEvent::Show)
        return false;
    if (!watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!inDesk(w))
        return false;
    switch (type) {
    case QEvent::Show:
        watchButton(w);
        return false;
    case QEvent::FocusIn:
        if (isLookupField(w))
            home_ = static_cast<QLineEdit*>(w);
        return false;
    case QEvent::MouseButtonPress:
        scanning_ = false;
        return false;
    case QEvent::ShortcutOverride: {
        // A character on its way home is no shortcut.
        auto* k = static_cast<QKeyEvent*>(event);
        // Esc in an open list closes the list, not the desk (its Esc key).
        if (isFirstReceiver(w) && popupOf(w) && k->matches(QKeySequence::Cancel)) {
            event->accept();
            return true;
        }
        if (isFirstReceiver(w) && !isTypingField(w) && isTypedText(k) && !(isSpace(k) && !scanning_)) {
            event->accept();
            return true;
        }
        return false;
    }
    default:
        break;
    }
    if (!isFirstReceiver(w))
        return false;
    return keyPress(w, static_cast<QKeyEvent*>(event));
}

bool DeskScans::keyPress(QWidget* to, QKeyEvent* e)
{
    if (isBareModifier(e))
        return false; // the Shift before a capital belongs to the scan
    const bool wasScanning = scanning_;
    // Each printable key carries a scan on (the space bar only inside one);
    // any other key, Enter among them, ends it.
    scanning_ = isTypedText(e) && !(isSpace(e) && !wasScanning);
    // A lookup field runs its own lookup on Enter; a field for typing keeps
    // its keys, also one its validator refuses: a scan into it is told from
    // typing only by the whole entry (FieldScans), never from its first
    // refused key with the keys typed before it left in the field.
    if (isTypingField(to))
        return false;
    QLineEdit* field = home();
    if (!field || !field->isEnabled() || !field->isVisible())
        return false;
    if (isEnterKey(e)) {
        // A lone Enter keeps its meaning where it is (a focused button is
        // pressed, the list's way chosen); a scan's Enter ends the scan in
        // the field.
        if (!wasScanning)
            return false;
        closePopup(to);
        field->setFocus(Qt::OtherFocusReason);
        resend(field, e);
        return true;
    }
    if (!scanning_)
        return false;
    // A scan into a drop-down's open list: the list closes with the chosen
    // value as it was, and the list's own search and Enter never see it.
    closePopup(to);
    if (!field->hasFocus()) {
        // A fresh scan: its first key replaces whatever the field held.
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    }
    resend(field, e);
    return true;
}

void DeskScans::closePopup(QWidget* to)
{
    QWidget* popup = popupOf(to);
    if (!popup)
        return;
    if (auto* box = qobject_cast<QComboBox*>(popup->parentWidget()))
        box->hidePopup();
    // A menu, or a style that fades the list out and would keep it (and the
    // keyboard) a moment longer.
    if (popup->isVisible())
        popup->hide();
}

void DeskScans::buttonDone()
{
    // Closed by the button, or a window it opened is still up.
    QWidget* modal = QApplication::activeModalWidget();
    if (!desk_->isVisible() || (modal && modal != desk_->window()))
        return;
    QLineEdit* field = home(); // the lookup field the step focused, if it did
    if (!field || !field->isEnabled() || !field->isVisible())
        return;
    QWidget* focus = desk_->window()->focusWidget();
    if (focus && !inDesk(focus))
        return; // another window of the work area took it
    // Where the button's own step put it on purpose (the way box after the
    // way was asked for, the list after nothing was ticked) it stays.
    const bool placed = focus && focus != focusBeforePress_ && focus != desk_ && !isDeskButton(focus)
        && !qobject_cast<QMdiSubWindow*>(focus) && !isLookupField(focus);
    focusBeforePress_ = nullptr;
    if (placed)
        return;
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

} // namespace zorvik

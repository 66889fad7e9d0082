#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QAbstractItemView;
class QApplication;
class QKeyEvent;
class QLineEdit;
class QTreeWidget;
class QWidget;

namespace zorvik {

// A barcode scanner types a number and then Enter into whatever has the
// focus, with a bare Shift press before each capital. These keep such keys
// from choosing a near match, pressing a button or getting lost.

// Enter or the keypad's Enter, with no modifier but the keypad's.
bool isEnterKey(const QKeyEvent* e);
// Printable text as a person or a scanner types it: no control character,
// and no modifier but Shift (Ctrl and Alt keys are commands and mnemonics).
bool isTypedText(const QKeyEvent* e);
// The space bar, as it ticks and presses (its text, whatever the key code).
bool isSpace(const QKeyEvent* e);
// Shift, Control, Alt, AltGr, Meta, Caps Lock or Num Lock pressed alone:
// part of the next key, never a key of its own.
bool isBareModifier(const QKeyEvent* e);
// Whether a key event sent to o reaches it first (an open pop-up's focus
// widget or the pop-up, else the focus widget, or the window when nothing has
// the focus), not on its way up to the parents.
bool isFirstReceiver(const QObject* o);
// Whether a key typed into a line edit with a validator would be refused
// there (a letter in an amount).
bool refusedByValidator(const QWidget* w, const QKeyEvent* e);

// A run of printable keys refused where they came (a scan that names
// nothing there, or a person's stray letter): one beep for the whole run,
// and its Enter ends it without pressing anything. It also ends with a pause
// between two keys that no scanner leaves, so that a person's next key (the
// space bar ticking, Enter pressing the focused button) is a key of its own.
class RefusedRun {
public:
    // The longest gap between two keys of one scan, in milliseconds, as the
    // window system stamps them. Keys the program sends itself carry no
    // stamp and are timed by the clock when they are handled, which a busy
    // machine stretches: for them the gap may be longer.
    static constexpr int scannerGapMs = 25;
    static constexpr int unstampedGapMs = 100;
    // Enter may come later after a scan's characters (a scanner's suffix, a
    // second program sending it) and must press nothing then: it ends the
    // run unless this long a pause came before it.
    static constexpr int enterGapMs = 300;

    // Whether e comes inside the run: the run is on and e follows its last
    // key without a pause.
    bool goesOn(const QKeyEvent* e) const;
    // Takes e into the run, or starts a run with it; true for a run's first
    // key (the one to beep at).
    bool refuse(const QKeyEvent* e);
    void end() { on_ = false; }

private:
    bool on_ = false;
    // When the last key came: the window system's stamp, else our clock.
    quint64 lastStamp_ = 0;
    qint64 lastClock_ = 0;
};

// On a grid or pick list: the characters typed into the view are collected
// instead of moving the view by type-ahead to the row whose number begins
// like them (which stops on the longest matching prefix, a wrong item).
// Enter after them chooses only the row whose number is exactly the
// collected text; without one no row moves and the window says so.
// Enter with nothing typed, arrows, a click, the space bar and a tree's
// + - * keep their meaning in the view, and moving or clicking forgets what was typed; a bare
// modifier (the Shift before a capital) and key releases do not.
class ExactNumberKeys : public QObject {
    Q_OBJECT
public:
    // rowOf: the row whose number is exactly the text, or -1 (may throw
    // DbError), or asked: the answer comes later through answer(); choose:
    // makes that row current and chooses it. noun names what the rows are
    // ("图书", "读者") in the message.
    ExactNumberKeys(QAbstractItemView* view, const QString& noun, std::function<int(const QString&)> rowOf,
                    std::function<void(int)> choose);

    static constexpr int asked = -2;
    // The answer to the lookup of a number that rowOf left asked. Until it
    // comes the view takes no keys but those of a newer number, whose own
    // lookup replaces this one; answers to any other number are dropped.
    void answer(const QString& number, int row);
    void answerFailed(const QString& number, const QString& error);
    // The rows changed under the lookup: its answer is no longer awaited.
    void dropAsked() { asked_.clear(); }
    bool asking() const { return !asked_.isEmpty(); }

    void setNoun(const QString& noun) { noun_ = noun; }
    void setChoose(std::function<void(int)> choose) { choose_ = std::move(choose); }
    // Another view whose typed keys are this view's (the category tree beside
    // a list): what is typed there never moves that view, and Enter after it
    // looks the number up here.
    void collectFrom(QAbstractItemView* other);
    // Ahead of the filters the window itself put on the view since (its own
    // Enter), so that the Enter of a typed number is this one's.
    void takeKeysFirst();

    // What has been typed since the view last moved or chose.
    QString typed() const { return typed_; }

    static QString missingText(const QString& number, const QString& noun);
    // Whether e is a key a tree view folds or unfolds its branches with.
    static bool foldsTree(const QObject* view, const QKeyEvent* e);
    // Whether keys typed into w are taken by such a lookup.
    static bool collects(const QWidget* w);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool keyPress(const QObject* view, QKeyEvent* e);
    bool takesAsNumber(const QObject* view, const QKeyEvent* e) const;
    void enter();
    void conclude(const QString& number, int row);
    bool watches(const QObject* o) const;

    QAbstractItemView* view_;
    QList<QPointer<QAbstractItemView>> others_;
    QString noun_;
    std::function<int(const QString&)> rowOf_;
    std::function<void(int)> choose_;
    QString typed_;
    QString asked_;
};

// The keys of every window outside the desks, installed once on the
// application (the desks' own path, DeskScans, sees their keys first):
// - Enter on a focused push button presses it (several dialogs turn
//   auto-default off so that Enter in a field does not press the first
//   button, which leaves a focused button deaf to Enter otherwise), but only
//   an Enter that comes alone.
// - Printable keys reaching a control that takes no typing (a button, a check
//   box, a list or tree without a number lookup, the window itself) are a
//   scan that names nothing there, or a stray key: refused with one beep for
//   the run (see RefusedRun), and the Enter that ends them presses nothing,
//   neither the focused button nor the dialog's default one. The space bar
//   on its own keeps its meaning (ticking, pressing), as does a lone Enter.
// - Fields for typing, the grids' exact-number lookups, an open pop-up (a
//   menu, a drop-down's list the operator opened), a drop-down (it chooses
//   by the letters typed on it), the menu bar in its keyboard mode, the
//   keys + - * on a tree (folding its branches) and the file dialog keep
//   their keys.
// - Esc closing a menu of the menu bar gives the keyboard back to where it
//   was, not to the bar.
void installWindowKeys(QApplication& app);

class DataGrid;

// The two kinds of picker: a grid whose rows hold their number in a field,
// and a pick list whose rows show it in a column (the first, unless said).
// choose takes the current row, which the keys have made the exactly
// matching one.
void chooseExactNumbers(DataGrid* grid, const QString& field, const QString& noun, std::function<void()> choose);
void chooseExactNumbers(QTreeWidget* list, const QString& noun, std::function<void()> choose, int column = 0);

// The one path of a desk's scans, installed once on the desk (its window, or
// the desk inside the main window's work area) with its lookup fields:
// - Printable keys and Enter that reach any widget of the desk other than a
//   text field meant for typing (a list, a button, the way-of-paying box, a
//   check box, the desk itself, and any widget it gains later) go to the
//   desk's lookup field: the first key of a scan moves the focus there and
//   replaces the field's text, so the scan's Enter runs the field's lookup.
//   The space bar keeps its meaning (ticking a row, pressing a button) unless
//   it comes inside a scan; bare modifiers and key releases change nothing.
// - A pop-up of a widget of the desk (a drop-down's open list, a menu) is the
//   desk's too: a scan's first key closes it choosing nothing, and the scan
//   goes on as from any other widget. Arrows, a lone Enter and Esc keep their
//   meaning there; Esc closes only the pop-up, not the desk.
// - A field for typing keeps its keys, also those its validator refuses (a
//   letter in an amount): where a card may land there, its FieldScans
//   judges the whole entry.
// - The lookup field scans go to is the one of the desk's lookup fields that
//   last had the focus (the first one until then): the desk's own steps
//   decide it, as they move the focus between the reader and item fields.
// - After any push or tool button of the desk has done its work (clicked,
//   by Alt key or Enter), with every box it opened closed, the focus is back
//   in that lookup field (or the lookup field the step chose) with its text
//   selected. Only a focus the button's own step moved onto another widget
//   of the desk on purpose (the way box after the way was asked for, an
//   amount to type) stays there; scans reaching it go home all the same.
class DeskScans : public QObject {
    Q_OBJECT
public:
    DeskScans(QWidget* desk, const QList<QLineEdit*>& lookupFields);
    ~DeskScans() override;

    // The lookup field the next scan goes to.
    QLineEdit* home() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inDesk(const QWidget* w) const;
    bool isLookupField(const QWidget* w) const;
    bool keyPress(QWidget* to, QKeyEvent* e);
    // Closes the pop-up window `to` is in (a drop-down's list, a menu), if
    // any, choosing nothing.
    void closePopup(QWidget* to);
    void watchButton(QObject* o);
    void buttonPressed();
    void buttonDone();

    QWidget* desk_;
    QList<QPointer<QLineEdit>> fields_;
    mutable QPointer<QLineEdit> home_;
    QPointer<QWidget> focusBeforePress_;
    // Printable keys have come since the last Enter: a scan is under way.
    bool scanning_ = false;
};

} // namespace zorvik

/*
 * Turns a list of described inputs into a search form and then into a condition on a grid query.
 * The add methods build controls, append to inputs_ and advance cell_ through a four-column grid.
 * finishLayout must follow them and precede the first show, because it fixes the size and creates
 * the mode buttons that prepare sets. On a search, buildCondition walks inputs_, and the condition
 * is combined with the derived dialog's statement, joins and order before it is applied to
 * target(). SearchWhere, declared outside the class, receives the dialog's own conditions.
 */
#include "shared/ui/SearchDialog.h"

#include "shared/TDM.h"
#include "shared/Environment.h"
#include "shared/Hourglass.h"
#include "shared/SearchCondition.h"
#include "shared/db/Query.h"
#include "shared/db/TableWriter.h"
#include "shared/state.h"
#include "shared/ui/Messages.h"

#include "shared/ui/FirstShow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace zorvik {

SearchDialog::SearchDialog(const QString& caption, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(caption);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Has no parent yet; finishLayout hands it to the dialog's layout, which then owns it.
    grid_ = new QGridLayout;
    grid_->setHorizontalSpacing(8);
    grid_->setVerticalSpacing(6);
}

// cell_ counts half rows: an even cell uses columns 0 and 1, an odd one columns 2 and 3. Cell 5,
// for example, lands in row 2, columns 2 and 3.
void SearchDialog::placeRow(const QString& label, QWidget* w)
{
    const int row = cell_ / 2;
    const int col = (cell_ % 2) * 2;
    auto* l = new QLabel(label + QStringLiteral("："), this);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid_->addWidget(l, row, col);
    grid_->addWidget(w, row, col + 1);
    ++cell_;
}

QLineEdit* SearchDialog::addTextEdit(const QString& label, const QString& objectName, const QString& column)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(objectName);
    e->setMinimumWidth(160);
    placeRow(label, e);
    inputs_.append({Input::Text, label, column, e});
    return e;
}

QComboBox* SearchDialog::addTextCombo(const QString& label, const QString& objectName, const QString& column,
                                      const QString& table, const QString& tableColumn, const QStringList& fixedItems)
{
    auto* c = new QComboBox(this);
    c->setObjectName(objectName);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMinimumWidth(160);
    c->addItems(fixedItems);
    // Adding items to an empty combo selects the first one, which would otherwise count as a
    // search text.
    c->setCurrentIndex(-1);
    c->setEditText(QString());
    // Only the names are kept here; prepare reads the items later and takes the presence of
    // zv_table as the sign that there is a table to read.
    if (!table.isEmpty()) {
        c->setProperty("zv_table", table);
        c->setProperty("zv_column", tableColumn);
    }
    placeRow(label, c);
    inputs_.append({Input::Text, label, column, c});
    return c;
}

void SearchDialog::addDateRange(const QString& label, const QString& checkName, const QString& fromName,
                                const QString& toName, const QString& column)
{
    auto* box = new QWidget(this);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    Input in{Input::Date, label, column};
    in.check = new QCheckBox(label, box);
    in.check->setObjectName(checkName);
    in.from = new QDateEdit(box);
    in.from->setObjectName(fromName);
    in.to = new QDateEdit(box);
    in.to->setObjectName(toName);
    for (QDateEdit* d : {in.from, in.to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    h->addWidget(in.check);
    h->addWidget(in.from);
    h->addWidget(new QLabel(QStringLiteral("至"), box));
    h->addWidget(in.to);
    h->addStretch();
    // A range takes a full row, so cell_ is rounded up to the next free one: with cell_ at 3, the
    // range goes to row 2 and cell_ becomes 6, leaving the right half of row 1 empty.
    const int row = (cell_ + 1) / 2;
    grid_->addWidget(box, row, 0, 1, 4);
    cell_ = (row + 1) * 2;
    inputs_.append(in);
}

QLineEdit* SearchDialog::addNumber(const QString& label, const QString& operatorName, const QString& editName,
                                   const QString& column, bool money, const QString& missing,
                                   const QString& onlyColumn, const QString& onlyValue)
{
    auto* box = new QWidget(this);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    Input in{Input::Number, label, column};
    in.money = money;
    in.missing = missing;
    in.onlyColumn = onlyColumn;
    in.onlyValue = onlyValue;
    in.op = new QComboBox(box);
    in.op->setObjectName(operatorName);
    in.op->addItems(SearchCondition::operators());
    in.op->setFixedWidth(60);
    auto* e = new QLineEdit(box);
    e->setObjectName(editName);
    // Limits the characters only, so a money text may still hold several dots; its form is checked
    // by parseCents on leaving the field and again when the condition is built. A minus sign
    // cannot be typed.
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(money ? QStringLiteral("[0-9.]*") : QStringLiteral("[0-9]*")), e));
    e->installEventFilter(this);
    // Lets eventFilter recognise a money field from the edit alone, without looking it up in
    // inputs_.
    e->setProperty("zv_money", money);
    in.control = e;
    h->addWidget(in.op);
    h->addWidget(e);
    placeRow(label, box);
    inputs_.append(in);
    return e;
}

QLineEdit* SearchDialog::addExpressionNumber(const QString& label, const QString& operatorName, const QString& editName,
                                             const QString& expression, bool money, const QString& missing)
{
    QLineEdit* e = addNumber(label, operatorName, editName, QString(), money, missing);
    // addNumber has just appended its entry, so last() is this input. The flag sends it through
    // addExpression instead of addNumber in buildCondition.
    inputs_.last().column = expression;
    inputs_.last().expression = true;
    return e;
}

QComboBox* SearchDialog::addChoice(const QString& label, const QString& objectName, const QString& column,
                                   const QStringList& texts, const QVariantList& values, const QString& refusal)
{
    // Built as a text combo without a table, so prepare loads nothing into it. Changing the kind
    // afterwards keeps it out of the text conditions, and missing carries the refusal message
    // here.
    QComboBox* c = addTextCombo(label, objectName, column, QString(), QString(), texts);
    Input& in = inputs_.last();
    in.kind = Input::Choice;
    in.texts = texts;
    in.values = values;
    in.missing = refusal;
    return c;
}

void SearchDialog::finishLayout()
{
    auto* mode = new QGroupBox(QStringLiteral("查询方式"), this);
    auto* mh = new QHBoxLayout(mode);
    Opt1 = new QRadioButton(QStringLiteral("模糊查询"), mode);
    Opt1->setObjectName(QStringLiteral("Opt1"));
    Opt2 = new QRadioButton(QStringLiteral("精确查询"), mode);
    Opt2->setObjectName(QStringLiteral("Opt2"));
    mh->addWidget(Opt1);
    mh->addWidget(Opt2);
    mh->addStretch();
    BtnSearch = new QPushButton(QStringLiteral("查询(&S)"), this);
    BtnSearch->setObjectName(QStringLiteral("BtnSearch"));
    BtnSearch->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("取消(&C)"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(BtnSearch, &QPushButton::clicked, this, &SearchDialog::BtnSearchClick);
    connect(CancelBtn, &QPushButton::clicked, this, &SearchDialog::CancelBtnClick);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(mode, 1);
    bottom->addWidget(BtnSearch);
    bottom->addWidget(CancelBtn);
    auto* v = new QVBoxLayout(this);
    v->addLayout(grid_);
    v->addLayout(bottom);
    // Taken after everything is in the layout; an input added later would not be counted in the
    // size.
    setFixedSize(sizeHint());
}

void SearchDialog::prepare()
{
    // Stays 0 when the settings cannot be read; any value other than 1 selects the partial mode.
    int exact = 0;
    try {
        exact = DM->FDTable1.readSettings().value(QStringLiteral("searchdefault")).toInt();
    } catch (const DbError&) {
    }
    (exact == 1 ? Opt2 : Opt1)->setChecked(true);
    for (Input& in : inputs_) {
        switch (in.kind) {
        case Input::Date:
            in.to->setDate(today());
            in.from->setDate(today().addDays(-30));
            in.check->setChecked(false);
            break;
        case Input::Number:
            // The 0 is only a preset: operator index 0 means no comparison, so an untouched number
            // adds no condition.
            static_cast<QLineEdit*>(in.control)->setText(QStringLiteral("0"));
            in.op->setCurrentIndex(0);
            break;
        case Input::Choice:
            static_cast<QComboBox*>(in.control)->setCurrentIndex(-1);
            static_cast<QComboBox*>(in.control)->setEditText(QString());
            break;
        case Input::Text:
            if (auto* c = qobject_cast<QComboBox*>(in.control); c && c->property("zv_table").isValid()) {
                const QString table = c->property("zv_table").toString();
                const QString col = c->property("zv_column").toString();
                // Both names are put into the SQL text, since a table or column name cannot be
                // bound as a parameter; if either is no identifier, the combo keeps its items.
                if (isIdentifier(table) && isIdentifier(col)) {
                    try {
                        Query q(&DM->FDCon1);
                        q.setSql(QStringLiteral("select %1 from %2 order by id").arg(col, table));
                        q.open();
                        // Runs only once the query has opened, so a failed open leaves the fixed
                        // items in place.
                        c->clear();
                        for (; !q.eof(); q.next())
                            c->addItem(q.text(col));
                    } catch (const DbError& e) {
                        error(this, e.text(), QStringLiteral("出错了"));
                    }
                    // Reached after an error too. Filling the cleared combo selects its first
                    // entry, which must not become a condition unasked.
                    c->setCurrentIndex(-1);
                    c->setEditText(QString());
                }
            }
            break;
        }
    }
}

void SearchDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // By the first show the derived constructor has added its inputs, and an error message from
    // prepare has a visible parent.
    if (firstShow(this))
        prepare();
}

void SearchDialog::closeEvent(QCloseEvent* e)
{
    DM->FDQuery9.close();
    QDialog::closeEvent(e);
}

// Adds conditions by kind: text, dates, numbers, then choices, each group in the order its inputs
// were added. False means a message was shown and the field at fault has the focus; c may then be
// partly filled and must be dropped.
bool SearchDialog::buildCondition(SearchCondition& c)
{
    const bool exact = Opt2 && Opt2->isChecked();
    for (const Input& in : inputs_) {
        if (in.kind != Input::Text)
            continue;
        QString text;
        if (auto* e = qobject_cast<QLineEdit*>(in.control))
            text = e->text();
        else if (auto* cb = qobject_cast<QComboBox*>(in.control))
            text = cb->currentText();
        text = text.trimmed();
        if (!text.isEmpty())
            c.addText(in.column, text, exact);
    }
    for (const Input& in : inputs_)
        if (in.kind == Input::Date && in.check->isChecked())
            c.addDateRange(in.column, in.from->date(), in.to->date());
    for (const Input& in : inputs_) {
        if (in.kind != Input::Number || in.op->currentIndex() <= 0)
            continue;
        auto* e = static_cast<QLineEdit*>(in.control);
        // Labels may be padded with spaces for alignment; the message shows them without.
        QString label = in.label;
        label.remove(u' ');
        if (e->text().trimmed().isEmpty()) {
            info(this, in.missing.isEmpty() ? QStringLiteral("请输入") + label + QStringLiteral("！") : in.missing);
            e->setFocus();
            return false;
        }
        // Restricts the rows to those the number applies to, and only when an operator was chosen.
        if (!in.onlyColumn.isEmpty())
            c.addEqual(in.onlyColumn, in.onlyValue);
        bool added = false;
        if (in.expression) {
            // An expression is compared with an integer: cents for money, otherwise the plain
            // number. A digit string too long for qint64 makes toLongLong report failure and is
            // refused below.
            qint64 value = 0;
            bool ok = false;
            if (in.money)
                ok = parseCents(e->text(), &value);
            else
                value = e->text().trimmed().toLongLong(&ok);
            added = ok && c.addExpression(in.column, in.op->currentIndex(), value);
        } else {
            added = c.addNumber(in.column, in.op->currentIndex(), e->text(), in.money);
        }
        if (!added) {
            showMessage(this, QStringLiteral("输入的不是货币型数据！请检查。"), QStringLiteral("提示"), QMessageBox::Critical);
            e->setFocus();
            return false;
        }
    }
    for (const Input& in : inputs_) {
        if (in.kind != Input::Choice)
            continue;
        auto* cb = static_cast<QComboBox*>(in.control);
        const QString text = cb->currentText().trimmed();
        if (text.isEmpty())
            continue;
        // texts and values run in parallel: the text at index 1 stands for values[1]. The match is
        // exact and case-sensitive.
        const int i = in.texts.indexOf(text);
        if (i < 0) {
            info(this, in.missing, QStringLiteral("提醒"));
            cb->setFocus();
            return false;
        }
        c.addEqual(in.column, in.values.value(i));
    }
    return true;
}

void SearchDialog::BtnSearchClick()
{
    // Cleared first, so a refused input leaves no condition from an earlier search behind.
    SearchWhere.clear();
    SearchCondition c;
    if (!buildCondition(c))
        return;
    // Taken before the base joins are added, so it holds the dialog's own conditions only.
    SearchWhere = c.where();
    if (!baseJoins().isEmpty())
        c.addFixed(baseJoins());
    QueryModel* t = target();
    try {
        // Lives inside the try block, so it is destroyed before the handler shows its message.
        Hourglass wait;
        const QVariantMap params = baseParams();
        for (auto it = params.begin(); it != params.end(); ++it)
            c.bind(it.key(), it.value());
        c.applyTo(*t, baseStatement(), baseOrder());
    } catch (const DbError& e) {
        // The dialog stays open after a failure, with the grid query emptied, so the input can be
        // corrected and searched again.
        t->clear();
        error(this, e.text(), QStringLiteral("出错了"));
        return;
    }
    accept();
}

void SearchDialog::CancelBtnClick() { reject(); }

bool SearchDialog::eventFilter(QObject* o, QEvent* e)
{
    auto* edit = qobject_cast<QLineEdit*>(o);
    if (edit && e->type() == QEvent::MouseButtonPress) {
        // Deferred until the press has been handled, because the edit's own handling sets the
        // cursor and would drop the selection.
        QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    } else if (edit && e->type() == QEvent::FocusOut && edit->property("zv_money").toBool() && isVisible()) {
        // Leaving a money field empty counts as 0. The visibility test above keeps a dialog being
        // hidden from raising the message.
        if (edit->text().trimmed().isEmpty())
            edit->setText(QStringLiteral("0"));
        qint64 cents = 0;
        if (!parseCents(edit->text(), &cents)) {
            showMessage(this, QStringLiteral("输入的不是货币型数据！请检查。"), QStringLiteral("提示"), QMessageBox::Critical);
            // Focus is still moving while this event is handled, so it is taken back from the
            // event loop; with edit as context, the call lapses if the edit is destroyed.
            QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace zorvik

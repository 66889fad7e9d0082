/*
 * Edits one catalogue item, book or periodical, in a form built from the field list of a
 * CatalogueKind. The constructor files the control of a field in controls_ under its column, and
 * later steps reach it through edit() and combo(). showCatalogueEditor presets the category or
 * loads a row before the window opens; FormShow then reads the add mode, fills the lists and sets
 * the defaults. Saving goes from checkFields through itemFields to addCatalogueItem or
 * modifyCatalogueItem and then refreshes the list. The members adding_, itemId_ and shownDate_
 * carry the state between these steps.
 */
#include "catalogue/ui/CatalogueEditor.h"

#include "shared/TDM.h"
#include "catalogue/CatalogueItems.h"
#include "shared/AutoNumber.h"
#include "shared/Environment.h"
#include "shared/Hourglass.h"
#include "shared/Pinyin.h"
#include "shared/Rights.h"
#include "shared/db/QueryModel.h"
#include "shared/state.h"
#include "shared/ui/DialogKeys.h"
#include "shared/ui/EditorFields.h"
#include "shared/ui/FirstShow.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/WindowOpeners.h"
#include "shared/ui/PickTargets.h"
#include "shared/ui/QuickEntryBox.h"
#include "shared/ui/RightCheck.h"
#include "shared/ui/UpperCaseEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>
#include <memory>

namespace zorvik {

namespace {

// The numbering type also serves as the test for book or periodical.
bool isBook(const CatalogueKind& k) { return k.numbering == NumberedRecord::Book; }

} // namespace

CatalogueEditor::CatalogueEditor(const CatalogueKind& kind, QWidget* parent) : QDialog(parent), kind_(kind)
{
    setObjectName(kind.editorName);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    // Registers this editor as the one that pick windows and the category choice write to. The
    // destructor has to undo both registrations, or they would point to a deleted dialog.
    setPickEditor(isBook(kind) ? PickEditor::Book : PickEditor::Periodical, this);
    (isBook(kind) ? bookEditorCategoryTarget() : qikanEditorCategoryTarget()) = this;

    auto* top = new QVBoxLayout(this);

    auto* lookup = new QGroupBox(kind.lookupGroup, this);
    auto* lookupRow = new QHBoxLayout(lookup);
    lookupRow->addWidget(new QLabel(kind.lookupLabel, lookup));
    lookupEdit = makeLineEdit(lookup, kind.lookupEdit);
    lookupRow->addWidget(lookupEdit, 1);
    BtnSearchID = new QPushButton(kind.lookupButton, lookup);
    BtnSearchID->setObjectName(QStringLiteral("BtnSearchID"));
    // Push buttons in a QDialog react to Enter by default; here Enter is meant to lead from field
    // to field, so this is switched off for the editor's push buttons.
    BtnSearchID->setAutoDefault(false);
    lookupRow->addWidget(BtnSearchID);
    ProgressBar1 = new QProgressBar(lookup);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setToolTip(QStringLiteral("检索进度"));
    lookupRow->addWidget(ProgressBar1);
    top->addWidget(lookup);

    auto* grid = new QGridLayout;
    top->addLayout(grid);
    // chain_ is the order in which Enter moves: the lookup field, the fields in list order, then
    // the memo.
    chain_ << lookupEdit;
    int i = 0;
    for (const EditorField& f : kind.fields) {
        QWidget* field = nullptr;
        switch (f.kind) {
        case EditorField::Combo:
            field = makeComboBox(this, f.control);
            break;
        case EditorField::Upper: {
            auto* e = new UpperCaseEdit(this);
            e->setObjectName(f.control);
            noSilentCut(e);
            field = e;
            break;
        }
        case EditorField::Date:
            // loadItem and itemFields use this one control for a Date field, so a field list can
            // hold only one date.
            DTRegdate = makeDateField(this, f.control);
            field = DTRegdate;
            break;
        case EditorField::Line:
            field = makeLineEdit(this, f.control);
            break;
        }
        controls_.insert(f.column, field);
        chain_ << field;
        QWidget* cell = field;
        // The number's button proposes a number instead of opening a pick window. It is connected
        // to BitBtn1Click further down, and a pickButton set for this field is not looked at.
        if (f.column == kind.tables->number) {
            BitBtn1 = makePickButton(this, QStringLiteral("BitBtn1"), kind.numberHint);
            cell = withPickButton(field, BitBtn1);
        } else if (!f.pickButton.isEmpty()) {
            QToolButton* b = makePickButton(this, f.pickButton, f.pickHint);
            // The name is captured by value, so the connection does not depend on the loop
            // variable.
            connect(b, &QToolButton::clicked, this, [this, name = f.pickButton] { pick(name); });
            cell = withPickButton(field, b);
        }
        auto* label = new QLabel(f.label, this);
        if (f.required)
            label->setStyleSheet(QStringLiteral("color: blue;"));
        // Two pairs of label and field share a grid row: field 0 takes row 0, columns 0 and 1;
        // field 1 takes row 0, columns 2 and 3; field 5 takes row 2, columns 2 and 3.
        grid->addWidget(label, i / 2, (i % 2) * 2);
        grid->addWidget(cell, i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    grid->setColumnMinimumWidth(1, 220);
    grid->setColumnMinimumWidth(3, 220);
    // Short cuts to fields that need special treatment. A field list must contain these columns,
    // with djr as a combo box, because the code below uses the pointers without testing them.
    number_ = edit(kind.tables->number);
    title_ = edit(kind.tables->title);
    price_ = edit(kind.price);
    count_ = edit(QStringLiteral("jccs"));
    registrar_ = combo(QStringLiteral("djr"));
    status_ = edit(QStringLiteral("zt"));
    status_->setReadOnly(true);
    QFont bold = status_->font();
    bold.setBold(true);
    status_->setFont(bold);
    status_->setStyleSheet(QStringLiteral("color: red;"));

    auto* memoBox = new QGroupBox(QStringLiteral("内容提要"), this);
    auto* memoLayout = new QVBoxLayout(memoBox);
    Edtmemo = new QPlainTextEdit(memoBox);
    Edtmemo->setObjectName(QStringLiteral("Edtmemo"));
    Edtmemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Edtmemo->setFixedHeight(90);
    memoLayout->addWidget(Edtmemo);
    top->addWidget(memoBox);
    chain_ << Edtmemo;

    auto* bottom = new QHBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("添加后保留上一条记录信息"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setStyleSheet(QStringLiteral("color: red;"));
    bottom->addWidget(CheckBox1);
    bottom->addStretch();
    BtnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    BtnSave->setAutoDefault(false);
    BtnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    BtnExit->setAutoDefault(false);
    bottom->addWidget(BtnSave);
    bottom->addWidget(BtnExit);
    top->addLayout(bottom);

    if (QComboBox* c = combo(QStringLiteral("cbs")))
        installQuickEntry(c, QuickEntryField::Publisher);
    if (QComboBox* c = combo(QStringLiteral("cfsj")))
        installQuickEntry(c, QuickEntryField::Shelf);

    watchFields(this, chain_, Edtmemo);

    connect(BtnSave, &QPushButton::clicked, this, &CatalogueEditor::BtnSaveClick);
    connect(BtnExit, &QPushButton::clicked, this, &CatalogueEditor::BtnExitClick);
    connect(BitBtn1, &QToolButton::clicked, this, &CatalogueEditor::BitBtn1Click);
    connect(BtnSearchID, &QPushButton::clicked, this, &CatalogueEditor::BtnSearchIDClick);
    // textChanged fires for setText as well as for typing, so loading an item also runs
    // titleChanged.
    connect(title_, &QLineEdit::textChanged, this, &CatalogueEditor::titleChanged);
}

CatalogueEditor::~CatalogueEditor()
{
    clearPickEditor(isBook(kind_) ? PickEditor::Book : PickEditor::Periodical, this);
    // A reference to the registration itself, so that assigning null clears it. The comparison
    // leaves it alone when another editor of the same kind has registered since.
    CategoryPickTarget*& target = isBook(kind_) ? bookEditorCategoryTarget() : qikanEditorCategoryTarget();
    if (target == this)
        target = nullptr;
}

// For a combo box this is the line edit inside it, so callers can read and write both sorts of
// field alike. The result is null for the date control and for a combo box that is not editable.
QLineEdit* CatalogueEditor::edit(const QString& column) const
{
    QWidget* w = control(column);
    if (auto* box = qobject_cast<QComboBox*>(w))
        return box->lineEdit();
    return qobject_cast<QLineEdit*>(w);
}

QComboBox* CatalogueEditor::combo(const QString& column) const { return qobject_cast<QComboBox*>(control(column)); }

void CatalogueEditor::categoryPicked(const QString& code, const QString& name) { presetCategory(code, name); }

// The code's column is flh for both kinds, while the column of the name comes from the kind.
void CatalogueEditor::presetCategory(const QString& code, const QString& name)
{
    edit(QStringLiteral("flh"))->setText(code);
    edit(kind_.categoryName)->setText(name);
}

void CatalogueEditor::loadItem(const QueryModel& list, int row)
{
    // The key under which saveChanges finds the row again, so the visible number may be edited.
    itemId_ = list.value(row, QStringLiteral("id")).toLongLong();
    // In the form's order: the title's change proposes initials, which the
    // stored ones then replace.
    for (const EditorField& f : kind_.fields) {
        const QVariant v = list.value(row, f.column);
        if (f.kind == EditorField::Date) {
            setDateFieldText(DTRegdate, v.toString());
            // Read back from the control instead of taken from the row, so that itemFields later
            // compares two texts of the same form.
            shownDate_ = dateFieldText(DTRegdate);
        } else if (f.column == kind_.price) {
            price_->setText(centsText(storedCents(v)));
        } else if (f.column == QLatin1String("jccs")) {
            // A null count is shown as 0.
            count_->setText(QString::number(v.toLongLong()));
        } else if (QComboBox* box = combo(f.column)) {
            box->setCurrentText(v.toString());
        } else {
            edit(f.column)->setText(v.toString());
        }
    }
    Edtmemo->setPlainText(list.value(row, QStringLiteral("nrty")).toString());
}

void CatalogueEditor::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A window can receive several show events, and a second FormShow while adding would reset
    // price, count and date over what was typed.
    if (firstShow(this))
        FormShow();
}

void CatalogueEditor::FormShow()
{
    ProgressBar1->hide();
    // Taken from the shared flag once, at the first show; the flag has to be set before the editor
    // opens, as showCatalogueEditor reads it too.
    adding_ = *kind_.addMode == 1;
    // The first list that cannot be read ends the filling with one message, and the editor opens
    // all the same.
    try {
        for (const EditorField& f : kind_.fields)
            if (!f.listTable.isEmpty())
                fillComboList(combo(f.column), f.listColumn, f.listTable);
    } catch (const DbError& e) {
        error(this, e.text());
    }
    if (adding_) {
        setWindowTitle(kind_.text("新增%1资料"));
        price_->setText(QStringLiteral("0"));
        count_->setText(QStringLiteral("0"));
        status_->setText(QStringLiteral("在馆"));
        DTRegdate->setDate(today());
        registrar_->setCurrentText(CurrentOperator);
        // A new item starts with 0 loans, and the field cannot be changed while adding.
        count_->setReadOnly(true);
        proposeNumber();
        lookupEdit->setFocus();
    } else {
        setWindowTitle(kind_.text("修改%1资料"));
        CheckBox1->hide();
        number_->setFocus();
    }
    // Starts as false, so a failed query leaves the registrar box disabled. Its text is saved
    // nevertheless, because itemFields reads disabled fields too.
    bool registrar = false;
    try {
        registrar = operatorHasRight(DM->FDCon1, CurrentOperator, kind_.registrarRight);
    } catch (const DbError&) {
    }
    registrar_->setEnabled(registrar);
}

void CatalogueEditor::done(int r)
{
    // accept() and reject() both end in done(), so the shared query is closed whether the editor
    // was saved or left.
    DM->FDQuery9.close();
    QDialog::done(r);
}

void CatalogueEditor::BtnExitClick() { reject(); }

void CatalogueEditor::BitBtn1Click() { proposeNumberInto(kind_.numbering, number_, title_); }

void CatalogueEditor::BtnSearchIDClick()
{
    // The pointer may be set while the callable behind it is still empty, so both are tested.
    if (kind_.lookup && *kind_.lookup)
        (*kind_.lookup)(*this, lookupEdit->text());
    else
        info(this, notInstalledText());
}

void CatalogueEditor::titleChanged()
{
    // An emptied title leaves the initials as they are. Any other change of the title replaces
    // them, including initials corrected by hand.
    if (!title_->text().trimmed().isEmpty())
        edit(QStringLiteral("pyjm"))->setText(pinyinInitials(title_->text()));
}

bool CatalogueEditor::EdtpriceExit()
{
    return amountFieldExit(this, price_, QStringLiteral("输入的不是货币型数据！请检查。"));
}

bool CatalogueEditor::moveOnEnter(QWidget* from)
{
    // Enter in the lookup field starts the lookup, or with nothing typed goes straight to the
    // number.
    if (from == lookupEdit) {
        if (!lookupEdit->text().trimmed().isEmpty())
            BtnSearchIDClick();
        else
            number_->setFocus();
        return true;
    }
    const int at = chain_.indexOf(from);
    // A widget outside the chain: false lets the key take its normal course.
    if (at < 0)
        return false;
    // A disabled field (the registrar without its right) is passed over.
    for (int i = at + 1; i < chain_.size(); ++i) {
        if (chain_[i]->isEnabled()) {
            chain_[i]->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    // When no later field is enabled the focus stays where it is, and the key still counts as
    // handled.
    return true;
}

bool CatalogueEditor::eventFilter(QObject* o, QEvent* e)
{
    QWidget* w = fieldOf(o);
    if (e->type() == QEvent::KeyPress && w) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            return moveOnEnter(w);
        // Stops unwanted keys in price and count; the second argument tells the two fields apart.
        // Pasted text is not examined here, so checkFields and BtnSaveClick test the values again.
        if ((w == price_ || w == count_) && !digitKeyAllowed(k->text(), w == price_))
            return true;
    } else if (o == price_ && leftForAnotherControl(e)) {
        // The result is not used: the focus moves on even when the amount is refused.
        EdtpriceExit();
    } else if (e->type() == QEvent::MouseButtonRelease
               && (o == lookupEdit || o == price_ || o == edit(QStringLiteral("cbs")))) {
        // Done on release, because the cursor placement of the press would undo an earlier
        // selection. The cast fits since the publisher is compared by the line edit inside its
        // combo box, not by the box.
        static_cast<QLineEdit*>(o)->selectAll();
    }
    return QDialog::eventFilter(o, e);
}

bool CatalogueEditor::checkFields()
{
    // A refusal leaves checkFields at once, so the order of the checks decides which field is
    // reported first.
    auto refuse = [this](QWidget* focus, const QString& text, QMessageBox::Icon icon = QMessageBox::Information) {
        return refuseField(this, focus, text, icon);
    };
    if (!numberAccepted(this, number_, kind_.noun))
        return false;
    QString title = title_->text().trimmed();
    if (title.isEmpty())
        return refuse(title_, kind_.text("%1名称不能为空！"));
    if (title.contains(u'\'')) {
        // A straight quote is replaced, not refused: Reader's Guide becomes Reader’s Guide. The
        // new text goes back into the field because itemFields reads it from there, and this runs
        // titleChanged once more.
        title.replace(u'\'', QChar(0x2019));
        title_->setText(title);
    }
    const QString price = price_->text().trimmed();
    if (price.isEmpty())
        return refuse(price_, kind_.text("%1价格不能为空！"));
    qint64 cents = 0;
    // Only a test; itemFields parses the same text again for the value to store.
    if (!parseCents(price, &cents))
        return refuse(price_, kind_.text("%1价格栏内填写的不是货币型数据！请检查。"), QMessageBox::Critical);
    // Only emptiness is tested here; whether the text is a whole number is left to BtnSaveClick.
    if (count_->text().trimmed().isEmpty())
        return refuse(count_, QStringLiteral("借出次数不能为空！"));
    return true;
}

QVariantMap CatalogueEditor::itemFields() const
{
    QVariantMap fields;
    for (const EditorField& f : kind_.fields) {
        if (f.kind == EditorField::Date) {
            // A date left as it was shown stays as stored: an item registered
            // without one keeps none.
            const QString date = dateFieldText(DTRegdate);
            if (adding_ || date != shownDate_)
                fields.insert(f.column, date.isEmpty() ? QVariant() : QVariant(date));
        } else
            fields.insert(f.column, edit(f.column)->text().trimmed());
    }
    // The loop above has stored price and count as plain text. Inserting under the same keys
    // replaces those entries with an amount and an integer.
    qint64 cents = 0;
    // The result is not tested, so checkFields must have accepted the price before itemFields is
    // called.
    parseCents(price_->text().trimmed(), &cents);
    fields.insert(kind_.price, fromCents(cents));
    fields.insert(QStringLiteral("jccs"), count_->text().trimmed().toLongLong());
    fields.insert(QStringLiteral("nrty"), Edtmemo->toPlainText().trimmed());
    return fields;
}

void CatalogueEditor::BtnSaveClick()
{
    if (!checkFields())
        return;
    bool isInteger = false;
    // The same conversion as in itemFields. Text such as 12a, or a number beyond 64 bits, converts
    // to 0 and would be stored as such if it were not stopped here.
    count_->text().trimmed().toLongLong(&isInteger);
    if (!isInteger) {
        error(this, QStringLiteral("“%1”不是有效的整数。").arg(count_->text().trimmed()));
        return;
    }
    if (adding_)
        saveNew();
    else
        saveChanges();
}

void CatalogueEditor::saveNew()
{
    try {
        ItemSaveResult result;
        {
            // The inner block ends before the result is examined, so the wait cursor covers the
            // database call and not the message.
            Hourglass wait;
            result = addCatalogueItem(DM->FDCon1, *kind_.tables, itemFields());
        }
        if (result == ItemSaveResult::Duplicate) {
            // Numbers are keys: the number alone decides.
            warn(this, kind_.text("该%1编号已存在，请重新输入！"), QStringLiteral("编号重复"));
            number_->setFocus();
            return;
        }
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    refreshList();
    info(this, kind_.text("%1资料添加成功！"));
    if (!CheckBox1->isChecked())
        emptyFields();
    // Needed when the fields are kept as well: the form then still holds the number just saved,
    // which would be refused as a duplicate next time.
    proposeNumber();
}

// With automatic numbering on, the number button runs by itself.
void CatalogueEditor::proposeNumber() { proposeNumberIfOn(kind_.numbering, number_, title_); }

// The item is stored: a list that cannot be read again is said, and does not
// undo the save.
void CatalogueEditor::refreshList()
{
    // The list given by setList comes first; without one the kind's own list model is refreshed.
    try {
        (list_ ? list_ : kind_.listModel())->refresh();
    } catch (const DbError& e) {
        error(this, e.text());
    }
}

// Date, registrar and status stay for the next copy.
void CatalogueEditor::emptyFields()
{
    for (const EditorField& f : kind_.fields) {
        if (f.kind == EditorField::Date || f.column == QLatin1String("djr") || f.column == QLatin1String("zt"))
            continue;
        if (QComboBox* box = combo(f.column))
            box->setCurrentText(QString());
        else
            edit(f.column)->clear();
    }
    lookupEdit->clear();
    Edtmemo->clear();
    // The loop has emptied these two as well, and checkFields would refuse them empty.
    price_->setText(QStringLiteral("0"));
    count_->setText(QStringLiteral("0"));
    lookupEdit->setFocus();
}

void CatalogueEditor::saveChanges()
{
    ItemSaveResult result;
    try {
        Hourglass wait;
        result = modifyCatalogueItem(DM->FDCon1, *kind_.tables, itemId_, itemFields());
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    if (result == ItemSaveResult::Duplicate) {
        warn(this, kind_.text("准备修改的%1信息已在软件中存在，请检查！"), QStringLiteral("提醒"));
        number_->setFocus();
        return;
    }
    // The row with itemId_ is gone, for example deleted since it was loaded. The editor stays
    // open, so what was typed is still there.
    if (result == ItemSaveResult::Missing) {
        warn(this, kind_.text("准备修改的%1资料已不存在，请检查！"), QStringLiteral("提醒"));
        return;
    }
    refreshList();
    info(this, kind_.text("%1资料修改成功！"));
    // Unlike adding, which keeps the window open for the next item, a stored change closes it.
    accept();
}

void CatalogueEditor::pick(const QString& button)
{
    for (const EditorField& f : kind_.fields) {
        if (f.pickButton != button)
            continue;
        // Checked before the flags are touched and the window is created, so a refused operator
        // changes nothing.
        if (!checkRight(this, f.pickRight))
            return;
        // A pick window can serve both editors and learns from these flags which one called. They
        // are written as true or false at each call, so a value left by the other editor does not
        // survive.
        if (f.pickForBook)
            *f.pickForBook = isBook(kind_);
        if (f.pickForQikan)
            *f.pickForQikan = !isBook(kind_);
        // The pointer deletes the window after the modal run. That agrees with its being a child
        // of this editor, since a deleted child leaves its parent's list.
        std::unique_ptr<QDialog> window(f.openPicker(this));
        runModal(window.get());
        return;
    }
}

void showCatalogueEditor(const CatalogueKind& kind, QWidget* parent, QueryModel& list, int row,
                         const QString& categoryCode, const QString& categoryName)
{
    std::unique_ptr<CatalogueEditor> editor(kind.createEditor(parent));
    // Lets refreshList reload the very list from which the editor was opened.
    editor->setList(&list);
    // Runs before the window is shown, and so before FormShow. The category arguments count only
    // when adding, and row only when modifying, where it must be a valid row of list.
    if (*kind.addMode == 1)
        editor->presetCategory(categoryCode, categoryName);
    else
        editor->loadItem(list, row);
    runModal(editor.get());
}

} // namespace zorvik

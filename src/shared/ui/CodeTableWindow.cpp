/*
 * Shows the rows of one code table and lets them be added to, changed, deleted or picked from.
 * Showing the window ends in reload(), which builds the SELECT from the table name and the
 * optional filter, lays out the columns and chooses the current row; typing in the filter, a
 * delete and a save come back to it. The dialog reads its starting values from the window's
 * current row, saves, and calls reload() with the id so that the grid stands on the saved row. The
 * byte behind addMode has to be written before the dialog is shown, and the pick flags decide
 * which editor receives a chosen value.
 */
#include "shared/ui/CodeTableWindow.h"

#include "shared/TDM.h"
#include "shared/Hourglass.h"
#include "shared/Pinyin.h"
#include "shared/SearchCondition.h"
#include "shared/db/QueryModel.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/DialogKeys.h"
#include "shared/ui/GridExportAction.h"
#include "shared/ui/DataGridActions.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/PickTargets.h"
#include "shared/state.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QTableView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zorvik {

namespace {

// The button is a child of the bar and goes with it. It shows text only, so the caption, with the
// & that marks its Alt key, is all the operator sees.
QToolButton* toolButton(QToolBar* bar, const QString& name, const QString& caption)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(b);
    return b;
}

} // namespace

// The window keeps its own copies of spec and layout, but the pointers inside the layout still
// lead to the caller's variables, which have to outlive the window. TBtnPrint and Edtcbs stay null
// unless publisherStyle is set, so code that touches them must test for that. No rows are read
// here; that waits for the first show.
CodeTableWindow::CodeTableWindow(const CodeTableSpec& spec, const CodeTableLayout& layout, QWidget* parent)
    : QDialog(parent), spec_(spec), layout_(layout)
{
    setObjectName(layout.objectName);
    setWindowTitle(layout.caption);

    auto* bar = new QToolBar(this);
    TBtnAdd = toolButton(bar, QStringLiteral("TBtnAdd"), QStringLiteral("新增(&N)"));
    TBtnModify = toolButton(bar, QStringLiteral("TBtnModify"), QStringLiteral("修改(&M)"));
    TBtnDelete = toolButton(bar, QStringLiteral("TBtnDelete"), QStringLiteral("删除(&D)"));
    TBtnExport = toolButton(bar, QStringLiteral("TBtnExport"),
                            layout.publisherStyle ? QStringLiteral("导出(E)") : QStringLiteral("导出(&E)"));
    if (layout.publisherStyle)
        TBtnPrint = toolButton(bar, QStringLiteral("TBtnPrint"), QStringLiteral("打印(&P)"));
    TBtnSelect = toolButton(bar, QStringLiteral("TBtnSelect"), QStringLiteral("选择(&S)"));
    TBtnClose = toolButton(bar, QStringLiteral("TBtnClose"), QStringLiteral("关闭(&X)"));
    connect(TBtnAdd, &QToolButton::clicked, this, &CodeTableWindow::TBtnAddClick);
    connect(TBtnModify, &QToolButton::clicked, this, &CodeTableWindow::TBtnModifyClick);
    connect(TBtnDelete, &QToolButton::clicked, this, &CodeTableWindow::TBtnDeleteClick);
    connect(TBtnExport, &QToolButton::clicked, this, &CodeTableWindow::TBtnExportClick);
    if (TBtnPrint)
        connect(TBtnPrint, &QToolButton::clicked, this, &CodeTableWindow::TBtnPrintClick);
    connect(TBtnSelect, &QToolButton::clicked, this, &CodeTableWindow::TBtnSelectClick);
    connect(TBtnClose, &QToolButton::clicked, this, &CodeTableWindow::TBtnCloseClick);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(bar);

    if (layout.publisherStyle) {
        auto* panel = new QWidget(this);
        auto* row = new QHBoxLayout(panel);
        row->addWidget(new QLabel(layout.filterLabel, panel));
        Edtcbs = new QLineEdit(panel);
        Edtcbs->setObjectName(QStringLiteral("Edtcbs"));
        Edtcbs->installEventFilter(this);
        row->addWidget(Edtcbs, 1);
        box->addWidget(panel);
        connect(Edtcbs, &QLineEdit::textChanged, this, &CodeTableWindow::EdtcbsChange);
    }

    // Given no model, the grid creates one of its own, so sorting or closing this list cannot
    // disturb another window's rows.
    DBGridEh1 = new DataGrid(DM ? &DM->FDCon1 : nullptr, nullptr, this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    if (layout.publisherStyle) {
        DBGridEh1->setFooter(QStringLiteral("合计："), {});
    } else {
        // The plain footer carries the count inside its label (see writeFooter), so the grid's own
        // count cell would show it twice.
        DBGridEh1->setFooterCountShown(false);
    }
    // A code typed or scanned into the list makes its row current: the rows
    // hold no item or reader number to name them by.
    DBGridEh1->setNumberFields({spec_.valueColumn}, QStringLiteral("记录"));
    connect(DBGridEh1, &DataGrid::gridDoubleClicked, this, &CodeTableWindow::DBGridEh1DblClick);
    box->addWidget(DBGridEh1, 1);

    // The columns' widths plus 40 pixels, but at least 460: columns of 100 and 250 make 390 and
    // open at 460, columns of 100 and 400 open at 540.
    int width = 40;
    for (const CodeTableColumn& c : layout.columns)
        width += c.width;
    resize(qMax(width, 460), 420);
}

CodeTableWindow::~CodeTableWindow() = default;

QueryModel* CodeTableWindow::model() const { return DBGridEh1->model(); }

// Each flag may be absent as well as false, hence the test of the pointer before its value.
bool CodeTableWindow::pickMode() const
{
    return (layout_.pickForBook && *layout_.pickForBook) || (layout_.pickForQikan && *layout_.pickForQikan)
        || (layout_.pickForReader && *layout_.pickForReader);
}

// Asks for the size of the whole result, not just the rows read so far, so that loops over the
// list reach its end. A closed grid counts as empty, and a failing count is absorbed here, so
// callers need no catch for it.
int CodeTableWindow::rowCount() const
{
    if (!DBGridEh1->isOpen())
        return 0;
    try {
        return model()->totalRows();
    } catch (const DbError&) {
        // The rows read so far still answer "are there rows" and the pick.
        return model()->rowCount();
    }
}

int CodeTableWindow::currentRow() const { return rowCount() == 0 ? -1 : DBGridEh1->currentRow(); }

// -1 stands for "no row", the same value that reload() takes for "no row to look for".
qint64 CodeTableWindow::currentId() const
{
    const int row = currentRow();
    return row < 0 ? -1 : DBGridEh1->value(row, QStringLiteral("id")).toLongLong();
}

QVariant CodeTableWindow::currentValue(const QString& column) const
{
    const int row = currentRow();
    return row < 0 ? QVariant() : DBGridEh1->value(row, column);
}

// Gives an empty string for no filter, or a WHERE clause with a leading space to append to the
// SELECT. The column names are pasted in as text and so must come from the layout; what the
// operator typed travels only as the bound value.
QString CodeTableWindow::filterWhere(QVariantMap* params) const
{
    if (!Edtcbs || Edtcbs->text().trimmed().isEmpty())
        return {};
    // Text that searchableText() turns down matches nothing: the list goes empty instead of
    // showing every row as if no filter were set.
    if (!searchableText(Edtcbs->text().trimmed()))
        return QStringLiteral(" WHERE 0");
    // One :filter value serves all columns: for columns a and b the clause is "a LIKE :filter ...
    // OR b LIKE :filter ...". ESCAPE names the backslash as the sign that makes a following % or _
    // an ordinary character.
    QStringList parts;
    for (const QString& c : layout_.filterColumns)
        parts << QStringLiteral("%1 LIKE :filter ESCAPE '\\'").arg(c);
    params->insert(QStringLiteral("filter"), containsPattern(Edtcbs->text().trimmed()));
    return QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" OR "));
}

// Lets a DbError through; the callers here catch it and show its text.
void CodeTableWindow::reload(qint64 selectId)
{
    QMap<QString, QString> captions;
    QMap<QString, int> alignments;
    for (const CodeTableColumn& col : layout_.columns) {
        captions.insert(col.field, col.title);
        alignments.insert(col.field, int(col.centred ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter)));
    }
    model()->setCaptions(captions);
    model()->setFieldAlignments(alignments);
    QVariantMap params;
    const QString where = filterWhere(&params);
    // The rows come in id order until a header is clicked; setQuery() then puts the operator's
    // sort order back on the new statement.
    DBGridEh1->setQuery(QStringLiteral("SELECT * FROM %1").arg(spec_.table) + where, QStringLiteral("id"), params);
    QHeaderView* header = DBGridEh1->view()->horizontalHeader();
    const QStringList fields = model()->fieldNames();
    // SELECT * brings every column of the table, and those the layout does not name are hidden.
    // Hidden ones, such as id, can still be read with value().
    for (int c = 0; c < fields.size(); ++c) {
        auto it = std::find_if(layout_.columns.begin(), layout_.columns.end(),
                               [&](const CodeTableColumn& col) { return col.field == fields[c]; });
        header->setSectionHidden(c, it == layout_.columns.end());
        if (it != layout_.columns.end())
            header->resizeSection(c, it->width);
    }
    // The first row is the fallback. It also serves when selectId is not in the list, as with a
    // new record whose name does not contain the filter text.
    const int rows = rowCount();
    int row = rows > 0 ? 0 : -1;
    if (selectId >= 0)
        for (int r = 0; r < rows; ++r)
            if (DBGridEh1->value(r, QStringLiteral("id")).toLongLong() == selectId) {
                row = r;
                break;
            }
    // For an empty list row is -1, which setCurrentRow() ignores.
    DBGridEh1->setCurrentRow(row);
    writeFooter();
}

// With three rows this gives "共3条记录" in a plain window and "合计：|3" in the publishers' one.
QString CodeTableWindow::footerText() const
{
    QStringList texts{DBGridEh1->footerLabelText()};
    if (layout_.publisherStyle)
        texts << DBGridEh1->footerCountText();
    return texts.join(u'|');
}

// updateFooter() fetches the total before it returns, so the publishers' count is already right
// when reload() ends.
void CodeTableWindow::writeFooter()
{
    if (layout_.publisherStyle)
        DBGridEh1->updateFooter();
    else
        DBGridEh1->setFooter(QStringLiteral("共%1条记录").arg(rowCount()), {});
}

// A spontaneous show comes from the window system, for example on restoring a minimised window.
// Loading again then would throw away the operator's current row.
void CodeTableWindow::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void CodeTableWindow::FormShow()
{
    try {
        reload();
    } catch (const DbError& e) {
        error(this, e.text());
    }
    // A code typed at once is looked up in the list (the publishers' filter
    // takes typing of its own).
    if (!Edtcbs)
        DBGridEh1->view()->setFocus(Qt::OtherFocusReason);
    // Read anew at each show, because done() resets the flags. The enabled state of TBtnSelect
    // also decides what a double click does.
    const bool pick = pickMode();
    TBtnSelect->setEnabled(pick);
    DBGridEh1->view()->setToolTip(pick ? QStringLiteral("单击列表头进行排序！双击选取。")
                               : QStringLiteral("双击修改，单击列表头进行排序！"));
}

// accept(), reject() and the title bar's close button all end here, so the clean-up holds however
// the window is left. A flag left set would put the next opening from the menu into pick mode.
void CodeTableWindow::done(int r)
{
    // The pick flags live only as long as the window.
    if (layout_.pickForBook)
        *layout_.pickForBook = false;
    if (layout_.pickForQikan)
        *layout_.pickForQikan = false;
    if (layout_.pickForReader)
        *layout_.pickForReader = false;
    // Dropping the sort keys makes the next show start in id order again; otherwise setQuery()
    // would reapply them.
    DBGridEh1->clearSortOrder();
    DBGridEh1->close();
    QDialog::done(r);
}

// A click in the filter selects its text, so that typing replaces the old filter. It acts on the
// release because the press places the cursor and would undo a selection made before it.
bool CodeTableWindow::eventFilter(QObject* o, QEvent* e)
{
    if (o == Edtcbs && e->type() == QEvent::MouseButtonRelease)
        Edtcbs->selectAll();
    return QDialog::eventFilter(o, e);
}

// The mode is written before the dialog exists, since the dialog reads it when shown.
// createDialog() has to return a heap object: it is deleted here, as its parent, the window, would
// otherwise hold every dialog opened until it is destroyed itself.
void CodeTableWindow::openDialog(uint8_t mode)
{
    if (layout_.addMode)
        *layout_.addMode = mode;
    CodeTableDialog* dialog = createDialog();
    runModal(dialog);
    delete dialog;
}

void CodeTableWindow::TBtnAddClick() { openDialog(1); }

void CodeTableWindow::TBtnModifyClick()
{
    if (rowCount() == 0) {
        info(this, spec_.noRowsToModify);
        return;
    }
    openDialog(0);
}

void CodeTableWindow::TBtnDeleteClick()
{
    if (rowCount() == 0) {
        info(this, spec_.noRowsToDelete);
        return;
    }
    // Read before the question so that the operator sees which value would go. deletePrefix has to
    // supply the opening bracket that the 〗 added here closes.
    const QString value = currentValue(spec_.valueColumn).toString();
    if (!ask(this, spec_.deletePrefix + value + QStringLiteral("〗吗？")))
        return;
    // Remembered by position, because the deleted row's id can no longer be found after the
    // reload.
    const int row = currentRow();
    try {
        deleteCodeValue(DM->FDCon1, spec_, currentId());
    } catch (const DbError& e) {
        error(this, e.text());
    }
    // Deleted or gone meanwhile: the list shows what the table holds now.
    try {
        reload();
        // The row that moved up takes the place of the deleted one. Deleting the last of five rows
        // gives qMin(4, 3) = 3; deleting the only row gives -1, which leaves nothing current.
        DBGridEh1->setCurrentRow(qMin(row, rowCount() - 1));
    } catch (const DbError& e) {
        error(this, e.text());
    }
}

void CodeTableWindow::TBtnExportClick()
{
    exportGrid(this, spec_.noRowsToExport, DBGridEh1->view(), layout_.caption);
}

void CodeTableWindow::TBtnPrintClick()
{
    if (rowCount() == 0) {
        info(this, layout_.noRowsToPrint);
        return;
    }
    printDataGrid(this, layout_.printTitle, DBGridEh1);
}

void CodeTableWindow::TBtnSelectClick()
{
    if (rowCount() == 0) {
        info(this, spec_.noRowsToPick);
        return;
    }
    // The editor gets the chosen value together with the column's values as listed now, so with a
    // filter typed only the rows it leaves are handed over.
    QStringList items;
    const int rows = rowCount();
    for (int r = 0; r < rows; ++r)
        items << DBGridEh1->value(r, spec_.valueColumn).toString();
    const QString value = currentValue(spec_.valueColumn).toString();
    // The first flag found set wins, in the order book, periodical, reader, so one pick fills one
    // editor.
    if (layout_.pickForBook && *layout_.pickForBook)
        pickIntoCombo(pickEditor(PickEditor::Book), layout_.comboName, value, items);
    else if (layout_.pickForQikan && *layout_.pickForQikan)
        pickIntoCombo(pickEditor(PickEditor::Periodical), layout_.comboName, value, items);
    else if (layout_.pickForReader && *layout_.pickForReader)
        pickIntoCombo(pickEditor(PickEditor::Reader), layout_.comboName, value, items);
    // Has to come after the picks, since it leads to done(), which clears the flags tested above.
    accept();
}

void CodeTableWindow::TBtnCloseClick() { reject(); }

// Follows the button's state and not the flags, so a double click does just what the toolbar
// offers.
void CodeTableWindow::DBGridEh1DblClick()
{
    if (TBtnSelect->isEnabled())
        TBtnSelectClick();
    else
        TBtnModifyClick();
}

void CodeTableWindow::EdtcbsChange()
{
    // Runs a new query for each change of the text. The hourglass lives inside the try block, so
    // it is gone before the error box appears.
    try {
        Hourglass wait;
        reload();
    } catch (const DbError& e) {
        error(this, e.text());
    }
}

// ---------------------------------------------------------------------------

CodeTableDialog::CodeTableDialog(CodeTableWindow* window, const CodeTableDialogLayout& layout, uint8_t* addMode)
    : QDialog(window), window_(window), layout_(layout), addMode_(addMode)
{
    setObjectName(layout.objectName);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* grid = new QGridLayout(this);
    int row = 0;
    // edits_ grows in the order of layout.fields, and the two are matched by index from here on.
    // The first entry is the code value, which valueEdit() relies on.
    for (const CodeTableEditField& f : layout.fields) {
        auto* e = new QLineEdit(this);
        e->setObjectName(f.editName);
        noSilentCut(e);
        e->setMinimumWidth(220);
        if (f.integer) {
            // The pattern admits an empty text and numbers too long for an int; fieldValues()
            // catches both on saving.
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
            e->installEventFilter(this);
        }
        grid->addWidget(new QLabel(f.label, this), row, 0);
        grid->addWidget(e, row, 1);
        edits_ << e;
        ++row;
    }
    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("保存(&S)"), this);
    save->setObjectName(QStringLiteral("BtnSave"));
    // With autoDefault off, Enter in an edit does not press a button by itself; the key goes to
    // handleDialogKey() through keyPressEvent().
    save->setAutoDefault(false);
    auto* exit = new QPushButton(QStringLiteral("退出(&X)"), this);
    exit->setObjectName(QStringLiteral("BtnExit"));
    exit->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(exit);
    grid->addLayout(buttons, row, 0, 1, 2);
    connect(save, &QPushButton::clicked, this, &CodeTableDialog::BtnSaveClick);
    connect(exit, &QPushButton::clicked, this, &CodeTableDialog::BtnExitClick);

    if (!layout.pinyinSource.isEmpty()) {
        QLineEdit* source = edit(layout.pinyinSource);
        // Each change of the source overwrites the target with fresh initials. A blank source
        // leaves the target alone, so emptying the source does not wipe the initials.
        connect(source, &QLineEdit::textChanged, this, [this, source] {
            if (!source->text().trimmed().isEmpty())
                edit(layout_.pinyinTarget)->setText(pinyinInitials(source->text()));
        });
    }
}

// Looks the edit up by object name, the editName of the layout; a name that fits none gives null.
QLineEdit* CodeTableDialog::edit(const QString& name) const { return findChild<QLineEdit*>(name); }

void CodeTableDialog::showEvent(QShowEvent* e)
{
    // Only a show by the program fills the edits: doing so again when the window is restored would
    // replace what was typed with the stored values.
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void CodeTableDialog::FormShow()
{
    // Without a mode pointer the dialog adds. The answer is kept in adding_, which BtnSaveClick()
    // goes by.
    adding_ = !addMode_ || *addMode_ == 1;
    setWindowTitle(adding_ ? layout_.captionAdd : layout_.captionModify);
    // Filling the pinyin source sets off the proposal, so a target listed after it in the fields
    // gets its stored initials last and keeps them.
    if (!adding_)
        for (int i = 0; i < edits_.size(); ++i)
            edits_[i]->setText(window_->currentValue(layout_.fields[i].column).toString());
    valueEdit()->setFocus();
}

void CodeTableDialog::keyPressEvent(QKeyEvent* e)
{
    if (!handleDialogKey(this, e, true))
        QDialog::keyPressEvent(e);
}

bool CodeTableDialog::eventFilter(QObject* o, QEvent* e)
{
    // The selection waits for the event loop, because the edit handles the press only after this
    // filter and would clear it. The edit is also the timer's context, so nothing runs if it is
    // destroyed first.
    if (auto* edit = qobject_cast<QLineEdit*>(o); edit && e->type() == QEvent::MouseButtonPress)
        QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    return QDialog::eventFilter(o, e);
}

// Empty number fields are looked for in all edits before anything is converted. On false the map
// may be partly filled and is not to be used.
bool CodeTableDialog::fieldValues(QVariantMap* fields)
{
    for (int i = 0; i < edits_.size(); ++i) {
        const CodeTableEditField& f = layout_.fields[i];
        if (f.integer && edits_[i]->text().trimmed().isEmpty()) {
            info(this, f.emptyMessage);
            edits_[i]->setFocus();
            return false;
        }
    }
    for (int i = 0; i < edits_.size(); ++i) {
        const CodeTableEditField& f = layout_.fields[i];
        const QString text = edits_[i]->text().trimmed();
        if (!f.integer) {
            fields->insert(f.column, text);
            continue;
        }
        bool ok = false;
        // Digits alone can still overflow: 2147483648 passes the validator, but toInt() refuses
        // it.
        const int n = text.toInt(&ok);
        if (!ok) {
            error(this, QStringLiteral("“%1”不是有效的整数值！").arg(text));
            edits_[i]->setFocus();
            return false;
        }
        fields->insert(f.column, n);
    }
    return true;
}

// The value is checked first, then the other fields, and only then is the table touched. Adding
// leaves the dialog open for the next record, modifying closes it.
void CodeTableDialog::BtnSaveClick()
{
    const CodeTableSpec& spec = window_->spec();
    const QString value = valueEdit()->text().trimmed();
    const QString refusal = codeValueRefusal(spec, value);
    if (!refusal.isEmpty()) {
        info(this, refusal);
        valueEdit()->setFocus();
        return;
    }
    QVariantMap fields;
    if (!fieldValues(&fields))
        return;
    if (adding_) {
        try {
            // Filled by addCodeValue(), so that reload() can make the new record current.
            qint64 id = -1;
            if (addCodeValue(DM->FDCon1, spec, fields, &id) == CodeSaveResult::Duplicate) {
                error(this, spec.addExistsPrefix + value + spec.addExistsSuffix, QStringLiteral("提醒"));
                valueEdit()->setFocus();
                return;
            }
            window_->reload(id);
        } catch (const DbError& e) {
            error(this, e.text());
            return;
        }
        info(this, QStringLiteral("保存成功！"), QStringLiteral("提醒"));
        // The edits are emptied only after a successful save; a duplicate or a database error
        // leaves the typed text to be corrected.
        for (QLineEdit* e : edits_)
            e->clear();
        valueEdit()->setFocus();
        return;
    }
    CodeSaveResult result;
    // Taken before the save, since the reload below reads the grid anew and needs the id to find
    // the row again.
    const qint64 id = window_->currentId();
    try {
        Hourglass wait;
        result = modifyCodeValue(DM->FDCon1, spec, id, fields);
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    if (result == CodeSaveResult::Duplicate) {
        error(this, spec.modifyExists, QStringLiteral("提醒"));
        valueEdit()->setFocus();
        return;
    }
    // The record went away while the dialog was open. The list is reloaded without a row to look
    // for, and the dialog stays open with the typed text.
    if (result == CodeSaveResult::Missing)
        error(this, QStringLiteral("准备修改的记录已不存在，请检查！"));
    // The change is already stored at this point, so a failing reload is reported but does not
    // stop the success message.
    try {
        window_->reload(result == CodeSaveResult::Missing ? -1 : id);
    } catch (const DbError& e) {
        error(this, e.text());
    }
    if (result == CodeSaveResult::Missing)
        return;
    info(this, QStringLiteral("修改成功！"), QStringLiteral("提醒"));
    accept();
}

void CodeTableDialog::BtnExitClick() { reject(); }

} // namespace zorvik

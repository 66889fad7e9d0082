/*
 * Lets the operator pick one reader, by the tree or by typed criteria, and passes the choice to
 * the caller. The first showing and the refresh both run FormShow, which fills the tree and the
 * department box and opens the grid without a condition; BtnSearchClick reopens the grid with one,
 * and a change of node filters it through filterReaderGrid. The button, a double click and
 * chooseExactNumbers all confirm through BtnSureClick, which keeps the window open when the caller
 * refuses the reader. Closing clears the selection flags and closes the grid.
 */
#include "readers/Tfrmreadersearch_select.h"

#include "readers/ReaderChoice.h"
#include "readers/Readers.h"
#include "readers/ui/ReaderGrid.h"
#include "readers/ui/ReaderPanel.h"
#include "readers/ui/ReaderTree.h"
#include "shared/Hourglass.h"
#include "shared/SearchCondition.h"
#include "shared/TDM.h"
#include "shared/db/Query.h"
#include "shared/state.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/FirstShow.h"
#include "shared/ui/IcCardReader.h"
#include "shared/ui/Messages.h"
#include "shared/ui/QuickEntryBox.h"
#include "shared/ui/ScanKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace zorvik {

namespace {
ListWindowSpec searchSpec()
{
    ListWindowSpec s;
    s.name = QStringLiteral("Tfrmreadersearch_select");
    s.caption = QStringLiteral("读者查询系统");
    s.kind = QStringLiteral("reader");
    s.groupCaption = QStringLiteral("读者资料列表");
    s.redHint = QStringLiteral("红色表示非“正常”状态");
    s.gridHint = QStringLiteral("单击鼠标右键，弹出刷新菜单");
    s.treeWidthColumn = QStringLiteral("readermanage_treeview_width");
    s.gridMenu = false;
    s.model = &DM->FDQuery7;
    s.makeTree = [](QWidget* parent) { return new ReaderTree(true, parent); };
    return s;
}
} // namespace

Tfrmreadersearch_select::Tfrmreadersearch_select(QWidget* parent) : ListWindow(searchSpec(), parent)
{
    resize(1000, 600);
    toolBar()->hide();
    treeWidget()->setContextMenuPolicy(Qt::NoContextMenu);

    auto* panel = new QWidget(grid()->parentWidget());
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* form = new QGridLayout(panel);
    form->setContentsMargins(0, 0, 0, 0);
    // Puts the caption in the given column and the field in the next one, so Edtdzxm, given column
    // 2, takes columns 2 and 3.
    const auto edit = [&](const char* name, const QString& caption, int row, int col) {
        auto* e = new QLineEdit(panel);
        e->setObjectName(QLatin1String(name));
        form->addWidget(new QLabel(caption, panel), row, col);
        form->addWidget(e, row, col + 1);
        return e;
    };
    Edtdzbh = edit("Edtdzbh", QStringLiteral("读者编号"), 0, 0);
    Edtdzxm = edit("Edtdzxm", QStringLiteral("姓名/首拼"), 0, 2);
    Edtlxdh = edit("Edtlxdh", QStringLiteral("联系电话"), 1, 0);
    Cmbdwbm = new QComboBox(panel);
    Cmbdwbm->setObjectName(QStringLiteral("Cmbdwbm"));
    Cmbdwbm->setEditable(true);
    Cmbdwbm->setInsertPolicy(QComboBox::NoInsert);
    Cmbdwbm->setMinimumWidth(160);
    form->addWidget(new QLabel(QStringLiteral("单位或部门"), panel), 1, 2);
    form->addWidget(Cmbdwbm, 1, 3);
    installQuickEntry(Cmbdwbm, QuickEntryField::Department);
    CheckBox1 = new QCheckBox(QStringLiteral("精确查询"), panel);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    form->addWidget(CheckBox1, 0, 4);
    const auto button = [&](const char* name, const QString& caption, int col) {
        auto* b = new QPushButton(caption, panel);
        b->setObjectName(QLatin1String(name));
        // Enter has no meaning here: no button is the default.
        b->setAutoDefault(false);
        b->setDefault(false);
        form->addWidget(b, 1, col);
        return b;
    };
    BtnSearch = button("BtnSearch", QStringLiteral("查询(&S)"), 4);
    BtnSure = button("BtnSure", QStringLiteral("确定(&O)"), 5);
    BtnClose = button("BtnClose", QStringLiteral("关闭(&X)"), 6);
    // The widgets take columns 0 to 6; the empty column 7 gets the spare width, which keeps them
    // together on the left.
    form->setColumnStretch(7, 1);
    // Index 1 puts the panel after the first item of the layout around the grid. The cast is
    // unchecked, so that layout has to be a QVBoxLayout.
    static_cast<QVBoxLayout*>(grid()->parentWidget()->layout())->insertWidget(1, panel);

    setUpReaderGrid(grid());
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("刷新"), this, &Tfrmreadersearch_select::Pop_refreshClick)
        ->setObjectName(QStringLiteral("Pop_refresh"));
    grid()->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid()->view(), &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& p) { menu->popup(grid()->view()->viewport()->mapToGlobal(p)); });

    connect(BtnSearch, &QPushButton::clicked, this, &Tfrmreadersearch_select::BtnSearchClick);
    connect(BtnSure, &QPushButton::clicked, this, &Tfrmreadersearch_select::BtnSureClick);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(grid(), &DataGrid::gridDoubleClicked, this, &Tfrmreadersearch_select::BtnSureClick);
    connect(readerTree(), &ReaderTree::nodeChanged, this, &Tfrmreadersearch_select::TreeView1Change);
    for (QLineEdit* field : {Edtdzbh, Edtdzxm, Edtlxdh})
        connect(field, &QLineEdit::returnPressed, this, &Tfrmreadersearch_select::BtnSearchClick);
    connect(Cmbdwbm->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // The initials become the department's name first, as on leaving the box.
        quickEntryExit(Cmbdwbm, QuickEntryField::Department);
        if (!Cmbdwbm->currentText().contains(u'\''))
            BtnSearchClick();
    });
    chooseExactNumbers(grid(), QStringLiteral("dzbh"), QStringLiteral("读者"), [this] { BtnSureClick(); });
    card_ = new IcCardReader(this, Edtdzbh, {QString(), false});
}

// The cast is unchecked and holds because makeTree in searchSpec creates a ReaderTree.
ReaderTree* Tfrmreadersearch_select::readerTree() const { return static_cast<ReaderTree*>(treeWidget()); }

void Tfrmreadersearch_select::showEvent(QShowEvent* e)
{
    ListWindow::showEvent(e);
    // A show event comes again whenever the window reappears; a second fill without clearing the
    // box first would append the departments once more.
    if (firstShow(this))
        FormShow();
}

void Tfrmreadersearch_select::FormShow()
{
    Hourglass wait;
    SearchWhere.clear();
    try {
        readerTree()->fill(DM->FDCon1);
        applyTreeWidth();
        Query q(&DM->FDCon1);
        q.setSql(QStringLiteral("select bmmc from dzbm order by id"));
        q.open();
        for (; !q.eof(); q.next())
            Cmbdwbm->addItem(q.text(QStringLiteral("bmmc")));
        // The first entry added to the empty box became current. Index -1 and an empty text return
        // it to no choice; otherwise that department would count as a search condition.
        Cmbdwbm->setCurrentIndex(-1);
        Cmbdwbm->setEditText(QString());
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    // A closed grid lays its columns out anew when it opens.
    grid()->close();
    openReaderGrid(this, grid(), QString(), {});
}

void Tfrmreadersearch_select::TreeView1Change(QTreeWidgetItem* node) { filterReaderGrid(this, grid(), node); }

void Tfrmreadersearch_select::BtnSearchClick()
{
    const QString number = Edtdzbh->text().trimmed();
    const QString name = Edtdzxm->text().trimmed();
    const QString phone = Edtlxdh->text().trimmed();
    const QString unit = Cmbdwbm->currentText().trimmed();
    if (number.isEmpty() && name.isEmpty() && phone.isEmpty() && unit.isEmpty()) {
        info(this, QStringLiteral("请填写相关查找选项！"), QStringLiteral("提醒"));
        Edtdzbh->setFocus();
        return;
    }
    const bool exact = CheckBox1->isChecked();
    // Partial mode finds the text anywhere, its "%" and "_" taken literally.
    const QString op = exact ? QStringLiteral("=") : QStringLiteral(" like ");
    const QString escape = exact ? QString() : QStringLiteral(" escape '\\'");
    const auto value = [exact](const QString& t) { return exact ? t : containsPattern(t); };
    QStringList conditions;
    QVariantMap params;
    // A condition of 0 is false and the parts are joined with "and", so a single text that cannot
    // be searched empties the whole result instead of being ignored.
    for (const QString& typed : {number, name, phone, unit})
        if (!searchableText(typed))
            conditions << QStringLiteral("0");
    if (!number.isEmpty()) {
        conditions << QStringLiteral("dzbh") + op + QStringLiteral(":dzbh") + escape;
        params[QStringLiteral("dzbh")] = value(number);
    }
    if (!name.isEmpty()) {
        // One parameter serves both the name and the initials. Without the brackets the "or" would
        // split the joined condition: a search by number and name would also return readers whose
        // initials match, whatever their number.
        conditions << QStringLiteral("(dzxm") + op + QStringLiteral(":dzxm") + escape + QStringLiteral(" or pyjm") + op
                + QStringLiteral(":dzxm") + escape + QStringLiteral(")");
        params[QStringLiteral("dzxm")] = value(name);
    }
    if (!phone.isEmpty()) {
        conditions << QStringLiteral("lxdh") + op + QStringLiteral(":lxdh") + escape;
        params[QStringLiteral("lxdh")] = value(phone);
    }
    if (!unit.isEmpty()) {
        conditions << QStringLiteral("dzbm") + op + QStringLiteral(":dzbm") + escape;
        params[QStringLiteral("dzbm")] = value(unit);
    }
    // In partial mode with number 12 and phone 555 this gives: dzbh like :dzbh escape '\' and lxdh
    // like :lxdh escape '\'. The typed text itself goes into params, so SearchWhere holds only the
    // placeholders and has to be used together with them.
    SearchWhere = conditions.join(QStringLiteral(" and "));
    grid()->close();
    openReaderGrid(this, grid(), SearchWhere, params);
}

void Tfrmreadersearch_select::BtnSureClick()
{
    if (!requireRecord(QStringLiteral("表格内没有要选取的读者！")))
        return;
    const int row = grid()->currentRow();
    try {
        // Only the id comes from the grid; the reader is read from the database by it, so the
        // caller does not depend on which columns the grid has or how old they are.
        ChosenReader reader;
        // A reader the caller refuses leaves the dialog open for another.
        if (readerById(DM->FDCon1, grid()->value(row, QStringLiteral("id")).toLongLong(), &reader)
            && !writeChosenReader(ReaderChooserKind::Search, reader, this))
            return;
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    accept();
}

void Tfrmreadersearch_select::Pop_refreshClick()
{
    Edtdzbh->clear();
    Edtdzxm->clear();
    Edtlxdh->clear();
    // Drops the entries along with the text, because FormShow appends all departments again and
    // would otherwise double them.
    Cmbdwbm->clear();
    Cmbdwbm->setEditText(QString());
    CheckBox1->setChecked(false);
    FormShow();
    card_->open();
}

void Tfrmreadersearch_select::keyPressEvent(QKeyEvent* e)
{
    // QLineEdit lets Enter travel on after returnPressed, so the key reaches this window as well;
    // it ends here and is not handled a second time after the search has run.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;
    ListWindow::keyPressEvent(e);
}

void Tfrmreadersearch_select::done(int r)
{
    // accept and reject both pass through here, so the flags are cleared whether or not a reader
    // was chosen. On a confirmed choice BtnSureClick has already handed the reader over by now.
    clearReaderSelectFlags();
    grid()->clearSortOrder();
    grid()->close();
    DM->FDQuery9.close();
    ListWindow::done(r);
}

} // namespace zorvik

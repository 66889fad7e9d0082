/*
 * Builds the common frame of the list windows from a ListWindowSpec: toolbar and grid in a group
 * box, with a tree beside them in a splitter if the spec asks for one. The constructor calls
 * neither applyColumns() nor applyTreeWidth(); a derived window runs them and adds its buttons,
 * which appear in the order of the calls. The menu slots look up the grid kind or the width column
 * in the stored spec, check it and then write the layout or width to the database. Without a tree
 * both tree_ and splitter_ stay null, so code that touches the splitter has to test tree_ first.
 */
#include "shared/ui/ListWindow.h"

#include "shared/TDM.h"
#include "shared/ColumnSettings.h"
#include "shared/Hourglass.h"
#include "shared/ui/CategoryTree.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/FieldViewSet.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/RightCheck.h"
#include "shared/ui/Transactions.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace zorvik {

ListWindow::ListWindow(const ListWindowSpec& spec, QWidget* parent) : QDialog(parent), spec_(spec)
{
    setObjectName(spec.name);
    setWindowTitle(spec.caption);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    if (spec.minWidth > 0)
        setMinimumWidth(spec.minWidth);

    group_ = new QGroupBox(spec.groupCaption, this);
    group_->setObjectName(QStringLiteral("GroupBox2"));
    auto* groupLayout = new QVBoxLayout(group_);
    groupLayout->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    toolBar_ = new QToolBar(group_);
    toolBar_->setObjectName(QStringLiteral("ToolBar1"));
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    top->addWidget(toolBar_, 1);
    if (!spec.redHint.isEmpty()) {
        auto* hint = new QLabel(spec.redHint, group_);
        hint->setObjectName(QStringLiteral("LblRedHint"));
        hint->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
        top->addWidget(hint);
    }
    groupLayout->addLayout(top);
    // Without the data module the grid is built with no connection, so the window can still be
    // constructed.
    grid_ = new DataGrid(DM ? &DM->FDCon1 : nullptr, spec.model, group_);
    grid_->setObjectName(QStringLiteral("DBGridEh1"));
    grid_->setColumnKind(spec.kind, spec.leftOut);
    grid_->view()->setToolTip(spec.gridHint);
    groupLayout->addWidget(grid_, 1);

    if (spec.gridMenu) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("Pop_GridSet"));
        QAction* view = menu->addAction(QStringLiteral("设置表格列显示"), this, &ListWindow::Pop_Grid_FieldViewClick);
        view->setObjectName(QStringLiteral("Pop_Grid_FieldView"));
        QAction* save = menu->addAction(QStringLiteral("保存表格的属性"), this, &ListWindow::Pop_Grid_SaveClick);
        save->setObjectName(QStringLiteral("Pop_Grid_Save"));
        grid_->view()->setContextMenuPolicy(Qt::CustomContextMenu);
        // For a scroll area the requested position is in viewport coordinates, hence the mapping
        // through viewport() and not through the view itself.
        connect(grid_->view(), &QWidget::customContextMenuRequested, this,
                [this, menu](const QPoint& p) { menu->popup(grid_->view()->viewport()->mapToGlobal(p)); });
    }

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // The window's own tree wins over treeRoot when the spec gives both.
    if (spec.makeTree)
        tree_ = spec.makeTree(this);
    else if (!spec.treeRoot.isEmpty())
        tree_ = new CategoryTree(spec.treeRoot, this);
    if (tree_ && spec.treeWidthMenu) {
        tree_->setToolTip(QStringLiteral("鼠标左键拖动导航右边栏调整宽度\n\n鼠标右键功能项里保存导航栏宽度"));
        auto* treeMenu = new QMenu(this);
        QAction* width = treeMenu->addAction(QStringLiteral("保存该导航栏的宽度"), this,
                                             &ListWindow::pop_savetreeviewwidthClick);
        width->setObjectName(QStringLiteral("pop_savetreeviewwidth"));
        tree_->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tree_, &QWidget::customContextMenuRequested, this,
                [this, treeMenu](const QPoint& p) { treeMenu->popup(tree_->viewport()->mapToGlobal(p)); });
    }
    if (tree_) {
        // A number typed or scanned into the tree names a row of the list,
        // never a category.
        grid_->takeScansFrom(tree_);
        splitter_ = new QSplitter(Qt::Horizontal, this);
        splitter_->setObjectName(QStringLiteral("Splitter2"));
        splitter_->setChildrenCollapsible(false);
        // The order matters: the tree is pane 0 and the group pane 1, and both the stretch factor
        // below and the sizes in applyTreeWidth() count on it. With stretch on pane 1, extra width
        // goes to the grid.
        splitter_->addWidget(tree_);
        splitter_->addWidget(group_);
        splitter_->setStretchFactor(1, 1);
        layout->addWidget(splitter_);
    } else {
        layout->addWidget(group_);
    }
}

QToolButton* ListWindow::addButton(const QString& name, const QString& caption, const std::function<void()>& handler,
                                   const QString& hint)
{
    auto* b = new QToolButton(toolBar_);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint.isEmpty() ? caption : hint);
    b->setAutoRaise(true);
    // With this as context, the handler is disconnected when the window is destroyed, so it may
    // capture the window.
    connect(b, &QToolButton::clicked, this, handler);
    toolBar_->addWidget(b);
    return b;
}

QToolButton* ListWindow::addMenuButton(const QString& name, const QString& caption, QMenu* menu)
{
    auto* b = new QToolButton(toolBar_);
    b->setObjectName(name);
    b->setText(caption);
    b->setAutoRaise(true);
    // setMenu() does not take ownership; the caller gives the menu a parent or deletes it.
    b->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    toolBar_->addWidget(b);
    return b;
}

void ListWindow::addSeparator() { toolBar_->addSeparator(); }

// Null without a tree, and also when makeTree supplied some other kind; treeWidget() returns that
// one.
CategoryTree* ListWindow::tree() const { return qobject_cast<CategoryTree*>(tree_); }

void ListWindow::applyColumns() { grid_->applyColumnSettings(); }

int ListWindow::treeWidth() const { return tree_ ? tree_->width() : 0; }

void ListWindow::applyTreeWidth()
{
    if (!tree_ || spec_.treeWidthColumn.isEmpty())
        return;
    // An empty or non-numeric value converts to 0, and the tree then keeps the width it has.
    const int width = DM->FDTable1.readSettings().value(spec_.treeWidthColumn).toInt();
    if (width <= 0)
        return;
    tree_->resize(width, tree_->height());
    // A splitter not laid out yet can be narrower than the saved width, which would leave the grid
    // a negative size. Saved width 200 and handle 5: a splitter of 1000 gives 200 and 795, one of
    // 100 counts as 900 and gives 200 and 695.
    const int total = splitter_->width() > width ? splitter_->width() : width + 700;
    splitter_->setSizes({width, total - width - splitter_->handleWidth()});
}

bool ListWindow::requireRows(const QString& message)
{
    if (grid_->hasRows())
        return true;
    info(this, message);
    return false;
}

bool ListWindow::requireRecord(const QString& message)
{
    // Tested first, so an empty grid gets the caller's message and not the one about no chosen
    // record.
    if (!requireRows(message))
        return false;
    if (!grid_->actionRows().isEmpty())
        return true;
    info(this, noRecordChosenText());
    return false;
}

void ListWindow::Pop_Grid_FieldViewClick()
{
    // An unknown kind ends the slot silently. The null test has to come first, since the right is
    // read from the kind.
    const GridKind* kind = gridKind(spec_.kind);
    if (!kind || !checkRight(this, kind->setRight))
        return;
    // The editor has a parent, but the pointer deletes it on return, so closed editors don't pile
    // up until the window goes. Its callback calls the virtual applyColumns(), so a derived
    // window's version runs.
    std::unique_ptr<FieldViewSet> editor(createFieldViewSet(spec_.kind, [this] { applyColumns(); }, this));
    runModal(editor.get());
}

void ListWindow::Pop_Grid_SaveClick()
{
    const GridKind* kind = gridKind(spec_.kind);
    if (!kind || !checkRight(this, kind->saveRight))
        return;
    // The layout is written inside one transaction, and the kind supplies the text for success.
    // Saving has its own right, apart from the one for setting columns.
    runTransaction(this, DM->FDCon1, [this] { grid_->saveColumnLayout(); }, kind->layoutSaved);
}

void ListWindow::pop_savetreeviewwidthClick()
{
    // The slot is public and can be called without the menu, so it repeats the conditions under
    // which the menu exists.
    if (!tree_ || spec_.treeWidthColumn.isEmpty() || !spec_.treeWidthMenu)
        return;
    try {
        // Writes the same column that applyTreeWidth() reads.
        DM->FDTable1.updateSettings({{spec_.treeWidthColumn, tree_->width()}});
    } catch (const DbError& e) {
        error(this, e.text());
        return;
    }
    info(this, QStringLiteral("导航栏宽度保存成功！"), QStringLiteral("提醒"));
}

void ListWindow::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        // close() sends a close event, so a derived window can still refuse Esc there.
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

void ListWindow::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // With a minimum of 800, a resize to 640 is put back to 800. That raises a second resize
    // event, which finds the width no longer too small and ends the recursion.
    if (spec_.minWidth > 0 && width() < spec_.minWidth)
        resize(spec_.minWidth, height());
}

} // namespace zorvik

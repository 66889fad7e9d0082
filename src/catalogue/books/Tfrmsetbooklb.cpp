/*
 * Maintains the tree of book categories and lets an editor pick one from it. The main dialog adds,
 * renames and deletes through a small input dialog and the category functions, and changes the
 * tree only after the database has accepted the change. Global flags steer it: BooklbAddMode tells
 * the input dialog whether to add or rename, and BooklbForBookEdit and BooklbForQikanEdit name the
 * editor that awaits a choice. The editors register themselves through the two target functions,
 * and closing the main dialog clears both choice flags.
 */
#include "catalogue/books/Tfrmsetbooklb.h"

#include "shared/TDM.h"
#include "shared/Categories.h"
#include "shared/Hourglass.h"
#include "shared/state.h"
#include "shared/ui/CategoryTree.h"
#include "shared/ui/DialogKeys.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/UpperCaseEdit.h"
#include "shared/ui/WorkWithBar.h"

#include "shared/ui/FirstShow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace zorvik {

namespace {
const QString kRoot = QStringLiteral("书籍分类表");
const QString kDuplicateTitle = QStringLiteral("重复");

// Both dialogs close these two shared queries on leaving; the test allows for DM being null.
void closeScratch()
{
    if (DM) {
        DM->FDQuery8.close();
        DM->FDQuery9.close();
    }
}
} // namespace

// Returns a reference to the pointer itself, so an editor registers by assigning to the call's
// result. It must set it back to null before it goes away, since TBtnSelectClick calls through it.
CategoryPickTarget*& bookEditorCategoryTarget()
{
    static CategoryPickTarget* t = nullptr;
    return t;
}

CategoryPickTarget*& qikanEditorCategoryTarget()
{
    static CategoryPickTarget* t = nullptr;
    return t;
}

Tfrmsetbooklb::Tfrmsetbooklb(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfrmsetbooklb"));
    setWindowTitle(QStringLiteral("书籍类别设置"));
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Every button gets an object name, its text and its slot here; the toolbar is its parent and
    // deletes it.
    auto button = [&](const char* name, const QString& text, void (Tfrmsetbooklb::*slot)()) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    TBtnAdd = button("TBtnAdd", QStringLiteral("新增(&N)"), &Tfrmsetbooklb::TBtnAddClick);
    TBtnModify = button("TBtnModify", QStringLiteral("修改(&M)"), &Tfrmsetbooklb::TBtnModifyClick);
    TBtnDelete = button("TBtnDelete", QStringLiteral("删除(&D)"), &Tfrmsetbooklb::TBtnDeleteClick);
    TBtnSelect = button("TBtnSelect", QStringLiteral("选择(&S)"), &Tfrmsetbooklb::TBtnSelectClick);
    TBtnClose = button("TBtnClose", QStringLiteral("关闭(&X)"), &Tfrmsetbooklb::TBtnCloseClick);
    TreeView1 = new CategoryTree(kRoot, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(TreeView1, 1);
    resize(420, 520);
}

Tfrmsetbooklb::~Tfrmsetbooklb() = default;

// The tree is filled only when firstShow agrees, so not every show event has to rebuild it.
void Tfrmsetbooklb::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (firstShow(this))
        FormShow();
}

void Tfrmsetbooklb::FormShow()
{
    // Choosing makes sense only when an editor has asked for it, so the flags must be set before
    // the dialog is shown.
    TBtnSelect->setEnabled(BooklbForBookEdit || BooklbForQikanEdit);
    TreeView1->fill();
}

// Shared guard of modify, delete and select: it returns the selected node, or shows the fitting
// message and returns null. The database is counted first, so an empty table gives its own message
// instead of the one about the root.
QTreeWidgetItem* Tfrmsetbooklb::nodeBelowRoot(const QString& emptyMessage, const QString& rootMessage)
{
    try {
        if (categoryCount(DM->FDCon1) == 0) {
            info(this, emptyMessage);
            return nullptr;
        }
    } catch (const DbError& e) {
        error(this, e.text());
        return nullptr;
    }
    QTreeWidgetItem* node = TreeView1->selectedNode();
    if (!node || TreeView1->isRoot(node)) {
        error(this, rootMessage);
        return nullptr;
    }
    return node;
}

// Adds below the selected node, or at the top level when nothing or the root is selected.
void Tfrmsetbooklb::TBtnAddClick()
{
    // Must be set before the dialog runs, because its title and its save step both read it.
    BooklbAddMode = 1;
    QTreeWidgetItem* node = TreeView1->selectedNode();
    Tfrmsetbooklb_add dialog(TreeView1, node, this);
    dialog.Lblflname->setText(node ? node->text(0) : kRoot);
    runModal(&dialog);
}

void Tfrmsetbooklb::TBtnModifyClick()
{
    QTreeWidgetItem* node = nodeBelowRoot(QStringLiteral("没有要修改的图书分类数据！"),
                                          QStringLiteral("【书籍分类表】为系统默认，不能被修改！"));
    if (!node)
        return;
    BooklbAddMode = 0;
    const CategoryPair pair = CategoryTree::pairOf(node);
    Tfrmsetbooklb_add dialog(TreeView1, node, this);
    // A node below the root has a parent, so no null test is needed here.
    dialog.Lblflname->setText(node->parent()->text(0));
    dialog.Edtflh->setText(pair.code);
    dialog.Edtflmc->setText(pair.name);
    // The hidden labels keep the old code and name while the user types over the visible fields;
    // saveRename finds the category by them.
    dialog.Lblflh->setText(pair.code);
    dialog.Lblflmc->setText(pair.name);
    runModal(&dialog);
}

// Children are looked for twice: in the tree before asking, which saves a needless question, and
// again by deleteCategory, as another client may have added some since the tree was filled.
void Tfrmsetbooklb::TBtnDeleteClick()
{
    QTreeWidgetItem* node = nodeBelowRoot(QStringLiteral("没有要删除的图书分类数据！"),
                                          QStringLiteral("【书籍分类表】为系统默认，不能被删除！"));
    if (!node)
        return;
    const QString kHasChildren = QStringLiteral("准备删除的图书分类下还有子分类，不能被删除！");
    if (CategoryTree::hasChildren(node)) {
        error(this, kHasChildren);
        return;
    }
    if (!ask(this, QStringLiteral("确实要删除图书分类【") + node->text(0) + QStringLiteral("】吗？")))
        return;
    CategoryOutcome outcome;
    try {
        Hourglass wait;
        outcome = deleteCategory(DM->FDCon1, CategoryTree::pairOf(node), CategoryTree::pairOf(node->parent()));
    } catch (const DbError& e) {
        error(this, e.text(), QStringLiteral("出错了"));
        return;
    }
    if (outcome == CategoryOutcome::HasChildren) {
        error(this, kHasChildren);
        return;
    }
    if (outcome == CategoryOutcome::Missing) {
        warn(this, QStringLiteral("准备删除的图书分类已经不存在，可能已被其它客户端删除！"), QStringLiteral("提醒"));
        return;
    }
    // The parent is fetched and made current before the node is deleted, as the node cannot be
    // asked for it afterwards.
    QTreeWidgetItem* parent = node->parent();
    TreeView1->setCurrentItem(parent);
    delete node;
    // Deleting the node has already taken it out of the parent, so 0 means that its last child
    // went; the expand mark then has to go too. The root keeps its own.
    if (parent->childCount() == 0 && !TreeView1->isRoot(parent))
        parent->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Hands the selected pair to each editor whose flag is set and whose target is registered, then
// closes.
void Tfrmsetbooklb::TBtnSelectClick()
{
    QTreeWidgetItem* node = nodeBelowRoot(QStringLiteral("没有要选择的图书分类！"),
                                          QStringLiteral("【书籍分类表】为系统默认分类，不能被选择！"));
    if (!node)
        return;
    const CategoryPair pair = CategoryTree::pairOf(node);
    if (BooklbForBookEdit && bookEditorCategoryTarget())
        bookEditorCategoryTarget()->categoryPicked(pair.code, pair.name);
    if (BooklbForQikanEdit && qikanEditorCategoryTarget())
        qikanEditorCategoryTarget()->categoryPicked(pair.code, pair.name);
    // Stays last: accept leads to done, which clears the flags tested above.
    accept();
}

void Tfrmsetbooklb::TBtnCloseClick() { reject(); }

void Tfrmsetbooklb::keyPressEvent(QKeyEvent* e)
{
    if (!handleDialogKey(this, e, false))
        QDialog::keyPressEvent(e);
}

// Accepting and rejecting both pass through here, so a choice requested by one editor cannot carry
// over to the next opening.
void Tfrmsetbooklb::done(int r)
{
    BooklbForBookEdit = false;
    BooklbForQikanEdit = false;
    closeScratch();
    QDialog::done(r);
}

// The tree and node are only borrowed from the calling dialog, which outlives this one; node may
// be null when adding.
Tfrmsetbooklb_add::Tfrmsetbooklb_add(CategoryTree* tree, QTreeWidgetItem* node, QWidget* parent)
    : QDialog(parent), tree_(tree), node_(node)
{
    setObjectName(QStringLiteral("Tfrmsetbooklb_add"));
    Edtflh = new UpperCaseEdit(this);
    Edtflh->setObjectName(QStringLiteral("Edtflh"));
    Edtflmc = new QLineEdit(this);
    Edtflmc->setObjectName(QStringLiteral("Edtflmc"));
    noSilentCut(Edtflh);
    noSilentCut(Edtflmc);
    Lblflname = new QLabel(this);
    Lblflname->setObjectName(QStringLiteral("Lblflname"));
    // This label and Lblflmc are never shown; they carry a code and a name between the steps.
    Lblflh = new QLabel(this);
    Lblflh->setObjectName(QStringLiteral("Lblflh"));
    Lblflh->hide();
    Lblflmc = new QLabel(this);
    Lblflmc->setObjectName(QStringLiteral("Lblflmc"));
    Lblflmc->hide();
    BtnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    // In a dialog, push buttons are auto-default unless told otherwise, and Enter would press one;
    // the keys are left to keyPressEvent.
    BtnSave->setAutoDefault(false);
    BtnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    BtnExit->setAutoDefault(false);
    connect(BtnSave, &QPushButton::clicked, this, &Tfrmsetbooklb_add::BtnSaveClick);
    connect(BtnExit, &QPushButton::clicked, this, &Tfrmsetbooklb_add::BtnExitClick);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("上级分类名称："), Lblflname);
    form->addRow(QStringLiteral("分 类 号："), Edtflh);
    form->addRow(QStringLiteral("分类名称："), Edtflmc);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Lblflh);
    layout->addWidget(Lblflmc);
    layout->addLayout(buttons);
    setFixedWidth(360);
}

// Runs at every show, which does no harm, as FormShow only sets the title and the focus.
void Tfrmsetbooklb_add::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void Tfrmsetbooklb_add::FormShow()
{
    setWindowTitle(BooklbAddMode == 1 ? QStringLiteral("新增图书分类") : QStringLiteral("修改图书分类"));
    Edtflh->setFocus();
}

// Checks the input first and puts the focus into the field at fault: the name for an empty name or
// a quote in it, the code for all else.
void Tfrmsetbooklb_add::BtnSaveClick()
{
    const CategoryInput check = checkCategoryInput(Edtflh->text(), Edtflmc->text());
    if (check != CategoryInput::Ok) {
        info(this, categoryInputMessage(check));
        (check == CategoryInput::NameEmpty || check == CategoryInput::NameQuote ? Edtflmc : Edtflh)->setFocus();
        return;
    }
    if (BooklbAddMode == 1)
        saveAdd();
    else
        saveRename();
}

// Writes the category and then its tree node, and leaves the dialog open for the next one under
// the same parent.
void Tfrmsetbooklb_add::saveAdd()
{
    const CategoryPair node{Edtflh->text().trimmed(), Edtflmc->text().trimmed()};
    CategoryPair parent;
    // The parent is read back from its label: the root's text means a top-level category, and
    // other text is split into code and name.
    const bool hasParent = Lblflname->text() != tree_->rootText();
    if (hasParent) {
        parent = splitNodeText(Lblflname->text());
        Lblflh->setText(parent.code);
        Lblflmc->setText(parent.name);
    }
    CategoryOutcome outcome;
    try {
        Hourglass wait;
        // A null parent tells addCategory that there is none.
        outcome = addCategory(DM->FDCon1, node, hasParent ? &parent : nullptr);
    } catch (const DbError& e) {
        error(this, e.text(), QStringLiteral("出错了"));
        return;
    }
    if (outcome == CategoryOutcome::Duplicate) {
        error(this, QStringLiteral("所填写的图书分类已经存在！请检查。"), kDuplicateTitle);
        Edtflh->setFocus();
        return;
    }
    if (outcome == CategoryOutcome::ParentMissing) {
        warn(this, QStringLiteral("上级图书分类已经不存在，可能已被其它客户端删除！"), QStringLiteral("提醒"));
        return;
    }
    if (node_)
        tree_->addNode(node_, {0, node.code, node.name, 0, false});
    // Only the input and the hidden labels are emptied; Lblflname stays, so the next save finds
    // the same parent.
    Lblflh->clear();
    Lblflmc->clear();
    Edtflh->clear();
    Edtflmc->clear();
    Edtflh->setFocus();
}

// Looks up the category by the old pair from the hidden labels and writes the trimmed new pair;
// the tree text follows only on success.
void Tfrmsetbooklb_add::saveRename()
{
    const CategoryPair oldPair{Lblflh->text(), Lblflmc->text()};
    const CategoryPair newPair{Edtflh->text().trimmed(), Edtflmc->text().trimmed()};
    CategoryOutcome outcome;
    try {
        // A category of tens of thousands of books takes seconds to rename
        // in each: the windows paint meanwhile.
        runWithBar(this, QStringLiteral("修改图书分类"), QStringLiteral("正在修改图书分类，请稍候……"),
                   categoryRenameSteps(), [&](const WorkStep& step) {
                       // The lambda captures outcome by reference, so the result is still there
                       // for the tests after the bar has closed.
                       outcome = renameCategory(DM->FDCon1, oldPair, newPair, step);
                   });
    } catch (const DbError& e) {
        error(this, e.text(), QStringLiteral("出错了"));
        return;
    }
    if (outcome == CategoryOutcome::Duplicate) {
        error(this, QStringLiteral("准备修改的图书分类已经存在！请检查。"), kDuplicateTitle);
        Edtflh->setFocus();
        return;
    }
    if (outcome == CategoryOutcome::Missing) {
        warn(this, QStringLiteral("准备修改的图书分类已经不存在，可能已被其它客户端删除！"), QStringLiteral("提醒"));
        return;
    }
    if (node_)
        node_->setText(0, nodeText(newPair.code, newPair.name));
    // Unlike adding, a successful rename closes the dialog, since the hidden labels now hold a
    // pair that has been replaced.
    accept();
}

void Tfrmsetbooklb_add::BtnExitClick() { reject(); }

void Tfrmsetbooklb_add::keyPressEvent(QKeyEvent* e)
{
    // Keys that handleDialogKey does not take go on to QDialog; the last argument is true here and
    // false in the main dialog.
    if (!handleDialogKey(this, e, true))
        QDialog::keyPressEvent(e);
}

void Tfrmsetbooklb_add::done(int r)
{
    // The shared queries are closed before QDialog ends the modal run and control returns to the
    // main dialog.
    closeScratch();
    QDialog::done(r);
}

} // namespace zorvik

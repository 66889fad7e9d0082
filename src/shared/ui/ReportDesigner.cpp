/*
 * Builds the window in which a report template is edited, previewed and saved, and opens it for an
 * operator who has the right. t_ holds the design; applyTemplate puts a whole template into it and
 * then rebuilds the scene, the tree, the properties and the actions. The clean state of undo_
 * tells whether anything is unsaved: load and save set it, the title and the question on closing
 * read it. Saving, previewing and closing first commit the value still being typed into a field.
 */
#include "shared/ui/ReportDesigner.h"
#include "shared/ui/ReportDesignerParts.h"

#include "shared/Hourglass.h"
#include "shared/db/QueryModel.h"
#include "shared/report/ReportDesignModel.h"
#include "shared/report/ReportEngine.h"
#include "shared/report/ReportFiles.h"
#include "shared/report/ReportRenderer.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/ReportPreview.h"
#include "shared/ui/RightCheck.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QDrag>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStyleOptionGraphicsItem>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>


namespace zorvik {

// ---- The designer ----------------------------------------------------------

ReportDesigner::ReportDesigner(const QString& path, QWidget* parent) : QDialog(parent), path_(path)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // Made before buildUi, which creates the undo and redo actions from it.
    undo_ = new QUndoStack(this);
    connect(undo_, &QUndoStack::cleanChanged, this, [this] { updateTitle(); });
    buildUi();
    resize(1280, 820);
}

ReportDesigner::~ReportDesigner()
{
    // The dialog hides after this body, and a field losing the focus then
    // reports its edit: nothing a child sends may reach the designer once its
    // members are gone.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    // Items refer back to the designer; let them go first.
    syncing_ = true;
    // Deletes the items while t_ and selection_ still exist; left to the scene's own end, they
    // would go after the designer's members.
    scene_->clear();
    // The stack clears itself when it goes, announcing a clean state to a
    // designer whose members are already gone: let it go first, unheard.
    undo_->disconnect(this);
    // Deleting a child by hand also takes it off the parent's list of children, so QObject does
    // not delete it a second time.
    delete undo_;
    undo_ = nullptr;
}

// Reads into a local template first, so a file that cannot be read leaves the design, the undo
// history and the field list as they were.
bool ReportDesigner::load(QString* error)
{
    ReportTemplate t;
    if (!ReportTemplate::load(path_, &t, error))
        return false;
    undo_->clear();
    applyTemplate(t, {});
    // From here on the design counts as unmodified until a command is pushed, and again whenever
    // undo returns to this point.
    undo_->setClean();
    fieldList_->clear();
    fields_ = templateFields(t_);
    fieldList_->addItems(fields_);
    updateTitle();
    return true;
}

// Call it after load: load replaces the field list with the template's own fields, and the merge
// below needs the loaded t_. The request is copied, but its model is only pointed to and must live
// as long as previews can be asked for.
void ReportDesigner::setPreviewRows(const PrintRequest& rows)
{
    rows_ = rows;
    hasRows_ = true;
    QStringList fields;
    // A query model names its fields itself; for other models the request's list serves, with its
    // empty names left out.
    if (auto* qm = qobject_cast<QueryModel*>(rows.model))
        fields = qm->fieldNames();
    else
        for (const QString& f : rows.fields)
            if (!f.isEmpty())
                fields << f;
    // Fields the template already uses stay offered even when the window's
    // rows lack them (label sheets printed through the scratch table).
    for (const QString& f : templateFields(t_))
        if (!fields.contains(f, Qt::CaseInsensitive))
            fields << f;
    // The rows' fields come first, then those only the template uses. Case does not count: with
    // "Title" in the rows, a template's "TITLE" adds no second entry.
    fields_ = fields;
    fieldList_->clear();
    fieldList_->addItems(fields_);
    showProperties();
}

bool ReportDesigner::isModified() const
{
    // Undoing back to the last saved state makes the design unmodified again, while undoing past
    // it makes it modified.
    return !undo_->isClean();
}

// Called once, from the constructor. The widgets are made before the closing setZoom, and signals
// are connected where each widget is built, so the order of steps decides which handlers run
// during the building.
void ReportDesigner::buildUi()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("DesignerToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    outer->addWidget(bar);

    // Adds a toolbar button and returns its action, so that those enabled and disabled later can
    // be kept. An empty key leaves the button without a shortcut.
    auto action = [&](const QString& name, const QString& text, const QKeySequence& key, auto slot) {
        QAction* a = bar->addAction(text);
        a->setObjectName(name);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action(QStringLiteral("ActSave"), QStringLiteral("保存"), QKeySequence::Save, [this] { save(); });
    action(QStringLiteral("ActPreview"), QStringLiteral("预览"), QKeySequence(Qt::CTRL | Qt::Key_P),
           [this] { preview(); });
    action(QStringLiteral("ActPageSetup"), QStringLiteral("页面设置"), QKeySequence(), [this] { pageSetup(); });
    bar->addSeparator();
    // The stack itself enables and disables these two actions as its history changes, so
    // updateActions leaves them out.
    QAction* undo = undo_->createUndoAction(this, QStringLiteral("撤销"));
    undo->setObjectName(QStringLiteral("ActUndo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = undo_->createRedoAction(this, QStringLiteral("重做"));
    redo->setObjectName(QStringLiteral("ActRedo"));
    // Ctrl+Y works on every platform, beside whatever keys the platform itself uses for redo.
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence::Redo});
    bar->addAction(undo);
    bar->addAction(redo);
    bar->addSeparator();
    action(QStringLiteral("ActInsertText"), QStringLiteral("文本"), QKeySequence(),
           [this] { insertObject(ObjectKind::Text); });
    action(QStringLiteral("ActInsertField"), QStringLiteral("字段"), QKeySequence(), [this] {
        // Without a current row the first field is inserted; the message comes only when the list
        // is empty.
        const QListWidgetItem* item = fieldList_->currentItem();
        if (!item && fieldList_->count() > 0)
            item = fieldList_->item(0);
        if (item)
            insertField(item->text());
        else
            info(this, QStringLiteral("没有可插入的字段！"));
    });
    action(QStringLiteral("ActInsertBarcode"), QStringLiteral("条形码"), QKeySequence(),
           [this] { insertObject(ObjectKind::Barcode); });
    action(QStringLiteral("ActInsertPicture"), QStringLiteral("图片"), QKeySequence(),
           [this] { insertObject(ObjectKind::Picture); });
    action(QStringLiteral("ActInsertLine"), QStringLiteral("直线"), QKeySequence(),
           [this] { insertObject(ObjectKind::Line); });
    action(QStringLiteral("ActInsertFrame"), QStringLiteral("边框"), QKeySequence(),
           [this] { insertObject(ObjectKind::Frame); });
    deleteAction_ = action(QStringLiteral("ActDelete"), QStringLiteral("删除对象"), QKeySequence(),
                           [this] { deleteSelection(); });
    bar->addSeparator();
    auto* bandButton = new QToolButton(bar);
    bandButton->setObjectName(QStringLiteral("BtnAddBand"));
    bandButton->setText(QStringLiteral("添加栏"));
    bandButton->setPopupMode(QToolButton::InstantPopup);
    bandMenu_ = new QMenu(bandButton);
    for (const BandDefault& b : bandDefaults) {
        QAction* a = bandMenu_->addAction(bandCaption(b.kind));
        // updateActions reads the kind back from here to disable the bands the template already
        // has.
        a->setData(int(b.kind));
        connect(a, &QAction::triggered, this, [this, kind = b.kind] { addBand(kind); });
    }
    bandButton->setMenu(bandMenu_);
    bar->addWidget(bandButton);
    removeBandAction_ = action(QStringLiteral("ActRemoveBand"), QStringLiteral("删除栏"), QKeySequence(), [this] {
        // With an object selected, the band that holds it is removed.
        if (!selection_.isEmpty())
            removeBand(selection_.first().band);
    });
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral(" 缩放 ")));
    zoomBox_ = new QComboBox(bar);
    zoomBox_->setObjectName(QStringLiteral("CmbZoom"));
    for (int percent : {50, 75, 100, 150, 200})
        zoomBox_->addItem(QStringLiteral("%1%").arg(percent), percent);
    // Entry 1 is 75%. It is chosen before the signal is connected, because setZoom must wait for
    // the view; the last line of buildUi sets the same zoom.
    zoomBox_->setCurrentIndex(1);
    // The scale is in pixels per millimetre at 96 dots per inch: 100% gives 96 / 25.4, about 3.78,
    // and 200% about 7.56.
    connect(zoomBox_, &QComboBox::currentIndexChanged, this,
            [this] { setZoom(zoomBox_->currentData().toInt() / 100.0 * 96.0 / 25.4); });
    bar->addWidget(zoomBox_);
    bar->addSeparator();
    action(QStringLiteral("ActClose"), QStringLiteral("关闭"), QKeySequence(), [this] { close(); });

    auto* split = new QSplitter(Qt::Horizontal, this);
    outer->addWidget(split, 1);

    // Left: the bands and objects, and the fields of the dataset.
    auto* left = new QSplitter(Qt::Vertical, split);
    tree_ = new QTreeWidget(left);
    tree_->setObjectName(QStringLiteral("TreeObjects"));
    tree_->setHeaderLabel(QStringLiteral("栏和对象"));
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] { treeSelectionChanged(); });
    auto* fieldsBox = new QWidget(left);
    auto* fl = new QVBoxLayout(fieldsBox);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->addWidget(new QLabel(QStringLiteral("数据字段（拖到页面上或双击插入）")));
    fieldList_ = newFieldList();
    connect(fieldList_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { insertField(item->text()); });
    fl->addWidget(fieldList_);
    left->addWidget(tree_);
    left->addWidget(fieldsBox);
    left->setStretchFactor(0, 3);
    left->setStretchFactor(1, 2);

    scene_ = new QGraphicsScene(this);
    connect(scene_, &QGraphicsScene::selectionChanged, this, [this] { sceneSelectionChanged(); });
    view_ = newDesignView(scene_, this);
    // The order left, view, panel gives the indexes 0, 1 and 2 that the stretch factors and sizes
    // below refer to.
    split->addWidget(left);
    split->addWidget(view_);

    auto* scroll = new QScrollArea(split);
    scroll->setObjectName(QStringLiteral("PropertyPanel"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(280);
    // It has no parent here; the scroll area takes ownership in setWidget.
    auto* panel = new QWidget;
    buildProperties(panel);
    scroll->setWidget(panel);
    split->addWidget(scroll);
    split->setStretchFactor(0, 0);
    // Only the page view grows with the window; the side columns keep their width until a person
    // drags them.
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 0);
    split->setSizes({230, 850, 300});

    // Must match the 75% preselected in zoomBox_, or the box would show a zoom the view does not
    // have.
    setZoom(0.75 * 96.0 / 25.4);
}

// Replaces the whole design and shows it. sel must be a list of its own, not selection_ itself,
// which is emptied before sel is read.
void ReportDesigner::applyTemplate(const ReportTemplate& t, const DesignSelection& sel)
{
    t_ = t;
    selection_.clear();
    // Paths that the new template no longer has are dropped, so later code can index t_ with
    // selection_. A negative object means the band itself: in a band of 3 objects, -1 to 2 are
    // kept and 3 is dropped.
    for (const DesignPath& p : sel)
        if (p.band >= 0 && p.band < t_.bands.size()
            && (p.object < 0 || p.object < t_.bands.at(p.band).objects.size()))
            selection_ << p;
    rebuildScene();
    rebuildTree();
    showProperties();
    updateTitle();
    updateActions();
    // Last, so that a receiver finds the scene, the tree and the selection already in step with
    // t_.
    emit templateChanged();
}

// The first match in band order wins. An empty name finds nothing, even if some object has no
// name.
DesignPath ReportDesigner::findObject(const QString& name) const
{
    for (int b = 0; b < t_.bands.size(); ++b)
        for (int o = 0; o < t_.bands.at(b).objects.size(); ++o)
            if (!name.isEmpty() && t_.bands.at(b).objects.at(o).name == name)
                return {b, o};
    return {};
}

// The band of the first selected path, else the master data band, else the first in page order. It
// is -1 when the template has no bands, so check it before using it as an index.
int ReportDesigner::targetBand() const
{
    if (!selection_.isEmpty())
        return selection_.first().band;
    for (int i = 0; i < t_.bands.size(); ++i)
        if (t_.bands.at(i).kind == BandKind::MasterData)
            return i;
    return t_.bands.isEmpty() ? -1 : bandsInPageOrder(t_).first();
}

void ReportDesigner::updateTitle()
{
    // Both places are filled by one arg call, so a "%2" inside the file name is not taken for a
    // place to fill.
    setWindowTitle(QStringLiteral("报表设计 - %1%2").arg(QFileInfo(path_).fileName(),
                                                        isModified() ? QStringLiteral(" *") : QString()));
}

void ReportDesigner::updateActions()
{
    // The first selected path decides: a band at the head of the selection, with its negative
    // object index, disables deleting objects.
    deleteAction_->setEnabled(!selection_.isEmpty() && selection_.first().object >= 0);
    removeBandAction_->setEnabled(!selection_.isEmpty());
    // A template holds at most one band of each kind through this menu, so an entry is open only
    // while its kind is absent.
    for (QAction* a : bandMenu_->actions())
        a->setEnabled(t_.band(BandKind(a->data().toInt())) == nullptr);
}

// ---- Page setup, preview, saving -------------------------------------------

void ReportDesigner::pageSetup()
{
    QDialog d(this);
    d.setObjectName(QStringLiteral("ReportPageSetup"));
    d.setWindowTitle(QStringLiteral("页面设置"));
    auto* form = new QFormLayout(&d);
    auto* paper = new QComboBox;
    paper->setObjectName(QStringLiteral("CmbPaper"));
    for (const Paper& p : papers)
        paper->addItem(QStringLiteral("%1 (%2 × %3 mm)").arg(QLatin1String(p.name)).arg(p.width).arg(p.height));
    paper->addItem(QStringLiteral("自定义"));
    // The range and decimals are set before the value, since a new spin box ends at 99.99 and
    // would cut a width of 210 down to that.
    auto mmSpin = [](const QString& name, double v, double min) {
        auto* s = new QDoubleSpinBox;
        s->setObjectName(name);
        s->setRange(min, 2000);
        s->setDecimals(1);
        s->setValue(v);
        return s;
    };
    // Width and height are those of the upright sheet. The orientation is kept apart and does not
    // swap the two fields.
    QDoubleSpinBox* w = mmSpin(QStringLiteral("SpinPaperWidth"), t_.pageWidth, 10);
    QDoubleSpinBox* h = mmSpin(QStringLiteral("SpinPaperHeight"), t_.pageHeight, 10);
    auto* orientation = new QComboBox;
    orientation->setObjectName(QStringLiteral("CmbOrientation"));
    orientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
    orientation->setCurrentIndex(t_.landscape ? 1 : 0);
    QDoubleSpinBox* ml = mmSpin(QStringLiteral("SpinMarginLeft"), t_.marginLeft, 0);
    QDoubleSpinBox* mt = mmSpin(QStringLiteral("SpinMarginTop"), t_.marginTop, 0);
    QDoubleSpinBox* mr = mmSpin(QStringLiteral("SpinMarginRight"), t_.marginRight, 0);
    QDoubleSpinBox* mb = mmSpin(QStringLiteral("SpinMarginBottom"), t_.marginBottom, 0);
    // Shows the paper whose size the two fields hold, or the custom entry, which stands right
    // after the last paper. The tolerance of 0.05 is half the fields' step of 0.1, so 210.0
    // matches a paper of 210 while 210.1 does not.
    auto matchPaper = [=] {
        int index = int(std::size(papers));
        for (int i = 0; i < int(std::size(papers)); ++i)
            if (std::abs(papers[i].width - w->value()) < 0.05 && std::abs(papers[i].height - h->value()) < 0.05)
                index = i;
        // Unblocked, the new index would write the paper's size back into the fields a person is
        // typing in.
        const QSignalBlocker block(paper);
        paper->setCurrentIndex(index);
    };
    matchPaper();
    connect(paper, &QComboBox::currentIndexChanged, &d, [=](int i) {
        // The custom entry has no size of its own, so choosing it leaves the fields alone.
        if (i < 0 || i >= int(std::size(papers)))
            return;
        // Both fields change as one. Otherwise the new width with the old height could switch the
        // box to the custom entry in between.
        const QSignalBlocker bw(w), bh(h);
        w->setValue(papers[i].width);
        h->setValue(papers[i].height);
    });
    connect(w, &QDoubleSpinBox::valueChanged, &d, matchPaper);
    connect(h, &QDoubleSpinBox::valueChanged, &d, matchPaper);
    form->addRow(QStringLiteral("纸张"), paper);
    form->addRow(QStringLiteral("宽度 (mm)"), w);
    form->addRow(QStringLiteral("高度 (mm)"), h);
    form->addRow(QStringLiteral("方向"), orientation);
    form->addRow(QStringLiteral("左边距 (mm)"), ml);
    form->addRow(QStringLiteral("上边距 (mm)"), mt);
    form->addRow(QStringLiteral("右边距 (mm)"), mr);
    form->addRow(QStringLiteral("下边距 (mm)"), mb);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, &d, [&] {
        // Margins are checked against the sheet as it is turned: 210 × 297 in landscape is 297
        // wide, so left and right margins of 150 each are refused. A sum equal to the side is
        // refused too, as nothing would be left to print on.
        const bool landscape = orientation->currentIndex() == 1;
        const double pw = landscape ? h->value() : w->value();
        const double ph = landscape ? w->value() : h->value();
        if (pw <= ml->value() + mr->value() || ph <= mt->value() + mb->value()) {
            warn(&d, QStringLiteral("页边距太大，页面上没有可打印的区域！"));
            // The dialog stays open with its values, so only a usable page reaches setPage.
            return;
        }
        d.accept();
    });
    if (runModal(&d) != QDialog::Accepted)
        return;
    setPage(w->value(), h->value(), orientation->currentIndex() == 1, ml->value(), mt->value(), mr->value(),
            mb->value());
}

void ReportDesigner::commitPendingEdit()
{
    // A value typed into the panel counts even when the toolbar is clicked
    // before the field is left.
    QWidget* w = QApplication::focusWidget();
    // The focus may be nowhere or in another window; then there is nothing of this designer's to
    // commit.
    if (!w || !isAncestorOf(w))
        return;
    // The focus widget may be the line edit inside a spin box or the spin box itself, so both are
    // tried. interpretText takes over the typed text and reports a changed value as if the field
    // had been left.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
        spin->interpretText();
    else if (auto* box = qobject_cast<QAbstractSpinBox*>(w))
        box->interpretText();
    else if (auto* edit = qobject_cast<QLineEdit*>(w); edit && !qobject_cast<QComboBox*>(w->parentWidget()))
        emit edit->editingFinished();
}

// Shows the design as it stands, unsaved changes included, with the rows handed to setPreviewRows.
// Without rows it is prepared with a default dataset.
void ReportDesigner::preview()
{
    commitPendingEdit();
    QString failure;
    PreparedReport report;
    try {
        // Ends with the try block, before the error box or the preview opens.
        Hourglass wait;
        ReportDataset data;
        if (hasRows_ && rows_.model)
            data = ReportDataset::fromModel(*rows_.model, rows_.fields);
        // A copy: the values filled in for this preview must not become part of the design and be
        // saved with it.
        ReportTemplate t = t_;
        ReportValues values = rows_.values;
        // The count text is built from the rows actually read: with 12 rows, prefix "A" and suffix
        // "B" it becomes "A12B".
        if (!rows_.countPrefix.isEmpty())
            values.insert(QStringLiteral("Meo_hj"),
                          rows_.countPrefix + QString::number(data.rowCount()) + rows_.countSuffix);
        fillObjects(t, values);
        report = prepareReport(t, data);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // The message waits until the try block is left, so that no box opens inside the handler.
    if (!failure.isEmpty()) {
        error(this, failure, QStringLiteral("出错了"));
        return;
    }
    ReportPreview dialog(report, this);
    runModal(&dialog);
}

// False means the file was not written. The design then stays modified, and confirmClose keeps the
// window open.
bool ReportDesigner::save()
{
    commitPendingEdit();
    QString err;
    if (!t_.save(path_, &err)) {
        error(this, QStringLiteral("报表文件“%1”无法保存：%2").arg(QFileInfo(path_).fileName(), err));
        return false;
    }
    // Moves the clean point here without clearing the history, so changes made before saving can
    // still be undone.
    undo_->setClean();
    updateTitle();
    return true;
}

// True when the window may close. The pending edit is committed before isModified is asked, or a
// value just typed could be lost without a question.
bool ReportDesigner::confirmClose()
{
    commitPendingEdit();
    if (!isModified())
        return true;
    const QMessageBox::StandardButton b =
        showMessage(this, QStringLiteral("报表已修改，是否保存？"), QStringLiteral("提示"), QMessageBox::Question,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    // A failed save counts as a refusal to close, so the changes are not lost with the window.
    if (b == QMessageBox::Yes)
        return save();
    // Only No discards the changes; Cancel, or closing the box, keeps the window open.
    return b == QMessageBox::No;
}

void ReportDesigner::closeEvent(QCloseEvent* e)
{
    if (!closing_ && !confirmClose()) {
        e->ignore();
        return;
    }
    // Set before the base call, because QDialog::closeEvent calls reject() on a visible dialog,
    // and that would ask the same question again.
    closing_ = true;
    QDialog::closeEvent(e);
}

// Esc comes straight here without a close event, so the question has to be asked in this place as
// well.
void ReportDesigner::reject()
{
    if (!closing_ && !confirmClose())
        return;
    closing_ = true;
    QDialog::reject();
}

// ---- The design action -----------------------------------------------------

bool designReport(QWidget* parent, const PrintRequest& rows, const QString& right)
{
    // The file first: a missing template is reported even to an operator
    // without the right.
    if (!checkReportFile(parent, rows.templateName))
        return false;
    if (!checkRight(parent, right))
        return false;
    // Lives on the stack: runModal returns only after the window has closed, and unsaved work has
    // been asked about by then.
    ReportDesigner designer(reportPath(rows.templateName), parent);
    QString err;
    if (!designer.load(&err)) {
        error(parent, QStringLiteral("报表文件“%1”无法读取：%2").arg(reportFileName(rows.templateName), err));
        return false;
    }
    // After load, so that the fields the template uses are merged with those of the rows.
    designer.setPreviewRows(rows);
    runModal(&designer);
    // True says that the designer was shown, not that anything was saved.
    return true;
}

} // namespace zorvik

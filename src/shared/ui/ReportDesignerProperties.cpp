/*
 * Fills the property panel and the object tree from the template and carries the user's input back
 * to it. buildProperties creates the editors once and adds closures to refreshers_; showProperties
 * runs these to copy the selected object or band into the widgets. Input goes the other way
 * through editSelected and editSelectedBand, so it becomes an undoable change. The shared flag
 * syncing_ keeps the two directions apart: it is set while code fills widgets, and handlers whose
 * signals fire on such filling then ignore them.
 */
#include "shared/ui/ReportDesigner.h"
#include "shared/ui/ReportDesignerParts.h"

#include "shared/Hourglass.h"
#include "shared/db/QueryModel.h"
#include "shared/report/ReportDesignModel.h"
#include "shared/report/ReportEngine.h"
#include "shared/report/ReportFiles.h"
#include "shared/report/ReportRenderer.h"
#include "shared/ui/FileDialogs.h"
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

// Meant to run once per designer: it only appends to refreshers_, and the closures hold plain
// pointers to the widgets made here, so those must live as long as the closures are run.
void ReportDesigner::buildProperties(QWidget* panel)
{
    auto* layout = new QVBoxLayout(panel);
    auto* heading = new QLabel(QStringLiteral("属性"));
    QFont hf = heading->font();
    hf.setBold(true);
    heading->setFont(hf);
    layout->addWidget(heading);
    auto* selected = new QLabel;
    selected->setObjectName(QStringLiteral("LblSelected"));
    selected->setWordWrap(true);
    layout->addWidget(selected);
    refreshers_ << [this, selected] {
        // The tests for several and for no paths come first, so that first() is read only when
        // exactly one path exists.
        if (selection_.size() > 1)
            selected->setText(QStringLiteral("已选 %1 个对象").arg(selection_.size()));
        else if (selection_.isEmpty())
            selected->setText(QStringLiteral("未选中对象"));
        else if (selection_.first().object < 0)
            selected->setText(bandCaption(t_.bands.at(selection_.first().band).kind) + QStringLiteral("栏"));
        else
            selected->setText(objectKindCaption(
                t_.bands.at(selection_.first().band).objects.at(selection_.first().object).kind));
    };

    // Object and band properties sit in two separate forms, of which at most one is visible; with
    // several paths or none selected both are hidden by the last refresher.
    objectProps_ = new QWidget;
    auto* form = new QFormLayout(objectProps_);
    form->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(objectProps_);
    bandProps_ = new QWidget;
    auto* bandForm = new QFormLayout(bandProps_);
    bandForm->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bandProps_);
    layout->addStretch(1);

    // The selected object, or null.
    auto current = [this]() -> const ReportObject* {
        // The pointer leads into t_ and is good only until the template is changed or replaced, so
        // it is fetched anew on each use and never stored.
        if (selection_.size() != 1 || selection_.first().object < 0)
            return nullptr;
        return &t_.bands.at(selection_.first().band).objects.at(selection_.first().object);
    };
    // A row shown for the kinds it applies to.
    auto addRow = [this, form, current](const QString& label, QWidget* w, std::function<bool(ObjectKind)> applies,
                                        std::function<void(const ReportObject&)> show) {
        form->addRow(label, w);
        // Captures by value, because the closure runs long after this function has returned. A row
        // that doesn't apply is hidden together with its label and keeps its old content, which is
        // harmless as it is filled again before it is next shown.
        refreshers_ << [this, form, w, current, applies, show] {
            const ReportObject* o = current();
            const bool on = o && applies(o->kind);
            form->setRowVisible(w, on);
            if (on) {
                // The earlier value is restored instead of plain false, so a refresh inside
                // another guarded section doesn't lift that section's guard.
                const bool was = syncing_;
                syncing_ = true;
                show(*o);
                syncing_ = was;
            }
        };
    };
    auto all = [](ObjectKind) { return true; };
    auto textOnly = [](ObjectKind k) { return k == ObjectKind::Text; };
    auto withFont = [](ObjectKind k) { return k == ObjectKind::Text || k == ObjectKind::Barcode; };
    auto withField = [](ObjectKind k) {
        return k == ObjectKind::Text || k == ObjectKind::Barcode || k == ObjectKind::Picture;
    };
    // The common way from an editor to the template. setValue, setChecked and setCurrentIndex emit
    // the same signals as user input, so without this test merely showing an object would write to
    // it.
    auto edit = [this](std::function<void(ReportObject&)> f) {
        if (!syncing_)
            editSelected(f);
    };
    auto spin = [](const QString& name, double min, double max, int decimals) {
        auto* s = new QDoubleSpinBox;
        s->setObjectName(name);
        s->setRange(min, max);
        s->setDecimals(decimals);
        // valueChanged then waits until typing is finished: entering 125 gives one undo step, not
        // one each for 1, 12 and 125.
        s->setKeyboardTracking(false);
        return s;
    };

    auto* name = new QLineEdit;
    name->setObjectName(QStringLiteral("EdtName"));
    addRow(QStringLiteral("名称"), name, all, [name](const ReportObject& o) { name->setText(o.name); });
    // editingFinished also comes when the field just loses focus, hence the comparison with the
    // present name before anything else is done.
    connect(name, &QLineEdit::editingFinished, this, [this, name, current] {
        const ReportObject* o = current();
        if (syncing_ || !o || name->text().trimmed() == o->name)
            return;
        const QString n = name->text().trimmed();
        const DesignPath other = findObject(n);
        // A match at the selected path is the object itself and no clash. An empty name skips the
        // check, so several objects may have none.
        if (!n.isEmpty() && other.band >= 0 && !(other == selection_.first())) {
            warn(this, QStringLiteral("对象名“%1”已被使用！").arg(n));
            // The template hasn't changed, so nothing else would put the old name back into the
            // field.
            name->setText(o->name);
            return;
        }
        editSelected([n](ReportObject& x) { x.name = n; });
    });

    struct Geo {
        const char* name;
        const char* label;
        int part;
    };
    // The part number links a spin box to its place in the array of values read and to the branch
    // that writes it; all three must keep the same order.
    for (const Geo& g : {Geo{"SpinX", "左边 (mm)", 0}, Geo{"SpinY", "上边 (mm)", 1}, Geo{"SpinW", "宽度 (mm)", 2},
                         Geo{"SpinH", "高度 (mm)", 3}}) {
        // The range includes negative numbers, which a line's width and height can take to give
        // its direction.
        QDoubleSpinBox* s = spin(QString::fromLatin1(g.name), -2000, 2000, 2);
        // Copied out of g, since the handlers run after the list and its loop variable are gone.
        const int part = g.part;
        addRow(QString::fromUtf8(g.label), s, all, [s, part](const ReportObject& o) {
            const double v[] = {o.rect.x(), o.rect.y(), o.rect.width(), o.rect.height()};
            s->setValue(v[part]);
        });
        connect(s, &QDoubleSpinBox::valueChanged, this, [edit, part](double v) {
            // Moving keeps the size and resizing keeps the left or top edge: with x 10 and width
            // 30, setting x to 15 gives 15 to 45, while setting the width to 15 gives 10 to 25.
            edit([part, v = roundMm(v)](ReportObject& o) {
                if (part == 0) o.rect.moveLeft(v);
                else if (part == 1) o.rect.moveTop(v);
                else if (part == 2) o.rect.setWidth(v);
                else o.rect.setHeight(v);
            });
        });
    }

    auto* text = new QLineEdit;
    text->setObjectName(QStringLiteral("EdtText"));
    addRow(QStringLiteral("文本/表达式"), text, textOnly, [text](const ReportObject& o) { text->setText(o.text); });
    connect(text, &QLineEdit::editingFinished, this, [text, edit] {
        const QString v = text->text();
        // Leaving the field without a change also gets here; change() finds the templates equal
        // and adds no undo step.
        edit([v](ReportObject& o) { o.text = v; });
    });

    auto* field = new QComboBox;
    field->setObjectName(QStringLiteral("CmbField"));
    field->setEditable(true);
    field->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    field->setMinimumContentsLength(8);
    addRow(QStringLiteral("数据字段"), field, withField, [this, field](const ReportObject& o) {
        // The list is rebuilt on each refresh, so it follows the current fields_. The blank first
        // entry lets the user choose no field.
        field->clear();
        field->addItem(QString());
        field->addItems(fields_);
        QString f = o.field;
        // A text object stores no field name, so it is found by building each field's expression
        // and comparing it with the text. Free text, or an expression with anything added, matches
        // none and shows blank.
        if (o.kind == ObjectKind::Text) {
            f.clear();
            for (const QString& name : fields_)
                if (o.text == fieldExpression(t_.dataset, name))
                    f = name;
        }
        field->setCurrentText(f);
    });
    // activated comes only from the user, not from filling the list in the refresher. Picking a
    // field for a text object replaces its whole text, and picking the blank entry empties it.
    connect(field, &QComboBox::activated, this, [this, field, edit] {
        const QString f = field->currentText().trimmed();
        const QString expr = f.isEmpty() ? QString() : fieldExpression(t_.dataset, f);
        edit([f, expr](ReportObject& o) {
            if (o.kind == ObjectKind::Text)
                o.text = expr;
            else
                o.field = f;
        });
    });

    auto* font = new QComboBox;
    font->setObjectName(QStringLiteral("CmbFont"));
    font->setEditable(true);
    font->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    font->setMinimumContentsLength(8);
    // The blank entry is stored as an empty font family.
    font->addItem(QString());
    font->addItems(QFontDatabase::families());
    addRow(QStringLiteral("字体"), font, withFont, [font](const ReportObject& o) { font->setCurrentText(o.fontFamily); });
    connect(font, &QComboBox::activated, this, [font, edit] {
        const QString f = font->currentText().trimmed();
        edit([f](ReportObject& o) { o.fontFamily = f; });
    });

    QDoubleSpinBox* size = spin(QStringLiteral("SpinFontSize"), 0, 200, 1);
    // Qt shows this text in place of the number when the box is at its minimum, here 0.
    size->setSpecialValueText(QStringLiteral("默认"));
    addRow(QStringLiteral("字号 (磅)"), size, withFont, [size](const ReportObject& o) { size->setValue(o.fontSize); });
    connect(size, &QDoubleSpinBox::valueChanged, this,
            [edit](double v) { edit([v](ReportObject& o) { o.fontSize = v; }); });

    // The outer capture by reference is enough because check is called only inside this function;
    // the closures it passes on copy what they need, as they outlive it.
    auto check = [&](const QString& objName, const QString& label, std::function<bool(ObjectKind)> applies,
                     std::function<bool(const ReportObject&)> get, std::function<void(ReportObject&, bool)> set) {
        auto* c = new QCheckBox;
        c->setObjectName(objName);
        addRow(label, c, applies, [c, get](const ReportObject& o) { c->setChecked(get(o)); });
        connect(c, &QCheckBox::toggled, this, [edit, set](bool on) { edit([set, on](ReportObject& o) { set(o, on); }); });
    };
    check(QStringLiteral("ChkBold"), QStringLiteral("粗体"), withFont, [](const ReportObject& o) { return o.bold; },
          [](ReportObject& o, bool on) { o.bold = on; });

    auto combo = [&](const QString& objName, const QString& label, const QStringList& items,
                     std::function<bool(ObjectKind)> applies, std::function<int(const ReportObject&)> get,
                     std::function<void(ReportObject&, int)> set) {
        auto* c = new QComboBox;
        c->setObjectName(objName);
        // The items are added before the signal is connected: the first one moves the index from
        // -1 to 0, which would otherwise be taken as a choice by the user.
        c->addItems(items);
        addRow(label, c, applies, [c, get](const ReportObject& o) { c->setCurrentIndex(get(o)); });
        connect(c, &QComboBox::currentIndexChanged, this,
                [edit, set](int i) { edit([set, i](ReportObject& o) { set(o, i); }); });
        return c;
    };
    // The list position is itself the stored hAlign value, 0 to 2, so the entries can't be
    // reordered without changing what existing templates mean.
    combo(QStringLiteral("CmbAlign"), QStringLiteral("水平对齐"),
          {QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")}, textOnly,
          [](const ReportObject& o) { return o.hAlign; }, [](ReportObject& o, int i) { o.hAlign = i; });
    // vAlign is likewise stored as the list position, from top at 0 to bottom at 2.
    combo(QStringLiteral("CmbVAlign"), QStringLiteral("垂直对齐"),
          {QStringLiteral("顶端"), QStringLiteral("居中"), QStringLiteral("底端")}, textOnly,
          [](const ReportObject& o) { return o.vAlign; }, [](ReportObject& o, int i) { o.vAlign = i; });
    check(QStringLiteral("ChkWrap"), QStringLiteral("自动换行"), textOnly, [](const ReportObject& o) { return o.wrap; },
          [](ReportObject& o, bool on) { o.wrap = on; });

    struct Side {
        const char* name;
        const char* label;
        int side;
    };
    for (const Side& s : {Side{"ChkFrameLeft", "左边框", FrameLeft}, Side{"ChkFrameTop", "上边框", FrameTop},
                          Side{"ChkFrameRight", "右边框", FrameRight}, Side{"ChkFrameBottom", "下边框", FrameBottom}}) {
        const int side = s.side;
        // The four sides share one value as bits, so each box tests and changes only its own:
        // clearing the left side of a text framed left and top leaves the top.
        check(QString::fromLatin1(s.name), QString::fromUtf8(s.label), textOnly,
              [side](const ReportObject& o) { return (o.frame & side) != 0; },
              [side](ReportObject& o, bool on) { o.frame = on ? (o.frame | side) : (o.frame & ~side); });
    }

    QDoubleSpinBox* width = spin(QStringLiteral("SpinLineWidth"), 0.05, 5, 2);
    width->setSingleStep(0.1);
    // Shown for texts, lines and frames, that is, for the kinds other than barcode and picture.
    addRow(QStringLiteral("线宽 (mm)"), width, [](ObjectKind k) { return k != ObjectKind::Barcode && k != ObjectKind::Picture; },
           [width](const ReportObject& o) { width->setValue(o.lineWidth); });
    connect(width, &QDoubleSpinBox::valueChanged, this,
            [edit](double v) { edit([v](ReportObject& o) { o.lineWidth = roundMm(v); }); });

    auto* decimals = new QSpinBox;
    decimals->setObjectName(QStringLiteral("SpinDecimals"));
    decimals->setRange(-1, 6);
    // Stands for -1, the minimum, which is thus a setting of its own and distinct from 0 decimals.
    decimals->setSpecialValueText(QStringLiteral("原样"));
    decimals->setKeyboardTracking(false);
    addRow(QStringLiteral("小数位数"), decimals, textOnly, [decimals](const ReportObject& o) { decimals->setValue(o.decimals); });
    connect(decimals, &QSpinBox::valueChanged, this, [edit](int v) { edit([v](ReportObject& o) { o.decimals = v; }); });

    // Static, so that the closures below can use it after this function returns. The entries must
    // stay in the same order as the captions in the combo box.
    static const QStringList symbologies = {QStringLiteral("code128"), QStringLiteral("code39"),
                                            QStringLiteral("ean13"), QStringLiteral("qrcode")};
    // A symbology not in the list gives index -1, which is raised to 0 and shown as Code 128; the
    // template keeps its own value until the user picks another. The lookup ignores case, but what
    // is written is lower case.
    combo(QStringLiteral("CmbSymbology"), QStringLiteral("条码类型"),
          {QStringLiteral("Code 128"), QStringLiteral("Code 39"), QStringLiteral("EAN-13"), QStringLiteral("QR 码")},
          [](ObjectKind k) { return k == ObjectKind::Barcode; },
          [](const ReportObject& o) { return qMax(0, int(symbologies.indexOf(o.symbology.toLower()))); },
          [](ReportObject& o, int i) { o.symbology = symbologies.value(i, symbologies.first()); });
    check(QStringLiteral("ChkShowText"), QStringLiteral("显示号码"), [](ObjectKind k) { return k == ObjectKind::Barcode; },
          [](const ReportObject& o) { return o.showText; }, [](ReportObject& o, bool on) { o.showText = on; });

    auto* image = new QWidget;
    auto* il = new QHBoxLayout(image);
    il->setContentsMargins(0, 0, 0, 0);
    auto* loadImage = new QPushButton(QStringLiteral("载入…"));
    loadImage->setObjectName(QStringLiteral("BtnLoadImage"));
    auto* clearImage = new QPushButton(QStringLiteral("清除"));
    clearImage->setObjectName(QStringLiteral("BtnClearImage"));
    il->addWidget(loadImage);
    il->addWidget(clearImage);
    // The refresher shows no picture; it only enables the clear button when the object has image
    // data.
    addRow(QStringLiteral("固定图片"), image, [](ObjectKind k) { return k == ObjectKind::Picture; },
           [clearImage](const ReportObject& o) { clearImage->setEnabled(!o.image.isEmpty()); });
    connect(loadImage, &QPushButton::clicked, this, [this, edit] {
        const QString file = chooseOpenFile(this, QStringLiteral("选择图片"), QString(),
                                            QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp)"));
        if (file.isEmpty())
            return;
        QFile f(file);
        // The file is decoded once as a test, so a file that isn't a readable image never reaches
        // the template. peek leaves the read position at the start; with read here, readAll below
        // would return nothing.
        if (!f.open(QIODevice::ReadOnly) || QImage::fromData(f.peek(f.size())).isNull()) {
            warn(this, QStringLiteral("无法读取图片文件！"));
            return;
        }
        const QByteArray bytes = f.readAll();
        // The file's bytes are stored as they are, not the decoded image, so the template no
        // longer depends on the file.
        edit([bytes](ReportObject& o) { o.image = bytes; });
    });
    connect(clearImage, &QPushButton::clicked, this, [edit] { edit([](ReportObject& o) { o.image.clear(); }); });

    // The selected band.
    auto currentBand = [this]() -> const ReportBand* {
        // A negative object index marks a band, so this and current() are never both non-null.
        if (selection_.size() != 1 || selection_.first().object >= 0)
            return nullptr;
        return &t_.bands.at(selection_.first().band);
    };
    struct BandField {
        const char* name;
        const char* label;
        int part;
    };
    // The numbers 0 to 5 must agree with the array in the refresher and with the switch in the
    // handler.
    for (const BandField& b : {BandField{"SpinBandHeight", "栏高度 (mm)", 0}, BandField{"SpinColumns", "列数", 1},
                               BandField{"SpinColumnWidth", "列宽 (mm，0 为均分)", 2},
                               BandField{"SpinColumnGap", "列间距 (mm)", 3},
                               BandField{"SpinRows", "每页行数 (0 为排满)", 4}, BandField{"SpinRowGap", "行间距 (mm)", 5}}) {
        const int part = b.part;
        // Parts 1 and 4 are counts and take no decimals; the others are measures with two. Only
        // the height starts at 1, and only the column count stops at 50.
        QDoubleSpinBox* s = spin(QString::fromLatin1(b.name), part == 0 ? 1 : 0, part == 1 ? 50 : 1000,
                                 (part == 1 || part == 4) ? 0 : 2);
        bandForm->addRow(QString::fromUtf8(b.label), s);
        refreshers_ << [this, s, part, currentBand] {
            if (const ReportBand* band = currentBand()) {
                const double v[] = {band->height,    double(band->columns), band->columnWidth,
                                    band->columnGap, double(band->rows),    band->rowGap};
                const bool was = syncing_;
                syncing_ = true;
                s->setValue(v[part]);
                syncing_ = was;
            }
        };
        connect(s, &QDoubleSpinBox::valueChanged, this, [this, part](double v) {
            // These boxes don't use the edit helper above, so they need their own test of
            // syncing_.
            if (syncing_)
                return;
            editSelectedBand([part, v](ReportBand& b) {
                const double mm = roundMm(v);
                switch (part) {
                case 0: b.height = mm; break;
                // The box accepts 0, but a band has at least one column, so 0 is stored as 1. For
                // the rows 0 is a value of its own and is kept.
                case 1: b.columns = qMax(1, int(v)); break;
                case 2: b.columnWidth = mm; break;
                case 3: b.columnGap = mm; break;
                case 4: b.rows = int(v); break;
                default: b.rowGap = mm; break;
                }
            });
        });
    }
    // Added last and therefore run last, so a form's rows are already filled when it is shown.
    refreshers_ << [this, current, currentBand] {
        objectProps_->setVisible(current() != nullptr);
        bandProps_->setVisible(currentBand() != nullptr);
    };
}

void ReportDesigner::showProperties()
{
    // Runs in the order of adding. A refresher must not add to refreshers_, as that could
    // invalidate this loop.
    for (const auto& r : refreshers_)
        r();
}

void ReportDesigner::rebuildTree()
{
    // Clearing the tree and selecting items both emit selection signals; without the guard
    // treeSelectionChanged would replace the selection with a half-built one.
    const bool was = syncing_;
    syncing_ = true;
    tree_->clear();
    // Bands appear in page order, which may differ from their order in t_.bands, so i is the
    // storage index and not the row in the tree.
    for (int i : bandsInPageOrder(t_)) {
        const ReportBand& b = t_.bands.at(i);
        auto* bandItem = new QTreeWidgetItem(tree_, {bandCaption(b.kind)});
        // The two data roles hold the item's DesignPath: the band index, then the object index or
        // -1 for the band itself. treeSelectionChanged reads them back, so both places must use
        // the same roles.
        bandItem->setData(0, Qt::UserRole, i);
        bandItem->setData(0, Qt::UserRole + 1, -1);
        bandItem->setSelected(selection_.contains(DesignPath{i, -1}));
        for (int k = 0; k < b.objects.size(); ++k) {
            auto* o = new QTreeWidgetItem(bandItem, {objectCaption(b.objects.at(k))});
            o->setData(0, Qt::UserRole, i);
            o->setData(0, Qt::UserRole + 1, k);
            o->setToolTip(0, objectKindCaption(b.objects.at(k).kind));
            o->setSelected(selection_.contains(DesignPath{i, k}));
        }
    }
    tree_->expandAll();
    syncing_ = was;
}

void ReportDesigner::treeSelectionChanged()
{
    // Only selections made by the user pass; those set by rebuildTree come from the designer
    // already.
    if (syncing_)
        return;
    DesignSelection sel;
    // The paths come from the stored data, so they fit as long as the tree is rebuilt whenever
    // bands or objects are added, removed or reordered.
    for (QTreeWidgetItem* item : tree_->selectedItems())
        sel << DesignPath{item->data(0, Qt::UserRole).toInt(), item->data(0, Qt::UserRole + 1).toInt()};
    select(sel);
}

} // namespace zorvik

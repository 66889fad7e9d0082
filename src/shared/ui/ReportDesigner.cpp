#include "shared/ui/ReportDesigner.h"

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

namespace {

// The title bar drawn above each band's area (mm); not part of the page.
constexpr double captionHeight = 5.0;
// Screen pixels of a resize handle.
constexpr double handlePixels = 7.0;
const char* const fieldMime = "application/x-zorvik-field";
const QString sampleBarcode = QStringLiteral("123456789012");

struct BandDefault {
    BandKind kind;
    double height;
};
constexpr BandDefault bandDefaults[] = {
    {BandKind::ReportTitle, 15}, {BandKind::PageHeader, 10}, {BandKind::ColumnHeader, 7},
    {BandKind::MasterData, 6},   {BandKind::Summary, 10},    {BandKind::PageFooter, 8},
};

struct Paper {
    const char* name;
    double width;
    double height;
};
constexpr Paper papers[] = {
    {"A3", 297, 420}, {"A4", 210, 297}, {"A5", 148, 210}, {"B5", 176, 250}, {"Letter", 215.9, 279.4},
};

QColor bandColour(BandKind kind)
{
    switch (kind) {
    case BandKind::ReportTitle: return QColor(0xd6, 0xe4, 0xf5);
    case BandKind::PageHeader:
    case BandKind::PageFooter: return QColor(0xe2, 0xe2, 0xe2);
    case BandKind::ColumnHeader: return QColor(0xdd, 0xef, 0xdc);
    case BandKind::MasterData: return QColor(0xfb, 0xe9, 0xc8);
    case BandKind::Summary: return QColor(0xea, 0xdd, 0xf3);
    }
    return Qt::lightGray;
}

QRectF roundedRect(const QRectF& r)
{
    return QRectF(QPointF(roundMm(r.left()), roundMm(r.top())), QPointF(roundMm(r.right()), roundMm(r.bottom())));
}

// Draws text in mm coordinates at a readable size, whatever the zoom.
void drawCaption(QPainter* p, const QRectF& r, const QString& text, double heightMm, int flags,
                 const QColor& colour = QColor(0x40, 0x40, 0x40), bool bold = false)
{
    p->save();
    p->scale(0.1, 0.1);
    QFont f = p->font();
    f.setFamily(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(qMax(1, int(heightMm * 10)));
    f.setBold(bold);
    p->setFont(f);
    p->setPen(colour);
    const QRectF scaled(r.x() * 10, r.y() * 10, r.width() * 10, r.height() * 10);
    p->drawText(scaled, flags, text);
    p->restore();
}

} // namespace

// ---- Scene items -----------------------------------------------------------

class DesignBandItem : public QGraphicsItem {
public:
    DesignBandItem(ReportDesigner* d, int index, const ReportBand& band, double width)
        : d_(d), index_(index), band_(band), width_(width), height_(band.height)
    {
        setAcceptHoverEvents(true);
        setZValue(0);
    }

    int index() const { return index_; }
    double pendingHeight() const { return height_; }
    void setCurrent(bool on)
    {
        current_ = on;
        update();
    }

    QRectF boundingRect() const override { return QRectF(0, 0, width_, captionHeight + height_ + 1); }

    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QRectF bar(0, 0, width_, captionHeight);
        const QRectF area(0, captionHeight, width_, height_);
        p->setPen(Qt::NoPen);
        p->setBrush(current_ ? QColor(0xff, 0xc8, 0x6b) : bandColour(band_.kind));
        p->drawRect(bar);
        p->setBrush(QColor(0xfd, 0xfd, 0xfd));
        p->drawRect(area);
        QString caption = bandCaption(band_.kind) + QStringLiteral("  (%1 mm").arg(height_);
        if (band_.columns > 1)
            caption += QStringLiteral("，%1 列").arg(band_.columns);
        if (band_.rows > 0)
            caption += QStringLiteral("，每页 %1 行").arg(band_.rows);
        caption += u')';
        drawCaption(p, bar.adjusted(1, 0, -1, 0), caption, 3.0, Qt::AlignLeft | Qt::AlignVCenter,
                    QColor(0x30, 0x30, 0x30), current_);
        QPen edge(QColor(0x9a, 0xa8, 0xba));
        edge.setCosmetic(true);
        edge.setStyle(Qt::DashLine);
        p->setPen(edge);
        p->setBrush(Qt::NoBrush);
        p->drawLine(area.bottomLeft(), area.bottomRight());
        // Label sheets: the cells across the band.
        if (band_.columns > 1) {
            const double cell = band_.columnWidth > 0 ? band_.columnWidth
                                                      : (width_ - band_.columnGap * (band_.columns - 1)) / band_.columns;
            QPen cellPen(QColor(0xc0, 0x80, 0x40));
            cellPen.setCosmetic(true);
            cellPen.setStyle(Qt::DotLine);
            p->setPen(cellPen);
            for (int c = 0; c < band_.columns; ++c) {
                const double x = c * (cell + band_.columnGap);
                p->drawRect(QRectF(x, captionHeight, cell, height_));
            }
        }
    }

protected:
    bool nearEdge(const QPointF& pos) const
    {
        return std::abs(pos.y() - (captionHeight + height_)) <= qMax(0.8, 4.0 / d_->zoom());
    }
    void hoverMoveEvent(QGraphicsSceneHoverEvent* e) override
    {
        setCursor(nearEdge(e->pos()) ? Qt::SizeVerCursor : Qt::ArrowCursor);
    }
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton) {
            e->ignore();
            return;
        }
        resizing_ = nearEdge(e->pos());
        d_->selectBand(index_);
        e->accept();
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override
    {
        if (!resizing_)
            return;
        const double h = qMax(1.0, snapMm(e->pos().y() - captionHeight));
        if (h != height_) {
            prepareGeometryChange();
            height_ = h;
        }
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent*) override { resizing_ = false; }

private:
    ReportDesigner* d_;
    int index_;
    ReportBand band_;
    double width_;
    double height_;
    bool resizing_ = false;
    bool current_ = false;
};

class DesignObjectItem : public QGraphicsItem {
public:
    DesignObjectItem(ReportDesigner* d, DesignPath path, const ReportObject& o, const ReportTemplate& t)
        : d_(d), path_(path), o_(o), size_(o.rect.size())
    {
        // Drawn in the report's font where the object has none, as printed.
        if (o_.fontFamily.isEmpty())
            o_.fontFamily = t.fontFamily;
        if (o_.fontSize <= 0)
            o_.fontSize = t.fontSize;
        setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
        setAcceptHoverEvents(true);
        setZValue(o.kind == ObjectKind::Frame ? 1 : 2);
        setPos(d->bandOrigin(path.band) + o.rect.topLeft());
    }

    DesignPath path() const { return path_; }
    bool isLine() const { return o_.kind == ObjectKind::Line; }
    // The rectangle within the band, as the template keeps it.
    QRectF geometry() const
    {
        return roundedRect(QRectF(pos() - d_->bandOrigin(path_.band), size_));
    }

    QRectF boundingRect() const override
    {
        const double m = handleSize();
        return QRectF(QPointF(0, 0), size_).normalized().adjusted(-m, -m, m, m);
    }

    QPainterPath shape() const override
    {
        QPainterPath path;
        const double m = isLine() ? handleSize() : 0;
        path.addRect(QRectF(QPointF(0, 0), size_).normalized().adjusted(-m, -m, m, m));
        return path;
    }

    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QRectF r(QPointF(0, 0), size_);
        const QRectF box = r.normalized();
        if (o_.kind == ObjectKind::Picture && o_.image.isEmpty()) {
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(0xe8, 0xec, 0xf0));
            p->drawRect(box);
            drawCaption(p, box, QStringLiteral("图片") + (o_.field.isEmpty() ? QString() : u'\n' + o_.field),
                        qMin(3.0, box.height() / 3), Qt::AlignCenter, QColor(0x60, 0x70, 0x80));
        } else {
            // The engine's own drawing of the object, so the page looks as printed.
            ReportObject style = o_;
            style.rect = r;
            PreparedReport one;
            PreparedObject po;
            po.style = &style;
            po.rect = r;
            po.text = o_.kind == ObjectKind::Barcode ? sampleBarcode : o_.text;
            po.image = o_.image;
            one.pages.append(PreparedPage{{po}});
            const double dpiX = p->device()->logicalDpiX();
            const double dpiY = p->device()->logicalDpiY();
            p->save();
            p->scale(25.4 / dpiX, 25.4 / dpiY);
            renderPage(*p, one, 0);
            p->restore();
        }
        // An empty text filled by the window shows its name.
        if (o_.kind == ObjectKind::Text && o_.text.isEmpty() && !o_.name.isEmpty())
            drawCaption(p, box.adjusted(0.5, 0, 0, 0), o_.name,
                        qMin(2.6, box.height() * 0.6), Qt::AlignLeft | Qt::AlignVCenter, QColor(0x99, 0x99, 0x99));
        if (!isLine() && o_.kind != ObjectKind::Frame && o_.frame == FrameNone) {
            QPen guide(QColor(0xb8, 0xc4, 0xd4));
            guide.setCosmetic(true);
            guide.setStyle(Qt::DotLine);
            p->setPen(guide);
            p->setBrush(Qt::NoBrush);
            p->drawRect(box);
        }
        if (isSelected()) {
            QPen sel(QColor(0x1e, 0x6f, 0xd9));
            sel.setCosmetic(true);
            sel.setWidth(1);
            sel.setStyle(Qt::DashLine);
            p->setPen(sel);
            p->setBrush(Qt::NoBrush);
            if (!isLine())
                p->drawRect(box);
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(0x1e, 0x6f, 0xd9));
            for (const QPointF& h : handles())
                p->drawRect(handleRect(h));
        }
    }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override
    {
        // Dragged objects keep to the 1 mm grid of their band.
        if (change == ItemPositionChange && dragging_) {
            const QPointF origin = d_->bandOrigin(path_.band);
            const QPointF local = value.toPointF() - origin;
            return origin + QPointF(snapMm(local.x()), snapMm(local.y()));
        }
        if (change == ItemSelectedHasChanged)
            update();
        return QGraphicsItem::itemChange(change, value);
    }

    void hoverMoveEvent(QGraphicsSceneHoverEvent* e) override
    {
        const int h = isSelected() ? handleAt(e->pos()) : -1;
        if (h < 0)
            setCursor(Qt::SizeAllCursor);
        else if (isLine())
            setCursor(Qt::CrossCursor);
        else
            setCursor(h % 4 == 1 ? Qt::SizeVerCursor : h % 4 == 3 ? Qt::SizeHorCursor
                      : (h == 0 || h == 4) ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
    }

    void mousePressEvent(QGraphicsSceneMouseEvent* e) override
    {
        handle_ = (isSelected() && e->button() == Qt::LeftButton) ? handleAt(e->pos()) : -1;
        if (handle_ >= 0) {
            e->accept();
            return;
        }
        dragging_ = true;
        QGraphicsItem::mousePressEvent(e);
    }

    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override
    {
        if (handle_ < 0) {
            QGraphicsItem::mouseMoveEvent(e);
            return;
        }
        const QPointF origin = d_->bandOrigin(path_.band);
        const QPointF at = e->scenePos() - origin;
        const QPointF s(snapMm(at.x()), snapMm(at.y()));
        QRectF g(pos() - origin, size_);
        if (isLine()) {
            if (handle_ == 0)
                g.setTopLeft(s);
            else
                g.setBottomRight(s);
        } else {
            // Handles clockwise from the top-left corner.
            if (handle_ == 0 || handle_ == 6 || handle_ == 7)
                g.setLeft(qMin(s.x(), g.right() - 1));
            if (handle_ == 0 || handle_ == 1 || handle_ == 2)
                g.setTop(qMin(s.y(), g.bottom() - 1));
            if (handle_ == 2 || handle_ == 3 || handle_ == 4)
                g.setRight(qMax(s.x(), g.left() + 1));
            if (handle_ == 4 || handle_ == 5 || handle_ == 6)
                g.setBottom(qMax(s.y(), g.top() + 1));
        }
        prepareGeometryChange();
        size_ = g.size();
        dragging_ = false;
        setPos(origin + g.topLeft());
        update();
    }

    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override
    {
        const bool resized = handle_ >= 0;
        handle_ = -1;
        if (!resized)
            QGraphicsItem::mouseReleaseEvent(e);
        dragging_ = false;
    }

private:
    double handleSize() const { return handlePixels / qMax(0.1, d_->zoom()); }
    QVector<QPointF> handles() const
    {
        const QRectF r(QPointF(0, 0), size_);
        if (isLine())
            return {r.topLeft(), r.bottomRight()};
        const QPointF c = r.center();
        return {r.topLeft(), QPointF(c.x(), r.top()), r.topRight(), QPointF(r.right(), c.y()),
                r.bottomRight(), QPointF(c.x(), r.bottom()), r.bottomLeft(), QPointF(r.left(), c.y())};
    }
    QRectF handleRect(const QPointF& c) const
    {
        const double h = handleSize();
        return QRectF(c.x() - h / 2, c.y() - h / 2, h, h);
    }
    int handleAt(const QPointF& pos) const
    {
        const QVector<QPointF> hs = handles();
        for (int i = 0; i < hs.size(); ++i)
            if (handleRect(hs.at(i)).adjusted(-0.3, -0.3, 0.3, 0.3).contains(pos))
                return i;
        return -1;
    }

    ReportDesigner* d_;
    DesignPath path_;
    ReportObject o_;
    QSizeF size_;
    int handle_ = -1;
    bool dragging_ = false;
};

class DesignView : public QGraphicsView {
public:
    DesignView(QGraphicsScene* scene, ReportDesigner* d) : QGraphicsView(scene), d_(d)
    {
        setObjectName(QStringLiteral("DesignView"));
        setAcceptDrops(true);
        setDragMode(QGraphicsView::RubberBandDrag);
        setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        setBackgroundBrush(QColor(0x8a, 0x93, 0x9e));
        setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        const bool shift = e->modifiers() & Qt::ShiftModifier;
        double dx = 0, dy = 0;
        switch (e->key()) {
        case Qt::Key_Left: dx = -1; break;
        case Qt::Key_Right: dx = 1; break;
        case Qt::Key_Up: dy = -1; break;
        case Qt::Key_Down: dy = 1; break;
        case Qt::Key_Delete:
            d_->deleteSelection();
            return;
        default:
            QGraphicsView::keyPressEvent(e);
            return;
        }
        if (shift)
            d_->resizeSelection(dx, dy);
        else
            d_->moveSelection(dx, dy);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QGraphicsView::mouseReleaseEvent(e);
        d_->commitItemGeometry();
    }
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        if (e->mimeData()->hasFormat(QLatin1String(fieldMime)))
            e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* e) override
    {
        if (e->mimeData()->hasFormat(QLatin1String(fieldMime)))
            e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override
    {
        const QByteArray field = e->mimeData()->data(QLatin1String(fieldMime));
        if (field.isEmpty())
            return;
        e->acceptProposedAction();
        d_->insertFieldAt(QString::fromUtf8(field), mapToScene(e->position().toPoint()));
    }

private:
    ReportDesigner* d_;
};

namespace {

// The dataset's fields, dragged onto the page as text objects.
class FieldList : public QListWidget {
public:
    FieldList()
    {
        setObjectName(QStringLiteral("ListFields"));
        setDragEnabled(true);
        setDragDropMode(QAbstractItemView::DragOnly);
    }

protected:
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override
    {
        auto* m = new QMimeData;
        if (!items.isEmpty()) {
            m->setData(QLatin1String(fieldMime), items.first()->text().toUtf8());
            m->setText(items.first()->text());
        }
        return m;
    }
    QStringList mimeTypes() const override { return {QLatin1String(fieldMime)}; }
};

} // namespace

// One undoable change: the template and the selection before and after.
class DesignCommand : public QUndoCommand {
public:
    DesignCommand(ReportDesigner* d, const QString& text, ReportTemplate before, DesignSelection selBefore,
                  ReportTemplate after, DesignSelection selAfter)
        : QUndoCommand(text), d_(d), before_(std::move(before)), after_(std::move(after)),
          selBefore_(std::move(selBefore)), selAfter_(std::move(selAfter))
    {
    }
    void undo() override { d_->applyTemplate(before_, selBefore_); }
    void redo() override { d_->applyTemplate(after_, selAfter_); }

private:
    ReportDesigner* d_;
    ReportTemplate before_, after_;
    DesignSelection selBefore_, selAfter_;
};

// ---- The designer ----------------------------------------------------------

ReportDesigner::ReportDesigner(const QString& path, QWidget* parent) : QDialog(parent), path_(path)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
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
    scene_->clear();
    // The stack clears itself when it goes, announcing a clean state to a
    // designer whose members are already gone: let it go first, unheard.
    undo_->disconnect(this);
    delete undo_;
    undo_ = nullptr;
}

bool ReportDesigner::load(QString* error)
{
    ReportTemplate t;
    if (!ReportTemplate::load(path_, &t, error))
        return false;
    undo_->clear();
    applyTemplate(t, {});
    undo_->setClean();
    fieldList_->clear();
    fields_ = templateFields(t_);
    fieldList_->addItems(fields_);
    updateTitle();
    return true;
}

void ReportDesigner::setPreviewRows(const PrintRequest& rows)
{
    rows_ = rows;
    hasRows_ = true;
    QStringList fields;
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
    fields_ = fields;
    fieldList_->clear();
    fieldList_->addItems(fields_);
    showProperties();
}

bool ReportDesigner::isModified() const
{
    return !undo_->isClean();
}

void ReportDesigner::buildUi()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("DesignerToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    outer->addWidget(bar);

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
    QAction* undo = undo_->createUndoAction(this, QStringLiteral("撤销"));
    undo->setObjectName(QStringLiteral("ActUndo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = undo_->createRedoAction(this, QStringLiteral("重做"));
    redo->setObjectName(QStringLiteral("ActRedo"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence::Redo});
    bar->addAction(undo);
    bar->addAction(redo);
    bar->addSeparator();
    action(QStringLiteral("ActInsertText"), QStringLiteral("文本"), QKeySequence(),
           [this] { insertObject(ObjectKind::Text); });
    action(QStringLiteral("ActInsertField"), QStringLiteral("字段"), QKeySequence(), [this] {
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
        a->setData(int(b.kind));
        connect(a, &QAction::triggered, this, [this, kind = b.kind] { addBand(kind); });
    }
    bandButton->setMenu(bandMenu_);
    bar->addWidget(bandButton);
    removeBandAction_ = action(QStringLiteral("ActRemoveBand"), QStringLiteral("删除栏"), QKeySequence(), [this] {
        if (!selection_.isEmpty())
            removeBand(selection_.first().band);
    });
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral(" 缩放 ")));
    zoomBox_ = new QComboBox(bar);
    zoomBox_->setObjectName(QStringLiteral("CmbZoom"));
    for (int percent : {50, 75, 100, 150, 200})
        zoomBox_->addItem(QStringLiteral("%1%").arg(percent), percent);
    zoomBox_->setCurrentIndex(1);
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
    fieldList_ = new FieldList;
    connect(fieldList_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { insertField(item->text()); });
    fl->addWidget(fieldList_);
    left->addWidget(tree_);
    left->addWidget(fieldsBox);
    left->setStretchFactor(0, 3);
    left->setStretchFactor(1, 2);

    scene_ = new QGraphicsScene(this);
    connect(scene_, &QGraphicsScene::selectionChanged, this, [this] { sceneSelectionChanged(); });
    view_ = new DesignView(scene_, this);
    split->addWidget(left);
    split->addWidget(view_);

    auto* scroll = new QScrollArea(split);
    scroll->setObjectName(QStringLiteral("PropertyPanel"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(280);
    auto* panel = new QWidget;
    buildProperties(panel);
    scroll->setWidget(panel);
    split->addWidget(scroll);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 0);
    split->setSizes({230, 850, 300});

    setZoom(0.75 * 96.0 / 25.4);
}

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
        if (selection_.size() != 1 || selection_.first().object < 0)
            return nullptr;
        return &t_.bands.at(selection_.first().band).objects.at(selection_.first().object);
    };
    // A row shown for the kinds it applies to.
    auto addRow = [this, form, current](const QString& label, QWidget* w, std::function<bool(ObjectKind)> applies,
                                        std::function<void(const ReportObject&)> show) {
        form->addRow(label, w);
        refreshers_ << [this, form, w, current, applies, show] {
            const ReportObject* o = current();
            const bool on = o && applies(o->kind);
            form->setRowVisible(w, on);
            if (on) {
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
    auto edit = [this](std::function<void(ReportObject&)> f) {
        if (!syncing_)
            editSelected(f);
    };
    auto spin = [](const QString& name, double min, double max, int decimals) {
        auto* s = new QDoubleSpinBox;
        s->setObjectName(name);
        s->setRange(min, max);
        s->setDecimals(decimals);
        s->setKeyboardTracking(false);
        return s;
    };

    auto* name = new QLineEdit;
    name->setObjectName(QStringLiteral("EdtName"));
    addRow(QStringLiteral("名称"), name, all, [name](const ReportObject& o) { name->setText(o.name); });
    connect(name, &QLineEdit::editingFinished, this, [this, name, current] {
        const ReportObject* o = current();
        if (syncing_ || !o || name->text().trimmed() == o->name)
            return;
        const QString n = name->text().trimmed();
        const DesignPath other = findObject(n);
        if (!n.isEmpty() && other.band >= 0 && !(other == selection_.first())) {
            warn(this, QStringLiteral("对象名“%1”已被使用！").arg(n));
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
    for (const Geo& g : {Geo{"SpinX", "左边 (mm)", 0}, Geo{"SpinY", "上边 (mm)", 1}, Geo{"SpinW", "宽度 (mm)", 2},
                         Geo{"SpinH", "高度 (mm)", 3}}) {
        QDoubleSpinBox* s = spin(QString::fromLatin1(g.name), -2000, 2000, 2);
        const int part = g.part;
        addRow(QString::fromUtf8(g.label), s, all, [s, part](const ReportObject& o) {
            const double v[] = {o.rect.x(), o.rect.y(), o.rect.width(), o.rect.height()};
            s->setValue(v[part]);
        });
        connect(s, &QDoubleSpinBox::valueChanged, this, [edit, part](double v) {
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
        edit([v](ReportObject& o) { o.text = v; });
    });

    auto* field = new QComboBox;
    field->setObjectName(QStringLiteral("CmbField"));
    field->setEditable(true);
    field->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    field->setMinimumContentsLength(8);
    addRow(QStringLiteral("数据字段"), field, withField, [this, field](const ReportObject& o) {
        field->clear();
        field->addItem(QString());
        field->addItems(fields_);
        QString f = o.field;
        if (o.kind == ObjectKind::Text) {
            f.clear();
            for (const QString& name : fields_)
                if (o.text == fieldExpression(t_.dataset, name))
                    f = name;
        }
        field->setCurrentText(f);
    });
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
    font->addItem(QString());
    font->addItems(QFontDatabase::families());
    addRow(QStringLiteral("字体"), font, withFont, [font](const ReportObject& o) { font->setCurrentText(o.fontFamily); });
    connect(font, &QComboBox::activated, this, [font, edit] {
        const QString f = font->currentText().trimmed();
        edit([f](ReportObject& o) { o.fontFamily = f; });
    });

    QDoubleSpinBox* size = spin(QStringLiteral("SpinFontSize"), 0, 200, 1);
    size->setSpecialValueText(QStringLiteral("默认"));
    addRow(QStringLiteral("字号 (磅)"), size, withFont, [size](const ReportObject& o) { size->setValue(o.fontSize); });
    connect(size, &QDoubleSpinBox::valueChanged, this,
            [edit](double v) { edit([v](ReportObject& o) { o.fontSize = v; }); });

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
        c->addItems(items);
        addRow(label, c, applies, [c, get](const ReportObject& o) { c->setCurrentIndex(get(o)); });
        connect(c, &QComboBox::currentIndexChanged, this,
                [edit, set](int i) { edit([set, i](ReportObject& o) { set(o, i); }); });
        return c;
    };
    combo(QStringLiteral("CmbAlign"), QStringLiteral("水平对齐"),
          {QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")}, textOnly,
          [](const ReportObject& o) { return o.hAlign; }, [](ReportObject& o, int i) { o.hAlign = i; });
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
        check(QString::fromLatin1(s.name), QString::fromUtf8(s.label), textOnly,
              [side](const ReportObject& o) { return (o.frame & side) != 0; },
              [side](ReportObject& o, bool on) { o.frame = on ? (o.frame | side) : (o.frame & ~side); });
    }

    QDoubleSpinBox* width = spin(QStringLiteral("SpinLineWidth"), 0.05, 5, 2);
    width->setSingleStep(0.1);
    addRow(QStringLiteral("线宽 (mm)"), width, [](ObjectKind k) { return k != ObjectKind::Barcode && k != ObjectKind::Picture; },
           [width](const ReportObject& o) { width->setValue(o.lineWidth); });
    connect(width, &QDoubleSpinBox::valueChanged, this,
            [edit](double v) { edit([v](ReportObject& o) { o.lineWidth = roundMm(v); }); });

    auto* decimals = new QSpinBox;
    decimals->setObjectName(QStringLiteral("SpinDecimals"));
    decimals->setRange(-1, 6);
    decimals->setSpecialValueText(QStringLiteral("原样"));
    decimals->setKeyboardTracking(false);
    addRow(QStringLiteral("小数位数"), decimals, textOnly, [decimals](const ReportObject& o) { decimals->setValue(o.decimals); });
    connect(decimals, &QSpinBox::valueChanged, this, [edit](int v) { edit([v](ReportObject& o) { o.decimals = v; }); });

    static const QStringList symbologies = {QStringLiteral("code128"), QStringLiteral("code39"),
                                            QStringLiteral("ean13"), QStringLiteral("qrcode")};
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
    addRow(QStringLiteral("固定图片"), image, [](ObjectKind k) { return k == ObjectKind::Picture; },
           [clearImage](const ReportObject& o) { clearImage->setEnabled(!o.image.isEmpty()); });
    connect(loadImage, &QPushButton::clicked, this, [this, edit] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择图片"), QString(),
                                                          QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp)"));
        if (file.isEmpty())
            return;
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly) || QImage::fromData(f.peek(f.size())).isNull()) {
            warn(this, QStringLiteral("无法读取图片文件！"));
            return;
        }
        const QByteArray bytes = f.readAll();
        edit([bytes](ReportObject& o) { o.image = bytes; });
    });
    connect(clearImage, &QPushButton::clicked, this, [edit] { edit([](ReportObject& o) { o.image.clear(); }); });

    // The selected band.
    auto currentBand = [this]() -> const ReportBand* {
        if (selection_.size() != 1 || selection_.first().object >= 0)
            return nullptr;
        return &t_.bands.at(selection_.first().band);
    };
    struct BandField {
        const char* name;
        const char* label;
        int part;
    };
    for (const BandField& b : {BandField{"SpinBandHeight", "栏高度 (mm)", 0}, BandField{"SpinColumns", "列数", 1},
                               BandField{"SpinColumnWidth", "列宽 (mm，0 为均分)", 2},
                               BandField{"SpinColumnGap", "列间距 (mm)", 3},
                               BandField{"SpinRows", "每页行数 (0 为排满)", 4}, BandField{"SpinRowGap", "行间距 (mm)", 5}}) {
        const int part = b.part;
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
            if (syncing_)
                return;
            editSelectedBand([part, v](ReportBand& b) {
                const double mm = roundMm(v);
                switch (part) {
                case 0: b.height = mm; break;
                case 1: b.columns = qMax(1, int(v)); break;
                case 2: b.columnWidth = mm; break;
                case 3: b.columnGap = mm; break;
                case 4: b.rows = int(v); break;
                default: b.rowGap = mm; break;
                }
            });
        });
    }
    refreshers_ << [this, current, currentBand] {
        objectProps_->setVisible(current() != nullptr);
        bandProps_->setVisible(currentBand() != nullptr);
    };
}

// ---- Model and scene -------------------------------------------------------

void ReportDesigner::applyTemplate(const ReportTemplate& t, const DesignSelection& sel)
{
    t_ = t;
    selection_.clear();
    for (const DesignPath& p : sel)
        if (p.band >= 0 && p.band < t_.bands.size()
            && (p.object < 0 || p.object < t_.bands.at(p.band).objects.size()))
            selection_ << p;
    rebuildScene();
    rebuildTree();
    showProperties();
    updateTitle();
    updateActions();
    emit templateChanged();
}

void ReportDesigner::rebuildScene()
{
    const bool was = syncing_;
    syncing_ = true;
    scene_->clear();
    objectItems_.clear();
    bandItems_.clear();
    bandTops_ = QVector<double>(t_.bands.size(), 0);

    const double printable = t_.paperWidth() - t_.marginLeft - t_.marginRight;
    double y = t_.marginTop;
    const QVector<int> order = bandsInPageOrder(t_);
    for (int i : order) {
        bandTops_[i] = y + captionHeight;
        y += captionHeight + t_.bands.at(i).height;
    }
    const double pageHeight = qMax(t_.paperHeight(), y + t_.marginBottom);

    auto* shadow = scene_->addRect(QRectF(1.5, 1.5, t_.paperWidth(), pageHeight), Qt::NoPen, QColor(0x55, 0x5c, 0x66));
    shadow->setZValue(-12);
    QPen pageEdge(QColor(0x60, 0x60, 0x60));
    pageEdge.setCosmetic(true);
    auto* page = scene_->addRect(QRectF(0, 0, t_.paperWidth(), pageHeight), pageEdge, Qt::white);
    page->setZValue(-11);
    QPen marginPen(QColor(0xb0, 0xb0, 0xb0));
    marginPen.setCosmetic(true);
    marginPen.setStyle(Qt::DashLine);
    auto* margins = scene_->addRect(QRectF(t_.marginLeft, t_.marginTop, printable,
                                           t_.paperHeight() - t_.marginTop - t_.marginBottom),
                                    marginPen, Qt::NoBrush);
    margins->setZValue(-10);

    for (int i : order) {
        auto* band = new DesignBandItem(this, i, t_.bands.at(i), printable);
        band->setPos(t_.marginLeft, bandTops_.at(i) - captionHeight);
        band->setCurrent(selection_.contains(DesignPath{i, -1}));
        scene_->addItem(band);
        bandItems_ << band;
        const ReportBand& b = t_.bands.at(i);
        for (int k = 0; k < b.objects.size(); ++k) {
            auto* item = new DesignObjectItem(this, {i, k}, b.objects.at(k), t_);
            scene_->addItem(item);
            item->setSelected(selection_.contains(DesignPath{i, k}));
            objectItems_ << item;
        }
    }
    scene_->setSceneRect(QRectF(-10, -10, t_.paperWidth() + 20, pageHeight + 20));
    syncing_ = was;
}

void ReportDesigner::rebuildTree()
{
    const bool was = syncing_;
    syncing_ = true;
    tree_->clear();
    for (int i : bandsInPageOrder(t_)) {
        const ReportBand& b = t_.bands.at(i);
        auto* bandItem = new QTreeWidgetItem(tree_, {bandCaption(b.kind)});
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

void ReportDesigner::showProperties()
{
    for (const auto& r : refreshers_)
        r();
}

void ReportDesigner::syncSceneSelection()
{
    const bool was = syncing_;
    syncing_ = true;
    for (DesignObjectItem* item : objectItems_)
        item->setSelected(selection_.contains(item->path()));
    for (DesignBandItem* band : bandItems_)
        band->setCurrent(selection_.contains(DesignPath{band->index(), -1}));
    syncing_ = was;
}

void ReportDesigner::sceneSelectionChanged()
{
    if (syncing_)
        return;
    DesignSelection sel;
    for (DesignObjectItem* item : objectItems_)
        if (item->isSelected())
            sel << item->path();
    // A click on a band selects the band; clearing the objects keeps it.
    if (sel.isEmpty() && selection_.size() == 1 && selection_.first().object < 0)
        return;
    select(sel);
}

void ReportDesigner::treeSelectionChanged()
{
    if (syncing_)
        return;
    DesignSelection sel;
    for (QTreeWidgetItem* item : tree_->selectedItems())
        sel << DesignPath{item->data(0, Qt::UserRole).toInt(), item->data(0, Qt::UserRole + 1).toInt()};
    select(sel);
}

void ReportDesigner::select(const DesignSelection& paths)
{
    selection_.clear();
    for (const DesignPath& p : paths)
        if (p.band >= 0 && p.band < t_.bands.size() && p.object < t_.bands.at(p.band).objects.size()
            && !selection_.contains(p))
            selection_ << p;
    syncSceneSelection();
    const bool was = syncing_;
    syncing_ = true;
    QTreeWidgetItemIterator it(tree_);
    for (; *it; ++it)
        (*it)->setSelected(selection_.contains(
            DesignPath{(*it)->data(0, Qt::UserRole).toInt(), (*it)->data(0, Qt::UserRole + 1).toInt()}));
    syncing_ = was;
    showProperties();
    updateActions();
}

DesignPath ReportDesigner::findObject(const QString& name) const
{
    for (int b = 0; b < t_.bands.size(); ++b)
        for (int o = 0; o < t_.bands.at(b).objects.size(); ++o)
            if (!name.isEmpty() && t_.bands.at(b).objects.at(o).name == name)
                return {b, o};
    return {};
}

int ReportDesigner::targetBand() const
{
    if (!selection_.isEmpty())
        return selection_.first().band;
    for (int i = 0; i < t_.bands.size(); ++i)
        if (t_.bands.at(i).kind == BandKind::MasterData)
            return i;
    return t_.bands.isEmpty() ? -1 : bandsInPageOrder(t_).first();
}

QPointF ReportDesigner::bandOrigin(int band) const
{
    return QPointF(t_.marginLeft, bandTops_.value(band, t_.marginTop));
}

int ReportDesigner::bandAt(const QPointF& scenePos) const
{
    for (int i = 0; i < t_.bands.size(); ++i) {
        const double top = bandTops_.value(i);
        if (scenePos.y() >= top - captionHeight && scenePos.y() < top + t_.bands.at(i).height)
            return i;
    }
    return -1;
}

void ReportDesigner::setZoom(double pixelsPerMm)
{
    zoom_ = pixelsPerMm;
    view_->setTransform(QTransform::fromScale(pixelsPerMm, pixelsPerMm));
    scene_->update();
}

void ReportDesigner::updateTitle()
{
    setWindowTitle(QStringLiteral("报表设计 - %1%2").arg(QFileInfo(path_).fileName(),
                                                        isModified() ? QStringLiteral(" *") : QString()));
}

void ReportDesigner::updateActions()
{
    deleteAction_->setEnabled(!selection_.isEmpty() && selection_.first().object >= 0);
    removeBandAction_->setEnabled(!selection_.isEmpty());
    for (QAction* a : bandMenu_->actions())
        a->setEnabled(t_.band(BandKind(a->data().toInt())) == nullptr);
}

// ---- Edits -----------------------------------------------------------------

void ReportDesigner::change(const QString& text, const std::function<void(ReportTemplate&)>& edit,
                            const DesignSelection& selectionAfter)
{
    ReportTemplate after = t_;
    edit(after);
    if (sameTemplate(after, t_)) {
        // Nothing changed (a drag that came back to its place): show the model again.
        applyTemplate(t_, selectionAfter);
        return;
    }
    undo_->push(new DesignCommand(this, text, t_, selection_, after, selectionAfter));
}

void ReportDesigner::editSelected(const std::function<void(ReportObject&)>& edit)
{
    if (selection_.size() != 1 || selection_.first().object < 0)
        return;
    const DesignPath p = selection_.first();
    change(QStringLiteral("修改属性"), [p, edit](ReportTemplate& t) { edit(t.bands[p.band].objects[p.object]); },
           selection_);
}

void ReportDesigner::editSelectedBand(const std::function<void(ReportBand&)>& edit)
{
    if (selection_.size() != 1 || selection_.first().object >= 0)
        return;
    const int band = selection_.first().band;
    change(QStringLiteral("修改栏"), [band, edit](ReportTemplate& t) { edit(t.bands[band]); }, selection_);
}

DesignSelection ReportDesigner::selectedObjects() const
{
    DesignSelection objects;
    for (const DesignPath& p : selection_)
        if (p.object >= 0)
            objects << p;
    return objects;
}

void ReportDesigner::editObjects(const QString& text, const std::function<void(ReportObject&)>& edit)
{
    const DesignSelection objects = selectedObjects();
    if (objects.isEmpty())
        return;
    change(text,
           [objects, edit](ReportTemplate& t) {
               for (const DesignPath& p : objects)
                   edit(t.bands[p.band].objects[p.object]);
           },
           selection_);
}

void ReportDesigner::moveSelection(double dx, double dy)
{
    editObjects(QStringLiteral("移动"), [dx, dy](ReportObject& o) { o.rect = roundedRect(o.rect.translated(dx, dy)); });
}

void ReportDesigner::resizeSelection(double dw, double dh)
{
    editObjects(QStringLiteral("改变大小"), [dw, dh](ReportObject& o) {
        QRectF r = o.rect;
        // A line keeps its direction; a box keeps at least 1 mm.
        if (o.kind == ObjectKind::Line) {
            r.setWidth(r.width() + dw);
            r.setHeight(r.height() + dh);
        } else {
            r.setWidth(qMax(1.0, r.width() + dw));
            r.setHeight(qMax(1.0, r.height() + dh));
        }
        o.rect = roundedRect(r);
    });
}

ReportObject ReportDesigner::newObject(ObjectKind kind, const QString& field) const
{
    ReportObject o;
    o.kind = kind;
    o.name = uniqueObjectName(t_, kind);
    switch (kind) {
    case ObjectKind::Text:
        o.rect = QRectF(0, 0, 30, 6);
        o.text = field.isEmpty() ? QStringLiteral("文本") : fieldExpression(t_.dataset, field);
        break;
    case ObjectKind::Barcode:
        o.rect = QRectF(0, 0, 40, 15);
        o.field = field;
        o.fontSize = 8;
        break;
    case ObjectKind::Picture:
        o.rect = QRectF(0, 0, 20, 25);
        o.field = field;
        break;
    case ObjectKind::Line:
        o.rect = QRectF(0, 0, 40, 0);
        break;
    case ObjectKind::Frame:
        o.rect = QRectF(0, 0, 40, 20);
        o.frame = FrameAll;
        break;
    }
    return o;
}

void ReportDesigner::insertInto(int band, ReportObject o)
{
    if (band < 0 || band >= t_.bands.size()) {
        info(this, QStringLiteral("报表中没有栏，请先添加一个栏！"));
        return;
    }
    const int index = int(t_.bands.at(band).objects.size());
    change(QStringLiteral("插入%1").arg(objectKindCaption(o.kind)),
           [band, o](ReportTemplate& t) { t.bands[band].objects.append(o); }, {{band, index}});
    view_->setFocus();
}

void ReportDesigner::insertObject(ObjectKind kind)
{
    QString field;
    if (kind == ObjectKind::Barcode || kind == ObjectKind::Picture)
        if (const QListWidgetItem* item = fieldList_->currentItem())
            field = item->text();
    ReportObject o = newObject(kind, field);
    const int band = targetBand();
    if (band >= 0 && kind != ObjectKind::Line)
        o.rect.setHeight(qMin(o.rect.height(), qMax(1.0, t_.bands.at(band).height)));
    insertInto(band, o);
}

void ReportDesigner::insertField(const QString& field)
{
    const int band = targetBand();
    ReportObject o = newObject(ObjectKind::Text, field);
    if (band >= 0)
        o.rect.setHeight(qMin(o.rect.height(), qMax(1.0, t_.bands.at(band).height)));
    insertInto(band, o);
}

void ReportDesigner::insertFieldAt(const QString& field, const QPointF& scenePos)
{
    const int band = bandAt(scenePos);
    if (band < 0) {
        insertField(field);
        return;
    }
    ReportObject o = newObject(ObjectKind::Text, field);
    const QPointF local = scenePos - bandOrigin(band);
    o.rect.moveTo(qMax(0.0, snapMm(local.x())), qMax(0.0, snapMm(local.y())));
    o.rect.setHeight(qMin(o.rect.height(), qMax(1.0, t_.bands.at(band).height - o.rect.top())));
    insertInto(band, o);
}

void ReportDesigner::deleteSelection()
{
    DesignSelection objects = selectedObjects();
    if (objects.isEmpty())
        return;
    // Later objects first, so the earlier indexes stay valid.
    std::sort(objects.begin(), objects.end(), [](const DesignPath& a, const DesignPath& b) {
        return a.band != b.band ? a.band > b.band : a.object > b.object;
    });
    change(QStringLiteral("删除对象"),
           [objects](ReportTemplate& t) {
               for (const DesignPath& p : objects)
                   t.bands[p.band].objects.removeAt(p.object);
           },
           {});
}

void ReportDesigner::addBand(BandKind kind)
{
    const int at = bandInsertIndex(t_, kind);
    if (at < 0) {
        info(this, QStringLiteral("报表中已经有“%1”栏！").arg(bandCaption(kind)));
        return;
    }
    ReportBand band;
    band.kind = kind;
    for (const BandDefault& d : bandDefaults)
        if (d.kind == kind)
            band.height = d.height;
    change(QStringLiteral("添加栏"), [at, band](ReportTemplate& t) { t.bands.insert(at, band); }, {{at, -1}});
}

void ReportDesigner::removeBand(int band)
{
    if (band < 0 || band >= t_.bands.size())
        return;
    const ReportBand& b = t_.bands.at(band);
    if (!b.objects.isEmpty()
        && !ask(this, QStringLiteral("确定要删除“%1”栏及其中的 %2 个对象吗？").arg(bandCaption(b.kind)).arg(b.objects.size())))
        return;
    change(QStringLiteral("删除栏"), [band](ReportTemplate& t) { t.bands.removeAt(band); }, {});
}

void ReportDesigner::setBandHeight(int band, double height)
{
    if (band < 0 || band >= t_.bands.size())
        return;
    const double h = roundMm(qMax(1.0, height));
    change(QStringLiteral("改变栏高度"), [band, h](ReportTemplate& t) { t.bands[band].height = h; }, selection_);
}

void ReportDesigner::setPage(double width, double height, bool landscape, double left, double top, double right,
                             double bottom)
{
    change(QStringLiteral("页面设置"),
           [=](ReportTemplate& t) {
               t.pageWidth = roundMm(width);
               t.pageHeight = roundMm(height);
               t.landscape = landscape;
               t.marginLeft = roundMm(left);
               t.marginTop = roundMm(top);
               t.marginRight = roundMm(right);
               t.marginBottom = roundMm(bottom);
           },
           selection_);
}

void ReportDesigner::commitItemGeometry()
{
    bool moved = false;
    ReportTemplate after = t_;
    for (DesignObjectItem* item : objectItems_) {
        const DesignPath p = item->path();
        QRectF& r = after.bands[p.band].objects[p.object].rect;
        const QRectF g = item->geometry();
        if (g != r) {
            moved = moved || g.size() == r.size();
            r = g;
        }
    }
    for (DesignBandItem* band : bandItems_)
        after.bands[band->index()].height = roundMm(band->pendingHeight());
    if (sameTemplate(after, t_))
        return;
    change(moved ? QStringLiteral("移动") : QStringLiteral("改变大小"), [after](ReportTemplate& t) { t = after; },
           selection_);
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
    auto mmSpin = [](const QString& name, double v, double min) {
        auto* s = new QDoubleSpinBox;
        s->setObjectName(name);
        s->setRange(min, 2000);
        s->setDecimals(1);
        s->setValue(v);
        return s;
    };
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
    auto matchPaper = [=] {
        int index = int(std::size(papers));
        for (int i = 0; i < int(std::size(papers)); ++i)
            if (std::abs(papers[i].width - w->value()) < 0.05 && std::abs(papers[i].height - h->value()) < 0.05)
                index = i;
        const QSignalBlocker block(paper);
        paper->setCurrentIndex(index);
    };
    matchPaper();
    connect(paper, &QComboBox::currentIndexChanged, &d, [=](int i) {
        if (i < 0 || i >= int(std::size(papers)))
            return;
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
        const bool landscape = orientation->currentIndex() == 1;
        const double pw = landscape ? h->value() : w->value();
        const double ph = landscape ? w->value() : h->value();
        if (pw <= ml->value() + mr->value() || ph <= mt->value() + mb->value()) {
            warn(&d, QStringLiteral("页边距太大，页面上没有可打印的区域！"));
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
    if (!w || !isAncestorOf(w))
        return;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
        spin->interpretText();
    else if (auto* box = qobject_cast<QAbstractSpinBox*>(w))
        box->interpretText();
    else if (auto* edit = qobject_cast<QLineEdit*>(w); edit && !qobject_cast<QComboBox*>(w->parentWidget()))
        emit edit->editingFinished();
}

void ReportDesigner::preview()
{
    commitPendingEdit();
    QString failure;
    PreparedReport report;
    try {
        Hourglass wait;
        ReportDataset data;
        if (hasRows_ && rows_.model)
            data = ReportDataset::fromModel(*rows_.model, rows_.fields);
        ReportTemplate t = t_;
        ReportValues values = rows_.values;
        if (!rows_.countPrefix.isEmpty())
            values.insert(QStringLiteral("Meo_hj"),
                          rows_.countPrefix + QString::number(data.rowCount()) + rows_.countSuffix);
        fillObjects(t, values);
        report = prepareReport(t, data);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty()) {
        error(this, failure, QStringLiteral("出错了"));
        return;
    }
    ReportPreview dialog(report, this);
    runModal(&dialog);
}

bool ReportDesigner::save()
{
    commitPendingEdit();
    QString err;
    if (!t_.save(path_, &err)) {
        error(this, QStringLiteral("报表文件“%1”无法保存：%2").arg(QFileInfo(path_).fileName(), err));
        return false;
    }
    undo_->setClean();
    updateTitle();
    return true;
}

bool ReportDesigner::confirmClose()
{
    commitPendingEdit();
    if (!isModified())
        return true;
    const QMessageBox::StandardButton b =
        showMessage(this, QStringLiteral("报表已修改，是否保存？"), QStringLiteral("提示"), QMessageBox::Question,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (b == QMessageBox::Yes)
        return save();
    return b == QMessageBox::No;
}

void ReportDesigner::closeEvent(QCloseEvent* e)
{
    if (!closing_ && !confirmClose()) {
        e->ignore();
        return;
    }
    closing_ = true;
    QDialog::closeEvent(e);
}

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
    ReportDesigner designer(reportPath(rows.templateName), parent);
    QString err;
    if (!designer.load(&err)) {
        error(parent, QStringLiteral("报表文件“%1”无法读取：%2").arg(reportFileName(rows.templateName), err));
        return false;
    }
    designer.setPreviewRows(rows);
    runModal(&designer);
    return true;
}

} // namespace zorvik

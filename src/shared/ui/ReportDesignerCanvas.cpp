/*
 * Shows a report template as a millimetre scene and turns mouse, keyboard and drop input into
 * designer edits. rebuildScene() computes the band tops and then creates band and object items,
 * which hold their own copies of the template's data and rely on those tops for placement. A drag
 * changes only the item; when the view has passed on the mouse release, commitItemGeometry()
 * compares the items with t_ and hands differences to change() as one edit. selection_ is the
 * reference for what is selected: select() copies it to the scene and tree, while syncing_ keeps
 * the resulting scene signals from starting another selection.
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

namespace {

// Screen pixels of a resize handle.
constexpr double handlePixels = 7.0;
// Ties the field list to the view: mimeData() stores the field name under this format as UTF-8,
// and the view's drag handlers accept nothing else, so both ends have to use the same constant.
const char* const fieldMime = "application/x-zorvik-field";
// Painted for every barcode object on the canvas in place of the object's own text.
const QString sampleBarcode = QStringLiteral("123456789012");

// The switch has no default, so a compiler can warn when a new BandKind is not handled; until then
// such a band is drawn light gray.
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

// Draws text in mm coordinates at a readable size, whatever the zoom.
void drawCaption(QPainter* p, const QRectF& r, const QString& text, double heightMm, int flags,
                 const QColor& colour = QColor(0x40, 0x40, 0x40), bool bold = false)
{
    p->save();
    // Pixel sizes of a font are whole numbers, so 2.6 mm would shrink to 2 in scene units. At a
    // tenth of the scale the same height becomes 26, and the rectangle is multiplied by 10 to
    // match.
    p->scale(0.1, 0.1);
    QFont f = p->font();
    f.setFamily(QStringLiteral("Noto Sans CJK SC"));
    // Callers derive the height from the object's box, which can be flat; Qt does not accept a
    // pixel size of zero, hence the minimum of 1.
    f.setPixelSize(qMax(1, int(heightMm * 10)));
    f.setBold(bold);
    p->setFont(f);
    p->setPen(colour);
    const QRectF scaled(r.x() * 10, r.y() * 10, r.width() * 10, r.height() * 10);
    p->drawText(scaled, flags, text);
    p->restore();
}

} // namespace

// Rounds the two corners rather than corner and size, so the width is the difference of two
// rounded edges. A line's negative width or height keeps its sign instead of being normalized.
QRectF roundedRect(const QRectF& r)
{
    return QRectF(QPointF(roundMm(r.left()), roundMm(r.top())), QPointF(roundMm(r.right()), roundMm(r.bottom())));
}


// ---- Scene items -----------------------------------------------------------

class DesignBandItem : public QGraphicsItem {
public:
    // Works on a copy of the band, so a drag leaves the template alone. Z value 0 keeps the stripe
    // above the page rectangles and below the objects, which use 1 and 2.
    DesignBandItem(ReportDesigner* d, int index, const ReportBand& band, double width)
        : d_(d), index_(index), band_(band), width_(width), height_(band.height)
    {
        setAcceptHoverEvents(true);
        setZValue(0);
    }

    int index() const { return index_; }
    // Equals the template's height until the lower edge is dragged; commitItemGeometry() reads it
    // from here.
    double pendingHeight() const { return height_; }
    void setCurrent(bool on)
    {
        current_ = on;
        update();
    }

    // The item's origin is the top of the caption bar, so the printable area starts at
    // captionHeight. The extra 1 mm leaves room for the dashed lower edge.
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
        // Uses height_ and not band_.height, so the caption follows the edge while it is being
        // dragged.
        QString caption = bandCaption(band_.kind) + QStringLiteral("  (%1 mm").arg(height_);
        if (band_.columns > 1)
            caption += QStringLiteral("，%1 列").arg(band_.columns);
        if (band_.rows > 0)
            caption += QStringLiteral("，每页 %1 行").arg(band_.rows);
        caption += u')';
        drawCaption(p, bar.adjusted(1, 0, -1, 0), caption, 3.0, Qt::AlignLeft | Qt::AlignVCenter,
                    QColor(0x30, 0x30, 0x30), current_);
        QPen edge(QColor(0x9a, 0xa8, 0xba));
        // A cosmetic pen is measured in device pixels. Without this, a width of 1 would mean 1 mm
        // and grow with the zoom.
        edge.setCosmetic(true);
        edge.setStyle(Qt::DashLine);
        p->setPen(edge);
        p->setBrush(Qt::NoBrush);
        p->drawLine(area.bottomLeft(), area.bottomRight());
        // Label sheets: the cells across the band.
        if (band_.columns > 1) {
            // A column width of zero or less means the columns share what the gaps leave: 190 mm
            // with 3 columns and a 5 mm gap gives (190 - 10) / 3 = 60 mm, with cells starting at
            // 0, 65 and 130.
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
        // The grab zone is 4 pixels either side of the edge but at least 0.8 mm: 1.33 mm at zoom
        // 3, and 0.8 mm from zoom 5 upwards.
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
        // Decided once at the press, so the resize goes on when the pointer leaves the edge zone.
        // A press elsewhere in the band only selects it.
        resizing_ = nearEdge(e->pos());
        d_->selectBand(index_);
        e->accept();
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override
    {
        if (!resizing_)
            return;
        // Height is measured from below the caption, so a pointer dragged above the area would
        // give a negative value; the band stops at 1 mm instead.
        const double h = qMax(1.0, snapMm(e->pos().y() - captionHeight));
        if (h != height_) {
            // Must come before height_ changes, because boundingRect() depends on it and the scene
            // has to note the old area first.
            prepareGeometryChange();
            height_ = h;
        }
    }
    // Ends the drag without touching the template; the view commits the new height after this
    // handler has run.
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
        // ItemSendsGeometryChanges is what makes Qt report position changes to itemChange(), where
        // dragged objects are snapped.
        setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
        setAcceptHoverEvents(true);
        // Frames lie under the other objects, so an object placed inside a frame can still be
        // clicked.
        setZValue(o.kind == ObjectKind::Frame ? 1 : 2);
        // bandOrigin() reads the band tops, so these must be computed before the item is created.
        // dragging_ is still false here, so a position off the 1 mm grid is kept as loaded.
        setPos(d->bandOrigin(path.band) + o.rect.topLeft());
    }

    DesignPath path() const { return path_; }
    bool isLine() const { return o_.kind == ObjectKind::Line; }
    // The rectangle within the band, as the template keeps it.
    QRectF geometry() const
    {
        // The band origin was added for the scene position and is taken off again; rounding
        // removes the floating-point residue of that round trip.
        return roundedRect(QRectF(pos() - d_->bandOrigin(path_.band), size_));
    }

    QRectF boundingRect() const override
    {
        // Handles are centred on the outline and stick out by half their size, so the box is
        // widened to cover them. Normalizing is needed because a line drawn upwards or leftwards
        // has a negative size.
        const double m = handleSize();
        return QRectF(QPointF(0, 0), size_).normalized().adjusted(-m, -m, m, m);
    }

    QPainterPath shape() const override
    {
        QPainterPath path;
        // A horizontal or vertical line has a rectangle without area and could hardly be hit, so
        // lines get a clickable margin of one handle size. Other objects use their exact box.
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
            // The item paints in its own coordinates, so the rectangle starts at 0,0 instead of
            // the place within the band. The prepared object points at this local copy, which
            // therefore has to live until renderPage() returns.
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
            // Converts device dots to scene millimetres: at 96 dpi, an inch of 96 dots becomes 96
            // * 25.4 / 96 = 25.4 units. The painter's device is asked for its dpi, since it may
            // differ between outputs.
            p->scale(25.4 / dpiX, 25.4 / dpiY);
            renderPage(*p, one, 0);
            p->restore();
        }
        // An empty text filled by the window shows its name.
        if (o_.kind == ObjectKind::Text && o_.text.isEmpty() && !o_.name.isEmpty())
            drawCaption(p, box.adjusted(0.5, 0, 0, 0), o_.name,
                        qMin(2.6, box.height() * 0.6), Qt::AlignLeft | Qt::AlignVCenter, QColor(0x99, 0x99, 0x99));
        // Objects without a border of their own get a dotted outline so their extent can be seen;
        // lines and frames already show theirs.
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
            // Snapping is relative to the band, not the scene: with a band origin at x 10.5 an
            // object can land on 13.5, which is 3 mm in the template, but not on 13 or 14.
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
        // Relies on the clockwise numbering of handles(): 1 and 5 are the middles of top and
        // bottom, 3 and 7 those of the sides, 0 and 4 one diagonal, 2 and 6 the other.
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
        // Handles react only on an object that is already selected, so the first click on an
        // unselected object selects or moves it and never resizes it.
        handle_ = (isSelected() && e->button() == Qt::LeftButton) ? handleAt(e->pos()) : -1;
        if (handle_ >= 0) {
            e->accept();
            return;
        }
        // Switches on the snapping in itemChange() for the moves the base class is about to make.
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
        // Starts from the item's present rectangle, so sides not belonging to the grabbed handle
        // stay where they are.
        QRectF g(pos() - origin, size_);
        // A line's ends move freely and may pass each other, which leaves a negative width or
        // height; that sign carries the line's direction.
        if (isLine()) {
            if (handle_ == 0)
                g.setTopLeft(s);
            else
                g.setBottomRight(s);
        } else {
            // Handles clockwise from the top-left corner.
            if (handle_ == 0 || handle_ == 6 || handle_ == 7)
                g.setLeft(qMin(s.x(), g.right() - 1));
            // The tests are independent because a corner moves two sides: handle 0 sets left and
            // top. Each side stops 1 mm before its opposite, so with the right side at 20 a
            // pointer at 25 puts the left side at 19.
            if (handle_ == 0 || handle_ == 1 || handle_ == 2)
                g.setTop(qMin(s.y(), g.bottom() - 1));
            if (handle_ == 2 || handle_ == 3 || handle_ == 4)
                g.setRight(qMax(s.x(), g.left() + 1));
            if (handle_ == 4 || handle_ == 5 || handle_ == 6)
                g.setBottom(qMax(s.y(), g.top() + 1));
        }
        prepareGeometryChange();
        size_ = g.size();
        // Keeps itemChange() from snapping the position again. An object whose left side is at 2.4
        // would otherwise shift when only its right side is dragged.
        dragging_ = false;
        setPos(origin + g.topLeft());
        update();
    }

    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override
    {
        // The base class saw no press for a resize, so it gets the release only when the object
        // was being moved.
        const bool resized = handle_ >= 0;
        handle_ = -1;
        if (!resized)
            QGraphicsItem::mouseReleaseEvent(e);
        dragging_ = false;
    }

private:
    // Keeps handles 7 pixels wide on screen: 2.33 mm at zoom 3, less when zoomed in. The lower
    // limit of 0.1 prevents a division by zero.
    double handleSize() const { return handlePixels / qMax(0.1, d_->zoom()); }
    // The order is relied on elsewhere: the index picks the sides to move and the cursor to show.
    // A line has just its start as 0 and its end as 1.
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
        // On small objects the handles overlap and the lowest index wins. Each one is 0.3 mm
        // larger on every side for the pointer than it is drawn.
        for (int i = 0; i < hs.size(); ++i)
            if (handleRect(hs.at(i)).adjusted(-0.3, -0.3, 0.3, 0.3).contains(pos))
                return i;
        return -1;
    }

    ReportDesigner* d_;
    DesignPath path_;
    ReportObject o_;
    QSizeF size_;
    // Index into handles() while resizing, otherwise -1.
    int handle_ = -1;
    bool dragging_ = false;
};

class DesignView : public QGraphicsView {
public:
    DesignView(QGraphicsScene* scene, ReportDesigner* d) : QGraphicsView(scene), d_(d)
    {
        setObjectName(QStringLiteral("DesignView"));
        setAcceptDrops(true);
        // The rubber band starts only where no item takes the press. Bands accept left clicks over
        // their whole stripe, so it has to begin outside them.
        setDragMode(QGraphicsView::RubberBandDrag);
        setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        setBackgroundBrush(QColor(0x8a, 0x93, 0x9e));
        setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // Arrow keys move the selection by 1 mm, or with Shift change its size, where left and up
        // shrink it. They do not reach the base class, which would scroll the view.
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
        // The base class delivers the release to the item first, which ends its drag. Committing
        // before that would apply the edit while the item is still in use by its mouse handling.
        QGraphicsView::mouseReleaseEvent(e);
        d_->commitItemGeometry();
    }
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        if (e->mimeData()->hasFormat(QLatin1String(fieldMime)))
            e->acceptProposedAction();
    }
    // Answered here without the base class, which would ask the scene; none of its items accept
    // drops, so the drag would be refused.
    void dragMoveEvent(QDragMoveEvent* e) override
    {
        if (e->mimeData()->hasFormat(QLatin1String(fieldMime)))
            e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override
    {
        // Comes back empty when the drag carries another format, and then the drop is left
        // unaccepted.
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
        // Qt's drag takes over this object. Only the first item is carried, and its name is added
        // as plain text so that ordinary text inputs can take it too.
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

// ---- The scene of the designer --------------------------------------------

void ReportDesigner::rebuildScene()
{
    // The former value is restored at the end rather than false, so a call made from an already
    // guarded section does not lift that guard.
    const bool was = syncing_;
    syncing_ = true;
    // Deletes the items, so both pointer lists are emptied straight after. syncing_ has to be set
    // by now, as the deletion can signal a selection change whose handler walks these lists.
    scene_->clear();
    objectItems_.clear();
    bandItems_.clear();
    bandTops_ = QVector<double>(t_.bands.size(), 0);

    const double printable = t_.paperWidth() - t_.marginLeft - t_.marginRight;
    double y = t_.marginTop;
    const QVector<int> order = bandsInPageOrder(t_);
    for (int i : order) {
        // Tops are stored by template index although they are added up in page order. With a top
        // margin of 10 and a first band 20 high, the areas start at 10 + captionHeight and 30 + 2
        // * captionHeight.
        bandTops_[i] = y + captionHeight;
        y += captionHeight + t_.bands.at(i).height;
    }
    // Captions take room that the printed page does not have, so the sheet grows when needed:
    // bands ending at 300 with a bottom margin of 10 give 310 on a 297 mm page.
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
    // Uses the real paper height, so the dashed frame still marks the true margins when the drawn
    // sheet is longer.
    auto* margins = scene_->addRect(QRectF(t_.marginLeft, t_.marginTop, printable,
                                           t_.paperHeight() - t_.marginTop - t_.marginBottom),
                                    marginPen, Qt::NoBrush);
    margins->setZValue(-10);

    for (int i : order) {
        auto* band = new DesignBandItem(this, i, t_.bands.at(i), printable);
        // bandTops_ holds the start of the area below the caption, while the item's origin is the
        // caption's top.
        band->setPos(t_.marginLeft, bandTops_.at(i) - captionHeight);
        band->setCurrent(selection_.contains(DesignPath{i, -1}));
        scene_->addItem(band);
        bandItems_ << band;
        const ReportBand& b = t_.bands.at(i);
        for (int k = 0; k < b.objects.size(); ++k) {
            // The path is a pair of indices into t_, so it stays right only while no band or
            // object is inserted or removed; after that the scene has to be rebuilt.
            auto* item = new DesignObjectItem(this, {i, k}, b.objects.at(k), t_);
            scene_->addItem(item);
            item->setSelected(selection_.contains(DesignPath{i, k}));
            objectItems_ << item;
        }
    }
    scene_->setSceneRect(QRectF(-10, -10, t_.paperWidth() + 20, pageHeight + 20));
    syncing_ = was;
}

void ReportDesigner::syncSceneSelection()
{
    const bool was = syncing_;
    // setSelected() makes the scene signal a change; the flag stops sceneSelectionChanged() from
    // taking a half-updated state for the user's choice.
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

void ReportDesigner::select(const DesignSelection& paths)
{
    selection_.clear();
    // Drops duplicates and paths that no longer exist, for instance after a deletion. In a band
    // with 2 objects, -1, 0 and 1 pass and 2 is dropped; -1 selects the band itself.
    for (const DesignPath& p : paths)
        if (p.band >= 0 && p.band < t_.bands.size() && p.object < t_.bands.at(p.band).objects.size()
            && !selection_.contains(p))
            selection_ << p;
    syncSceneSelection();
    const bool was = syncing_;
    syncing_ = true;
    // Tree entries are matched by the band index in UserRole and the object index in UserRole + 1,
    // so whoever fills the tree has to store both.
    QTreeWidgetItemIterator it(tree_);
    for (; *it; ++it)
        (*it)->setSelected(selection_.contains(
            DesignPath{(*it)->data(0, Qt::UserRole).toInt(), (*it)->data(0, Qt::UserRole + 1).toInt()}));
    syncing_ = was;
    showProperties();
    updateActions();
}

QPointF ReportDesigner::bandOrigin(int band) const
{
    // A band index without a computed top falls back to the top margin.
    return QPointF(t_.marginLeft, bandTops_.value(band, t_.marginTop));
}

int ReportDesigner::bandAt(const QPointF& scenePos) const
{
    for (int i = 0; i < t_.bands.size(); ++i) {
        const double top = bandTops_.value(i);
        // A band's stripe includes its caption and excludes its lower border, so a point on the
        // border belongs to the band below. The horizontal position does not matter; above the
        // first or below the last band the result is -1.
        if (scenePos.y() >= top - captionHeight && scenePos.y() < top + t_.bands.at(i).height)
            return i;
    }
    return -1;
}

void ReportDesigner::setZoom(double pixelsPerMm)
{
    zoom_ = pixelsPerMm;
    // One scene unit is 1 mm, so the factor is applied directly: at 3, a stripe 190 mm wide covers
    // 570 pixels.
    view_->setTransform(QTransform::fromScale(pixelsPerMm, pixelsPerMm));
    scene_->update();
}

void ReportDesigner::commitItemGeometry()
{
    bool moved = false;
    // Collects all changes in a copy, so several objects dragged together end up in a single undo
    // step and t_ stays unchanged until change() applies it.
    ReportTemplate after = t_;
    for (DesignObjectItem* item : objectItems_) {
        const DesignPath p = item->path();
        QRectF& r = after.bands[p.band].objects[p.object].rect;
        const QRectF g = item->geometry();
        if (g != r) {
            // One changed object that kept its size is enough to name the step a move; otherwise
            // it counts as a resize.
            moved = moved || g.size() == r.size();
            r = g;
        }
    }
    for (DesignBandItem* band : bandItems_)
        after.bands[band->index()].height = roundMm(band->pendingHeight());
    // Every mouse release in the view comes through here, plain clicks included; without this
    // check each click would add an empty undo step.
    if (sameTemplate(after, t_))
        return;
    // The edit carries its own copy of the finished template and replaces the whole of it. No
    // objects are added or removed, so the current selection's indices remain valid afterwards.
    change(moved ? QStringLiteral("移动") : QStringLiteral("改变大小"), [after](ReportTemplate& t) { t = after; },
           selection_);
}

// DesignView is defined in this source alone, so other code creates it through this function. It
// is built without a parent, which the caller has to provide, or else delete the view itself.
QGraphicsView* newDesignView(QGraphicsScene* scene, ReportDesigner* d) { return new DesignView(scene, d); }

QListWidget* newFieldList() { return new FieldList; }

} // namespace zorvik

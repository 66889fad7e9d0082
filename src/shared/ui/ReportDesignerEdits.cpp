/*
 * Turns edits of the report into undoable steps. An edit is written as a function on a
 * ReportTemplate and handed to change(), which runs it on a copy of t_ and, if the result differs,
 * pushes a DesignCommand holding both whole templates and both selections. Pushing runs redo(), so
 * a new edit reaches the designer through applyTemplate, the same way undo does. A selection is a
 * list of band and object indexes that fit one state of the template, which is why the two are
 * stored and restored together.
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

// One undoable change: the template and the selection before and after.
class DesignCommand : public QUndoCommand {
public:
    // The templates and selections are taken by value, so the command keeps its own copies and
    // later edits of the designer can't alter them.
    DesignCommand(ReportDesigner* d, const QString& text, ReportTemplate before, DesignSelection selBefore,
                  ReportTemplate after, DesignSelection selAfter)
        : QUndoCommand(text), d_(d), before_(std::move(before)), after_(std::move(after)),
          selBefore_(std::move(selBefore)), selAfter_(std::move(selAfter))
    {
    }
    void undo() override { d_->applyTemplate(before_, selBefore_); }
    void redo() override { d_->applyTemplate(after_, selAfter_); }

private:
    // Not owned: the designer must outlive the command, since undo and redo call into it.
    ReportDesigner* d_;
    ReportTemplate before_, after_;
    DesignSelection selBefore_, selAfter_;
};

// ---- Edits -----------------------------------------------------------------

void ReportDesigner::change(const QString& text, const std::function<void(ReportTemplate&)>& edit,
                            const DesignSelection& selectionAfter)
{
    // The edit works on a copy, because t_ is still needed as the "before" state for the
    // comparison and for the command.
    ReportTemplate after = t_;
    edit(after);
    if (sameTemplate(after, t_)) {
        // Nothing changed (a drag that came back to its place): show the model again.
        applyTemplate(t_, selectionAfter);
        return;
    }
    // QUndoStack::push calls redo() at once, and that is what puts the new template in place;
    // assigning t_ here as well would be redundant. It also drops steps that had been undone and
    // not redone.
    undo_->push(new DesignCommand(this, text, t_, selection_, after, selectionAfter));
}

void ReportDesigner::editSelected(const std::function<void(ReportObject&)>& edit)
{
    // Needs exactly one selected path, and that path must be an object: a negative object index
    // stands for the band itself. Otherwise the call does nothing.
    if (selection_.size() != 1 || selection_.first().object < 0)
        return;
    const DesignPath p = selection_.first();
    change(QStringLiteral("修改属性"), [p, edit](ReportTemplate& t) { edit(t.bands[p.band].objects[p.object]); },
           selection_);
}

// The counterpart of editSelected for a single selected band; the two conditions exclude each
// other, so one selection can never serve both.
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

// Applies the edit to all selected objects within one change(), so a group is undone in a single
// step. Bands in the selection are skipped, and with no object selected no step is made.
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
    // The rounding is applied to the moved rectangle, so the template stores rounded positions and
    // not the raw sum.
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
    // The name is unique only against the current t_, so the object should be inserted before
    // another one is made.
    o.name = uniqueObjectName(t_, kind);
    switch (kind) {
    case ObjectKind::Text:
        o.rect = QRectF(0, 0, 30, 6);
        // A text object keeps its field as an expression in text, while barcodes and pictures keep
        // the plain field name in field.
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
        // Height 0 makes the new line horizontal.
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
    // Callers may pass a negative band when there is no target; the message for that case is given
    // here, so they only have to avoid reading the band's height.
    if (band < 0 || band >= t_.bands.size()) {
        info(this, QStringLiteral("报表中没有栏，请先添加一个栏！"));
        return;
    }
    // The size before the append is the index the new object will get: with 2 objects present it
    // becomes 2, and that path is selected afterwards.
    const int index = int(t_.bands.at(band).objects.size());
    change(QStringLiteral("插入%1").arg(objectKindCaption(o.kind)),
           [band, o](ReportTemplate& t) { t.bands[band].objects.append(o); }, {{band, index}});
    // Gives the page view the keyboard, so the arrow keys can move the new object straight away.
    view_->setFocus();
}

void ReportDesigner::insertObject(ObjectKind kind)
{
    QString field;
    // The field list's current item counts only for barcodes and pictures; a text inserted this
    // way gets the placeholder text.
    if (kind == ObjectKind::Barcode || kind == ObjectKind::Picture)
        if (const QListWidgetItem* item = fieldList_->currentItem())
            field = item->text();
    ReportObject o = newObject(kind, field);
    const int band = targetBand();
    // Fits the object to the band: a barcode 15 high put into a band of 6 becomes 6, but never
    // less than 1. A line already has height 0.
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
    // A drop outside the bands still inserts the field, into the target band at its default place.
    if (band < 0) {
        insertField(field);
        return;
    }
    ReportObject o = newObject(ObjectKind::Text, field);
    const QPointF local = scenePos - bandOrigin(band);
    // The drop point is relative to the band's origin; negative results are raised to 0, so the
    // object doesn't start left of or above the band.
    o.rect.moveTo(qMax(0.0, snapMm(local.x())), qMax(0.0, snapMm(local.y())));
    // Must follow moveTo, as it uses the new top: a text 6 high dropped at 8 in a band of 10 is
    // cut to 2, and at 10 it keeps the minimum of 1.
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
        // With objects 1 and 3 of a band selected, 3 is removed first; removing 1 first would
        // shift the old 3 to index 2. Bands are sorted downwards too, though removing objects
        // doesn't move them.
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
    // A negative index means the kind can't be added again.
    const int at = bandInsertIndex(t_, kind);
    if (at < 0) {
        info(this, QStringLiteral("报表中已经有“%1”栏！").arg(bandCaption(kind)));
        return;
    }
    ReportBand band;
    band.kind = kind;
    // A kind missing from the table would keep the height a new ReportBand starts with.
    for (const BandDefault& d : bandDefaults)
        if (d.kind == kind)
            band.height = d.height;
    // The object index -1 selects the new band itself.
    change(QStringLiteral("添加栏"), [at, band](ReportTemplate& t) { t.bands.insert(at, band); }, {{at, -1}});
}

void ReportDesigner::removeBand(int band)
{
    if (band < 0 || band >= t_.bands.size())
        return;
    const ReportBand& b = t_.bands.at(band);
    // An empty band is removed without asking; undo brings back either kind with its contents.
    if (!b.objects.isEmpty()
        && !ask(this, QStringLiteral("确定要删除“%1”栏及其中的 %2 个对象吗？").arg(bandCaption(b.kind)).arg(b.objects.size())))
        return;
    change(QStringLiteral("删除栏"), [band](ReportTemplate& t) { t.bands.removeAt(band); }, {});
}

void ReportDesigner::setBandHeight(int band, double height)
{
    if (band < 0 || band >= t_.bands.size())
        return;
    // A band is at least 1 mm high. Its objects are neither moved nor resized to fit.
    const double h = roundMm(qMax(1.0, height));
    change(QStringLiteral("改变栏高度"), [band, h](ReportTemplate& t) { t.bands[band].height = h; }, selection_);
}

void ReportDesigner::setPage(double width, double height, bool landscape, double left, double top, double right,
                             double bottom)
{
    // All page values go into one change(), so they are undone together. No index shifts, so the
    // selection can stay as it is.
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

} // namespace zorvik

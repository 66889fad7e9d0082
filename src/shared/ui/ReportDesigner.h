#pragma once

#include "shared/report/ReportTemplate.h"
#include "shared/ui/ReportPrinting.h"

#include <QDialog>
#include <QPointF>
#include <QVector>
#include <functional>

class QAction;
class QComboBox;
class QGraphicsScene;
class QGraphicsView;
class QListWidget;
class QMenu;
class QTreeWidget;
class QUndoStack;
class QWidget;

namespace zorvik {

class DesignObjectItem;
class DesignBandItem;

// Where an object stands in the template: t.bands[band].objects[object];
// object -1 is the band itself.
struct DesignPath {
    int band = -1;
    int object = -1;
    bool operator==(const DesignPath& o) const { return band == o.band && object == o.object; }
};
using DesignSelection = QVector<DesignPath>;

// The report designer: a template file drawn to scale with its bands as
// stripes, its objects placed with the mouse (1 mm grid) or the keyboard,
// edited in the property panel, previewed over the calling window's rows and
// saved back to the same file. Every change is one step of the undo stack.
class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    explicit ReportDesigner(const QString& path, QWidget* parent = nullptr);
    ~ReportDesigner() override;

    // Reads the file; false with *error when it cannot be read.
    bool load(QString* error);
    // The rows the preview prints and the fields the field list offers: the
    // same request the window's print action makes.
    void setPreviewRows(const PrintRequest& rows);

    const QString& path() const { return path_; }
    const ReportTemplate& currentTemplate() const { return t_; }
    QUndoStack* undoStack() const { return undo_; }
    bool isModified() const;
    QStringList fieldNames() const { return fields_; }

    // Selection.
    DesignSelection selection() const { return selection_; }
    void select(const DesignSelection& paths);
    void selectObject(int band, int object) { select({{band, object}}); }
    void selectBand(int band) { select({{band, -1}}); }
    // Index in t.bands of the band new objects go into.
    int targetBand() const;
    // Finds the object named so; {-1,-1} when none.
    DesignPath findObject(const QString& name) const;

    // Edits, each one undo step. Lengths in mm.
    void change(const QString& text, const std::function<void(ReportTemplate&)>& edit,
                const DesignSelection& selectionAfter);
    void moveSelection(double dx, double dy);
    void resizeSelection(double dw, double dh);
    void insertObject(ObjectKind kind);
    // A text object showing the field, in the band under the scene point or
    // else in the target band.
    void insertField(const QString& field);
    void insertFieldAt(const QString& field, const QPointF& scenePos);
    void deleteSelection();
    void addBand(BandKind kind);
    void removeBand(int band);
    void setBandHeight(int band, double height);
    void setPage(double width, double height, bool landscape, double left, double top, double right, double bottom);

    // The mouse finished moving or resizing items: their geometry becomes
    // one undo step.
    void commitItemGeometry();

    // Scene geometry (mm): where band i's area starts.
    QPointF bandOrigin(int band) const;
    int bandAt(const QPointF& scenePos) const;
    double zoom() const { return zoom_; }
    void setZoom(double pixelsPerMm);

public slots:
    bool save();
    void preview();
    void pageSetup();

signals:
    void templateChanged();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    friend class DesignCommand;
    void buildUi();
    void buildProperties(QWidget* panel);
    void applyTemplate(const ReportTemplate& t, const DesignSelection& sel);
    void rebuildScene();
    void rebuildTree();
    void showProperties();
    void syncSceneSelection();
    void sceneSelectionChanged();
    void treeSelectionChanged();
    void updateTitle();
    void updateActions();
    bool confirmClose();
    void commitPendingEdit();
    ReportObject newObject(ObjectKind kind, const QString& field) const;
    void insertInto(int band, ReportObject o);
    void editSelected(const std::function<void(ReportObject&)>& edit);
    DesignSelection selectedObjects() const;
    void editObjects(const QString& text, const std::function<void(ReportObject&)>& edit);
    void editSelectedBand(const std::function<void(ReportBand&)>& edit);

    QString path_;
    ReportTemplate t_;
    DesignSelection selection_;
    QUndoStack* undo_ = nullptr;
    PrintRequest rows_;
    bool hasRows_ = false;
    QStringList fields_;
    QVector<DesignObjectItem*> objectItems_;
    QVector<DesignBandItem*> bandItems_;
    QVector<double> bandTops_; // per t.bands index
    double zoom_ = 3.0;
    bool syncing_ = false;
    bool closing_ = false;

    QGraphicsScene* scene_ = nullptr;
    QGraphicsView* view_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QListWidget* fieldList_ = nullptr;
    QWidget* objectProps_ = nullptr;
    QWidget* bandProps_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QMenu* bandMenu_ = nullptr;
    QAction* deleteAction_ = nullptr;
    QAction* removeBandAction_ = nullptr;
    // Shows the selected object or band in the panel's widgets.
    QVector<std::function<void()>> refreshers_;
};

// The design action of a printing window: the template file must exist
// (else the missing-file message, before anything else), then the operator
// must hold the window's design right; the template opens in the designer,
// whose preview prints the rows of the request. True when the designer was
// shown.
bool designReport(QWidget* parent, const PrintRequest& rows, const QString& right);

} // namespace zorvik

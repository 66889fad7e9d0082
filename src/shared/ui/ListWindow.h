#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

class QGroupBox;
class QTreeWidget;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;

namespace zorvik {

class CategoryTree;
class QueryModel;
class DataGrid;

// What makes one list window: its names, its grid kind and whether it has a
// category tree.
struct ListWindowSpec {
    QString name;            // objectName, e.g. "Tfrmbookmanage"
    QString caption;         // window title
    QString kind;            // fieldshow table name of its grid
    QStringList leftOut;     // fields of the kind the window does not show
    QString groupCaption;    // frame around toolbar and grid
    QString redHint;         // red label above the grid, may be empty
    QString gridHint;
    QString treeRoot;        // empty: no category tree
    QString treeWidthColumn; // zvset column of the tree's width
    bool treeWidthMenu = true; // "保存该导航栏的宽度"; without it the width is only read
    int minWidth = 0;
    bool gridMenu = true;    // "设置表格列显示" and "保存表格的属性"
    QueryModel* model = nullptr; // the data module's grid query, or none: the grid's own
    // A tree of the window's own in place of the category tree.
    std::function<QTreeWidget*(QWidget* parent)> makeTree;
};

// The frame of every list window: category tree with its width menu, a frame
// with the toolbar and the data grid, the grid's column menu, the minimum
// width and Esc to close. A window adds its buttons and handlers.
class ListWindow : public QDialog {
    Q_OBJECT
public:
    ListWindow(const ListWindowSpec& spec, QWidget* parent = nullptr);

    DataGrid* grid() const { return grid_; }
    CategoryTree* tree() const;
    QTreeWidget* treeWidget() const { return tree_; }
    QToolBar* toolBar() const { return toolBar_; }
    QSplitter* splitter() const { return splitter_; }
    const ListWindowSpec& spec() const { return spec_; }

    // Lays the grid out from its column settings (also run by the column editor).
    virtual void applyColumns();
    int treeWidth() const;

public slots:
    void Pop_Grid_FieldViewClick();
    void Pop_Grid_SaveClick();
    void pop_savetreeviewwidthClick();

protected:
    QToolButton* addButton(const QString& name, const QString& caption, const std::function<void()>& handler,
                           const QString& hint = QString());
    // A button whose click opens a menu.
    QToolButton* addMenuButton(const QString& name, const QString& caption, QMenu* menu);
    void addSeparator();
    // The tree's width from the settings row.
    void applyTreeWidth();
    // False, with the message (title "提示"), when the grid holds no rows.
    bool requireRows(const QString& message);
    // For an action on the current or the selected records: as requireRows,
    // and false too, saying so, when no record is chosen (a reload lost it).
    bool requireRecord(const QString& message);

    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    ListWindowSpec spec_;
    QTreeWidget* tree_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QGroupBox* group_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    DataGrid* grid_ = nullptr;
};

} // namespace zorvik

#pragma once

#include "shared/Categories.h"
#include "shared/ui/DataGrid.h"
#include "shared/ui/ListWindow.h"

#include <QMap>
#include <QRect>
#include <QStringList>
#include <cstdint>
#include <functional>

class QTreeWidgetItem;

namespace zorvik {

class BrowseWindow;

// One read-only browse window over the data module's grid query: its fixed
// statement, red rule, footer, tree, search, print and export texts, design
// right and buttons. Every browse of the queries is a definition of this.
struct BrowseSpec {
    ListWindowSpec list;       // names, captions, fieldshow kind, tree
    QString select;            // "select ... from ..." (joins may follow in where)
    QString joins;             // conditions always joined with " and ", e.g. the loan joins
    // The same from part selecting only the footer's fields, for its totals
    // (empty: the statement itself).
    QString totalsSelect;
    QString orderBy = QStringLiteral("id");
    QString keyColumn = QStringLiteral("id"); // the order's unique key, for deep pages
    // The fixed statement's own condition and parameters (the one-item mode).
    std::function<ItemFilter()> fixedFilter;
    uint8_t* oneItem = nullptr; // set to 0 by refresh
    // Parameters of select and joins (today's date, a rate), taken anew each
    // time the list is opened.
    std::function<QVariantMap()> params;

    // Columns fixed in code in place of the list's fieldshow kind.
    QVector<DataGrid::FixedColumn> fixedColumns;

    QString statusField;       // red when it differs from normalStatus; empty: none
    QString normalStatus;
    QStringList moneyFields;
    QStringList checkFields;   // shown as check boxes
    QVector<DataGrid::FooterSum> sums;
    // Fields that show without scrolling when the list opens: columns laid
    // out wider than the grid make the window grow within its screen, then the
    // widest other columns give up width (in the view only: the settings keep
    // their widths).
    QStringList keepInView;

    QString subject;           // "图书" in the export and print messages
    QString exportMessage;     // empty: "表格内没有要导出到EXCEL的" + subject + "数据！"
    QString printMessage;      // empty: "表格内没有要打印的" + subject + "数据！"
    QString printTitle;        // Meo_title of the print, when given
    QString templateName;      // "book" (report/book.fr3)
    QString countPrefix;       // Meo_hj prefix
    QString designRight;       // empty: no design button

    // The toolbar in order: button names, "|" a separator. The frame's own
    // buttons are TBtnSearch, TBtnRefresh, TBtnExcel, TBtnPrint, TBtnDesiger
    // and TBtnClose; any other name is one of `extra`.
    QStringList toolbar;
    struct Button {
        QString caption;
        std::function<void(BrowseWindow&)> click;
    };
    QMap<QString, Button> extra;

    // Opens the search dialog (which rewrites the grid query itself).
    std::function<void(BrowseWindow&)> search;
    // The tree's fill on show and its filter on a click; a filter that lists
    // nothing (false) leaves the grid empty.
    std::function<void(BrowseWindow&)> fillTree;
    std::function<bool(BrowseWindow&, QTreeWidgetItem*, ItemFilter*)> treeFilter;
};

class BrowseWindow : public ListWindow {
    Q_OBJECT
public:
    explicit BrowseWindow(const BrowseSpec& spec, QWidget* parent = nullptr);

    const BrowseSpec& browse() const { return spec_; }
    void applyColumns() override;
    // The screen area the window grows within (empty: its screen's available
    // geometry).
    static void setScreenArea(const QRect& area);
    // The statement of the list with an extra condition (empty: the fixed
    // statement's own): the extra condition first, then the joins.
    QString statement(const QString& where) const;

public slots:
    void FormShow();
    void TreeView1Change(QTreeWidgetItem* node);
    void TBtnSearchClick();
    void TBtnRefreshClick();
    void TBtnExcelClick();
    void TBtnPrintClick();
    void TBtnDesigerClick();
    void TBtnCloseClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // Closes and reopens the grid query on the statement; errors are shown.
    void open(const QString& where, const QVariantMap& params);
    // Brings the keepInView columns into the grid's viewport.
    void keepColumnsInView();

    bool grown_ = false;

    BrowseSpec spec_;
};

} // namespace zorvik

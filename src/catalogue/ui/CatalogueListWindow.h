#pragma once

#include "catalogue/ItemOperations.h"
#include "catalogue/ui/CatalogueKind.h"
#include "shared/ui/ListWindow.h"
#include "shared/ui/ReportPrinting.h"

#include <optional>

class QTreeWidgetItem;

namespace zorvik {

// The list window of a catalogue kind: category tree, the grid of items and
// the actions on them. Books and periodicals are definitions of it.
class CatalogueListWindow : public ListWindow {
    Q_OBJECT
public:
    CatalogueListWindow(const CatalogueKind& kind, QWidget* parent = nullptr);
    ~CatalogueListWindow() override;

    const CatalogueKind& kind() const { return kind_; }

    // The show routine (also run by the refresh and after an import).
    void FormShow();

    ListedItem listed(int row) const;
    QString zhuxiaoCaption() const;
    // The class number and category the editor gets preset on adding: those
    // of the selected node below the root; false for the root.
    bool categoryPreset(QString* code, QString* name) const;

public slots:
    void TreeView1Change(QTreeWidgetItem* node);
    void TBtnAddClick();
    void TBtnModifyClick();
    void TBtnDeleteClick();
    void TBtnZhuxiaoClick();
    void TBtnSearchClick();
    void TBtnRefreshClick();
    void TBtnViewLentInfoClick();
    void TBtnExcelClick();
    void TBtnInExcelClick();
    void TBtnCloseClick();
    void Pop_PrintAllClick();
    void Pop_ReportSjClick();
    void pop_barcode_printallClick();
    void pop_barcode_printselectClick();
    void pop_barcode_allClick(int style);    // "打印所有书标", styles 1 to 3
    void pop_barcode_selectClick(int style); // "打印选定行的书标", styles 1 to 3
    void pop_barcode_designerClick();
    void pop_barcode_designerStyleClick(int style);
    void DBGridEh1CellClick();
    void DBGridEh1DblClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void FormClose();
    void updateZhuxiaoCaption();
    void cancelWithdrawal();
    void withdrawSelected();
    void reopen(const QString& where, const QVariantMap& params);
    void refreshList();
    QString itemText(const ListedItem& it) const;

    // Where the windows and helpers of other tasks are reached; until they
    // are installed each says so.
    void openEditor();                     // after the kind's add mode is set
    void openSearch();                     // after the kind's search target is set
    void openImport();
    void openLoanBrowse();                 // after HandoverKey and the one-item flag
    void exportGrid();
    void printReport(const QString& templateName, bool selectedRows);
    void designReport(const QString& templateName, const QString& right);
    std::optional<PrintRequest> printRequest(const QString& templateName, bool selectedRows);
    void notInstalled();

    const CatalogueKind& kind_;
    QToolButton* TBtnZhuxiao = nullptr;
};

} // namespace zorvik

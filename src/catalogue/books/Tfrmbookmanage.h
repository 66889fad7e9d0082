#pragma once

#include "shared/ui/ReportPrinting.h"

#include "catalogue/ItemOperations.h"
#include "shared/ui/ListWindow.h"

#include <optional>

class QTreeWidgetItem;

namespace zorvik {

// The book list: category tree, the grid of books and the actions on them.
class Tfrmbookmanage : public ListWindow {
    Q_OBJECT
public:
    explicit Tfrmbookmanage(QWidget* parent = nullptr);
    ~Tfrmbookmanage() override;

    // The one open instance, for the dialogs that act on the list.
    static Tfrmbookmanage* instance();

    // The show routine (also run by the refresh and after an import).
    void FormShow();

    ListedItem listedBook(int row) const;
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
    void Pop_PrintAllBookClick();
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
    void refreshList(int row = -1);

    // Where the windows and helpers of other tasks are reached; until they
    // are installed each says so.
    void openBookEditor();                 // Tfrmbookmanage_add, after BookAddMode is set
    void openBookSearch();                 // Tfrmbookmanage_search, after BookSearchForManage is set
    void openBookImport();                 // Tfrmbookmanage_in_excel
    void openLoanBrowse();                 // Tfrmviewalllentbook, after HandoverKey and LentBookOneItem
    void exportGrid();                     // grid export to Excel
    void printReport(const QString& templateName, bool selectedRows);
    void designReport(const QString& templateName, const QString& right);
    std::optional<PrintRequest> printRequest(const QString& templateName, bool selectedRows);
    void notInstalled();

    QToolButton* TBtnZhuxiao = nullptr;
};

} // namespace zorvik

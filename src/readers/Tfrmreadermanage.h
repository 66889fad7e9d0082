#pragma once

#include "readers/Readers.h"
#include "shared/ui/ListWindow.h"
#include "shared/ui/ReportPrinting.h"

#include <optional>

class QTreeWidgetItem;

namespace zorvik {

class ReaderTree;

// "读者资料管理": the reader tree, the grid of readers and the actions on them.
class Tfrmreadermanage : public ListWindow {
    Q_OBJECT
public:
    explicit Tfrmreadermanage(QWidget* parent = nullptr);
    ~Tfrmreadermanage() override;

    // The one open instance, for the column editor and the import.
    static Tfrmreadermanage* instance();

    ReaderTree* readerTree() const;
    // The opening (also the refresh and the import's follow-up).
    void FormShow();
    void BuildReaderTree();
    void ApplyReaderColumns() { applyColumns(); }

public slots:
    void TreeView1Change(QTreeWidgetItem* node);
    void TBtnAddClick();
    void TBtnModifyClick();
    void TBtnDeleteClick();
    void TBtnSearchClick();
    void TBtnRefreshClick();
    void TBtnViewReaderLentInfoClick();
    void TBtnExcelClick();
    void TBtnInExcelClick();
    void TBtnCloseClick();
    void Pop_PrintAllReaderClick();
    void N2Click();
    void pop_barcode_printselectClick();
    void pop_barcode_printallClick();
    void pop_jsz_printselectClick();
    void pop_jsz_printallClick();
    void pop_barcode_designerClick();
    void pop_jsz_designerClick();
    void Pop_YajinClick();
    void Pop_ZhuangtaiClick();
    void Pop_FK_InfoClick();
    void DBGridEh1DblClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    ListedReader listedReader(int row) const;
    std::optional<PrintRequest> printRequest(const QString& templateName, bool selectedRows);
    void print(const QString& templateName, bool selectedRows);
    void design(const QString& templateName, const QString& right);
    bool requireOpenRows(const QString& message);
};

} // namespace zorvik

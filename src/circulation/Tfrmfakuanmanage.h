#pragma once

#include "shared/ui/ListWindow.h"

class QTreeWidgetItem;

namespace zorvik {

// "罚款管理": the fixed filter tree, the grid of fines with their readers and
// the actions on them.
class Tfrmfakuanmanage : public ListWindow {
    Q_OBJECT
public:
    explicit Tfrmfakuanmanage(QWidget* parent = nullptr);
    ~Tfrmfakuanmanage() override;

    // The one open instance, for the column editor.
    static Tfrmfakuanmanage* instance();

    // The opening (also the refresh).
    void FormShow();
    void BuildFakuanTree();
    void ApplyFakuanColumns() { applyColumns(); }

public slots:
    void TreeView1Change(QTreeWidgetItem* node);
    void TBtnFakuanClick();
    void TBtnDeleteClick();
    void TBtnExcelClick();
    void TBtnSearchClick();
    void TBtnRefreshClick();
    void TBtnPrintClick();
    void TBtnReportDesigeClick();
    void TBtnCloseClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void openList(const QString& where, const QVariantMap& params);
};

} // namespace zorvik

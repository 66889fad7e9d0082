#pragma once

#include "shared/ui/ListWindow.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidgetItem;

namespace zorvik {

class IcCardReader;
class ReaderTree;

// "读者查询系统": every reader, filtered by the tree or searched, in the grid
// over DM->FDQuery7. "确定(&O)" or a double click writes the current reader
// into the caller whose ReaderSelectFor flag is set (ReaderPanel.h); closing
// clears the twelve flags and closes the card reader.
class Tfrmreadersearch_select : public ListWindow {
    Q_OBJECT
public:
    explicit Tfrmreadersearch_select(QWidget* parent = nullptr);

    ReaderTree* readerTree() const;
    QLineEdit* Edtdzbh;
    QLineEdit* Edtdzxm;
    QLineEdit* Edtlxdh;
    QComboBox* Cmbdwbm;
    QCheckBox* CheckBox1;
    QPushButton* BtnSearch;
    QPushButton* BtnSure;
    QPushButton* BtnClose;

    void FormShow();
    void TreeView1Change(QTreeWidgetItem* node);
    void BtnSearchClick();
    void BtnSureClick();
    void Pop_refreshClick();
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    IcCardReader* card_ = nullptr;
};

} // namespace zorvik

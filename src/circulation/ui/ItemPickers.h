#pragma once

#include "circulation/Lending.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace zorvik {

class DataGrid;

// The loss path of the pickers: with the kind's loss flag at 1 a chosen row
// goes to this handler (the loss form registers one), with no status test;
// the picker then closes. The handler gets the picker as message parent.
using LossPick = std::function<void(const LendItem& item, QWidget* picker)>;
void setLossPick(const LendingKind& kind, LossPick handler);

// The searchable grid of every item of the kind over DM->FDQuery7.
class ItemSearchGrid : public QDialog {
    Q_OBJECT
public:
    ItemSearchGrid(const LendingKind& kind, QWidget* parent = nullptr);

    QComboBox* Cmbtiaojian;
    QWidget* Panel1;
    QWidget* Panel3;
    QWidget* Panel4;
    QComboBox* Cmbbijiao;
    QLineEdit* Edtsearch_str;
    QComboBox* Cmbjg;
    QLineEdit* Edtjg;
    QDateEdit* DT1;
    QDateEdit* DT2;
    QPushButton* BtnSearch;
    QPushButton* BtnChoice;
    QPushButton* BtnClose;
    DataGrid* DBGridEh1;

    void FormShow();
    void CmbtiaojianChange();
    void BtnSearchClick();
    void BtnChoiceClick();
    void Pop_refreshClick();
    bool EdtjgExit(); // false when the text was refused
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void listAll();
    LendItem currentItem() const;

    const LendingKind& kind_;
};

// The short list of the items a typed key matched, handed over by the lookup.
class ItemPickList : public QDialog {
    Q_OBJECT
public:
    ItemPickList(const LendingKind& kind, const QVector<LendItem>& rows, QWidget* parent = nullptr);

    QTreeWidget* LV1;

    void FormShow();
    void LV1DblClick();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    const LendingKind& kind_;
    QVector<LendItem> rows_;
};

} // namespace zorvik

#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidgetItem;

namespace zorvik {

class CategoryTree;

// An editor that takes a picked category (the book and periodical editors).
// An editor registers itself while it is open; the category window writes
// into the one its select-mode flag names.
class CategoryPickTarget {
public:
    virtual ~CategoryPickTarget() = default;
    virtual void categoryPicked(const QString& code, const QString& name) = 0;
};
// Set by the book editor (BooklbForBookEdit) and the periodical editor
// (BooklbForQikanEdit) while they are open; nullptr otherwise.
CategoryPickTarget*& bookEditorCategoryTarget();
CategoryPickTarget*& qikanEditorCategoryTarget();

// The category editor: adds, renames and deletes nodes of booklb; opened from
// an item editor it picks a node for it.
class Tfrmsetbooklb : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmsetbooklb(QWidget* parent = nullptr);
    ~Tfrmsetbooklb() override;

    CategoryTree* TreeView1;
    QToolButton* TBtnAdd;
    QToolButton* TBtnModify;
    QToolButton* TBtnDelete;
    QToolButton* TBtnSelect;
    QToolButton* TBtnClose;

public slots:
    void FormShow();
    void TBtnAddClick();
    void TBtnModifyClick();
    void TBtnDeleteClick();
    void TBtnSelectClick();
    void TBtnCloseClick();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    // The selected node when the table has rows and it is not the root;
    // otherwise the message and nullptr.
    QTreeWidgetItem* nodeBelowRoot(const QString& emptyMessage, const QString& rootMessage);
};

// Adds nodes under a node (BooklbAddMode 1) or renames one (0).
class Tfrmsetbooklb_add : public QDialog {
    Q_OBJECT
public:
    Tfrmsetbooklb_add(CategoryTree* tree, QTreeWidgetItem* node, QWidget* parent = nullptr);

    QLineEdit* Edtflh;
    QLineEdit* Edtflmc;
    QLabel* Lblflname; // the parent's text (add) or the parent's (rename)
    QLabel* Lblflh;    // hidden: the old pair when renaming
    QLabel* Lblflmc;
    QPushButton* BtnSave;
    QPushButton* BtnExit;

public slots:
    void FormShow();
    void BtnSaveClick();
    void BtnExitClick();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    void saveAdd();
    void saveRename();
    CategoryTree* tree_;
    QTreeWidgetItem* node_;
};

} // namespace zorvik

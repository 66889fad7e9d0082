#pragma once

#include "shared/CodeTable.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QPair>
#include <cstdint>

class QKeyEvent;
class QLineEdit;
class QToolButton;

namespace zorvik {

class CodeTableDialog;
class DataGrid;
class QueryModel;

struct CodeTableColumn {
    QString field;
    QString title;
    int width = 100;
    bool centred = false;
};

// What tells one code-table list window from another.
struct CodeTableLayout {
    QString objectName;  // "Tfrmsetkaiben"
    QString caption;     // "书籍开本设置"
    QList<CodeTableColumn> columns;
    uint8_t* addMode = nullptr;     // set before the dialog opens: 1 add, 0 modify
    bool* pickForBook = nullptr;    // opened by the book editor
    bool* pickForQikan = nullptr;   // opened by the periodical editor
    QString comboName{};             // the editors' combo box a pick fills
    // The publishers' additions: the filter above the grid, printing, and a
    // footer of "合计：" and the running row count instead of "共 n 条记录".
    bool publisherStyle = false;
    QString filterLabel{};
    QStringList filterColumns{};
    QString printTitle{};
    QString noRowsToPrint{};
    bool* pickForReader = nullptr;  // opened by the reader editor
};

// The list window of a code table: toolbar, grid, footer; opened from the
// menu it maintains the table, opened from an editor's pick button it also
// writes the chosen value into that editor.
class CodeTableWindow : public QDialog {
    Q_OBJECT
public:
    CodeTableWindow(const CodeTableSpec& spec, const CodeTableLayout& layout, QWidget* parent = nullptr);
    ~CodeTableWindow() override;

    const CodeTableSpec& spec() const { return spec_; }
    DataGrid* grid() const { return DBGridEh1; }
    QueryModel* model() const;
    bool pickMode() const;
    int rowCount() const;
    // The current row (the first when none is chosen yet); -1 without rows.
    int currentRow() const;
    qint64 currentId() const;
    QVariant currentValue(const QString& column) const;
    // The footer's texts from the left, joined by "|".
    QString footerText() const;
    // Reopens the rows (filter and sort kept) and makes row `id` current.
    void reload(qint64 selectId = -1);

    QToolButton* TBtnAdd = nullptr;
    QToolButton* TBtnModify = nullptr;
    QToolButton* TBtnDelete = nullptr;
    QToolButton* TBtnExport = nullptr;
    QToolButton* TBtnPrint = nullptr;  // publishers only
    QToolButton* TBtnSelect = nullptr;
    QToolButton* TBtnClose = nullptr;
    DataGrid* DBGridEh1 = nullptr;
    QLineEdit* Edtcbs = nullptr;       // the publishers' filter

public slots:
    void TBtnAddClick();
    void TBtnModifyClick();
    void TBtnDeleteClick();
    void TBtnExportClick();
    void TBtnPrintClick();
    void TBtnSelectClick();
    void TBtnCloseClick();
    void DBGridEh1DblClick();
    void EdtcbsChange();

    void done(int r) override;

protected:
    virtual CodeTableDialog* createDialog() = 0;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void FormShow();
    void openDialog(uint8_t mode);
    void writeFooter();
    QString filterWhere(QVariantMap* params) const;

    CodeTableSpec spec_;
    CodeTableLayout layout_;
};

struct CodeTableEditField {
    QString label;
    QString editName;
    QString column;
    // A whole number field: digits only, required (emptyMessage), stored as an integer.
    bool integer = false;
    QString emptyMessage{};
};

struct CodeTableDialogLayout {
    QString objectName;     // "Tfrmsetkaiben_add"
    QString captionAdd;
    QString captionModify;
    QList<CodeTableEditField> fields; // the value first
    // The edit whose text proposes pinyin initials into pinyinTarget (shelves, publishers).
    QString pinyinSource{};
    QString pinyinTarget{};
};

// The add-or-modify dialog of a code table, over its list window's current row.
class CodeTableDialog : public QDialog {
    Q_OBJECT
public:
    CodeTableDialog(CodeTableWindow* window, const CodeTableDialogLayout& layout, uint8_t* addMode);

    QLineEdit* edit(const QString& name) const;
    QLineEdit* valueEdit() const { return edits_.value(0); }

public slots:
    void BtnSaveClick();
    void BtnExitClick();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void FormShow();
    // The fields to store; false (with the message shown) when a whole number
    // field is empty or does not fit.
    bool fieldValues(QVariantMap* fields);

    CodeTableWindow* window_;
    CodeTableDialogLayout layout_;
    uint8_t* addMode_;
    QList<QLineEdit*> edits_;
    bool adding_ = true;
};

} // namespace zorvik

#pragma once

#include "catalogue/ItemOperations.h"
#include "shared/AutoNumber.h"

#include <QList>
#include <QStringList>
#include <QString>
#include <cstdint>
#include <functional>

class QDialog;
class QWidget;

namespace zorvik {

class BatchWithdrawalDialog;
class CatalogueEditor;
class SingleWithdrawalDialog;
class QueryModel;

// One control of the item editor, in the order of the form and of the Enter chain.
struct EditorField {
    enum Kind { Line, Combo, Upper, Date };
    QString control;        // "Edtbookid"
    QString label;          // "图书编号"
    QString column;         // "tsbh"; empty: not stored
    Kind kind = Line;
    bool required = false;  // blue label
    QString listTable;      // combo items: listColumn of listTable in id order
    QString listColumn;
    QString pickButton;     // "BtnSelectKaiben", with its hint, right and window
    QString pickHint;
    QString pickRight;
    bool* pickForBook = nullptr;
    bool* pickForQikan = nullptr;
    std::function<QDialog*(QWidget*)> openPicker;
};

// The online lookup by ISBN or ISSN (the typed text as it stands), which
// fills the editor's fields; without one the editor says it is not there.
using CatalogueLookup = std::function<void(CatalogueEditor& editor, const QString& code)>;

// Everything that tells the book catalogue's windows from the periodical
// catalogue's: tables, names, rights, templates, texts and the editor's fields.
struct CatalogueKind {
    const ItemTables* tables = nullptr;
    NumberedRecord numbering = NumberedRecord::Book;
    QString noun;             // "图书" / "期刊", in every message of the windows
    QString kind;             // fieldshow table name and template stem: "book" / "qikan"
    QString price;            // "tsjg"
    QString isbn;             // "isbn" / "issn"
    QString author;           // "yzz" / "zhubian"
    QString categoryName;     // "tslb" / "flmc"

    // List window.
    QString listName;         // "Tfrmbookmanage"
    QString listCaption;      // "图书资料管理"
    QString treeRoot;         // "书籍分类表"
    QString treeWidthColumn;  // zvset column
    QString rightPrefix;      // "sjgl_bookmanage": _add, _edit, _delete ... are appended
    QString lentRight;        // "view_lentbook"
    uint8_t* addMode = nullptr;
    uint8_t* searchForManage = nullptr;
    uint8_t* lentOneItem = nullptr;
    QueryModel* (*listModel)() = nullptr;
    std::function<QDialog*(QWidget*)> openSearch;
    // The spreadsheet import; the second argument is the list's show routine.
    std::function<void(QWidget*, const std::function<void()>&)> openImport;
    QString printItemName;    // "Pop_PrintAllBook"
    QString labelsSql;        // the selected rows' spine labels through lenttemp

    // Withdrawal dialogs.
    QString singleName;       // "Tfrmbookzhuxiao"
    QString batchName;        // "Tfrmbookzhuxiao_bookinfo"
    QString batchCaption;     // "准备要注销的图书 "
    QStringList infoLabels;   // single dialog: number, title, author, publisher, ISBN, status
    QStringList infoNames;    // their objectNames
    QStringList batchColumns; // list view titles
    QList<int> batchWidths;
    bool singleReasonBlue = false;
    std::function<SingleWithdrawalDialog*(QWidget*, std::function<void()>)> createSingle;
    std::function<BatchWithdrawalDialog*(QWidget*, std::function<void()>)> createBatch;

    // Editor.
    QString editorName;       // "Tfrmbookmanage_add"
    std::function<CatalogueEditor*(QWidget*)> createEditor;
    QString lookupGroup;      // "输入或扫描图书ISBN号从互联网检索图书资料"
    QString lookupLabel;      // "ISBN号检索"
    QString lookupEdit;       // "EdtsearchIsbn"
    QString lookupButton;     // "联网检索图书资料(&F)"
    QString numberHint;       // "自动生成图书编号"
    QString registrarRight;   // "sjgl_bookmanage_add_edit_djr"
    QList<EditorField> fields;
    CatalogueLookup* lookup = nullptr; // the kind's lookup

    QString right(const char* action) const { return rightPrefix + QLatin1Char('_') + QLatin1String(action); }
    // A message of the windows with the kind's noun for "%1".
    QString text(const char* pattern) const { return QString::fromUtf8(pattern).arg(noun); }
};

} // namespace zorvik

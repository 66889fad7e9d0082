/*
 * Declares the book form of the catalogue editor. Loading and the item id are passed on to the
 * base class, the public pointers give access to its widgets, and the slots hand a button's name
 * to pick.
 */
#pragma once

#include "catalogue/ui/CatalogueEditor.h"

namespace zorvik {

// Only a pointer is held here, so the full type is needed just where the pointer is converted or
// used.
class UpperCaseEdit;

// "新增图书资料" / "修改图书资料": the catalogue editor over the books.
class Tfrmbookmanage_add : public CatalogueEditor {
    Q_OBJECT
public:
    explicit Tfrmbookmanage_add(QWidget* parent = nullptr);

    // The row is an index into the given list model and not a database id.
    void loadBook(const QueryModel& list, int row) { loadItem(list, row); }
    qint64 bookId() const { return itemId(); }

    // These pointers are set in the constructor and refer to widgets of the editor, so they must
    // not be used after it is gone.
    QLineEdit* EdtsearchIsbn = nullptr;
    QLineEdit* Edtbookid = nullptr;
    QLineEdit* Edtbookname = nullptr;
    QLineEdit* Edtpyjm = nullptr;
    QLineEdit* Edtwriter = nullptr;
    QLineEdit* Edtisbn = nullptr;
    QComboBox* Cmbcbs = nullptr;
    QLineEdit* Edtcbrq = nullptr;
    UpperCaseEdit* Edtflh = nullptr;
    QLineEdit* Edtbooklb = nullptr;
    QLineEdit* Edtprice = nullptr;
    QComboBox* Cmbkaiben = nullptr;
    QComboBox* Cmbyuzhong = nullptr;
    QLineEdit* Edtpages = nullptr;
    QLineEdit* Edtfujian = nullptr;
    QComboBox* Cmbplace = nullptr;
    QLineEdit* Edtjccs = nullptr;
    QComboBox* Cmbdjr = nullptr;
    QLineEdit* Edttszt = nullptr;

    QToolButton* BtnSelectPublish = nullptr;
    QToolButton* BtnSelectKaiben = nullptr;
    QToolButton* BtnSelectYuzhong = nullptr;
    QToolButton* BtnSelectPlace = nullptr;
    QToolButton* BtnSelectBooklb = nullptr;
public slots:
    // The string must equal the button's object name, the same one the constructor searches for.
    void BtnSelectPublishClick() { pick(QStringLiteral("BtnSelectPublish")); }
    void BtnSelectKaibenClick() { pick(QStringLiteral("BtnSelectKaiben")); }
    void BtnSelectYuzhongClick() { pick(QStringLiteral("BtnSelectYuzhong")); }
    void BtnSelectPlaceClick() { pick(QStringLiteral("BtnSelectPlace")); }
    void BtnSelectBooklbClick() { pick(QStringLiteral("BtnSelectBooklb")); }
};

} // namespace zorvik

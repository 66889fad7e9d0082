/*
 * Declares the periodical editor as a CatalogueEditor with named pointers to its controls and one
 * click slot per pick button. The slots pass their button's name to pick(), which finds the field
 * with that button, checks the operator's right and opens the pick window.
 */
#pragma once

#include "catalogue/ui/CatalogueEditor.h"

namespace zorvik {

class UpperCaseEdit;

// "新增期刊资料" / "修改期刊资料": the catalogue editor over the periodical issues.
class Tfrmqikanmanage_add : public CatalogueEditor {
    Q_OBJECT
public:
    explicit Tfrmqikanmanage_add(QWidget* parent = nullptr);

    // The widgets belong to the dialog's Qt object tree: these pointers own nothing and are valid
    // only while the editor lives.
    QLineEdit* EdtsearchIssn = nullptr;
    QLineEdit* Edtqikanid = nullptr;
    QLineEdit* Edtqikanname = nullptr;
    QLineEdit* Edtpyjm = nullptr;
    QLineEdit* Edtzhubian = nullptr;
    QLineEdit* Edtissn = nullptr;
    QComboBox* Cmbcbs = nullptr;
    UpperCaseEdit* Edtflh = nullptr;
    QLineEdit* Edtflmc = nullptr;
    QLineEdit* Edtprice = nullptr;
    QLineEdit* Edtqkkc = nullptr;
    QLineEdit* Edtzkcs = nullptr;
    QComboBox* Cmbcbzq = nullptr;
    QComboBox* Cmbkaiben = nullptr;
    QComboBox* Cmbyuzhong = nullptr;
    QLineEdit* Edtpages = nullptr;
    QLineEdit* Edtfujian = nullptr;
    QComboBox* Cmbplace = nullptr;
    QLineEdit* Edtjccs = nullptr;
    QComboBox* Cmbdjr = nullptr;
    QLineEdit* Edtqkzt = nullptr;

    QToolButton* BtnSelectKaiben = nullptr;
    QToolButton* BtnSelectPlace = nullptr;
    QToolButton* BtnSelectPublish = nullptr;
    QToolButton* BtnSelectQikanlb = nullptr;
    QToolButton* BtnSelectYuzhong = nullptr;
    QToolButton* BtnSelectZhouqi = nullptr;
public slots:
    // The string has to equal the pickButton of a field, as pick() does nothing for an unknown
    // name. The base already connects the buttons to pick(), so connecting these slots as well
    // would open the pick window twice.
    void BtnSelectKaibenClick() { pick(QStringLiteral("BtnSelectKaiben")); }
    void BtnSelectPlaceClick() { pick(QStringLiteral("BtnSelectPlace")); }
    void BtnSelectPublishClick() { pick(QStringLiteral("BtnSelectPublish")); }
    void BtnSelectQikanlbClick() { pick(QStringLiteral("BtnSelectQikanlb")); }
    void BtnSelectYuzhongClick() { pick(QStringLiteral("BtnSelectYuzhong")); }
    void BtnSelectZhouqiClick() { pick(QStringLiteral("BtnSelectZhouqi")); }
};

} // namespace zorvik

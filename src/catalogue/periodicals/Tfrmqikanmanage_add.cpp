/*
 * Builds the periodical editor on top of CatalogueEditor and fills its named control pointers. The
 * base constructor has already created the controls from the field list of qikanKind, so the body
 * only looks them up, fields by database column and pick buttons by object name.
 */
#include "catalogue/periodicals/Tfrmqikanmanage_add.h"

#include "catalogue/ui/CatalogueKinds.h"
#include "shared/ui/UpperCaseEdit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

namespace zorvik {

Tfrmqikanmanage_add::Tfrmqikanmanage_add(QWidget* parent) : CatalogueEditor(qikanKind(), parent)
{
    // A second name for the base's lookup field; both pointers lead to the same widget.
    EdtsearchIssn = lookupEdit;
    Edtqikanid = edit(QStringLiteral("qkbh"));
    Edtqikanname = edit(QStringLiteral("qkmc"));
    Edtpyjm = edit(QStringLiteral("pyjm"));
    Edtzhubian = edit(QStringLiteral("zhubian"));
    Edtissn = edit(QStringLiteral("issn"));
    Cmbcbs = combo(QStringLiteral("cbs"));
    // The cast holds only while the field list declares flh as an Upper field, for which the base
    // creates an UpperCaseEdit.
    Edtflh = static_cast<UpperCaseEdit*>(edit(QStringLiteral("flh")));
    Edtflmc = edit(QStringLiteral("flmc"));
    Edtprice = edit(QStringLiteral("qkjg"));
    Edtqkkc = edit(QStringLiteral("qkkc"));
    Edtzkcs = edit(QStringLiteral("zkcs"));
    Cmbcbzq = combo(QStringLiteral("cbzq"));
    Cmbkaiben = combo(QStringLiteral("kaiben"));
    Cmbyuzhong = combo(QStringLiteral("yuzhong"));
    Edtpages = edit(QStringLiteral("pages"));
    Edtfujian = edit(QStringLiteral("fujian"));
    Cmbplace = combo(QStringLiteral("cfsj"));
    Edtjccs = edit(QStringLiteral("jccs"));
    Cmbdjr = combo(QStringLiteral("djr"));
    Edtqkzt = edit(QStringLiteral("zt"));
    // findChild returns null when no tool button carries the name, so these strings must agree
    // with the button names in the field list.
    BtnSelectKaiben = findChild<QToolButton*>(QStringLiteral("BtnSelectKaiben"));
    BtnSelectPlace = findChild<QToolButton*>(QStringLiteral("BtnSelectPlace"));
    BtnSelectPublish = findChild<QToolButton*>(QStringLiteral("BtnSelectPublish"));
    BtnSelectQikanlb = findChild<QToolButton*>(QStringLiteral("BtnSelectQikanlb"));
    BtnSelectYuzhong = findChild<QToolButton*>(QStringLiteral("BtnSelectYuzhong"));
    BtnSelectZhouqi = findChild<QToolButton*>(QStringLiteral("BtnSelectZhouqi"));
}

} // namespace zorvik

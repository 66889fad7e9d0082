/*
 * Gives the widgets of the shared catalogue editor, set up for books, their book names. The base
 * constructor runs first, and the pointers are then looked up by column or object name, so this
 * class adds no widgets of its own.
 */
#include "catalogue/books/Tfrmbookmanage_add.h"

#include "catalogue/ui/CatalogueKinds.h"
#include "shared/ui/UpperCaseEdit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

namespace zorvik {

Tfrmbookmanage_add::Tfrmbookmanage_add(QWidget* parent) : CatalogueEditor(bookKind(), parent)
{
    EdtsearchIsbn = lookupEdit;
    Edtbookid = edit(QStringLiteral("tsbh"));
    Edtbookname = edit(QStringLiteral("tsmc"));
    Edtpyjm = edit(QStringLiteral("pyjm"));
    Edtwriter = edit(QStringLiteral("yzz"));
    Edtisbn = edit(QStringLiteral("isbn"));
    Cmbcbs = combo(QStringLiteral("cbs"));
    Edtcbrq = edit(QStringLiteral("cbrq"));
    // The cast is unchecked: it holds only while the editor creates the flh field as an
    // UpperCaseEdit.
    Edtflh = static_cast<UpperCaseEdit*>(edit(QStringLiteral("flh")));
    Edtbooklb = edit(QStringLiteral("tslb"));
    Edtprice = edit(QStringLiteral("tsjg"));
    Cmbkaiben = combo(QStringLiteral("tskb"));
    Cmbyuzhong = combo(QStringLiteral("tsyz"));
    Edtpages = edit(QStringLiteral("tsys"));
    Edtfujian = edit(QStringLiteral("fujian"));
    Cmbplace = combo(QStringLiteral("cfsj"));
    Edtjccs = edit(QStringLiteral("jccs"));
    Cmbdjr = combo(QStringLiteral("djr"));
    Edttszt = edit(QStringLiteral("zt"));
    // The buttons are found by object name, and findChild returns null if no child has that name
    // and type, so a renamed button leaves its pointer null.
    BtnSelectPublish = findChild<QToolButton*>(QStringLiteral("BtnSelectPublish"));
    BtnSelectKaiben = findChild<QToolButton*>(QStringLiteral("BtnSelectKaiben"));
    BtnSelectYuzhong = findChild<QToolButton*>(QStringLiteral("BtnSelectYuzhong"));
    BtnSelectPlace = findChild<QToolButton*>(QStringLiteral("BtnSelectPlace"));
    BtnSelectBooklb = findChild<QToolButton*>(QStringLiteral("BtnSelectBooklb"));
}

} // namespace zorvik

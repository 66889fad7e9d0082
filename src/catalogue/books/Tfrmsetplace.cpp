/*
 * Configures the shelf window and its entry dialog, which differ from their base classes only in
 * constructor arguments and in the dialog createDialog() returns. The two share PlaceAddMode by
 * address, and the keys "placename" and "spell" link the window's columns to the dialog's fields.
 */
#include "catalogue/books/Tfrmsetplace.h"

#include "catalogue/books/BookCodeTables.h"
#include "shared/state.h"

namespace zorvik {

Tfrmsetplace::Tfrmsetplace(QWidget* parent)
    : CodeTableWindow(shelfTable(),
                      {QStringLiteral("Tfrmsetplace"), QStringLiteral("书架设置"),
                       {{QStringLiteral("placename"), QStringLiteral("书架名称"), 180},
                        {QStringLiteral("spell"), QStringLiteral("拼音简码"), 140, true}},
                       &PlaceAddMode, &PlaceForBookEdit, &PlaceForQikanEdit, QStringLiteral("Cmbplace")},
                      parent)
{
}

CodeTableDialog* Tfrmsetplace::createDialog() { return new Tfrmsetplace_add(this); }

// The last two strings repeat the edit names from the field list, spelling included: "Edtcfwz" has
// a capital E, "edtspell" a small one.
Tfrmsetplace_add::Tfrmsetplace_add(CodeTableWindow* window)
    : CodeTableDialog(window,
                      {QStringLiteral("Tfrmsetplace_add"), QStringLiteral("新增书架名称"), QStringLiteral("修改书架名称"),
                       {{QStringLiteral("书架名称："), QStringLiteral("Edtcfwz"), QStringLiteral("placename")},
                        {QStringLiteral("拼音简码："), QStringLiteral("edtspell"), QStringLiteral("spell")}},
                       QStringLiteral("Edtcfwz"), QStringLiteral("edtspell")},
                      &PlaceAddMode)
{
}

} // namespace zorvik

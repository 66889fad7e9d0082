/*
 * Configures the window and the entry dialog for book formats through constructor arguments alone;
 * both bodies are empty, so behaviour comes from the base classes. Window and dialog receive the
 * address of the same KaibenAddMode, the state they share.
 */
#include "catalogue/books/Tfrmsetkaiben.h"

#include "catalogue/books/BookCodeTables.h"
#include "shared/state.h"

namespace zorvik {

Tfrmsetkaiben::Tfrmsetkaiben(QWidget* parent)
    : CodeTableWindow(formatTable(),
                      {QStringLiteral("Tfrmsetkaiben"), QStringLiteral("书籍开本设置"),
                       {{QStringLiteral("kaiben"), QStringLiteral("书籍开本"), 300}},
                       &KaibenAddMode, &KaibenForBookEdit, &KaibenForQikanEdit, QStringLiteral("Cmbkaiben")},
                      parent)
{
}

CodeTableDialog* Tfrmsetkaiben::createDialog() { return new Tfrmsetkaiben_add(this); }

// The field key "kaiben" repeats the window's column key, so a renamed column has to change in
// both constructors.
Tfrmsetkaiben_add::Tfrmsetkaiben_add(CodeTableWindow* window)
    : CodeTableDialog(window,
                      {QStringLiteral("Tfrmsetkaiben_add"), QStringLiteral("新增书籍开本"), QStringLiteral("修改书籍开本"),
                       {{QStringLiteral("书籍开本："), QStringLiteral("Edtkaiben"), QStringLiteral("kaiben")}}},
                      &KaibenAddMode)
{
}

} // namespace zorvik

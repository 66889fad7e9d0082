/*
 * Supplies the texts, the column and the mode flags that turn the generic window and dialog into
 * the pair for book languages. The bodies stay empty; YuzhongAddMode is passed by address to both.
 */
#include "catalogue/books/Tfrmsetyuzhong.h"

#include "catalogue/books/BookCodeTables.h"
#include "shared/state.h"

namespace zorvik {

Tfrmsetyuzhong::Tfrmsetyuzhong(QWidget* parent)
    : CodeTableWindow(languageTable(),
                      {QStringLiteral("Tfrmsetyuzhong"), QStringLiteral("书籍语种设置"),
                       {{QStringLiteral("yuzhong"), QStringLiteral("书籍语种"), 280}},
                       &YuzhongAddMode, &YuzhongForBookEdit, &YuzhongForQikanEdit, QStringLiteral("Cmbyuzhong")},
                      parent)
{
}

CodeTableDialog* Tfrmsetyuzhong::createDialog() { return new Tfrmsetyuzhong_add(this); }

// The title for adding comes before the one for changing; both are plain strings, so swapping them
// would still compile.
Tfrmsetyuzhong_add::Tfrmsetyuzhong_add(CodeTableWindow* window)
    : CodeTableDialog(window,
                      {QStringLiteral("Tfrmsetyuzhong_add"), QStringLiteral("新增书籍语种"), QStringLiteral("修改书籍语种"),
                       {{QStringLiteral("书籍语种："), QStringLiteral("Edtyuzhong"), QStringLiteral("yuzhong")}}},
                      &YuzhongAddMode)
{
}

} // namespace zorvik

/*
 * Describes the publisher table to the generic window and dialog: publisherLayout() fills in the
 * columns, filter and print texts, and the constructors pass these on. Window and dialog share
 * PublishAddMode by address and use the same three column keys.
 */
#include "catalogue/books/Tfrmsetpublish.h"

#include "catalogue/books/BookCodeTables.h"
#include "shared/state.h"

namespace zorvik {

namespace {
// The positional part comes first, in the member order of CodeTableLayout; the remaining members
// are then set by name.
CodeTableLayout publisherLayout()
{
    CodeTableLayout l{QStringLiteral("Tfrmsetpublish"), QStringLiteral("出版社设置"),
                      {{QStringLiteral("cbs"), QStringLiteral("出版社名称"), 180},
                       {QStringLiteral("pyjm"), QStringLiteral("拼音简码"), 100, true},
                       {QStringLiteral("isbn"), QStringLiteral("ISBN号"), 120, true}},
                      &PublishAddMode, &PublishForBookEdit, &PublishForQikanEdit, QStringLiteral("Cmbcbs")};
    l.publisherStyle = true;
    l.filterLabel = QStringLiteral("输入出版社名称、拼音简码、ISBN号查询");
    // The three column keys from above, in the order the filter label names them: publisher,
    // pinyin code, ISBN.
    l.filterColumns = {QStringLiteral("cbs"), QStringLiteral("pyjm"), QStringLiteral("isbn")};
    l.printTitle = QStringLiteral("出版社资料信息");
    l.noRowsToPrint = QStringLiteral("表格内没有要打印的出版社信息数据！");
    return l;
}
} // namespace

// publisherLayout() runs before the base class is constructed, so it is a free function that needs
// no object.
Tfrmsetpublish::Tfrmsetpublish(QWidget* parent) : CodeTableWindow(publisherTable(), publisherLayout(), parent) {}

CodeTableDialog* Tfrmsetpublish::createDialog() { return new Tfrmsetpublish_add(this); }

Tfrmsetpublish_add::Tfrmsetpublish_add(CodeTableWindow* window)
    : CodeTableDialog(window,
                      {QStringLiteral("Tfrmsetpublish_add"), QStringLiteral("新增出版社信息"), QStringLiteral("修改出版社信息"),
                       {{QStringLiteral("出版社名称"), QStringLiteral("Edtcbs"), QStringLiteral("cbs")},
                        {QStringLiteral("拼音简码"), QStringLiteral("Edtpyjm"), QStringLiteral("pyjm")},
                        {QStringLiteral("ISBN 号"), QStringLiteral("Edtisbn"), QStringLiteral("isbn")}},
                       QStringLiteral("Edtcbs"), QStringLiteral("Edtpyjm")},
                      &PublishAddMode)
{
}

} // namespace zorvik

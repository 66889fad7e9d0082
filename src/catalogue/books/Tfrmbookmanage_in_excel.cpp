/*
 * Runs the shared spreadsheet import with the book settings; openBookImport keeps the dialog on
 * the stack, so it lasts until the modal run returns.
 */
#include "catalogue/books/Tfrmbookmanage_in_excel.h"

#include "shared/ui/ModalRunner.h"

namespace zorvik {

Tfrmbookmanage_in_excel::Tfrmbookmanage_in_excel(QWidget* parent, std::function<void()> listShow)
    : ExcelImportDialog(parent, bookImport(), std::move(listShow))
{
}

void openBookImport(QWidget* parent, const std::function<void()>& listShow)
{
    Tfrmbookmanage_in_excel dialog(parent, listShow);
    runModal(&dialog);
}

} // namespace zorvik

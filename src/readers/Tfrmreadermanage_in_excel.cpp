/*
 * Ties the general spreadsheet import dialog to the reader import and runs it modally, passing the
 * caller's list routine on to it.
 */
#include "readers/Tfrmreadermanage_in_excel.h"

#include "shared/ui/ModalRunner.h"

namespace zorvik {

Tfrmreadermanage_in_excel::Tfrmreadermanage_in_excel(QWidget* parent, std::function<void()> listShow)
    : ExcelImportDialog(parent, readerImport(), std::move(listShow))
{
}

void openReaderImport(QWidget* parent, const std::function<void()>& listShow)
{
    Tfrmreadermanage_in_excel dialog(parent, listShow);
    runModal(&dialog);
}

} // namespace zorvik

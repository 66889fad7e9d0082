/*
 * Sets up the shared Excel import dialog for periodicals and runs it modally; the dialog lives on
 * the stack of openPeriodicalImport and is destroyed when runModal returns.
 */
#include "catalogue/periodicals/Tfrmqikanmanage_in_excel.h"

#include "shared/ui/ModalRunner.h"

namespace zorvik {

Tfrmqikanmanage_in_excel::Tfrmqikanmanage_in_excel(QWidget* parent, std::function<void()> listShow)
    : ExcelImportDialog(parent, periodicalImport(), std::move(listShow))
{
}

void openPeriodicalImport(QWidget* parent, const std::function<void()>& listShow)
{
    Tfrmqikanmanage_in_excel dialog(parent, listShow);
    runModal(&dialog);
}

} // namespace zorvik

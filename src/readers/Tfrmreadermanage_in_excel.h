#pragma once

#include "shared/ui/ExcelImportDialog.h"

namespace zorvik {

// Readers from a spreadsheet into reader.
class Tfrmreadermanage_in_excel : public ExcelImportDialog {
    Q_OBJECT
public:
    Tfrmreadermanage_in_excel(QWidget* parent, std::function<void()> listShow);
};

// Opens the import modally (after the opener's right check); listShow is the
// owner list's show routine, run after a successful import.
void openReaderImport(QWidget* parent, const std::function<void()>& listShow);

} // namespace zorvik

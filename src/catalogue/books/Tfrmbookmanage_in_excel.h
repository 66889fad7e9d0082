#pragma once

#include "shared/ui/ExcelImportDialog.h"

namespace zorvik {

// Books from a spreadsheet into book.
class Tfrmbookmanage_in_excel : public ExcelImportDialog {
    Q_OBJECT
public:
    Tfrmbookmanage_in_excel(QWidget* parent, std::function<void()> listShow);
};

// Opens the import modally (after the opener's right check); listShow is the
// owner list's show routine, run after a successful import.
void openBookImport(QWidget* parent, const std::function<void()>& listShow);

} // namespace zorvik

#pragma once

#include "shared/report/ReportEngine.h"

#include <QPrintPreviewDialog>

namespace zorvik {

// The preview of a prepared report: print, page setup, zoom and the page
// navigator of the platform's preview, and an export to PDF.
class ReportPreview : public QPrintPreviewDialog {
    Q_OBJECT
public:
    explicit ReportPreview(const PreparedReport& report, QWidget* parent = nullptr);

    const PreparedReport& report() const { return report_; }

public slots:
    void exportPdf();

private slots:
    void paint(QPrinter* printer);

private:
    PreparedReport report_;
};

} // namespace zorvik

#pragma once

#include "shared/report/ReportEngine.h"

#include <QDialog>
#include <QPrinter>

class QLabel;
class QSpinBox;

namespace zorvik {

class PreviewPages;

// The preview of a prepared report: the pages one under the other, each
// drawn only while it is in view (a long list is never drawn whole), with the
// page navigator, zoom, page setup, print and an export to PDF.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreview(const PreparedReport& report, QWidget* parent = nullptr);

    const PreparedReport& report() const { return report_; }
    QPrinter* printer() { return &printer_; }
    // The page at the top of the view (0-based).
    int currentPage() const;

public slots:
    void exportPdf();
    void print();
    void pageSetup();
    void showPage(int page);
    void zoomIn();
    void zoomOut();

private:
    void pageChanged();

    PreparedReport report_;
    QPrinter printer_;
    PreviewPages* pages_;
    QSpinBox* pageBox_;
};

} // namespace zorvik

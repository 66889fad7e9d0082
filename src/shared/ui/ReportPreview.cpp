#include "shared/ui/ReportPreview.h"

#include "shared/report/ReportRenderer.h"
#include "shared/ui/Messages.h"

#include <QAction>
#include <QFileDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

namespace zorvik {

ReportPreview::ReportPreview(const PreparedReport& report, QWidget* parent)
    : QPrintPreviewDialog(parent), report_(report)
{
    setWindowTitle(QStringLiteral("打印预览"));
    setObjectName(QStringLiteral("ReportPreview"));
    printer()->setFullPage(true);
    setReportPageLayout(*printer(), report_);
    printer()->setDocName(report_.name);
    connect(this, &QPrintPreviewDialog::paintRequested, this, &ReportPreview::paint);
    if (QToolBar* bar = findChild<QToolBar*>()) {
        bar->addSeparator();
        QAction* pdf = bar->addAction(QStringLiteral("导出PDF"), this, &ReportPreview::exportPdf);
        pdf->setObjectName(QStringLiteral("ExportPdf"));
        pdf->setToolTip(QStringLiteral("导出为PDF文件"));
    }
    if (QPrintPreviewWidget* view = findChild<QPrintPreviewWidget*>()) {
        view->setZoomMode(QPrintPreviewWidget::CustomZoom);
        view->setZoomFactor(1.0);
    }
    resize(1000, 760);
}

void ReportPreview::paint(QPrinter* printer)
{
    renderReport(*printer, report_);
}

void ReportPreview::exportPdf()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出PDF"), report_.name + QStringLiteral(".pdf"),
                                                      QStringLiteral("PDF文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    QString err;
    if (!writePdf(report_, path, &err))
        error(this, err);
}

} // namespace zorvik

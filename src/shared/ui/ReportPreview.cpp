/*
 * Shows a prepared report as a scrollable column of page images and sends it to a printer or a PDF
 * file. The vertical scroll bar holds the current page: showPage moves the bar, and its
 * valueChanged signal leads back through pageChanged to the page box. The page images serve the
 * screen alone; printing and export render again from the report. The dialog keeps its own copy of
 * the report, and the page view refers to that copy.
 */
#include "shared/ui/ReportPreview.h"

#include "shared/StagedFile.h"
#include "shared/report/ReportRenderer.h"
#include "shared/ui/FileDialogs.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/WorkProgress.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QCache>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>
#include <optional>

namespace zorvik {

// The pages at a zoom, one under the other; only those in view are drawn,
// and the last few drawn are kept as images.
class PreviewPages : public QAbstractScrollArea {
public:
    PreviewPages(const PreparedReport& report, QWidget* parent) : QAbstractScrollArea(parent), report_(report)
    {
        setBackgroundRole(QPalette::Dark);
        viewport()->setBackgroundRole(QPalette::Dark);
        viewport()->setAutoFillBackground(true);
        verticalScrollBar()->setSingleStep(40);
        horizontalScrollBar()->setSingleStep(40);
    }

    double zoom() const { return zoom_; }
    void setZoom(double z)
    {
        // The page is read before zoom_ changes, because the bar's value means something only at
        // the old pitch. The bars then get their new range before showPage, or the new position
        // would be cut to the old maximum. The view lands at the top of the page; the offset
        // within it is not kept.
        const int page = currentPage();
        zoom_ = qBound(0.25, z, 4.0);
        // The kept images were drawn at the old resolution.
        images_.clear();
        updateBars();
        showPage(page);
        viewport()->update();
    }

    int pageCount() const { return report_.pageCount(); }
    // The page at the top of the view; at the end of the pages, the last.
    int currentPage() const
    {
        const QScrollBar* bar = verticalScrollBar();
        // At the end of the bar the last page can begin below the top of the view. With three
        // pages, a pitch of 1000 and a view 1500 high, the maximum is 12 + 3000 - 1500 = 1512;
        // pageAt(0) would give page 1, though the view has reached page 2.
        if (bar->maximum() > 0 && bar->value() == bar->maximum())
            return qMax(0, pageCount() - 1);
        return pageAt(0);
    }
    // Page n owns the stretch from n * pitch to (n + 1) * pitch, which includes the gap above it.
    // With no pages the result is 0, so callers still compare it with pageCount().
    int pageAt(int y) const { return qBound(0, (verticalScrollBar()->value() + y) / pitch(), qMax(0, pageCount() - 1)); }
    void showPage(int page) { verticalScrollBar()->setValue(qBound(0, page, pageCount()) * pitch()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(viewport());
        const QSize size = pageSize();
        // A page narrower than the view is centred; a wider one starts kGap from the left and
        // moves with the horizontal bar.
        const int x0 = qMax(kGap, (viewport()->width() - size.width()) / 2) - horizontalScrollBar()->value();
        for (int page = pageAt(0); page < pageCount(); ++page) {
            const int y = kGap + page * pitch() - verticalScrollBar()->value();
            if (y > viewport()->height())
                break;
            const QRect box(QPoint(x0, y), size);
            p.fillRect(box.translated(3, 3), QColor(0, 0, 0, 80));
            p.drawImage(box.topLeft(), image(page));
            p.setPen(Qt::darkGray);
            p.drawRect(box.adjusted(0, 0, -1, -1));
        }
    }

    void resizeEvent(QResizeEvent* e) override
    {
        QAbstractScrollArea::resizeEvent(e);
        updateBars();
    }

private:
    static constexpr int kGap = 12;
    static constexpr int kKept = 6;

    double dpi() const { return 96 * zoom_; }
    QSize pageSize() const
    {
        // Paper sizes are in millimetres, 25.4 to the inch: at zoom 1.0 a width of 210 gives 210 /
        // 25.4 * 96 = 793.7, so 794 pixels.
        return {qRound(report_.paperWidth / 25.4 * dpi()), qRound(report_.paperHeight / 25.4 * dpi())};
    }
    int pitch() const { return pageSize().height() + kGap; }

    void updateBars()
    {
        const QSize size = pageSize();
        verticalScrollBar()->setPageStep(viewport()->height());
        verticalScrollBar()->setRange(0, qMax(0, kGap + pageCount() * pitch() - viewport()->height()));
        horizontalScrollBar()->setPageStep(viewport()->width());
        horizontalScrollBar()->setRange(0, qMax(0, size.width() + 2 * kGap - viewport()->width()));
    }

    const QImage& image(int page)
    {
        QImage* drawn = images_.object(page);
        if (!drawn) {
            drawn = new QImage(renderPageImage(report_, page, qRound(dpi())));
            // The cache owns the image from here. Each costs 1 of kKept, so the new one always
            // fits and an older one makes room. The returned reference holds only until a later
            // insert may evict it, so use it at once.
            images_.insert(page, drawn);
        }
        return *drawn;
    }

    const PreparedReport& report_;
    double zoom_ = 1.0;
    QCache<int, QImage> images_{kKept};
};

ReportPreview::ReportPreview(const PreparedReport& report, QWidget* parent)
    : QDialog(parent), report_(report), printer_(QPrinter::HighResolution)
{
    setWindowTitle(QStringLiteral("打印预览"));
    setObjectName(QStringLiteral("ReportPreview"));
    // With full page on, drawing starts at the corner of the paper, not of the printable area.
    printer_.setFullPage(true);
    setReportPageLayout(printer_, report_);
    printer_.setDocName(report_.name);

    auto* bar = new QToolBar(this);
    // The member is passed, not the argument: the view keeps a reference, and the caller's report
    // may be gone before the dialog.
    pages_ = new PreviewPages(report_, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(pages_, 1);

    auto add = [&](const QString& name, const QString& text, auto slot) {
        QAction* a = bar->addAction(text, this, slot);
        a->setObjectName(name);
        return a;
    };
    add(QStringLiteral("FirstPage"), QStringLiteral("首页"), [this] { showPage(0); });
    add(QStringLiteral("PreviousPage"), QStringLiteral("上一页"), [this] { showPage(currentPage() - 1); });
    pageBox_ = new QSpinBox(bar);
    pageBox_->setRange(1, qMax(1, report_.pageCount()));
    bar->addWidget(pageBox_);
    bar->addWidget(new QLabel(QStringLiteral(" / %1 ").arg(report_.pageCount()), bar));
    add(QStringLiteral("NextPage"), QStringLiteral("下一页"), [this] { showPage(currentPage() + 1); });
    add(QStringLiteral("LastPage"), QStringLiteral("末页"), [this] { showPage(report_.pageCount() - 1); });
    bar->addSeparator();
    add(QStringLiteral("ZoomIn"), QStringLiteral("放大"), &ReportPreview::zoomIn);
    add(QStringLiteral("ZoomOut"), QStringLiteral("缩小"), &ReportPreview::zoomOut);
    bar->addSeparator();
    add(QStringLiteral("PageSetup"), QStringLiteral("页面设置"), &ReportPreview::pageSetup);
    add(QStringLiteral("Print"), QStringLiteral("打印"), &ReportPreview::print);
    bar->addSeparator();
    QAction* pdf = add(QStringLiteral("ExportPdf"), QStringLiteral("导出PDF"), &ReportPreview::exportPdf);
    pdf->setToolTip(QStringLiteral("导出为PDF文件"));

    // editingFinished comes on Enter or when the box loses focus, so a half-typed number does not
    // move the pages. The box counts from 1, the pages from 0.
    connect(pageBox_, &QSpinBox::editingFinished, this, [this] { showPage(pageBox_->value() - 1); });
    connect(pages_->verticalScrollBar(), &QScrollBar::valueChanged, this, &ReportPreview::pageChanged);
    resize(1000, 760);
}

int ReportPreview::currentPage() const { return pages_->currentPage(); }

void ReportPreview::showPage(int page)
{
    pages_->showPage(qBound(0, page, qMax(0, report_.pageCount() - 1)));
    // Needed although the bar's signal is connected: if the bar does not move there is no signal,
    // and a number typed into the box would stay there beside a different page.
    pageChanged();
}

void ReportPreview::pageChanged()
{
    const QSignalBlocker block(pageBox_);
    pageBox_->setValue(currentPage() + 1);
}

// Steps are relative and setZoom bounds them. From 1.0 the seventh step in asks for 4.77 and gets
// 4.0; stepping out from there gives 3.2, so the way back no longer meets 1.0.
void ReportPreview::zoomIn() { pages_->setZoom(pages_->zoom() * 1.25); }
void ReportPreview::zoomOut() { pages_->setZoom(pages_->zoom() / 1.25); }

void ReportPreview::pageSetup()
{
    // The choices stay in printer_ for later prints; the pages on screen come from report_ and do
    // not change.
    QPageSetupDialog d(&printer_, this);
    d.exec();
}

void ReportPreview::print()
{
    QPrintDialog d(&printer_, this);
    if (runModal(&d) != QDialog::Accepted)
        return;
    repaintAfterDialog(this);
    // Printed to a file, the pages go to a file beside it that takes its
    // place only when every page is there.
    const QString target = printer_.outputFileName();
    std::optional<StagedFile> staged;
    if (!target.isEmpty()) {
        staged.emplace(target);
        if (staged->path().isEmpty()) {
            error(this, QStringLiteral("无法写入文件“%1”。").arg(target));
            return;
        }
        printer_.setOutputFileName(staged->path());
    }
    WorkProgress progress(this, QStringLiteral("打印"), QStringLiteral("正在打印…"));
    const bool printed = renderReport(printer_, report_, [&](int done, int total) {
        if (progress.update(done, total))
            return true;
        printer_.abort(); // a job already handed to a printer is withdrawn where the system allows
        return false;
    });
    // printer_ outlives this print, so the operator's file name is put back before any of the
    // returns below; otherwise the next print would start from the staged name.
    if (staged)
        printer_.setOutputFileName(target);
    // Tested before printed, so that a cancelled job is not reported as a printer that is not
    // ready. Without commit() the staged pages never take the target's place.
    if (progress.cancelled())
        return;
    if (!printed)
        error(this, QStringLiteral("无法打印：打印机没有准备好。"));
    else if (staged && !staged->commit())
        error(this, QStringLiteral("无法写入文件“%1”。").arg(target));
}

void ReportPreview::exportPdf()
{
    const QString path = chooseSaveFile(this, QStringLiteral("导出PDF"), report_.name + QStringLiteral(".pdf"),
                                        QStringLiteral("PDF文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    WorkProgress progress(this, QStringLiteral("导出PDF"), QStringLiteral("正在生成PDF文件…"));
    QString err;
    // writePdf also fails when the operator cancels; only a failure of another kind is shown.
    if (!writePdf(report_, path, &err, [&](int done, int total) { return progress.update(done, total); })
        && !progress.cancelled())
        error(this, err);
}

} // namespace zorvik

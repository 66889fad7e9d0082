#include "shared/ui/GridExportAction.h"

#include "shared/Hourglass.h"
#include "shared/db/Database.h"
#include "shared/ui/BackgroundWork.h"
#include "shared/ui/Messages.h"
#include "shared/ui/WorkProgress.h"

#include <QAbstractItemModel>
#include <QDesktopServices>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>
#include <QUrl>
#include <atomic>
#include <climits>
#include <optional>

namespace zorvik {

namespace {

const char* const XlsxMime = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

bool openWithDesktop(const QString& path)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // xdg-open starts, and reports success, even when nothing can open a
    // workbook: ask for the registered program first.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!xdgMime.isEmpty()) {
        QProcess query;
        query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), QString::fromLatin1(XlsxMime)});
        if (query.waitForFinished(5000) && query.exitStatus() == QProcess::NormalExit
            && query.exitCode() == 0 && query.readAllStandardOutput().trimmed().isEmpty())
            return false;
    }
#endif
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

ExportOpener& opener()
{
    static ExportOpener o;
    return o;
}

// The whole workbook, its compression at the end included, written on a
// thread of its own: the windows paint and the bar moves while the rest of
// the program drops the operator's input, all but the progress dialog's 取消.
GridExportResult writeOffInterfaceThread(WorkProgress& progress, GridExporter& exporter, const QString& path,
                                         const QVector<ExportColumn>& columns, ExportRowSource& rows)
{
    constexpr int kClosing = -1;
    const qint64 total = rows.expectedRows();
    std::atomic<bool> cancelled{false};
    int latest = 0; // the newest report: rows written, or kClosing
    qint64 rowsWritten = 0;
    bool showing = false;
    GridExportResult result;
    runOffInterfaceThread(
        [&](const WorkStep& step) {
            exporter.setProgress([&](qint64 done, qint64) {
                step(int(std::min<qint64>(done, INT_MAX)));
                return !cancelled;
            });
            // The compression counts nothing: the bar only says that it goes on.
            exporter.setClosing([&step] { step(kClosing); });
            result = exporter.write(path, columns, rows);
        },
        [&](int report) {
            latest = report;
            if (report != kClosing)
                rowsWritten = report;
            // The display lets events through, newer reports among them: the
            // call showing one shows those too rather than nesting ever deeper.
            if (showing)
                return;
            showing = true;
            int shown = 0;
            do {
                shown = latest;
                if (!progress.update(rowsWritten, shown == kClosing ? -1 : total))
                    cancelled = true;
            } while (latest != shown);
            showing = false;
        },
        {}, [&progress](QObject* receiver) { return progress.takesInput(receiver); });
    return result;
}

} // namespace

void setExportOpener(ExportOpener o) { opener() = std::move(o); }

qint64 exportGrid(QWidget* window, const QString& emptyMessage, const QVector<ExportColumn>& columns,
                  ExportRowSource& rows, const QString& title)
{
    // The progress dialog lets events through; a second click must not start
    // a second export over the first.
    static bool running = false;
    if (running)
        return 0;
    running = true;

    const QString name = title.isEmpty() && window ? window->windowTitle() : title;
    // Until the workbook is open: finding out that nothing opens it takes a
    // second of its own.
    std::optional<Hourglass> wait(std::in_place);
    GridExportResult result;
    QString failure;
    {
        WorkProgress progress(window, name, QStringLiteral("正在导出，请稍候……"));
        GridExporter exporter;
        const QString path = newExportPath(name);
        try {
            if (path.isEmpty()) {
                result.status = GridExportResult::Failed;
                result.error = GridExporter::cannotWriteMessage();
            } else if (rows.readsOnAnyThread()) {
                result = writeOffInterfaceThread(progress, exporter, path, columns, rows);
            } else {
                // Rows of a model belong to the interface thread: the work stays
                // there, letting events through at every report.
                exporter.setProgress([&](qint64 done, qint64 total) { return progress.update(done, total); });
                result = exporter.write(path, columns, rows);
            }
        } catch (const DbError& e) {
            failure = e.text();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
    }
    running = false;
    if (!failure.isEmpty() || result.status != GridExportResult::Done)
        wait.reset();

    if (!failure.isEmpty()) {
        error(window, failure);
        return 0;
    }
    switch (result.status) {
    case GridExportResult::Empty:
        info(window, emptyMessage);
        return 0;
    case GridExportResult::TooManyColumns:
        error(window, GridExporter::tooManyColumnsMessage());
        return 0;
    case GridExportResult::Cancelled:
        return 0;
    case GridExportResult::Failed:
        error(window, result.error);
        return 0;
    case GridExportResult::Done:
        break;
    }
    repaintAfterDialog(window);
    const bool opened = opener() ? opener()(result.path) : openWithDesktop(result.path);
    wait.reset();
    if (!opened) {
        QFile::remove(result.path);
        error(window, QStringLiteral("没有安装Excel！"));
        return 0;
    }
    return result.rows;
}

qint64 exportGrid(QWidget* window, const QString& emptyMessage, QAbstractItemModel* model,
                  const QVector<int>& visibleColumns, const QVector<int>& widthsPixels, const QString& title)
{
    if (!model || (model->rowCount() == 0 && !model->canFetchMore(QModelIndex()))) {
        info(window, emptyMessage);
        return 0;
    }
    QVector<int> modelColumns;
    const QVector<ExportColumn> columns = columnsFromModel(model, visibleColumns, widthsPixels, &modelColumns);
    ModelRowSource rows(model, modelColumns);
    return exportGrid(window, emptyMessage, columns, rows, title);
}

qint64 exportGrid(QWidget* window, const QString& emptyMessage, QTableView* grid, const QString& title)
{
    if (!grid || !grid->model()) {
        info(window, emptyMessage);
        return 0;
    }
    const QHeaderView* header = grid->horizontalHeader();
    const QVector<int> columns = visibleColumnsInVisualOrder(header);
    QVector<int> widths;
    for (int c : columns)
        widths << header->sectionSize(c);
    return exportGrid(window, emptyMessage, grid->model(), columns, widths, title);
}

QVector<int> visibleColumnsInVisualOrder(const QHeaderView* header)
{
    QVector<int> out;
    if (!header)
        return out;
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (logical >= 0 && !header->isSectionHidden(logical))
            out << logical;
    }
    return out;
}

} // namespace zorvik

/*
 * Turns a PrintRequest into a prepared report and shows it in the preview. printReport takes one
 * of two routes: a grid's rows go through prepareGridReport, while selected keys are put into a
 * scratch table and read back by SQL inside a transaction. On both, load fills the template before
 * prepare lays it out. The helpers throw their errors, and printReport catches them and shows one
 * message.
 */
#include "shared/ui/ReportPrinting.h"

#include "shared/TDM.h"
#include "shared/Hourglass.h"
#include "shared/db/Transaction.h"
#include "shared/report/LentTemp.h"
#include "shared/report/ReportFiles.h"
#include "shared/db/QueryModel.h"
#include "shared/ui/BackgroundWork.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/ReportPreview.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QProgressDialog>
#include <algorithm>
#include <atomic>
#include <optional>

namespace zorvik {

PrintRequest PrintRequest::grid(const QString& templateName, QAbstractItemModel* model, const QStringList& fields,
                                const QString& emptyMessage)
{
    PrintRequest r;
    r.templateName = templateName;
    r.model = model;
    r.fields = fields;
    r.emptyMessage = emptyMessage;
    return r;
}

PrintRequest PrintRequest::selected(const QString& templateName, const QStringList& keys, const QString& datasetSql,
                                    const QString& emptyMessage)
{
    PrintRequest r;
    r.templateName = templateName;
    // This flag picks the route: printReport and nothingToPrint then look at the keys and ignore
    // the model.
    r.throughLentTemp = true;
    r.selectedKeys = keys;
    r.datasetSql = datasetSql;
    r.emptyMessage = emptyMessage;
    return r;
}

bool checkReportFile(QWidget* parent, const QString& templateName)
{
    if (reportExists(templateName))
        return true;
    warn(parent, missingReportMessage(templateName), missingReportTitle());
    return false;
}

namespace {

bool nothingToPrint(const PrintRequest& r)
{
    if (r.throughLentTemp)
        return r.selectedKeys.isEmpty();
    return !r.model || r.model->rowCount() == 0;
}

// The template with the request's values in, or throws the reason.
ReportTemplate load(const PrintRequest& r)
{
    ReportTemplate t;
    QString err;
    if (!loadReportFile(r.templateName, r.values, &t, &err))
        throw std::runtime_error(err.toStdString());
    return t;
}

// Lays out the loaded template, or throws the reason.
PreparedReport prepare(const PrintRequest& r, ReportTemplate& t, const ReportDataset& data,
                       const ReportProgress& progress)
{
    // The count is known only once the data is read, so this object is filled here and not in
    // load. Prefix "Total ", 12 rows and suffix " rows" give "Total 12 rows"; without a prefix the
    // suffix is ignored too.
    if (!r.countPrefix.isEmpty())
        fillObjects(t, {{QStringLiteral("Meo_hj"), r.countPrefix + QString::number(data.rowCount()) + r.countSuffix}});
    PreparedReport report;
    QString err;
    if (!prepareReportFile(r.templateName, t, data, &report, &err, progress))
        throw std::runtime_error(err.toStdString());
    return report;
}

void preview(QWidget* parent, const PreparedReport& report)
{
    ReportPreview dialog(report, parent);
    runModal(&dialog);
}

} // namespace

std::optional<PreparedReport> prepareGridReport(QWidget* parent, QAbstractItemModel& model, const QStringList& fields,
                                                const QStringList& only, const ReportLayout& lay)
{
    RowsStatement statement;
    if (!ReportDataset::modelStatement(model, &statement)) {
        // Rows the model holds in memory already.
        Hourglass wait;
        return lay(ReportDataset::fromModel(model, fields, only), {});
    }
    // The cast is unchecked: it relies on modelStatement answering true for a QueryModel only.
    const auto* queryModel = static_cast<const QueryModel*>(&model);
    // Rows to read, then as many to lay out: the bar's end is twice the
    // rows, a busy bar while their count is not known yet.
    std::atomic<int> rows{queryModel->countKnown() ? queryModel->rowCount() : 0};
    // Set by the bar's signal on the interface thread and read by the work at each step, hence
    // atomic, like rows.
    std::atomic<bool> cancelled{false};
    QProgressDialog bar(QStringLiteral("正在准备打印预览，请稍候……"), QStringLiteral("取消"), 0, 0, parent);
    bar.setObjectName(QStringLiteral("PrintBar"));
    bar.setWindowTitle(QStringLiteral("打印预览"));
    bar.setWindowModality(Qt::WindowModal);
    // Left on, these two would reset and hide the bar as soon as its value met the maximum, with
    // work still to do.
    bar.setAutoClose(false);
    bar.setAutoReset(false);
    bar.setMinimumDuration(0);
    bar.setValue(0);
    QObject::connect(&bar, &QProgressDialog::canceled, [&cancelled] { cancelled = true; });
    bar.show();
    std::optional<PreparedReport> report;
    try {
        runOffInterfaceThread(
            [&](const WorkStep& step) {
                const ReportDataset data = ReportDataset::fromStatement(statement, only, [&](int read) {
                    step(read);
                    return !cancelled;
                });
                // The true count replaces the first estimate before layout starts, since the
                // layout steps are added to it. With 500 rows, reading reports up to 500 and the
                // 100th row laid out reports 600 of 1000.
                rows = data.rowCount();
                report = lay(data, [&](int laid) {
                    step(rows + laid);
                    return !cancelled;
                });
            },
            [&bar, &rows](int done) {
                // Read once, so that the label and the range agree even if the work changes rows
                // meanwhile.
                const int n = rows;
                // The rows in the label move at every report, where a
                // percent of a million rows can take seconds.
                bar.setLabelText(n <= 0 || done < n
                                     ? QStringLiteral("正在读取数据，已读取 %1 行……").arg(done)
                                     : QStringLiteral("正在排版，已排 %1 / %2 行……").arg(done - n).arg(n));
                if (n <= 0)
                    return;
                bar.setRange(0, 2 * n);
                // Full only once the work has ended.
                bar.setValue(std::min(done, 2 * n - 1));
            },
            [&bar] { bar.setRange(0, 0); }, [&bar](QObject* receiver) { return inputFor(&bar, receiver); });
    } catch (const ReportCancelled&) {
        return std::nullopt;
    }
    // A cancel after the last progress step throws nothing, so the flag is looked at again and the
    // finished report dropped.
    if (cancelled)
        return std::nullopt;
    return report;
}

bool printReport(QWidget* parent, const PrintRequest& r)
{
    // The all-rows label sheets print an empty sheet for an empty grid, the
    // selected-row sheets always need a row.
    if (nothingToPrint(r) && (!r.emptyMessage.isEmpty() || r.throughLentTemp)) {
        if (!r.emptyMessage.isEmpty())
            info(parent, r.emptyMessage);
        return false;
    }
    if (!checkReportFile(parent, r.templateName))
        return false;

    QString failure;
    try {
        if (!r.throughLentTemp) {
            // Loaded before the rows are read, because the template decides which fields are
            // fetched. The layout callback uses it by reference, so it must stay untouched until
            // prepareGridReport returns.
            ReportTemplate t = load(r);
            std::optional<PreparedReport> report;
            if (r.model)
                // Only the fields the template prints: a long list's rows are held while it is shown.
                report = prepareGridReport(parent, *r.model, r.fields, reportFields(t),
                                           [&](const ReportDataset& data, const ReportProgress& progress) {
                                               return prepare(r, t, data, progress);
                                           });
            else
                report = prepare(r, t, ReportDataset(), {});
            // The operator cancelled, which needs no message.
            if (!report)
                return false;
            preview(parent, *report);
            return true;
        }
        if (!DM)
            throw std::runtime_error("no database connection");
        Database& db = DM->FDCon1;
        // Declared outside the inner block: the wait cursor ends with that block, while the
        // transaction and the report must last through the preview.
        std::optional<Transaction> t;
        std::optional<PreparedReport> report;
        {
            Hourglass wait;
            t.emplace(db);
            // The keys go in before the dataset is read, as its statement works on these rows;
            // both use the same connection, so the query sees them uncommitted.
            refillLentTemp(db, r.selectedKeys);
            ReportTemplate tpl = load(r);
            report = prepare(r, tpl, ReportDataset::fromSql(db, r.datasetSql), {});
        }
        // The scratch rows stay uncommitted while the preview is open.
        preview(parent, *report);
        t->commit();
        return true;
    } catch (const DbError& e) {
        failure = e.text();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // The try block has been left by now, so its transaction is over before the message waits for
    // the operator.
    error(parent, failure, QStringLiteral("出错了"));
    return false;
}

QStringList selectedKeys(const QAbstractItemView& view, int keyColumn)
{
    const QAbstractItemModel* model = view.model();
    if (!model || model->rowCount() == 0)
        return {};
    QList<int> rows;
    // selectedRows lists only rows selected across all columns. If there are none, the loop below
    // gathers the rows of single selected cells, each row once.
    if (const QItemSelectionModel* sel = view.selectionModel())
        for (const QModelIndex& ix : sel->selectedRows(0))
            rows << ix.row();
    if (rows.isEmpty() && view.selectionModel())
        for (const QModelIndex& ix : view.selectionModel()->selectedIndexes())
            if (!rows.contains(ix.row()))
                rows << ix.row();
    QStringList keys;
    if (rows.size() > 1) {
        // The selection comes in no promised order: rows picked as 7, 2, 5 are printed as 2, 5, 7.
        std::sort(rows.begin(), rows.end());
        for (int row : rows)
            keys << model->index(row, keyColumn).data(Qt::EditRole).toString().trimmed();
        return keys;
    }
    const QModelIndex current = view.currentIndex();
    // The current row wins over a single selected one: with row 4 current and row 2 selected, row
    // 4 is taken. With neither, it is the first row.
    const int row = current.isValid() ? current.row() : (rows.isEmpty() ? 0 : rows.first());
    keys << model->index(row, keyColumn).data(Qt::EditRole).toString();
    return keys;
}

} // namespace zorvik

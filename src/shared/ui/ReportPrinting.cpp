#include "shared/ui/ReportPrinting.h"

#include "shared/TDM.h"
#include "shared/Hourglass.h"
#include "shared/db/Transaction.h"
#include "shared/report/LentTemp.h"
#include "shared/report/ReportFiles.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/ReportPreview.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <algorithm>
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
PreparedReport prepare(const PrintRequest& r, ReportTemplate& t, const ReportDataset& data)
{
    if (!r.countPrefix.isEmpty())
        fillObjects(t, {{QStringLiteral("Meo_hj"), r.countPrefix + QString::number(data.rowCount()) + r.countSuffix}});
    PreparedReport report;
    QString err;
    if (!prepareReportFile(r.templateName, t, data, &report, &err))
        throw std::runtime_error(err.toStdString());
    return report;
}

void preview(QWidget* parent, const PreparedReport& report)
{
    ReportPreview dialog(report, parent);
    runModal(&dialog);
}

} // namespace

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
            std::optional<PreparedReport> report;
            {
                Hourglass wait;
                ReportTemplate t = load(r);
                // Only the fields the template prints: a long list's rows are held while it is shown.
                ReportDataset data = r.model ? ReportDataset::fromModel(*r.model, r.fields, reportFields(t))
                                             : ReportDataset();
                report = prepare(r, t, data);
            }
            preview(parent, *report);
            return true;
        }
        if (!DM)
            throw std::runtime_error("no database connection");
        Database& db = DM->FDCon1;
        std::optional<Transaction> t;
        std::optional<PreparedReport> report;
        {
            Hourglass wait;
            t.emplace(db);
            refillLentTemp(db, r.selectedKeys);
            ReportTemplate tpl = load(r);
            report = prepare(r, tpl, ReportDataset::fromSql(db, r.datasetSql));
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
    error(parent, failure, QStringLiteral("出错了"));
    return false;
}

QStringList selectedKeys(const QAbstractItemView& view, int keyColumn)
{
    const QAbstractItemModel* model = view.model();
    if (!model || model->rowCount() == 0)
        return {};
    QList<int> rows;
    if (const QItemSelectionModel* sel = view.selectionModel())
        for (const QModelIndex& ix : sel->selectedRows(0))
            rows << ix.row();
    if (rows.isEmpty() && view.selectionModel())
        for (const QModelIndex& ix : view.selectionModel()->selectedIndexes())
            if (!rows.contains(ix.row()))
                rows << ix.row();
    QStringList keys;
    if (rows.size() > 1) {
        std::sort(rows.begin(), rows.end());
        for (int row : rows)
            keys << model->index(row, keyColumn).data(Qt::EditRole).toString().trimmed();
        return keys;
    }
    const QModelIndex current = view.currentIndex();
    const int row = current.isValid() ? current.row() : (rows.isEmpty() ? 0 : rows.first());
    keys << model->index(row, keyColumn).data(Qt::EditRole).toString();
    return keys;
}

} // namespace zorvik

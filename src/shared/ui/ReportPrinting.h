#pragma once

#include "shared/report/ReportEngine.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QAbstractItemModel;
class QAbstractItemView;
class QWidget;

namespace zorvik {

// One print of a list window: which template, which rows, which values.
struct PrintRequest {
    QString templateName;  // "book" (report/book.fr3)
    // Shown (title "提示") when there is nothing to print. Left empty, an
    // empty grid previews an empty sheet (the all-rows label sheets).
    QString emptyMessage;

    // The grid's rows in the grid's order, with the dataset field of each
    // model column ...
    QAbstractItemModel* model = nullptr;
    QStringList fields;
    // ... or the keys of the selected rows, printed through lenttemp with a
    // statement of LentTempSql.
    bool throughLentTemp = false;
    QStringList selectedKeys;
    QString datasetSql;

    // The named objects the window fills (Meo_title, BarCode1 ...).
    ReportValues values;
    // Meo_hj := countPrefix + the number of printed rows + countSuffix, when
    // a prefix is given.
    QString countPrefix;
    QString countSuffix;

    static PrintRequest grid(const QString& templateName, QAbstractItemModel* model, const QStringList& fields,
                             const QString& emptyMessage);
    static PrintRequest selected(const QString& templateName, const QStringList& keys, const QString& datasetSql,
                                 const QString& emptyMessage);
};

// Prints: the empty-grid message, the missing-template message naming the
// file (title "报表文件丢失"), or the preview of the prepared report. A
// selected-row print refills lenttemp and keeps that transaction until the
// preview closes; an error rolls it back and is shown. True when the
// preview was shown.
bool printReport(QWidget* parent, const PrintRequest& request);

// The report of a grid's rows, laid out by lay. A query model's rows are read
// and laid out off the interface thread (a list of a million rows takes
// seconds), under a bar of the rows done with 取消: nullopt when the
// operator cancelled. Errors are thrown.
using ReportLayout = std::function<PreparedReport(const ReportDataset&, const ReportProgress&)>;
std::optional<PreparedReport> prepareGridReport(QWidget* parent, QAbstractItemModel& model, const QStringList& fields,
                                                const QStringList& only, const ReportLayout& lay);

// Shows the missing-template message and returns false when the template is
// not there (the designer tests this before the right).
bool checkReportFile(QWidget* parent, const QString& templateName);

// The keys of the rows a selected-row print takes: with more than one row
// selected, every selected row in the grid's order, trimmed; otherwise the
// current row's key as it stands. Empty when the grid has no rows.
QStringList selectedKeys(const QAbstractItemView& view, int keyColumn);

} // namespace zorvik

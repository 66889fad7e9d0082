/*
 * Names, loads and lays out the report templates kept beside the program, turning failures into
 * messages that carry the file's name. A name becomes a path, the template is read from it, the
 * caller's values go into its named objects, and only then is it laid out over rows or asked which
 * fields it needs. Both the layout and the field list depend on the values, so filling has to come
 * first.
 */
#include "shared/report/ReportFiles.h"

#include "shared/Environment.h"
#include "shared/db/Query.h"

#include <QFileInfo>

namespace zorvik {

QString reportFileName(const QString& templateName)
{
    // The suffix test ignores case, so "BOOK.FR3" stays as it is and "book" becomes "book.fr3".
    return templateName.endsWith(QLatin1String(".fr3"), Qt::CaseInsensitive) ? templateName
                                                                              : templateName + QStringLiteral(".fr3");
}

QString reportPath(const QString& templateName)
{
    return programPath(QStringLiteral("report/") + reportFileName(templateName));
}

bool reportExists(const QString& templateName)
{
    return QFileInfo(reportPath(templateName)).isFile();
}

QString missingReportMessage(const QString& templateName)
{
    return QStringLiteral("找不到报表文件“") + reportFileName(templateName)
        + QStringLiteral("”，重新安装软件可能会解决问题。");
}

QString missingReportTitle() { return QStringLiteral("报表文件丢失"); }

bool loadReportFile(const QString& templateName, const ReportValues& values, ReportTemplate* out, QString* error)
{
    // The loader's own reason is wrapped into the message, so error is read and written here and
    // must not be null.
    if (!ReportTemplate::load(reportPath(templateName), out, error)) {
        *error = QStringLiteral("报表文件“%1”无法读取：%2").arg(reportFileName(templateName), *error);
        return false;
    }
    fillObjects(*out, values);
    return true;
}

bool prepareReportFile(const QString& templateName, const ReportTemplate& t, const ReportDataset& data,
                       PreparedReport* out, QString* error, const ReportProgress& progress)
{
    *out = prepareReport(t, data, progress);
    // A part the rows cannot fill is named, never printed blank (a grid that
    // was never filled has no columns to miss).
    if (!out->problems.isEmpty() && !data.columns.isEmpty()) {
        *error = QStringLiteral("报表文件“%1”用到了数据中没有的内容：%2")
                     .arg(reportFileName(templateName), out->problems.join(QStringLiteral("、")));
        // The layout is already in out at this point; a caller must go by the result, not by
        // whether out has pages.
        return false;
    }
    return true;
}

bool prepareReportFile(const QString& templateName, const ReportDataset& data, const ReportValues& values,
                       PreparedReport* out, QString* error)
{
    ReportTemplate t;
    return loadReportFile(templateName, values, &t, error) && prepareReportFile(templateName, t, data, out, error);
}

QStringList reportFileFields(const QString& templateName, const ReportValues& values)
{
    ReportTemplate t;
    QString err;
    // The reason for a failed load is dropped here; the caller sees only an empty list.
    return loadReportFile(templateName, values, &t, &err) ? reportFields(t) : QStringList();
}

ReportValues barcodeSheetValues(Database& db, const QString& numberField)
{
    return {{QStringLiteral("BarCode1"), numberField},
            {QStringLiteral("Meo_tsgname"), scalar(db, QStringLiteral("select tsgmc from zvset limit 1")).toString()}};
}

} // namespace zorvik

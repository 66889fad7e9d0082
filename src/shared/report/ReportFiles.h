#pragma once

#include "shared/report/ReportEngine.h"

#include <QString>

namespace zorvik {

class Database;

// The template files beside the program: report/<name>.fr3.
QString reportFileName(const QString& templateName); // "book" or "book.fr3" -> "book.fr3"
QString reportPath(const QString& templateName);
bool reportExists(const QString& templateName);
// "找不到报表文件“book.fr3”，重新安装软件可能会解决问题。"
QString missingReportMessage(const QString& templateName);
QString missingReportTitle();

// Loads the template and puts the values into its named objects. False with
// *error, naming the file, when it cannot be read.
bool loadReportFile(const QString& templateName, const ReportValues& values, ReportTemplate* out, QString* error);
// Lays the loaded template out over the rows. False with *error, naming the
// file, when it names a field or expression the rows lack.
bool prepareReportFile(const QString& templateName, const ReportTemplate& t, const ReportDataset& data,
                       PreparedReport* out, QString* error, const ReportProgress& progress = {});

// Loads the template, puts the values into its named objects and lays it out
// over the rows. False with *error, naming the file, when it cannot be read,
// holds a value out of range, or names a field or expression the rows lack.
bool prepareReportFile(const QString& templateName, const ReportDataset& data, const ReportValues& values,
                       PreparedReport* out, QString* error);

// The fields the template prints once the values are in (empty when it
// cannot be read: prepareReportFile then says why).
QStringList reportFileFields(const QString& templateName, const ReportValues& values);

// The values of a book or periodical barcode sheet: the barcode bound to the
// number column and the library's name from the settings row.
ReportValues barcodeSheetValues(Database& db, const QString& numberField);

} // namespace zorvik

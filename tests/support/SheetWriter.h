#pragma once

#include <QString>
#include <QVariantList>
#include <QVector>

namespace zorvik_test {

// Writes rows into the first worksheet of a new .xlsx file (libxlsxwriter):
// a QString as text, an int or double as a number, a QDate as a date cell, a
// null QVariant as nothing. Returns false when the file could not be written.
bool writeSheet(const QString& path, const QVector<QVariantList>& rows);

} // namespace zorvik_test

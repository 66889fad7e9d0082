#pragma once

#include <QString>
#include <QStringList>

namespace zorvik {

class Database;

// The scratch table lenttemp carries the keys of the selected grid rows to
// the label, barcode and card sheets.
namespace LentTempSql {
// Barcodes of books, periodicals and readers.
inline const QString barcodes = QStringLiteral("select tsbh from lenttemp order by id");
inline const QString bookLabels = QStringLiteral(
    "select lenttemp.tsbh,book.* from lenttemp,book where lenttemp.tsbh=book.tsbh order by lenttemp.id");
inline const QString qikanLabels = QStringLiteral(
    "select lenttemp.tsbh,qikan.* from lenttemp,qikan where lenttemp.tsbh=qikan.qkbh order by lenttemp.id");
// Cards come in the order of the selection too, like every other sheet.
inline const QString readerCards = QStringLiteral(
    "select lenttemp.tsbh,reader.* from lenttemp,reader where lenttemp.tsbh=reader.dzbh order by lenttemp.id");
} // namespace LentTempSql

// Empties lenttemp and appends the keys in the given order. Runs inside the
// caller's transaction, so a failure leaves the previous rows in place.
void refillLentTemp(Database& db, const QStringList& keys);

} // namespace zorvik

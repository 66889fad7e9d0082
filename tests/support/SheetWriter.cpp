/*
 * Turns rows of variants into a one-sheet workbook, choosing the cell type by the variant's type.
 * All calls go through the table from xlsxLibrary(), and nothing is written when that is not
 * loaded. The file itself is assembled by workbook_close(), so its result decides success.
 */
#include "support/SheetWriter.h"

#include "shared/XlsxLibrary.h"

#include <QDate>
#include <QFile>

namespace zorvik_test {

bool writeSheet(const QString& path, const QVector<QVariantList>& rows)
{
    const zorvik::XlsxLibrary& x = zorvik::xlsxLibrary();
    if (!x.loaded)
        return false;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options options{};
    lxw_workbook* wb = x.workbook_new_opt(file.constData(), &options);
    if (!wb)
        return false;
    lxw_worksheet* ws = x.workbook_add_worksheet(wb, nullptr);
    lxw_format* date = x.workbook_add_format(wb);
    x.format_set_num_format(date, "yyyy-mm-dd");
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant& v = rows[r][c];
            // The skipped cell still counts as a column, so later values keep their place.
            if (v.isNull())
                continue;
            if (v.typeId() == QMetaType::QDate) {
                // Date cells hold a day count: 2000-01-01 becomes 36526. This base fits the 1900
                // date system from 1 March 1900 on.
                const qint64 serial = QDate(1899, 12, 30).daysTo(v.toDate());
                x.worksheet_write_number(ws, r, c, double(serial), date);
            } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Double
                       || v.typeId() == QMetaType::LongLong) {
                x.worksheet_write_number(ws, r, c, v.toDouble(), nullptr);
            } else {
                x.worksheet_write_string(ws, r, c, v.toString().toUtf8().constData(), nullptr);
            }
        }
    }
    return x.workbook_close(wb) == LXW_NO_ERROR;
}

} // namespace zorvik_test

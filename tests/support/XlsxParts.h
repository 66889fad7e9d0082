#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

namespace zorvik_test {

// One part of a hand-made .xlsx: `head`, then `chunk` `repeat` times, then
// `tail`. The repeated chunk is compressed once and its compressed form
// repeated, so a file of a few megabytes inflates to gigabytes, as an
// attacker's would, and is written in a moment.
struct XlsxPart {
    QString name;
    QByteArray head;
    QByteArray chunk = {};
    qint64 repeat = 0;
    QByteArray tail = {};
};

// The parts of a workbook of one sheet holding `sheet`: shared strings
// "共享" and "a&b", style 1 a date; date1904 as asked.
QVector<XlsxPart> workbookParts(const QByteArray& sheet, bool dates1904 = false);
// `parts` with the one named like `part` replaced.
QVector<XlsxPart> replacePart(QVector<XlsxPart> parts, const XlsxPart& part);

// False when the file could not be written.
bool writeXlsx(const QString& path, const QVector<XlsxPart>& parts);

} // namespace zorvik_test

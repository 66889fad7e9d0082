#pragma once

#include <QList>
#include <QString>
#include <QStringList>


class QTreeWidget;
class QWidget;

namespace zorvik {

// The read-only report list of the pick lists and desks: grid lines, whole-row
// selection, the captions with their widths, the listed columns centred.
QTreeWidget* makeReportList(QWidget* parent, const QString& hint, const QStringList& captions, const QList<int>& widths,
                            const QList<int>& centred);
// The same look on a list made elsewhere.
void makeReportList(QTreeWidget* list);

} // namespace zorvik

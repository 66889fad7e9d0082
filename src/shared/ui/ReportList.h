#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QKeyEvent;
class QTreeWidget;
class QWidget;

namespace zorvik {

// The read-only report list of the pick lists and desks: grid lines, whole-row
// selection, the captions with their widths, the listed columns centred.
QTreeWidget* makeReportList(QWidget* parent, const QString& hint, const QStringList& captions, const QList<int>& widths,
                            const QList<int>& centred);
// The same look on a list made elsewhere.
void makeReportList(QTreeWidget* list);

// The keys of a pick list: Enter chooses, Esc closes. True when used.
bool pickListKey(QDialog* dialog, QKeyEvent* e, const std::function<void()>& choose);

} // namespace zorvik

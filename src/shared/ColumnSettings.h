#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <vector>

namespace zorvik {

class Database;

// One of the six kinds of list whose columns the fieldshow rows lay out.
struct GridKind {
    QString table;          // fieldshow.table_name: "book", "qikan", ...
    QString editorName;     // the column editor's window name
    QString editorCaption;
    QString setRight;       // right for the column editor
    QString saveRight;      // right for saving widths and order
    QStringList leftAligned; // fields shown left-aligned; the others centred
    QStringList mandatory;  // captions that may never be hidden
    QString refusal;        // shown when a mandatory caption is to be hidden
    QString editorSaved;    // the editor's success message
    QString layoutSaved;    // the layout save's success message
};

const std::vector<GridKind>& gridKinds();
// nullptr for a table name that is not one of the six.
const GridKind* gridKind(const QString& table);

// One fieldshow row.
struct ColumnRow {
    qint64 id = 0;
    QString field;
    QString caption;
    int width = 0;
    int position = 0;
    bool shown = false;
};

// The rows of a kind in grid order (index_id, then the database's order),
// less the fields a window leaves out.
QVector<ColumnRow> readColumnRows(Database& db, const QString& table, const QStringList& leftOut = {});
// The rows of a kind in design order (id), for the column editor.
QVector<ColumnRow> readColumnRowsByDesign(Database& db, const QString& table);

// The editor's save: every shown caption gets is_show 1, then every hidden
// one 0, in one transaction.
void saveShownColumns(Database& db, const QString& table, const QStringList& shown, const QStringList& hidden);

// What the layout save writes for one visible column.
struct ColumnLayout {
    QString field;
    int width = 0;
    int position = 0; // among all of the grid's columns, hidden ones counted
};
void saveColumnLayout(Database& db, const QString& table, const QVector<ColumnLayout>& columns);

// True when one of the captions may not be hidden for this kind.
bool anyMandatory(const GridKind& kind, const QStringList& captions);

} // namespace zorvik

/*
 * Supplies the building blocks of reader information windows: a grid on the shared connection, and
 * labels and buttons that are added to a row and can be found later by object name.
 */
#include "readers/ui/ReaderInfoGrid.h"

#include "shared/TDM.h"
#include "shared/db/QueryModel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace zorvik {

DataGrid* makeReaderInfoGrid(QWidget* parent, const QString& name, const QVector<DataGrid::FixedColumn>& columns,
                             const QStringList& moneyFields, const QStringList& sumFields)
{
    auto* g = new DataGrid(&DM->FDCon1, nullptr, parent);
    g->setObjectName(name);
    g->setFixedColumns(columns);
    g->model()->setMoneyFields(moneyFields);
    QVector<DataGrid::FooterSum> sums;
    // A sum counts as money only if its field is also in moneyFields, which keeps the total in the
    // same format as its column.
    for (const QString& f : sumFields)
        sums.append({f, moneyFields.contains(f)});
    g->setFooter(QStringLiteral("合计："), sums);
    return g;
}

QLabel* addValueLabel(QWidget* parent, QBoxLayout* row, const QString& caption, const QString& name, const QString& trailer)
{
    row->addWidget(new QLabel(caption, parent));
    auto* value = new QLabel(parent);
    value->setObjectName(name);
    value->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    row->addWidget(value);
    if (!trailer.isEmpty())
        row->addWidget(new QLabel(trailer, parent));
    // The caller gets only the value label; the caption and trailer are left to the parent.
    return value;
}

QPushButton* addButton(QWidget* parent, QBoxLayout* row, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default from the start, which would let Enter press one.
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

} // namespace zorvik

#include "readers/ui/ReaderGrid.h"

#include "shared/db/QueryModel.h"
#include "shared/ui/DataGrid.h"

namespace zorvik {

void setUpReaderGrid(DataGrid* grid)
{
    grid->model()->setMoneyFields({QStringLiteral("syyj")});
    grid->setFooter(QStringLiteral("合计："), {{QStringLiteral("syyj"), true},
                                              {QStringLiteral("bcjs"), false},
                                              {QStringLiteral("ljjs"), false},
                                              {QStringLiteral("cqcs"), false}});
    grid->setRowColor([](const QueryModel& m, int row) {
        return m.value(row, QStringLiteral("zt")).toString() != QStringLiteral("正常") ? QColor(255, 0, 0) : QColor();
    });
}

} // namespace zorvik

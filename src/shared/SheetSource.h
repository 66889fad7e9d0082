#pragma once

#include "shared/SheetCell.h"

#include <QString>
#include <functional>

namespace zorvik {

// A worksheet giving its rows in order, empty ones included or not.
class SheetSource {
public:
    virtual ~SheetSource() = default;
    virtual bool readRow(int* sheetRow, QVector<SheetCell>* cells) = 0;
    virtual bool restart() = 0;
    int lastRow = 0; // the last row the sheet says it uses, at most kSheetRows; 0 when unknown
    bool dates1904 = false;
    QString error;
    std::function<void()> tick;
    void ticked()
    {
        if (tick && (++ticks_ & 0xFF) == 0)
            tick();
    }

private:
    unsigned ticks_ = 0;
};

// The one wording in which a workbook is refused, .xls and .xlsx alike: the
// file's name, then why.
inline QString workbookRefusal(const QString& fileName, const QString& why)
{
    return QStringLiteral("无法读取该Excel文件“%1”：%2").arg(fileName, why);
}

// The refusal of a workbook that is not one, by the file's name.
inline QString damagedWorkbook(const QString& fileName)
{
    return workbookRefusal(fileName, QStringLiteral("文件已损坏或不是有效的Excel工作簿。"));
}

// The refusal of a workbook whose list of sheets names none that can be read.
inline QString workbookWithoutSheet(const QString& fileName)
{
    return workbookRefusal(fileName, QStringLiteral("其中没有可读取的工作表。"));
}

} // namespace zorvik

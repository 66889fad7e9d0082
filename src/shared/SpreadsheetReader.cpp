#include "shared/SpreadsheetReader.h"

#include "shared/SheetSource.h"
#include "shared/XlsxSheet.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <freexl.h>

namespace zorvik {

namespace {

QString damaged(const QString& path)
{
    return damagedWorkbook(QFileInfo(path).fileName());
}

bool cellHoldsData(const SheetCell& c)
{
    if (c.kind != SheetCell::Text)
        return c.kind != SheetCell::Empty;
    for (const QChar ch : c.text)
        if (!ch.isSpace())
            return true;
    return false;
}

bool rowHoldsData(const QVector<SheetCell>& cells)
{
    return std::any_of(cells.begin(), cells.end(), cellHoldsData);
}

// ---- .xls through FreeXL ---------------------------------------------------

class XlsSource : public SheetSource {
public:
    ~XlsSource() override
    {
        if (handle_)
            freexl_close(handle_);
    }

    bool open(const QString& path)
    {
        const QByteArray local = QFile::encodeName(path);
        if (freexl_open(local.constData(), &handle_) != FREEXL_OK) {
            handle_ = nullptr;
            error = damaged(path);
            return false;
        }
        unsigned int value = 0;
        if (freexl_get_info(handle_, FREEXL_BIFF_PASSWORD, &value) == FREEXL_OK && value == FREEXL_BIFF_OBFUSCATED) {
            error = QStringLiteral("Excel文件“%1”设有密码，不能读取。").arg(QFileInfo(path).fileName());
            return false;
        }
        if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &value) != FREEXL_OK || value == 0) {
            error = QStringLiteral("Excel文件“%1”中没有工作表。").arg(QFileInfo(path).fileName());
            return false;
        }
        if (freexl_get_info(handle_, FREEXL_BIFF_DATEMODE, &value) == FREEXL_OK)
            dates1904 = value == FREEXL_BIFF_DATEMODE_1904;
        unsigned short cols = 0;
        if (freexl_select_active_worksheet(handle_, 0) != FREEXL_OK
            || freexl_worksheet_dimensions(handle_, &rows_, &cols) != FREEXL_OK) {
            error = damaged(path);
            return false;
        }
        columns_ = cols;
        lastRow = int(rows_);
        path_ = path;
        return true;
    }

    bool readRow(int* sheetRow, QVector<SheetCell>* cells) override
    {
        ticked();
        if (next_ >= rows_)
            return false;
        cells->clear();
        cells->reserve(columns_);
        for (int c = 0; c < columns_; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(handle_, next_, c, &v) != FREEXL_OK) {
                error = damaged(path_);
                return false;
            }
            cells->append(toCell(v));
        }
        *sheetRow = int(++next_);
        return true;
    }

    bool restart() override
    {
        next_ = 0;
        return true;
    }

private:
    static SheetCell toCell(const FreeXL_CellValue& v)
    {
        switch (v.type) {
        case FREEXL_CELL_INT:
            return SheetCell::ofNumber(v.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return SheetCell::ofNumber(v.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_TIME:
            return SheetCell::ofText(QString::fromUtf8(v.value.text_value));
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME: {
            const QString t = QString::fromUtf8(v.value.text_value);
            const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
            return d.isValid() ? SheetCell::ofDate(d) : SheetCell::ofText(t);
        }
        default:
            return {};
        }
    }

    const void* handle_ = nullptr;
    unsigned int rows_ = 0;
    int columns_ = 0;
    unsigned int next_ = 0;
    QString path_;
};

} // namespace

SpreadsheetReader::SpreadsheetReader() = default;
SpreadsheetReader::~SpreadsheetReader() = default;

void SpreadsheetReader::setTick(std::function<void()> tick) { tick_ = std::move(tick); }

bool SpreadsheetReader::open(const QString& path)
{
    close();
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("找不到或无法打开文件“%1”。").arg(path);
        return false;
    }
    const QByteArray head = f.read(8);
    f.close();
    static const QByteArray ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    bool ok = false;
    if (head == ole) {
        auto s = std::make_unique<XlsSource>();
        s->tick = tick_;
        ok = s->open(path);
        source_ = std::move(s);
    } else if (head.startsWith("PK\x03\x04")) {
        source_ = openXlsxSheet(std::make_unique<QFile>(path), QFileInfo(path).fileName(), tick_, &error_);
        if (!source_)
            return false;
        ok = true;
    } else {
        error_ = QStringLiteral("文件“%1”不是Excel工作簿（.xls或.xlsx），不能读取。").arg(QFileInfo(path).fileName());
        return false;
    }
    if (!ok || !readHeader()) {
        error_ = source_->error.isEmpty() ? QStringLiteral("无法读取文件“%1”。").arg(path) : source_->error;
        source_.reset();
        return false;
    }
    return true;
}

void SpreadsheetReader::close()
{
    source_.reset();
    captions_.clear();
    error_.clear();
}

bool SpreadsheetReader::readHeader()
{
    captions_.clear();
    int sheetRow = 0;
    QVector<SheetCell> cells;
    while (source_->readRow(&sheetRow, &cells)) {
        if (!rowHoldsData(cells))
            continue;
        for (const SheetCell& c : cells)
            captions_ << cellText(c);
        return true;
    }
    return source_->error.isEmpty(); // an empty sheet: no captions, no rows
}

int SpreadsheetReader::column(const QString& caption) const
{
    const QString wanted = caption.trimmed();
    for (int i = 0; i < captions_.size(); ++i)
        if (captions_[i].compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool SpreadsheetReader::dates1904() const { return source_ && source_->dates1904; }

int SpreadsheetReader::estimatedRows() const
{
    return source_ && source_->lastRow > 1 ? source_->lastRow - 1 : 0;
}

bool SpreadsheetReader::next(SheetRow* row)
{
    if (!source_ || captions_.isEmpty())
        return false;
    while (source_->readRow(&row->sheetRow, &row->cells))
        if (rowHoldsData(row->cells))
            return true;
    error_ = source_->error;
    return false;
}

bool SpreadsheetReader::rewind()
{
    if (!source_)
        return false;
    if (!source_->restart() || !readHeader()) {
        error_ = source_->error;
        return false;
    }
    return true;
}

int SpreadsheetReader::countRows()
{
    if (!rewind())
        return 0;
    int n = 0;
    SheetRow row;
    while (next(&row))
        ++n;
    rewind();
    return n;
}

} // namespace zorvik

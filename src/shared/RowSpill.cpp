#include "shared/RowSpill.h"

#include <QDataStream>
#include <QDir>
#include <stdexcept>

namespace zorvik {

bool RowSpill::open()
{
    file_.setFileTemplate(QDir::tempPath() + QStringLiteral("/zorvik-rows-XXXXXX"));
    return file_.open();
}

void RowSpill::append(const QVariantList& row)
{
    pending_ << row;
    ++count_;
    if (pending_.size() == kBlock)
        flush();
}

void RowSpill::flush()
{
    if (pending_.isEmpty())
        return;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << pending_;
    starts_ << file_.size();
    if (!file_.seek(file_.size()) || file_.write(bytes) != bytes.size())
        throw std::runtime_error(QStringLiteral("无法写入临时文件：%1").arg(file_.errorString()).toStdString());
    pending_.clear();
}

const QVariantList& RowSpill::row(int r)
{
    const int block = r / kBlock;
    auto it = kept_.find(block);
    if (it == kept_.end()) {
        const qint64 start = starts_.value(block);
        const qint64 end = block + 1 < starts_.size() ? starts_.at(block + 1) : file_.size();
        QVector<QVariantList> rows;
        if (file_.seek(start)) {
            QDataStream in(file_.read(end - start));
            in >> rows;
        }
        if (keptOrder_.size() >= kKeptBlocks)
            kept_.erase(keptOrder_.takeFirst());
        keptOrder_ << block;
        it = kept_.emplace(block, std::move(rows)).first;
    }
    static const QVariantList none;
    const int i = r % kBlock;
    return i < it->second.size() ? it->second.at(i) : none;
}

} // namespace zorvik

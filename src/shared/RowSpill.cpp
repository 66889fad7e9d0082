/*
 * Stores rows outside memory in blocks and fetches them back by row number. RowSpill gathers rows
 * until a block is full, encodes them as tagged bytes and hands them to SpillFile, which appends
 * them to the temporary file or a list in memory. Reading goes the other way: the row number gives
 * the block, which is decoded whole and cached. The calls go open, append for each row, one flush,
 * then row.
 */
#include "shared/RowSpill.h"

#include <QDataStream>
#include <QDir>
#include <cstring>
#include <stdexcept>

namespace zorvik {

namespace {

// The common types written raw, the rest through QDataStream: a row is
// written and read back once per import, and QVariant streaming dominated.
enum Tag : char { Invalid, NullText, Text, Int, LongLong, Double, Streamed };

// Writes one tag byte, then the value. Text carries its length in UTF-16 units: "Ab" takes 1 + 4 +
// 4 = 9 bytes. decode must mirror each case.
void encode(QByteArray& out, const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        out.append(Invalid);
        return;
    case QMetaType::QString: {
        const QString s = v.toString();
        // A null string gets its own tag, so it comes back null and not merely empty.
        if (s.isNull()) {
            out.append(NullText);
            return;
        }
        out.append(Text);
        putRaw(out, quint32(s.size()));
        out.append(reinterpret_cast<const char*>(s.constData()), s.size() * qsizetype(sizeof(QChar)));
        return;
    }
    case QMetaType::Int:
        out.append(Int);
        putRaw(out, v.toInt());
        return;
    case QMetaType::LongLong:
        out.append(LongLong);
        putRaw(out, v.toLongLong());
        return;
    case QMetaType::Double:
        out.append(Double);
        putRaw(out, v.toDouble());
        return;
    default: {
        QByteArray streamed;
        QDataStream s(&streamed, QIODevice::WriteOnly);
        // The stream writes the type along with the value; the length before it tells decode where
        // the next value starts.
        s << v;
        out.append(Streamed);
        putRaw(out, quint32(streamed.size()));
        out.append(streamed);
        return;
    }
    }
}

bool decode(const char*& p, const char* end, QVariant* v)
{
    char tag = 0;
    if (!takeRaw(p, end, &tag))
        return false;
    switch (tag) {
    case Invalid:
        *v = QVariant();
        return true;
    case NullText:
        *v = QString();
        return true;
    case Text: {
        quint32 n = 0;
        // Checked in 64 bits before the string is allocated, so a length beyond the block's end is
        // refused.
        if (!takeRaw(p, end, &n) || quint64(end - p) < quint64(n) * sizeof(QChar))
            return false;
        QString s(qsizetype(n), Qt::Uninitialized);
        std::memcpy(s.data(), p, n * sizeof(QChar));
        p += n * sizeof(QChar);
        *v = std::move(s);
        return true;
    }
    case Int: {
        int i = 0;
        return takeRaw(p, end, &i) && (*v = i, true);
    }
    case LongLong: {
        qlonglong i = 0;
        return takeRaw(p, end, &i) && (*v = i, true);
    }
    case Double: {
        double d = 0;
        return takeRaw(p, end, &d) && (*v = d, true);
    }
    case Streamed: {
        quint32 n = 0;
        if (!takeRaw(p, end, &n) || quint64(end - p) < n)
            return false;
        QDataStream s(QByteArray::fromRawData(p, n));
        s >> *v;
        p += n;
        return s.status() == QDataStream::Ok;
    }
    }
    return false;
}

} // namespace

void SpillFile::open()
{
    file_.setFileTemplate(QDir::tempPath() + QStringLiteral("/zorvik-rows-XXXXXX"));
    // Decides once between file and memory; append, block and blockCount all follow this flag.
    onFile_ = file_.open();
}

void SpillFile::append(const QByteArray& block)
{
    if (!onFile_) {
        if ((heldBytes_ += block.size()) > kMostHeld)
            throw std::runtime_error(QStringLiteral("无法创建临时文件，要暂存的数据超过%1 MB，不能全部放在内存中。"
                                                    "请检查临时文件夹“%2”是否可以写入。")
                                         .arg(kMostHeld >> 20)
                                         .arg(QDir::toNativeSeparators(QDir::tempPath()))
                                         .toStdString());
        held_ << block;
        return;
    }
    // Seeks first because block() moves the position. The flush brings out a full disk now, while
    // the caller can still be told. size_ grows only after success, so a later append overwrites a
    // partly written block.
    if (!file_.seek(size_) || file_.write(block) != block.size() || !file_.flush()) {
        // A short write sets no error of its own: the system's text alone
        // would say "Unknown error".
        const QString why = file_.error() == QFileDevice::NoError ? QString() : file_.errorString();
        QString text = QStringLiteral("无法写入临时文件，临时文件夹“%1”所在的磁盘可能已满或不能写入。")
                           .arg(QDir::toNativeSeparators(QDir::tempPath()));
        if (!why.isEmpty())
            text += QStringLiteral("系统提示：") + why;
        throw std::runtime_error(text.toStdString());
    }
    starts_ << size_;
    size_ += block.size();
}

QByteArray SpillFile::block(int i)
{
    if (!onFile_)
        return held_.value(i);
    if (i < 0 || i >= starts_.size() || !file_.seek(starts_[i]))
        return {};
    // A block ends where the next starts, the last at size_: with starts 0 and 100 and size 160,
    // block 1 is 60 bytes.
    const qint64 end = i + 1 < starts_.size() ? starts_[i + 1] : size_;
    return file_.read(end - starts_[i]);
}

void RowSpill::open() { file_.open(); }

void RowSpill::append(const QVariantList& row)
{
    pending_ << row;
    ++count_;
    if (pending_.size() == kBlock)
        flush();
}

// Call it by hand only after the last append: row() counts on each block but the last holding
// kBlock rows, and an early flush would leave a short one in the middle.
void RowSpill::flush()
{
    if (pending_.isEmpty())
        return;
    QByteArray bytes;
    for (const QVariantList& row : std::as_const(pending_)) {
        putRaw(bytes, quint32(row.size()));
        for (const QVariant& v : row)
            encode(bytes, v);
    }
    file_.append(bytes);
    pending_.clear();
}

const QVariantList& RowSpill::row(int r)
{
    // Row 2500 is in block 2 (2500 / 1024), at index 452.
    const int block = r / kBlock;
    const QVector<QVariantList>* rows = kept_.object(block);
    if (!rows) {
        auto* read = new QVector<QVariantList>;
        if (const QByteArray bytes = file_.block(block); !bytes.isEmpty()) {
            const char* p = bytes.constData();
            const char* stop = p + bytes.size();
            quint32 n = 0;
            bool ok = true;
            while (ok && takeRaw(p, stop, &n)) {
                // Each value takes at least its tag byte, so the count is capped by the bytes left
                // and a damaged one cannot ask for a huge list.
                QVariantList row(qsizetype(std::min<quint64>(n, quint64(stop - p))));
                for (QVariant& v : row)
                    if (!(ok = decode(p, stop, &v)))
                        break;
                if (ok)
                    *read << std::move(row);
            }
        }
        kept_.insert(block, read); // one of kKeptBlocks: never refused
        rows = read;
    }
    // Static because a reference is returned; stands for a row past the end or in a block that
    // could not be read.
    static const QVariantList none;
    const int i = r % kBlock;
    return i < rows->size() ? rows->at(i) : none;
}

} // namespace zorvik

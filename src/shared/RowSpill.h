#pragma once

#include <QCache>
#include <QTemporaryFile>
#include <QVariant>
#include <QVector>
#include <cstring>

namespace zorvik {

// A plain value appended to a block as its bytes, and read back: the blocks
// never leave the machine that wrote them.
template<typename Bytes, typename T>
void putRaw(Bytes& out, const T& v)
{
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// False, nothing read, when the block ends first.
template<typename T>
bool takeRaw(const char*& p, const char* end, T* v)
{
    if (end - p < qptrdiff(sizeof *v))
        return false;
    std::memcpy(v, p, sizeof *v);
    p += sizeof *v;
    return true;
}

// Blocks of bytes written to a temporary file (owner-only, removed with the
// object) and read back one at a time; held in memory when no temporary
// file can be made, so the work goes on, only heavier, up to kMostHeld.
class SpillFile {
public:
    static constexpr qint64 kMostHeld = qint64(256) << 20;

    void open();
    // Throws std::runtime_error when the file cannot be written, or without
    // a file, when more than kMostHeld would be held.
    void append(const QByteArray& block);
    int blockCount() const { return int(onFile_ ? starts_.size() : held_.size()); }
    // Empty when it cannot be read.
    QByteArray block(int i);

private:
    QTemporaryFile file_;
    bool onFile_ = false;
    QVector<qint64> starts_;
    qint64 size_ = 0;
    QVector<QByteArray> held_;
    qint64 heldBytes_ = 0;
};

// Rows written to a temporary file (owner-only, removed with the object) in
// blocks and read back a block at a time, the last few blocks kept in
// memory: a long list of rows that would not fit in memory comfortably.
class RowSpill {
public:
    void open();
    // Throws std::runtime_error when the file cannot be written.
    void append(const QVariantList& row);
    // Writes the rows still held; before reading.
    void flush();
    int rowCount() const { return count_; }
    // Valid until four other blocks have been read.
    const QVariantList& row(int r);

private:
    static constexpr int kBlock = 1024;
    static constexpr int kKeptBlocks = 4;
    SpillFile file_;
    QVector<QVariantList> pending_;
    int count_ = 0;
    // The blocks last read, each on the heap: rows handed out stay valid.
    QCache<int, QVector<QVariantList>> kept_{kKeptBlocks};
};

} // namespace zorvik

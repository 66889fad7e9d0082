#pragma once

#include <QTemporaryFile>
#include <QVariant>
#include <QVector>
#include <map>

namespace zorvik {

// Blocks of bytes written to a temporary file (owner-only, removed with the
// object) and read back one at a time.
class SpillFile {
public:
    // False when no temporary file can be made.
    bool open();
    // Throws std::runtime_error when the file cannot be written.
    void append(const QByteArray& block);
    int blockCount() const { return int(starts_.size()); }
    // Empty when it cannot be read.
    QByteArray block(int i);

private:
    QTemporaryFile file_;
    QVector<qint64> starts_;
    qint64 size_ = 0;
};

// Rows written to a temporary file (owner-only, removed with the object) in
// blocks and read back a block at a time, the last few blocks kept in
// memory: a long list of rows that would not fit in memory comfortably.
class RowSpill {
public:
    // False when no temporary file can be made.
    bool open();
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
    std::map<int, QVector<QVariantList>> kept_; // nodes stay put: rows handed out stay valid
    QVector<int> keptOrder_;
};

} // namespace zorvik

#include "shared/report/ReportDataset.h"

#include "shared/db/Query.h"
#include "shared/db/QueryModel.h"

#include <QAbstractItemModel>
#include <QDataStream>
#include <QDir>
#include <QTemporaryFile>
#include <map>
#include <stdexcept>

namespace zorvik {

// Rows written to a temporary file (owner-only, removed with the last copy of
// the dataset) in blocks, the last few blocks read back kept in memory.
class RowSpill {
public:
    bool open() { return file_.open(); }

    void append(const QVariantList& row)
    {
        pending_ << row;
        ++count_;
        if (pending_.size() == kBlock)
            flush();
    }

    void flush()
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

    int rowCount() const { return count_; }

    const QVariantList& row(int r)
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

private:
    static constexpr int kBlock = 1024;
    static constexpr int kKeptBlocks = 4;
    QTemporaryFile file_{QDir::tempPath() + QStringLiteral("/zorvik-rows-XXXXXX")};
    QVector<QVariantList> pending_;
    QVector<qint64> starts_;
    int count_ = 0;
    std::map<int, QVector<QVariantList>> kept_; // nodes stay put: rows handed out stay valid
    QVector<int> keptOrder_;
};

int ReportDataset::spillRows = 20000;

int ReportDataset::rowCount() const { return spill_ ? spill_->rowCount() : int(rows.size()); }

const QVariantList& ReportDataset::row(int r) const { return spill_ ? spill_->row(r) : rows.at(r); }

int ReportDataset::columnIndex(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant ReportDataset::value(int row, const QString& name) const
{
    const int c = columnIndex(name);
    if (c < 0 || row < 0 || row >= rowCount() || c >= this->row(row).size())
        return QVariant();
    return this->row(row).at(c);
}

ReportDataset ReportDataset::fromQuery(Query& query, const QStringList& only)
{
    ReportDataset d;
    const QStringList all = query.fieldNames();
    QVector<int> taken;
    // A name the query lacks: every column, so the print names what is missing.
    bool narrow = !only.isEmpty();
    for (const QString& name : only)
        narrow = narrow && all.contains(name, Qt::CaseInsensitive);
    for (int c = 0; c < all.size(); ++c)
        if (!narrow || (only.contains(all.at(c), Qt::CaseInsensitive) && !d.columns.contains(all.at(c), Qt::CaseInsensitive))) {
            d.columns << all.at(c);
            taken << c;
        }
    for (; !query.eof(); query.next()) {
        QVariantList row;
        row.reserve(taken.size());
        for (const int c : taken)
            row << query.value(c);
        if (!d.spill_ && d.rows.size() >= spillRows) {
            auto spill = std::make_shared<RowSpill>();
            if (spill->open()) {
                for (const QVariantList& r : std::as_const(d.rows))
                    spill->append(r);
                d.rows.clear();
                d.rows.squeeze();
                d.spill_ = spill;
            }
        }
        if (d.spill_)
            d.spill_->append(row);
        else
            d.rows << row;
    }
    if (d.spill_)
        d.spill_->flush();
    return d;
}

ReportDataset ReportDataset::fromSql(Database& db, const QString& sql)
{
    Query q(&db);
    q.setSql(sql);
    q.open();
    ReportDataset d = fromQuery(q);
    q.close();
    return d;
}

ReportDataset ReportDataset::fromModel(QAbstractItemModel& model, const QStringList& fields, const QStringList& only)
{
    // A grid on a query prints every column of the query, shown or hidden,
    // read in one pass in the grid's order rather than page by page.
    if (auto* qm = qobject_cast<QueryModel*>(&model)) {
        if (!qm->isActive())
            return ReportDataset();
        Database* db = qm->database();
        Query q(db);
        q.setSql(qm->orderBy().isEmpty() ? qm->baseSql()
                                         : qm->baseSql() + QStringLiteral(" order by ") + qm->orderBy());
        // One copy: params() returns by value.
        const QVariantMap params = qm->params();
        for (auto it = params.begin(); it != params.end(); ++it)
            q.setParam(it.key(), it.value());
        q.open();
        ReportDataset d = fromQuery(q, only);
        q.close();
        return d;
    }
    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    ReportDataset d;
    QVector<int> sourceColumns;
    for (int c = 0; c < fields.size() && c < model.columnCount(); ++c)
        if (!fields.at(c).isEmpty()) {
            d.columns << fields.at(c);
            sourceColumns << c;
        }
    const int n = model.rowCount();
    d.rows.reserve(n);
    for (int r = 0; r < n; ++r) {
        QVariantList row;
        row.reserve(sourceColumns.size());
        for (int c : sourceColumns) {
            const QModelIndex ix = model.index(r, c);
            QVariant v = model.data(ix, Qt::EditRole);
            if (!v.isValid())
                v = model.data(ix, Qt::DisplayRole);
            row << v;
        }
        d.rows << row;
    }
    return d;
}

} // namespace zorvik

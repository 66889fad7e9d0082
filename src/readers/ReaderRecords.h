#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace zorvik {

class Database;

// A reader as the editor saves it. Texts are trimmed by the caller.
struct ReaderRecord {
    QString number;     // dzbh
    QString name;       // dzxm
    QString initials;   // pyjm
    QString sex;        // dzxb
    QString category;   // dzlb
    QString department; // dzbm
    // regdate, yyyy-mm-dd or empty; none: a modify leaves it as stored
    std::optional<QString> registered;
    QString phone; // lxdh
    // syyj; none: a modify leaves it as stored
    std::optional<qint64> depositCents;
    qint64 borrowedNow = 0;   // bcjs
    qint64 borrowedTotal = 0; // ljjs
    qint64 overdue = 0;       // cqcs
    QString status;           // zt
    QByteArray photoJpeg;     // empty: no photo (pic_type and photo NULL)
    QString memo;             // bz

    // The columns of reader, photo included.
    QVariantMap columns() const;
};

enum class ReaderSaveResult {
    Saved,
    Duplicate, // another reader already has the number
    Departed,  // the number still carries the history of a reader who is gone
    Missing,   // the reader being modified is no longer there
};

// Registers a reader: the number tests and the insert in one transaction.
ReaderSaveResult addReader(Database& db, const ReaderRecord& reader);

// Rewrites reader `id` in one transaction, its old number read inside it. A
// changed number must not belong to another reader nor to the history of a
// departed one (shared/DepartedReaders.h). The deposit movements
// take the new number, name, sex, category and department; fines, loans,
// losses and the lending statistics take the new number. Database errors
// throw DbError and leave nothing changed.
ReaderSaveResult modifyReader(Database& db, qint64 id, const ReaderRecord& reader);

// The stored photo of a reader: its JPEG bytes, empty when it has none.
QByteArray readerPhoto(Database& db, qint64 id);

// A picture as JPEG bytes, encoded in memory at the default quality.
QByteArray jpegBytes(const QImage& picture);

} // namespace zorvik

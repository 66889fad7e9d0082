/*
 * Saves readers and reads their photos. ReaderRecord::columns() turns the editor's values into a
 * column map, which addReader() inserts and modifyReader() writes over an existing row. Both open
 * a transaction first, test the number inside it and commit as their last step, so a refusal
 * returns with nothing committed. Because other tables refer to a reader by number and not by id,
 * a changed number is carried into them in the same transaction.
 */
#include "readers/ReaderRecords.h"

#include "shared/DepartedReaders.h"
#include "shared/Environment.h"
#include "shared/db/Query.h"
#include "shared/db/RowEdits.h"
#include "shared/db/TableWriter.h"
#include "shared/db/Transaction.h"

#include <QBuffer>

namespace zorvik {

namespace {

// Row exceptId is left out of the count, so a reader does not collide with itself. addReader() has
// no row yet and passes -1.
bool numberTaken(Database& db, const QString& number, qint64 exceptId)
{
    return scalar(db, QStringLiteral("SELECT count(*) FROM reader WHERE dzbh = :n AND id <> :id"),
                  {{QStringLiteral("n"), number}, {QStringLiteral("id"), exceptId}})
               .toLongLong()
        > 0;
}

} // namespace

QVariantMap ReaderRecord::columns() const
{
    const bool photo = !photoJpeg.isEmpty();
    // pic_type and photo are set or cleared together, because readerPhoto() takes an empty
    // pic_type to mean that there is no picture.
    QVariantMap columns{{QStringLiteral("dzbh"), number},
            {QStringLiteral("dzxm"), name},
            {QStringLiteral("pyjm"), initials},
            {QStringLiteral("dzxb"), sex},
            {QStringLiteral("dzlb"), category},
            {QStringLiteral("dzbm"), department},
            {QStringLiteral("lxdh"), phone},
            {QStringLiteral("bcjs"), borrowedNow},
            {QStringLiteral("ljjs"), borrowedTotal},
            {QStringLiteral("cqcs"), overdue},
            {QStringLiteral("zt"), status},
            {QStringLiteral("pic_type"), photo ? QVariant(QStringLiteral("jpg")) : QVariant()},
            {QStringLiteral("photo"), photo ? QVariant(photoJpeg) : QVariant()},
            {QStringLiteral("bz"), memo}};
    // There are three cases: no value leaves regdate out of the map, so an update does not touch
    // it; an empty text stores NULL; any other text is stored as given.
    if (registered)
        columns.insert(QStringLiteral("regdate"), registered->isEmpty() ? QVariant() : QVariant(*registered));
    if (depositCents)
        columns.insert(QStringLiteral("syyj"), fromCents(*depositCents));
    return columns;
}

ReaderSaveResult addReader(Database& db, const ReaderRecord& reader)
{
    Transaction tr(db);
    if (numberTaken(db, reader.number, -1))
        return ReaderSaveResult::Duplicate;
    if (departedReaderNumber(db, reader.number))
        return ReaderSaveResult::Departed;
    TableWriter(db).append(QStringLiteral("reader"), reader.columns());
    tr.commit();
    return ReaderSaveResult::Saved;
}

ReaderSaveResult modifyReader(Database& db, qint64 id, const ReaderRecord& reader)
{
    Transaction tr(db);
    // coalesce turns a NULL number into an empty text, so an invalid result can only mean that the
    // row is gone.
    const QVariant old = scalar(db, QStringLiteral("SELECT coalesce(dzbh, '') FROM reader WHERE id = :id"),
                                {{QStringLiteral("id"), id}});
    if (!old.isValid())
        return ReaderSaveResult::Missing;
    const QString oldNumber = old.toString();
    // Both number tests are skipped when the number stays the same, so a reader can still be
    // edited if its number is already shared or has history.
    if (reader.number != oldNumber && numberTaken(db, reader.number, id))
        return ReaderSaveResult::Duplicate;
    if (reader.number != oldNumber && departedReaderNumber(db, reader.number))
        return ReaderSaveResult::Departed;
    // The deposit movements carry the reader as saved last.
    execSql(db,
            QStringLiteral("UPDATE chongzhi SET dzbh = :n, dzxm = :name, dzxb = :sex, dzlb = :lb, dzbm = :bm "
                           "WHERE dzbh = :old"),
            {{QStringLiteral("n"), reader.number},
             {QStringLiteral("name"), reader.name},
             {QStringLiteral("sex"), reader.sex},
             {QStringLiteral("lb"), reader.category},
             {QStringLiteral("bm"), reader.department},
             {QStringLiteral("old"), oldNumber}});
    // Only the number is copied into these tables, so an edit that keeps it has nothing to do
    // here. chongzhi is absent from the list because the update above has already given it the new
    // number.
    if (reader.number != oldNumber) {
        const QString n = QStringLiteral("dzbh");
        renameCopies(db,
                     {{QStringLiteral("fakuan"), n},
                      {QStringLiteral("lentbook"), n},
                      {QStringLiteral("lentqikan"), n},
                      {QStringLiteral("lostbook"), n},
                      {QStringLiteral("lostqikan"), n},
                      {QStringLiteral("readerlent_tj"), n}},
                     oldNumber, reader.number);
    }
    // No row changed means the reader vanished after its number was read. Returning before the
    // commit keeps the updates above from being committed on their own.
    if (updateRowById(db, QStringLiteral("reader"), id, reader.columns()) == 0)
        return ReaderSaveResult::Missing;
    tr.commit();
    return ReaderSaveResult::Saved;
}

QByteArray readerPhoto(Database& db, qint64 id)
{
    Query q(&db);
    q.setSql(QStringLiteral("SELECT pic_type, photo FROM reader WHERE id = :id"));
    q.setParam(QStringLiteral("id"), id);
    q.open();
    if (q.eof() || q.text(QStringLiteral("pic_type")).trimmed().isEmpty())
        return {};
    return q.value(QStringLiteral("photo")).toByteArray();
}

QByteArray jpegBytes(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes straight into bytes, so the encoded picture needs no temporary file.
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    return bytes;
}

} // namespace zorvik

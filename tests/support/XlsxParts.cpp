/*
 * Writes .xlsx archives from hand-made parts, so that a test controls their exact XML. A part is a
 * head, a chunk repeated any number of times and a tail. The chunk is compressed once and its
 * compressed bytes are written again and again, so a huge part needs little memory. Usually
 * workbookParts() supplies the set, replacePart() swaps one out and writeXlsx() packs them.
 */
#include "support/XlsxParts.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <zlib.h>

namespace zorvik_test {

namespace {

// Raw deflate of `data` in a stream of its own: ended by a flush point (the
// stream goes on after it) or as the last block.
QByteArray deflated(const QByteArray& data, bool last)
{
    z_stream z{};
    // Negative window bits give raw deflate data without the zlib header, as zip entries hold it.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflate() is called just once, so the buffer must take all output, with some room for the
    // flush marker.
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size())) + 64), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    // A full flush ends on a byte boundary and forgets earlier data. The piece thus refers to
    // nothing before it and can be repeated or followed by another.
    const int rc = deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return (last ? rc == Z_STREAM_END : rc == Z_OK) ? out : QByteArray();
}

bool writePart(QuaZip& zip, const XlsxPart& p)
{
    const QByteArray head = deflated(p.head, false);
    const QByteArray chunk = p.repeat > 0 ? deflated(p.chunk, false) : QByteArray();
    const QByteArray tail = deflated(p.tail, true);
    // Even an empty tail compresses to a closing block, so an empty result means that compression
    // failed.
    if (tail.isEmpty())
        return false;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(p.head.constData()), uInt(p.head.size()));
    const uLong chunkCrc = crc32(0, reinterpret_cast<const Bytef*>(p.chunk.constData()), uInt(p.chunk.size()));
    // Combining checksums needs only the chunk's own CRC and length, so the repeated data is never
    // built.
    for (qint64 i = 0; i < p.repeat; ++i)
        crc = crc32_combine(crc, chunkCrc, z_off_t(p.chunk.size()));
    crc = crc32_combine(crc, crc32(0, reinterpret_cast<const Bytef*>(p.tail.constData()), uInt(p.tail.size())),
                        z_off_t(p.tail.size()));
    QuaZipNewInfo info(p.name);
    // A head of 10 bytes, a chunk of 5 repeated 3 times and a tail of 2 give 27.
    info.uncompressedSize = ulong(p.head.size() + p.chunk.size() * p.repeat + p.tail.size());
    QuaZipFile f(&zip);
    // The last argument selects raw mode: the bytes are stored as given, so the CRC and the
    // uncompressed size must be supplied here.
    if (!f.open(QIODevice::WriteOnly, info, nullptr, quint32(crc), Z_DEFLATED, Z_BEST_COMPRESSION, true))
        return false;
    f.write(head);
    for (qint64 i = 0; i < p.repeat; ++i)
        f.write(chunk);
    f.write(tail);
    f.close();
    return f.getZipError() == UNZ_OK;
}

} // namespace

QVector<XlsxPart> workbookParts(const QByteArray& sheet, bool dates1904)
{
    const QByteArray ns = R"( xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
    // The trailing slash lets the relationship types be appended; chopped(1) removes it for the
    // namespace. In the styles below, cell style 0 is general and style 1 a date.
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    return {
        {QStringLiteral("xl/workbook.xml"),
         "<workbook" + ns + " xmlns:r=\"" + rel.chopped(1) + "\">" + (dates1904 ? "<workbookPr date1904=\"1\"/>" : "")
             + "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/>"
         "<Relationship Id=\"rId3\" Type=\"" + rel + "styles\" Target=\"styles.xml\"/></Relationships>"},
        {QStringLiteral("xl/sharedStrings.xml"),
         "<sst" + ns + " uniqueCount=\"2\"><si><t>共享</t></si><si><t>a&amp;b</t></si></sst>"},
        {QStringLiteral("xl/styles.xml"),
         "<styleSheet" + ns + "><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheet},
    };
}

QVector<XlsxPart> replacePart(QVector<XlsxPart> parts, const XlsxPart& part)
{
    // Works on its own copy of the list. A name that matches nothing leaves it unchanged; no part
    // is added.
    for (XlsxPart& p : parts)
        if (p.name == part.name)
            p = part;
    return parts;
}

bool writeXlsx(const QString& path, const QVector<XlsxPart>& parts)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    bool ok = true;
    // After the first failure the remaining parts are skipped, but the archive is still closed.
    for (const XlsxPart& p : parts)
        ok = ok && writePart(zip, p);
    zip.close();
    // Closing writes the archive's directory and can fail too, so the error is read after it.
    return ok && zip.getZipError() == UNZ_OK;
}

} // namespace zorvik_test

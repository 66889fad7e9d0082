#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace zorvik {

// What the catalogue pages give for a book; the texts as cut, before the
// editor trims them.
struct BookRecord {
    QString title, writer, publisher, date, classCode, category, price = QStringLiteral("0"), format, language,
        pages, attachment, memo;
};

struct PeriodicalRecord {
    QString title, editor, publisher, classCode, price = QStringLiteral("0"), format, language, pages, attachment,
        memo;
};

// One row of a short list of hits.
struct LookupHit {
    QString title, author, publisher, year;
    QString setNumber; // as cut, not trimmed
    int entry = 0;
};

enum class LookupKind { Book, Periodical };

// Position of the progress bar (0-20) after a step.
using LookupProgress = std::function<void(int)>;

// "&service_type=tag" + '"' + ");'>": precedes every linked value.
QString tagLinkEnd();

// Hit count of a first search; of a second search also from its
// "大显示记录" line. Throws LookupError when the text found is no number.
int firstSearchCount(const QString& page);
int secondSearchCount(const QString& page);
// The set number of a second search with one hit.
QString singleHitSetNumber(const QString& page);
// The entry number with zeros in front to six digits.
QString entryDigits(int entry);

// The short list's hits that are present on the page, at most `count`.
QList<LookupHit> parseHitList(const QString& page, int count, LookupKind kind);

// A first search that is the record itself.
void parseBookFirstSearch(const QString& page, BookRecord& out, const LookupProgress& progress = {});
// A full record (form 999) with its form 037 page, which carries the price.
void parseBookFullRecord(const QString& page, const QString& pricePage, BookRecord& out,
                         const LookupProgress& progress = {});
// The abstract as the lookup finally keeps it.
QString bookMemoCleanUp(const QString& memo);

void parsePeriodicalFirstSearch(const QString& page, PeriodicalRecord& out);
void parsePeriodicalFullRecord(const QString& page, const QString& pricePage, PeriodicalRecord& out);

} // namespace zorvik

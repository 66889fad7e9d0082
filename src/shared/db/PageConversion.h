#pragma once

#include <QString>

namespace zorvik {

// Where the file of an older installation is kept while its copy with the
// current page size is made, until the copy has opened.
QString pageConversionSafetyPath(const QString& path);

// Converts a file with the old 1 KB cipher pages to the current size, once:
// the rows are exported into a temporary file beside it, the copy is checked
// against the original, and only then renamed over it. The original stays
// as the safety copy. A failure at any point leaves the original whole and
// in place. Does nothing for a file that has the current size already.
// Throws DbError.
void convertLegacyPages(const QString& path, const QString& key);

// Removes the safety copy once the converted file has opened.
void dropPageConversionSafetyCopy(const QString& path);

} // namespace zorvik

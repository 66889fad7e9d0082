#pragma once

#include <QChar>
#include <QString>
#include <optional>

namespace zorvik {

// The pinyin initial of one character: by its GBK code in the level-1 ranges
// of GB2312 (ordered by pinyin), else by the per-character table of the
// level-2 characters and a few GBK extras. Nothing for anything else.
std::optional<QChar> GbkInitial(QChar ch);

// One character out for each UTF-16 unit in: the initial where there is one,
// else the unit unchanged. Case is left alone; callers upper-case the result.
QString PinyinOf(const QString& text);

// The initials as stored and shown: PinyinOf upper-cased.
QString pinyinInitials(const QString& text);

// An editor's initials field after its name field changed: the initials of the
// whole name, blanks kept, when the trimmed name is not empty; otherwise the
// field as it was, or empty where the editor clears it (the reader editor).
QString initialsAfterNameChange(const QString& name, const QString& current, bool emptyNameClears);

} // namespace zorvik

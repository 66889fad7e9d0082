#pragma once

#include <QString>
#include <optional>

namespace zorvik {

class Database;

// The records that get proposed numbers, each with its table, number column
// and numbering settings in zvset.
enum class NumberedRecord { Book, Periodical, Reader };

struct NumberingRule {
    int length = 0;  // digits of the numeric part, 0 to 10
    QString prefix;  // may be empty
    // Periodicals take the number without as many leading characters as the
    // prefix has, whatever they are; books strip the prefix only when the
    // number starts with it.
    bool cutPrefixLength = false;
};

// The next number after `newest` (the number of the most recently added
// record; nullopt for an empty table), or nullopt when none can be proposed.
std::optional<QString> proposeNumber(const std::optional<QString>& newest, const NumberingRule& rule);

// The numbering settings of a kind of record, read from the settings row.
NumberingRule numberingRule(Database& db, NumberedRecord record);
// Whether the editor proposes a number on opening and after each add.
bool autoNumberingOn(Database& db, NumberedRecord record);

// The proposal for the next record of that kind: follows the newest row (the
// highest id), not the largest number; for readers, past the numbers a
// departed reader's history still holds. Never reserves the number.
std::optional<QString> AutoNumber(Database& db, NumberedRecord record);

} // namespace zorvik

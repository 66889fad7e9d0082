#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

namespace zorvik {

// The program's folder: the folder of the running executable, ending in "/".
// Tests point it elsewhere.
QString programFolder();
void setProgramFolder(const QString& folder);
// A path inside the program folder.
QString programPath(const QString& relative);
// A file that ships beside the executable (a helper program, a module): found
// beside the running executable, or in the build tree's program folder where
// tests and benchmarks run; the path beside the executable when neither has it.
QString shippedFile(const QString& name);

// Today's local date from the program's clock; tests can set it.
QDate today();
QString todayText(); // yyyy-mm-dd
void setToday(const QDate& date); // an invalid date goes back to the real clock

// Money: whole cents in code, two decimals in statements and on screen.
qint64 toCents(double amount);
double fromCents(qint64 cents);
// An amount as the database holds it, in whole cents (NULL and text that is
// no number: 0).
qint64 storedCents(const QVariant& amount);
// Every amount the program shows or writes into a message, always with two
// decimals ("12.30", "-0.50", "20.00"): exact yuan and cents, whatever its size
// (a double printed with six digits is not).
QString centsText(qint64 cents);
// Parses "12", "12.3", "12.30", "-1.5" with "." as the separator whatever the
// locale; false for anything else.
bool parseCents(const QString& text, qint64* cents);

} // namespace zorvik

#pragma once

#include <QDate>
#include <QString>

namespace zorvik {

// The program's folder: the folder of the running executable, ending in "/".
// Tests point it elsewhere.
QString programFolder();
void setProgramFolder(const QString& folder);
// A path inside the program folder.
QString programPath(const QString& relative);

// Today's local date from the program's clock; tests can set it.
QDate today();
QString todayText(); // yyyy-mm-dd
void setToday(const QDate& date); // an invalid date goes back to the real clock

// Money: whole cents in code, two decimals in statements and on screen.
qint64 toCents(double amount);
double fromCents(qint64 cents);
QString centsText(qint64 cents); // "12.30", "-0.50"
// An amount as a sentence writes it: no trailing zeros ("22.5", "-3", "0").
QString plainAmount(qint64 cents);
// Parses "12", "12.3", "12.30", "-1.5" with "." as the separator whatever the
// locale; false for anything else.
bool parseCents(const QString& text, qint64* cents);

} // namespace zorvik

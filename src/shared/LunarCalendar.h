#pragma once

#include <QDate>
#include <QString>
#include <functional>

namespace zorvik {

// The lunar date text of a civil date as the status bar shows it:
// "2024年 2月 6日", "2025年 闰6月 1日". Empty for a date the calendar data do
// not cover (before 1900-01-01 or after the last day of lunar 2056).
QString LunarText(const QDate& date);

// The calendar arithmetic on whole day numbers counted from 1899-12-30 (day 0).
namespace lunar {

constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2056;

int dayNumber(const QDate& date);
QDate dateOfDay(int day);
// First and last day numbers the lunar calendar covers.
int firstDay();
int lastDay();

struct MonthDays {
    int own = 30;
    int leapTwin = 0; // 0 when the year does not repeat this month
};
MonthDays LunarMonthDays(int year, int month);
int LeapMonthOf(int year); // 0 for none
int LunarYearDays(int year);

struct Fields {
    int year = 0;
    int month = 0;
    int day = 0;
    bool leap = false;
};
// False outside firstDay()..lastDay().
bool SolarToLunar(int day, Fields* out);
// The day number of a lunar date; a leap flag on a month the year does not
// repeat is ignored.
int LunarToSolar(const Fields& date);

// The solar term (0 = 小寒 .. 23 = 冬至) falling on a civil date, or -1.
int SolarTermOf(const QDate& date);
QString SolarTermName(int term);

// The observances of a fixed civil month and day, or empty.
QString fixedFeastOf(int month, int day);

} // namespace lunar

class TTransDate;

// A lunar date with its pillars, zodiac animal, solar term and lunar feast.
class TLunarDate {
public:
    // A lunar date on its own starts with today's civil year, month and day.
    explicit TLunarDate(TTransDate* owner = nullptr);
    virtual ~TLunarDate() = default;

    int MaxMonthDays() const { return maxMonthDays_; }
    int lYear() const { return f_.year; }
    int lMonth() const { return f_.month; }
    int lDay() const { return f_.day; }
    bool FlagLeapMonth() const { return f_.leap; }
    QString cYear() const { return cYear_; }
    QString cMonth() const { return cMonth_; }
    QString cDay() const { return cDay_; }
    QString AnimalYear() const { return animal_; }
    QString SolarTerm() const { return solarTerm_; }
    QString FeastOfLunar() const { return feast_; }
    // False when the civil date lies outside the calendar data; then every
    // field is 0 and every text empty.
    bool isValid() const { return valid_; }

    void setLYear(int year);   // 1900..2056, else ignored
    void setLMonth(int month); // 1..12, else ignored
    void setLDay(int day);     // stored within the month's length; always recomputes
    void setFlagLeapMonth(bool leap);

    std::function<void(TLunarDate&)> OnChange;

protected:
    virtual void DoChange();

private:
    friend class TTransDate;
    void recompute();
    void fillFromDay(int day);
    void setBookOfChanges(bool on);

    TTransDate* owner_;
    lunar::Fields f_;
    int maxMonthDays_ = 0;
    bool valid_ = true;
    bool bookOfChanges_ = false;
    QString cYear_, cMonth_, cDay_, animal_, solarTerm_, feast_;
};

// The civil date with its lunar date, week day, star sign and feasts.
class TTransDate {
public:
    TTransDate();
    virtual ~TTransDate();
    TTransDate(const TTransDate&) = delete;
    TTransDate& operator=(const TTransDate&) = delete;

    bool BookOfChanges() const { return bookOfChanges_; }
    void setBookOfChanges(bool on);
    int MaxMonthDays() const { return maxMonthDays_; }
    TLunarDate& LunarDate() { return *lunarDate_; }
    const TLunarDate& LunarDate() const { return *lunarDate_; }
    // Takes the lunar fields of other and moves Date to that lunar date.
    void setLunarDate(const TLunarDate& other);
    QString Constellation() const;
    bool ISO8601() const { return iso8601_; }
    void setISO8601(bool on);
    int Week() const { return week_; }
    QDate Date() const { return date_; }
    void setDate(const QDate& date);
    QString Feast() const { return feast_; }
    bool LeapMonth() const { return leapMonth_; }
    void setLeapMonth(bool leap);

    // "2024年 2月 6日"; empty when the date lies outside the calendar data.
    QString LunarText() const;

    std::function<void(TTransDate&)> OnChange;

protected:
    virtual void DoChange();
    virtual void LunarDateChanged(TLunarDate& lunarDate);

private:
    void recomputeCivil();

    TLunarDate* lunarDate_;
    bool bookOfChanges_ = false;
    bool iso8601_ = false;
    bool leapMonth_ = false;
    int maxMonthDays_ = 0;
    int week_ = 0;
    QDate date_;
    QString feast_;
    QString yearWord_, monthWord_, dayWord_, leapWord_;
};

} // namespace zorvik

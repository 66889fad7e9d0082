/*
 * Checks the Chinese lunar calendar against published values. The lower layer, in the namespace
 * lunar, is checked by rebuilding the packed month and solar term data from its answers and by
 * converting the whole supported range, 1900-01-01 to 2057-02-03, in both directions. The upper
 * layer is TTransDate with the TLunarDate it holds: setting the civil date recomputes the lunar
 * one, and changing a lunar field moves the civil date and raises the change events. Outside the
 * range the texts are empty and the lunar date is not valid.
 */
#include "shared/LunarCalendar.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace zorvik;

// Readable texts in failure messages.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Takes a date as yyyy-MM-dd; a malformed text would give an invalid QDate and not an error.
QDate d(const char* iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

// The month word of a lunar year rebuilt from the month lengths.
int monthWord(int year)
{
    // Bit 15 is the first month, and a set bit means 30 days. A leap month takes the bit right
    // after the month it repeats. 2025 is 0xA570, or 1010 0101 0111 0000: the 6th bit is the 6th
    // month with 30 days, the 7th its leap twin with 29, and the 8th the 7th month. Common years
    // use 12 bits and leap years 13; the rest stay 0.
    int word = 0, bit = 15;
    for (int m = 1; m <= 12; ++m) {
        const lunar::MonthDays md = lunar::LunarMonthDays(year, m);
        word |= (md.own == 30 ? 1 : 0) << bit--;
        // A twin length of 0 means that the month is not repeated; no bit may be used up then, or
        // the later months would shift.
        if (md.leapTwin != 0)
            word |= (md.leapTwin == 30 ? 1 : 0) << bit--;
    }
    return word;
}

// The solar-term bytes of a civil year rebuilt from the term days.
QString termBytes(int year)
{
    QStringList out;
    for (int m = 1; m <= 12; ++m) {
        // Two terms fall in a civil month, numbered 2 * (m - 1) and the one after it. The first is
        // stored as days before the 15th and the second as days after it. In January 2024 the
        // first falls on the 6th and the second on the 20th: 15 - 6 = 9 and 20 - 15 = 5 make the
        // byte 95.
        int h = -1, l = -1;
        // The walk ends when the month changes, so month lengths and leap years need no care.
        for (QDate day(year, m, 1); day.month() == m; day = day.addDays(1)) {
            const int term = lunar::SolarTermOf(day);
            if (term == 2 * (m - 1))
                h = 15 - day.day();
            else if (term == 2 * (m - 1) + 1)
                l = day.day() - 15;
        }
        // Hex digits come out in small letters, while the expected rows are written in capitals.
        out << QStringLiteral("%1").arg(h * 16 + l, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out.join(QLatin1Char(' '));
}

TEST(LunarData, PublishedRows)
{
    // A leap value of 0 means a year without a leap month. The rows contain both sorts, so the
    // 13th bit of the month word is covered as well.
    const struct {
        int year;
        int word;
        int leap;
        const char* terms;
    } rows[] = {
        {1900, 0x4B68, 8, "95 B4 96 A5 96 97 88 78 78 69 78 87"},
        {1901, 0x4AE0, 0, "96 B4 96 A6 97 97 78 79 79 69 78 77"},
        {2024, 0x4B60, 0, "95 B4 A5 B4 A5 A6 97 87 87 78 87 96"},
        // The published calendar has a long 3rd month in 2025 (A570).
        {2025, 0xA570, 6, "A5 C3 A5 B5 A6 A6 87 88 88 78 87 86"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(monthWord(r.year), r.word) << r.year;
        EXPECT_EQ(lunar::LeapMonthOf(r.year), r.leap) << r.year;
        EXPECT_EQ(termBytes(r.year), QString::fromLatin1(r.terms)) << r.year;
    }
}

TEST(LunarData, EveryDayConvertsBothWays)
{
    // Holds the lunar date of the day before. Each new day is judged against it, so the conversion
    // is checked for gaps and repeats and not only for being reversible.
    lunar::Fields prev;
    ASSERT_TRUE(lunar::SolarToLunar(lunar::firstDay(), &prev));
    for (int day = lunar::firstDay() + 1; day <= lunar::lastDay(); ++day) {
        lunar::Fields f;
        // ASSERT stops at the first bad day; with EXPECT one slip could fail on tens of thousands
        // of days.
        ASSERT_TRUE(lunar::SolarToLunar(day, &f)) << day;
        ASSERT_EQ(lunar::LunarToSolar(f), day);
        // Inside a month only the day may change. The leap flag is compared too, because a month
        // and its leap twin have the same number.
        const bool nextDay = f.year == prev.year && f.month == prev.month && f.leap == prev.leap
                             && f.day == prev.day + 1;
        // Otherwise a month must start at 1, and the one before it must have ended after 29 or 30
        // days.
        const bool newMonth = f.day == 1 && (prev.day == 29 || prev.day == 30);
        ASSERT_TRUE(nextDay || newMonth) << qPrintable(lunar::dateOfDay(day).toString(Qt::ISODate));
        prev = f;
    }
    lunar::Fields f;
    // One day beyond either end is refused, which pins the limits of the range exactly.
    EXPECT_FALSE(lunar::SolarToLunar(lunar::firstDay() - 1, &f));
    EXPECT_FALSE(lunar::SolarToLunar(lunar::lastDay() + 1, &f));
    EXPECT_EQ(lunar::dateOfDay(lunar::firstDay()), d("1900-01-01"));
    EXPECT_EQ(lunar::dateOfDay(lunar::lastDay()), d("2057-02-03"));
}

// maxMonthDays is the length of the lunar month the date lies in. The fields cYear, cMonth and
// cDay are the expected two-character pillars for year, month and day.
struct KnownDate {
    const char* date;
    const char* text;
    int maxMonthDays;
    const char* cYear;
    const char* cMonth;
    const char* cDay;
    const char* animal;
};

TEST(LunarCalendar, KnownDates)
{
    const KnownDate cases[] = {
        // The range's first days: the 12th month of 1899, then the epoch.
        {"1900-01-01", "1899年 12月 1日", 30, "己亥", "丁丑", "甲戌", "猪"},
        {"1900-01-30", "1899年 12月 30日", 30, "己亥", "丁丑", "癸卯", "猪"},
        {"1900-01-31", "1900年 1月 1日", 29, "庚子", "戊寅", "甲辰", "鼠"},
        // Chinese New Year across the range.
        {"1912-02-18", "1912年 1月 1日", 30, "壬子", "壬寅", "甲子", "鼠"},
        {"1949-01-29", "1949年 1月 1日", 30, "己丑", "丙寅", "己未", "牛"},
        {"2000-02-05", "2000年 1月 1日", 30, "庚辰", "戊寅", "癸巳", "龙"},
        {"2024-02-10", "2024年 1月 1日", 29, "甲辰", "丙寅", "甲辰", "龙"},
        {"2025-01-29", "2025年 1月 1日", 30, "乙巳", "戊寅", "戊戌", "蛇"},
        {"2050-01-23", "2050年 1月 1日", 29, "庚午", "戊寅", "癸卯", "马"},
        {"2000-01-01", "1999年 11月 25日", 30, "己卯", "丙子", "戊午", "兔"},
        {"2024-03-15", "2024年 2月 6日", 30, "甲辰", "丁卯", "戊寅", "龙"},
        // Leap months take the pillar of the month they repeat.
        {"2025-07-25", "2025年 闰6月 1日", 29, "乙巳", "癸未", "乙未", "蛇"},
        {"2023-03-22", "2023年 闰2月 1日", 29, "癸卯", "乙卯", "己卯", "兔"},
        {"2033-12-22", "2033年 闰11月 1日", 29, "癸丑", "甲子", "丁未", "牛"},
        // Last days of a month of 30 and of 29 days.
        {"2025-04-27", "2025年 3月 30日", 30, "乙巳", "庚辰", "丙寅", "蛇"},
        {"2025-03-28", "2025年 2月 29日", 29, "乙巳", "己卯", "丙申", "蛇"},
        {"2025-03-29", "2025年 3月 1日", 30, "乙巳", "庚辰", "丁酉", "蛇"},
        // The range's last day.
        {"2057-02-03", "2056年 12月 30日", 30, "丙子", "辛丑", "辛卯", "鼠"},
    };
    // One object serves all the dates, so a value left over from the date before would be noticed.
    TTransDate t;
    for (const KnownDate& c : cases) {
        t.setDate(d(c.date));
        const TLunarDate& ld = t.LunarDate();
        EXPECT_EQ(t.LunarText(), u8(c.text)) << c.date;
        // The free function has to give the same text as the object.
        EXPECT_EQ(LunarText(d(c.date)), u8(c.text)) << c.date;
        EXPECT_TRUE(ld.isValid()) << c.date;
        EXPECT_EQ(ld.MaxMonthDays(), c.maxMonthDays) << c.date;
        EXPECT_EQ(ld.cYear(), u8(c.cYear)) << c.date;
        EXPECT_EQ(ld.cMonth(), u8(c.cMonth)) << c.date;
        EXPECT_EQ(ld.cDay(), u8(c.cDay)) << c.date;
        EXPECT_EQ(ld.AnimalYear(), u8(c.animal)) << c.date;
    }
    t.setDate(d("2025-07-25"));
    // A leap month keeps the number of the month it repeats, here 6; only the flag tells the two
    // apart.
    EXPECT_TRUE(t.LunarDate().FlagLeapMonth());
    EXPECT_EQ(t.LunarDate().lYear(), 2025);
    EXPECT_EQ(t.LunarDate().lMonth(), 6);
    EXPECT_EQ(t.LunarDate().lDay(), 1);
}

TEST(LunarCalendar, OutsideTheRangeTheTextIsEmpty)
{
    TTransDate t;
    for (const char* date : {"1899-12-31", "1800-06-01", "2057-02-04", "2200-01-01"}) {
        t.setDate(d(date));
        // The texts must be emptied for each date, not left from an earlier one.
        EXPECT_EQ(t.LunarText(), QString()) << date;
        EXPECT_EQ(LunarText(d(date)), QString()) << date;
        EXPECT_FALSE(t.LunarDate().isValid()) << date;
        EXPECT_EQ(t.LunarDate().cYear(), QString()) << date;
        EXPECT_EQ(t.LunarDate().SolarTerm(), QString()) << date;
    }
    EXPECT_EQ(LunarText(QDate()), QString());
    // An invalid date, and one so far off that its day number would wrap
    // round into the range, fall outside it.
    const QDate farOff = QDate::fromJulianDay(QDate(1899, 12, 30).toJulianDay() + (qint64(1) << 32) + 40000);
    // Counted from 1899-12-30, farOff is 2^32 + 40000 days away. Cut to 32 bits that would be day
    // 40000, which is 2009-07-06 and well inside the range.
    for (const QDate& date : {QDate(), farOff}) {
        EXPECT_TRUE(lunar::dayNumber(date) < lunar::firstDay() || lunar::dayNumber(date) > lunar::lastDay());
        t.setDate(date);
        EXPECT_FALSE(t.LunarDate().isValid());
        EXPECT_EQ(LunarText(date), QString());
    }
}

// Before 1929 the calendar was reckoned at Beijing's local mean time; these
// new moons fell minutes before its midnight and a few minutes after
// midnight at UTC+8, so the published months begin a day earlier.
TEST(LunarCalendar, NewMoonsNearMidnightBefore1929)
{
    // The pairs take the last day of one month and the first of the next, so a start that is one
    // day off fails on both sides. At UTC+8 the 10th month of 1914 would begin on 1914-11-18
    // instead.
    const struct {
        const char* date;
        const char* text;
    } cases[] = {
        {"1914-11-16", "1914年 9月 29日"}, {"1914-11-17", "1914年 10月 1日"},
        {"1916-02-02", "1915年 12月 29日"}, {"1916-02-03", "1916年 1月 1日"},
        {"1920-11-10", "1920年 10月 1日"},
        // Qing years keep the published reckoning.
        {"1906-04-24", "1906年 4月 1日"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LunarText(d(c.date)), u8(c.text)) << c.date;
}

TEST(LunarCalendar, SolarTermsAndLunarFeasts)
{
    // An empty text means that the date has no term or no feast. The two are looked up separately:
    // 2024-04-04 has both because 清明 is a feast as well, while 2025-04-20 is a solar term that
    // happens to meet a feast on the 23rd of the 3rd lunar month. New Year's Eve follows the last
    // day of the 12th month, be it the 29th or the 30th.
    const struct {
        const char* date;
        const char* term;
        const char* lunarFeast;
    } cases[] = {
        {"2024-01-06", "小寒", ""},
        {"2024-02-04", "立春", ""},
        {"2024-03-20", "春分", ""},
        {"2024-04-04", "清明", "清明节"},
        {"2024-12-21", "冬至", ""},
        {"2024-03-21", "", ""},
        {"2024-02-10", "", "春节"},
        {"2024-02-24", "", "元宵节"},
        {"2024-09-17", "", "中秋节"},
        {"2025-01-22", "", "小年"},     // lunar 2024-12-23
        {"2025-01-23", "", "小年"},     // lunar 2024-12-24
        {"2025-01-28", "", "除夕"},     // the 29th, last day of that 12th month
        {"1900-01-30", "", "除夕"},     // the 30th of lunar 1899's 12th month
        {"2025-04-20", "谷雨", "妈祖生辰"},
        {"2025-09-06", "", "中元节(鬼节、盂兰盆)"},
    };
    TTransDate t;
    for (const auto& c : cases) {
        t.setDate(d(c.date));
        EXPECT_EQ(t.LunarDate().SolarTerm(), u8(c.term)) << c.date;
        EXPECT_EQ(t.LunarDate().FeastOfLunar(), u8(c.lunarFeast)) << c.date;
    }
    // -1 means no term. The second date still lies inside the lunar range, which runs to
    // 2057-02-03.
    EXPECT_EQ(lunar::SolarTermOf(d("1899-12-22")), -1);
    EXPECT_EQ(lunar::SolarTermOf(d("2057-01-05")), -1);
}

TEST(LunarCalendar, CivilFeasts)
{
    // A feast that moves comes before those of the fixed date: 2024-05-12 is the second Sunday of
    // May, so 母亲节 is followed by the fixed feasts of 5-12. The comparison is exact, and the spaces
    // at the end of some texts belong to the expected value.
    const struct {
        const char* date;
        const char* feast;
    } cases[] = {
        {"2024-01-01", "元旦"},
        {"2024-03-08", "国际劳动妇女节"},
        {"2024-05-12", "母亲节 救助贫困母亲日 国际护士节"},
        {"2024-11-28", "感恩节(United States) Thanksgiving Day "},
        {"2024-03-31", "复活节 Easter Sunday世界备份日"},
        // Easter years where the 15th of the lunar month misses the church's full moon.
        {"2025-04-20", "复活节 Easter Sunday世界儿童日 "},
        {"2019-04-21", "复活节 Easter Sunday世界儿童日 全国企业家活动日"},
        {"2025-04-13", ""},
        {"2025-03-31", "全国中小学生安全教育日 世界备份日"}, // last Monday of March
        {"2024-01-28", "世界麻风日 "},
        {"2024-10-14", "感恩节(Canada) Thanksgiving Day 世界标准日"},
        {"2024-10-01", "国庆节 国际音乐日 国际老人节"},
        {"2024-12-25", "圣诞节"},
        {"2024-07-03", ""},
    };
    TTransDate t;
    for (const auto& c : cases) {
        t.setDate(d(c.date));
        EXPECT_EQ(t.Feast(), u8(c.feast)) << c.date;
    }
}

TEST(LunarCalendar, FixedDateFeastsAreTheListedDates)
{
    const QStringList listed = QStringLiteral(
        "1-1, 2-2, 2-7, 2-10, 2-14, 2-15, 2-21, 2-24, 2-28, 3-1, 3-3, 3-5, 3-8, 3-12, 3-14, 3-15, 3-16, 3-17, "
        "3-18, 3-21, 3-22, 3-23, 3-24, 3-30, 3-31, 4-1, 4-2, 4-7, 4-21, 4-22, 4-23, 4-24, 4-25, 4-26, 4-27, 4-30, "
        "5-1, 5-3, 5-4, 5-5, 5-8, 5-12, 5-15, 5-17, 5-18, 5-20, 5-26, 5-30, 5-31, 6-1, 6-5, 6-6, 6-11, 6-17, "
        "6-20, 6-22, 6-23, 6-25, 6-26, 6-30, 7-1, 7-2, 7-7, 7-11, 7-26, 7-28, 7-30, 8-1, 8-6, 8-8, 8-15, 8-26, "
        "9-3, 9-8, 9-9, 9-10, 9-14, 9-16, 9-18, 9-20, 9-21, 9-27, 9-28, 10-1, 10-2, 10-4, 10-8, 10-9, 10-10, "
        "10-11, 10-13, 10-14, 10-15, 10-16, 10-17, 10-22, 10-24, 10-28, 10-31, 11-1, 11-2, 11-7, 11-8, 11-9, "
        "11-10, 11-11, 11-12, 11-14, 11-17, 11-21, 11-29, 12-1, 12-2, 12-3, 12-4, 12-5, 12-7, 12-9, 12-10, 12-11, "
        "12-12, 12-13, 12-15, 12-20, 12-21, 12-24, 12-25, 12-26, 12-29")
                                  .split(QStringLiteral(", "));
    // Guards the list above: a separator lost while editing would join two dates and change the
    // count.
    ASSERT_EQ(listed.size(), 129);
    int found = 0;
    // 2024 is a leap year, so the walk also covers February 29.
    for (QDate day(2024, 1, 1); day.year() == 2024; day = day.addDays(1)) {
        const QString key = QStringLiteral("%1-%2").arg(day.month()).arg(day.day());
        const QString text = lunar::fixedFeastOf(day.month(), day.day());
        // Works in both directions: a listed date without a text fails, and so does a text on a
        // date that is not listed.
        EXPECT_EQ(!text.isEmpty(), listed.contains(key)) << qPrintable(key);
        found += text.isEmpty() ? 0 : 1;
    }
    // Together with the check of the list's size, this also catches a date entered twice, because
    // the walk meets each day once.
    EXPECT_EQ(found, 129);
    EXPECT_EQ(lunar::fixedFeastOf(3, 21), u8("世界森林日 消除种族歧视国际日 世界儿歌日 世界睡眠日"));
    EXPECT_EQ(lunar::fixedFeastOf(9, 10), u8("中国教师节"));
}

TEST(LunarCalendar, PillarsBySolarTerms)
{
    TTransDate t;
    // With this switch the year and month pillars change at the solar terms and not at the lunar
    // months, and the year begins at 立春.
    t.setBookOfChanges(true);
    // 1900-01-01 shows the difference: by solar terms its month is 丙子, while by lunar months, as
    // in the known dates further up, it is 丁丑. The animal goes with the year pillar, so it changes
    // on 2024-02-04 too.
    const struct {
        const char* date;
        const char* cYear;
        const char* cMonth;
        const char* animal;
    } cases[] = {
        {"2024-02-03", "癸卯", "乙丑", "兔"}, // before 立春
        {"2024-02-04", "甲辰", "丙寅", "龙"},
        {"2024-01-05", "癸卯", "甲子", "兔"}, // before 小寒: the 12th solar month of 2023
        {"2024-12-07", "甲辰", "丙子", "龙"},
        {"1900-01-01", "己亥", "丙子", "猪"},
    };
    for (const auto& c : cases) {
        t.setDate(d(c.date));
        EXPECT_EQ(t.LunarDate().cYear(), u8(c.cYear)) << c.date;
        EXPECT_EQ(t.LunarDate().cMonth(), u8(c.cMonth)) << c.date;
        EXPECT_EQ(t.LunarDate().AnimalYear(), u8(c.animal)) << c.date;
    }
    t.setBookOfChanges(false);
    // The date is set again after the switch is turned off, so the values read next belong to the
    // lunar reckoning.
    t.setDate(d("2024-02-03"));
    EXPECT_EQ(t.LunarDate().cMonth(), u8("乙丑"));
    t.setDate(d("2024-02-05"));
    EXPECT_EQ(t.LunarDate().cYear(), u8("癸卯")); // still lunar 2023 until 2024-02-10
}

TEST(LunarCalendar, ChangesAndEvents)
{
    TTransDate t;
    int changes = 0;
    t.OnChange = [&](TTransDate&) { ++changes; };
    t.setDate(d("2024-03-15"));
    // The same date again is no change and must raise no event.
    t.setDate(d("2024-03-15"));
    EXPECT_EQ(changes, 1);

    int lunarChanges = 0;
    // A reference, so it keeps showing the current lunar date while t is changed below.
    auto& ld = t.LunarDate();
    // The handler already in place is kept and called from the new one, so the wrapper only counts
    // and the civil date goes on following the lunar fields. The wrapper refers to local variables
    // and may not outlive this test.
    auto forward = ld.OnChange;
    ld.OnChange = [&](TLunarDate& l) {
        ++lunarChanges;
        forward(l);
    };
    ld.setLDay(31); // out of the month: kept, but recomputed and announced
    EXPECT_EQ(ld.lDay(), 6);
    EXPECT_EQ(lunarChanges, 1);
    EXPECT_EQ(changes, 2);
    // Neither the lunar year 2057 nor a 13th month exists in the range, and 2024 is the year
    // already set. None of the three may change anything or raise an event.
    ld.setLYear(2057);
    ld.setLMonth(13);
    ld.setLYear(2024);
    EXPECT_EQ(lunarChanges, 1);
    EXPECT_EQ(changes, 2);

    ld.setLDay(15);
    // The day goes from the 6th to the 15th, nine days on from 2024-03-15.
    EXPECT_EQ(t.Date(), d("2024-03-24"));
    ld.setLYear(2025);
    // Changing the year keeps lunar month 2 and day 15, so the civil date is found anew and not
    // moved by a fixed number of days.
    EXPECT_EQ(t.Date(), d("2025-03-14"));
    ld.setLMonth(6);
    EXPECT_EQ(t.Date(), d("2025-07-09"));
    // Two events before, and one for each of the three accepted changes.
    EXPECT_EQ(changes, 5);

    // The leap twin of the 6th month of 2025, and back.
    t.setLeapMonth(true);
    EXPECT_TRUE(ld.FlagLeapMonth());
    // The 6th month of 2025 has 30 days, so the same day of its leap twin is 30 days after
    // 2025-07-09.
    EXPECT_EQ(t.Date(), d("2025-08-08"));
    EXPECT_EQ(t.LunarText(), u8("2025年 闰6月 15日"));
    t.setLeapMonth(false);
    EXPECT_EQ(t.Date(), d("2025-07-09"));

    // A leap flag the month does not have is dropped.
    ld.setFlagLeapMonth(true);
    // The 5th month of 2025 has no leap twin. The flag set for the 6th month must go, while the
    // day stays at 15.
    ld.setLMonth(5);
    EXPECT_FALSE(ld.FlagLeapMonth());
    EXPECT_EQ(t.LunarText(), u8("2025年 5月 15日"));

    // Another lunar date assigned moves the civil date.
    TTransDate other;
    other.setDate(d("2024-02-10"));
    t.setLunarDate(other.LunarDate());
    EXPECT_EQ(t.Date(), d("2024-02-10"));
}

TEST(LunarCalendar, WeekAndStarSign)
{
    TTransDate t;
    t.setDate(d("2024-03-17")); // a Sunday
    // Weeks count from Sunday as 1; after the switch below they count from Monday, which makes
    // Sunday 7.
    EXPECT_EQ(t.Week(), 1);
    t.setISO8601(true);
    EXPECT_EQ(t.Week(), 7);
    // Here it is the length of the civil month, unlike the method of the same name on the lunar
    // date. February 2024 gives 29 as a leap year.
    EXPECT_EQ(t.MaxMonthDays(), 31);
    t.setDate(d("2024-02-10"));
    EXPECT_EQ(t.MaxMonthDays(), 29);

    // Pairs on both sides of a boundary, last day and first day. 摩羯座 stands at both ends of the
    // list because it runs over the turn of the year, from December 22 to January 19.
    const struct {
        const char* date;
        const char* sign;
    } signs[] = {
        {"2024-01-19", "摩羯座"}, {"2024-01-20", "水瓶座"}, {"2024-02-18", "水瓶座"}, {"2024-02-19", "双鱼座"},
        {"2024-03-20", "双鱼座"}, {"2024-03-21", "白羊座"}, {"2024-07-22", "巨蟹座"}, {"2024-07-23", "狮子座"},
        {"2024-12-21", "射手座"}, {"2024-12-22", "摩羯座"},
    };
    for (const auto& s : signs) {
        t.setDate(d(s.date));
        EXPECT_EQ(t.Constellation(), u8(s.sign)) << s.date;
    }
}

} // namespace

/*
 * Converts between civil dates and Chinese lunar dates for lunar 1900 to 2056 and derives the
 * pillars, solar terms and feasts that go with them. Packed tables give month lengths, leap months
 * and term days, and the functions in lunar turn these into day numbers, the common measure of
 * both calendars. TTransDate owns one TLunarDate and keeps the two in step: setDate fills the
 * lunar side from the civil day, while a lunar setter raises OnChange, which reaches
 * LunarDateChanged and returns through the day number. fillFromDay raises no event, and that is
 * what ends the loop.
 */
#include "shared/LunarCalendar.h"

#include "shared/Environment.h"

#include <QtGlobal>
#include <algorithm>
#include <iterator>
#include <limits>

namespace zorvik {

namespace {

#include "shared/LunarCalendarData.inc"

// inRange knows just the two year limits, so a table of another length has to stop the build here.
// 1900 to 2056 is 157 years: 157 month words, 79 leap bytes at two years a byte, and 1884 term
// bytes at one a month.
static_assert(std::size(kMonthWords) == lunar::kLastYear - lunar::kFirstYear + 1);
static_assert(std::size(kLeapMonths) == (lunar::kLastYear - lunar::kFirstYear + 2) / 2);
static_assert(std::size(kSolarTermBytes) == 12 * (lunar::kLastYear - lunar::kFirstYear + 1));

// Stem and branch advance together, one step per year, month or day. As 10 and 12 share the factor
// 2, a pair returns after 60 steps.
const char16_t* const kStems[10] = {u"甲", u"乙", u"丙", u"丁", u"戊", u"己", u"庚", u"辛", u"壬", u"癸"};
const char16_t* const kBranches[12] = {u"子", u"丑", u"寅", u"卯", u"辰", u"巳",
                                       u"午", u"未", u"申", u"酉", u"戌", u"亥"};
const char16_t* const kAnimals[12] = {u"鼠", u"牛", u"虎", u"兔", u"龙", u"蛇",
                                      u"马", u"羊", u"猴", u"鸡", u"狗", u"猪"};
// Index 2 * (month - 1) is the month's earlier term and the next index its later one: February
// holds 2 (立春) and 3 (雨水). SolarTermOf relies on this order.
const char16_t* const kSolarTerms[24] = {
    u"小寒", u"大寒", u"立春", u"雨水", u"惊蛰", u"春分", u"清明", u"谷雨", u"立夏", u"小满", u"芒种", u"夏至",
    u"小暑", u"大暑", u"立秋", u"处暑", u"白露", u"秋分", u"寒露", u"霜降", u"立冬", u"小雪", u"大雪", u"冬至"};

// A feast on a month and day (lunar or civil).
struct DayFeast {
    int month;
    int day;
    const char16_t* text;
};
// 除夕 has no row because the 12th month ends on day 29 or 30; recompute sets it from the month's
// length.
const DayFeast kLunarFeasts[] = {
    {1, 1, u"春节"},
    {1, 15, u"元宵节"},
    {2, 1, u"中和节"},
    {2, 2, u"龙抬头节"},
    {3, 23, u"妈祖生辰"},
    {7, 7, u"七夕情人节"},
    {7, 15, u"中元节(鬼节、盂兰盆)"},
    {8, 15, u"中秋节"},
    {9, 9, u"重阳节 中国老年节"},
    {12, 8, u"腊八节"},
    {12, 23, u"小年"},
    {12, 24, u"小年"},
};

// One row a day: feastOn stops at the first match, so observances sharing a day are joined in one
// text, and a second row for that day would never show.
const DayFeast kFixedFeasts[] = {
    {1, 1, u"元旦"},
    {2, 2, u"世界湿地日"},
    {2, 7, u"国际声援南非日"},
    {2, 10, u"国际气象节"},
    {2, 14, u"情人节"},
    {2, 15, u"中国12亿人口日"},
    {2, 21, u"国际母语日"},
    {2, 24, u"第三世界青年日"},
    {2, 28, u"世界居住条件调查日"},
    {3, 1, u"国际海豹日"},
    {3, 3, u"全国爱耳日"},
    {3, 5, u"学雷锋纪念日 中国青年志愿者服务日"},
    {3, 8, u"国际劳动妇女节"},
    {3, 12, u"植树节 孙中山逝世纪念日"},
    {3, 14, u"国际警察日"},
    {3, 15, u"国际消费者权益日"},
    {3, 16, u"手拉手情系贫困小伙伴全国统一行动日"},
    {3, 17, u"中国国医节 国际航海日"},
    {3, 18, u"全国科技人才活动日"},
    {3, 21, u"世界森林日 消除种族歧视国际日 世界儿歌日 世界睡眠日"},
    {3, 22, u"世界水日"},
    {3, 23, u"世界气象日"},
    {3, 24, u"世界防治结核病日"},
    {3, 30, u"巴勒斯坦国土日"},
    {3, 31, u"世界备份日"},
    {4, 1, u"愚人节 全国爱国卫生运动月 税收宣传月"},
    {4, 2, u"国际儿童图书日"},
    {4, 7, u"世界卫生日"},
    {4, 21, u"全国企业家活动日"},
    {4, 22, u"世界地球日"},
    {4, 23, u"世界图书和版权日"},
    {4, 24, u"亚非新闻工作者日"},
    {4, 25, u"全国儿童预防接种宣传日"},
    {4, 26, u"世界知识产权日"},
    {4, 27, u"联谊城日"},
    {4, 30, u"全国交通安全反思日"},
    {5, 1, u"国际劳动节 国际示威游行日"},
    {5, 3, u"世界新闻自由日"},
    {5, 4, u"中国五四青年节"},
    {5, 5, u"碘缺乏病防治日"},
    {5, 8, u"世界红十字日"},
    {5, 12, u"国际护士节"},
    {5, 15, u"国际家庭日"},
    {5, 17, u"世界电信日"},
    {5, 18, u"国际博物馆日"},
    {5, 20, u"全国学生营养日"},
    {5, 26, u"世界向人体条件挑战日"},
    {5, 30, u"五卅反帝运动纪念日"},
    {5, 31, u"世界无烟日"},
    {6, 1, u"国际儿童节"},
    {6, 5, u"世界环境日"},
    {6, 6, u"全国爱眼日"},
    {6, 11, u"中国人口日"},
    {6, 17, u"世界防治荒漠化和干旱日"},
    {6, 20, u"世界难民日"},
    {6, 22, u"中国儿童慈善活动日"},
    {6, 23, u"国际奥林匹克日"},
    {6, 25, u"全国土地日"},
    {6, 26, u"国际禁毒日"},
    {6, 30, u"世界青年联欢节"},
    {7, 1, u"中国共产党诞生日 香港回归纪念日"},
    {7, 2, u"国际体育记者日"},
    {7, 7, u"抗日战争纪念日"},
    {7, 11, u"世界人口日 中国航海日"},
    {7, 26, u"世界语创立日"},
    {7, 28, u"第一次世界大战爆发纪念日"},
    {7, 30, u"非洲妇女日"},
    {8, 1, u"八一建军节"},
    {8, 6, u"国际电影节"},
    {8, 8, u"全民健身日"},
    {8, 15, u"日本宣布无条件投降日"},
    {8, 26, u"全国律师咨询日"},
    {9, 3, u"中国人民抗日战争胜利纪念日"},
    {9, 8, u"国际扫盲日 国际新闻工作者团结日"},
    {9, 9, u"毛泽东逝世纪念日"},
    {9, 10, u"中国教师节"},
    {9, 14, u"世界清洁地球日"},
    {9, 16, u"国际臭氧层保护日"},
    {9, 18, u"九一八事变纪念日"},
    {9, 20, u"全国爱牙日"},
    {9, 21, u"国际和平日"},
    {9, 27, u"世界旅游日"},
    {9, 28, u"孔子诞辰"},
    {10, 1, u"国庆节 国际音乐日 国际老人节"},
    {10, 2, u"国际和平与民主自由斗争日"},
    {10, 4, u"世界动物日"},
    {10, 8, u"全国高血压日"},
    {10, 9, u"世界邮政日"},
    {10, 10, u"辛亥革命纪念日 世界精神卫生日"},
    {10, 11, u"世界镇痛日"},
    {10, 13, u"世界保健日 国际教师节"},
    {10, 14, u"世界标准日"},
    {10, 15, u"国际盲人节(白手杖节)"},
    {10, 16, u"世界粮食日"},
    {10, 17, u"国际消除贫困日"},
    {10, 22, u"世界传统医药日"},
    {10, 24, u"联合国日 世界发展信息日"},
    {10, 28, u"世界男性健康日"},
    {10, 31, u"世界勤俭日 万圣节前夜"},
    {11, 1, u"万圣节"},
    {11, 2, u"万灵节"},
    {11, 7, u"十月社会主义革命纪念日"},
    {11, 8, u"中国记者日"},
    {11, 9, u"全国消防安全宣传教育日"},
    {11, 10, u"世界青年节"},
    {11, 11, u"国际科学与和平周"},
    {11, 12, u"孙中山诞辰纪念日"},
    {11, 14, u"世界糖尿病日"},
    {11, 17, u"国际大学生节 世界学生节"},
    {11, 21, u"世界问候日 世界电视日"},
    {11, 29, u"声援巴勒斯坦人民国际日"},
    {12, 1, u"世界艾滋病日"},
    {12, 2, u"废除一切形式奴役世界日"},
    {12, 3, u"国际残疾人日"},
    {12, 4, u"全国法制宣传日"},
    {12, 5, u"国际志愿人员日"},
    {12, 7, u"国际民航日"},
    {12, 9, u"一二九运动纪念日 世界足球日"},
    {12, 10, u"世界人权日"},
    {12, 11, u"国际山岳日"},
    {12, 12, u"西安事变纪念日"},
    {12, 13, u"南京大屠杀死难者国家公祭日"},
    {12, 15, u"世界强化免疫日"},
    {12, 20, u"澳门回归纪念日"},
    {12, 21, u"国际篮球日"},
    {12, 24, u"平安夜"},
    {12, 25, u"圣诞节"},
    {12, 26, u"毛泽东诞辰纪念日"},
    {12, 29, u"国际生物多样性日"},
};

// Weekday: Monday 1 to Sunday 7.
struct WeekdayFeast {
    int month;
    // Which occurrence of the weekday in the month, counted from 1.
    int n;
    int weekday;
    const char16_t* text;
};
const WeekdayFeast kNthWeekdayFeasts[] = {
    {1, 1, 7, u"黑人日"},
    {4, 3, 7, u"世界儿童日"},
    {4, 4, 3, u"秘书节"},
    {5, 2, 7, u"母亲节 救助贫困母亲日"},
    {5, 3, 7, u"全国助残日"},
    {5, 3, 2, u"国际牛奶日"},
    {6, 3, 7, u"父亲节"},
    {7, 1, 6, u"国际合作节"},
    {7, 3, 7, u"被奴役国家周"},
    {9, 1, 1, u"劳动日"},
    {9, 3, 6, u"全民国防教育日"},
    {9, 3, 2, u"国际和平日(2002年前)"},
    {9, 4, 7, u"国际聋人节 世界儿童日"},
    {10, 1, 1, u"国际住房日"},
    {10, 2, 1, u"感恩节(Canada) Thanksgiving Day"},
    {10, 2, 3, u"国际减轻自然灾害日"},
    {12, 2, 7, u"国际儿童电视广播日"},
};
// n unused: the weekday's last occurrence in the month.
const WeekdayFeast kLastWeekdayFeasts[] = {
    {1, 0, 7, u"世界麻风日"},
    {3, 0, 1, u"全国中小学生安全教育日"},
    {9, 0, 7, u"国际海事日 世界心脏日"},
};

QString str(const char16_t* s)
{
    return QString::fromUtf16(s);
}

template <size_t N>
QString feastOn(const DayFeast (&table)[N], int month, int day)
{
    for (const DayFeast& f : table)
        if (f.month == month && f.day == day)
            return str(f.text);
    return {};
}

// The % of C++ keeps the sign of the dividend, so -1 % 12 is -1 and would index before the table;
// here it becomes 11.
int positiveMod(int a, int n)
{
    const int r = a % n;
    return r < 0 ? r + n : r;
}

QString pillar(int stem, int branch)
{
    return str(kStems[positiveMod(stem, 10)]) + str(kBranches[positiveMod(branch, 12)]);
}

bool inRange(int year)
{
    return year >= lunar::kFirstYear && year <= lunar::kLastYear;
}

// The constants 2, 31 and + 8 used with day numbers below all hang on this origin; moving it means
// changing them together.
const QDate kDayZero(1899, 12, 30);

// Monday 1 to Sunday 7 by ISO 8601, else Sunday 1 to Saturday 7.
int weekOf(const QDate& date, bool iso8601)
{
    // Without ISO, Sunday (7) becomes 7 % 7 + 1 = 1 and Saturday (6) becomes 7.
    const int dow = date.dayOfWeek();
    return iso8601 ? dow : dow % 7 + 1;
}

// Western Easter by the Gregorian computus. Taking the full moon as day 15 of
// the Chinese month misses the ecclesiastical full moon in about one year in
// fifteen (2019, 2021 and 2025 among them).
QDate easterSunday(int year)
{
    // For 2025: a = 11, b = 20, c = 25, which gives h = 23, l = 6 and m = 0. Then 23 + 6 + 114 =
    // 143, and 143 / 31 = 4 with remainder 19, so April 20.
    const int a = year % 19, b = year / 100, c = year % 100;
    const int d = b / 4, e = b % 4, f = (b + 8) / 25, g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int monthAndDay = h + l - 7 * m + 114;
    return QDate(year, monthAndDay / 31, monthAndDay % 31 + 1);
}

} // namespace

namespace lunar {

int dayNumber(const QDate& date)
{
    // An invalid or far-off date lies outside the calendar: no overflow, no
    // wrapping back into the range.
    if (!date.isValid())
        return std::numeric_limits<int>::min();
    const qint64 n = date.toJulianDay() - kDayZero.toJulianDay();
    return static_cast<int>(std::clamp<qint64>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QDate dateOfDay(int day)
{
    return QDate::fromJulianDay(kDayZero.toJulianDay() + day);
}

int LeapMonthOf(int year)
{
    if (!inRange(year))
        return 0;
    const int offset = year - kFirstYear;
    // Two years share a byte, the even offset in the high half: 1900 is the high half of byte 0,
    // 1901 the low half. 2025 has offset 125, so the low half of byte 62.
    const quint8 b = kLeapMonths[offset / 2];
    return offset % 2 == 0 ? b >> 4 : b & 0x0F;
}

MonthDays LunarMonthDays(int year, int month)
{
    // The default is 30 days without a twin, not zero. recompute depends on it for the 12th month
    // of lunar 1899, which has no table word but does have 30 days.
    if (!inRange(year) || month < 1 || month > 12)
        return {};
    // With leap month 6, month 6 reads bit 10, its twin bit 9 and month 7 bit 8. Without a leap
    // month, month 7 reads bit 9. A set bit means 30 days, a clear one 29.
    const quint16 word = kMonthWords[year - kFirstYear];
    const int leap = LeapMonthOf(year);
    // Months take the bits from bit 15 down, the leap month right after its twin.
    const int bit = (leap != 0 && month > leap) ? 15 - month : 16 - month;
    MonthDays d;
    d.own = (word >> bit) & 1 ? 30 : 29;
    if (month == leap)
        d.leapTwin = (word >> (15 - leap)) & 1 ? 30 : 29;
    return d;
}

// Sums 12 months and the twin, if there is one. A year outside the tables yields 360 from the
// default lengths, so callers check the range first.
int LunarYearDays(int year)
{
    int days = 0;
    for (int m = 1; m <= 12; ++m) {
        const MonthDays d = LunarMonthDays(year, m);
        days += d.own + d.leapTwin;
    }
    return days;
}

int firstDay()
{
    return 2; // 1900-01-01, day 1 of the 12th month of lunar 1899
}

int lastDay()
{
    // Worked out on the first call and kept, as the sum walks through the whole table.
    static const int last = [] {
        // Lunar 1900 begins on day 32 (1900-01-31), so the 31 days before it are the base to which
        // the year lengths are added.
        int days = 31;
        for (int y = kFirstYear; y <= kLastYear; ++y)
            days += LunarYearDays(y);
        return days;
    }();
    return last;
}

bool SolarToLunar(int day, Fields* out)
{
    // This check comes before the subtraction, which would overflow for the smallest int that
    // dayNumber returns for an invalid date.
    if (day < firstDay() || day > lastDay())
        return false;
    int c = day - 1;
    // Days 2 to 31 are days 1 to 30 of the 12th month of lunar 1899, taken directly because the
    // tables start at 1900.
    if (c <= 30) {
        *out = {1899, 12, c, false};
        return true;
    }
    // From here c counts from 0: day 32 gives 0, the first day of lunar 1900.
    c -= 31;
    int year = kFirstYear;
    // The lastDay check above guarantees that the loop stops at a year the tables hold.
    for (int len = LunarYearDays(year); c >= len; len = LunarYearDays(year)) {
        c -= len;
        ++year;
    }
    for (int m = 1; m <= 12; ++m) {
        const MonthDays d = LunarMonthDays(year, m);
        if (c < d.own) {
            *out = {year, m, c + 1, false};
            return true;
        }
        c -= d.own;
        // The twin follows its own month, so it is tried after that month's days are taken off.
        // With own = 30, c = 30 at the start of the month's turn is day 1 of the leap month.
        if (d.leapTwin != 0 && c < d.leapTwin) {
            *out = {year, m, c + 1, true};
            return true;
        }
        c -= d.leapTwin;
    }
    return false; // not reached: the year's length is the sum of its months
}

int LunarToSolar(const Fields& date)
{
    // An earlier year is taken as the 12th month of lunar 1899 whatever the month field says: day
    // 1 gives 2, matching firstDay.
    if (date.year < kFirstYear)
        return date.day + 1;
    int days = 0;
    for (int y = kFirstYear; y < date.year; ++y)
        days += LunarYearDays(y);
    for (int m = 1; m < date.month; ++m) {
        const MonthDays d = LunarMonthDays(date.year, m);
        days += d.own + d.leapTwin;
    }
    const MonthDays d = LunarMonthDays(date.year, date.month);
    // A day in the twin lies behind the whole month of the same number. A flag without a twin adds
    // nothing, which lets LunarDateChanged drop it.
    if (date.leap && d.leapTwin != 0)
        days += d.own;
    // Inverse of SolarToLunar: lunar 1900, month 1, day 1 gives 0 + 1 + 31 = 32.
    return days + date.day + 31;
}

int SolarTermOf(const QDate& date)
{
    if (!date.isValid() || !inRange(date.year()))
        return -1;
    // The two halves of the byte hold distances from day 15, the high one backwards and the low
    // one forwards. High 11 and low 4 put the terms on days 4 and 19.
    const quint8 b = kSolarTermBytes[12 * (date.year() - kFirstYear) + date.month() - 1];
    const int first = 15 - (b >> 4);
    const int second = 15 + (b & 0x0F);
    if (date.day() < 15)
        return date.day() == first ? 2 * (date.month() - 1) : -1;
    return date.day() == second ? 2 * (date.month() - 1) + 1 : -1;
}

QString SolarTermName(int term)
{
    return term >= 0 && term < 24 ? str(kSolarTerms[term]) : QString();
}

QString fixedFeastOf(int month, int day)
{
    return feastOn(kFixedFeasts, month, day);
}

} // namespace lunar

// ---- TLunarDate

TLunarDate::TLunarDate(TTransDate* owner) : owner_(owner)
{
    // The civil numbers are taken over as lunar ones, not converted. recompute then shortens a day
    // the lunar month lacks, such as 31.
    const QDate d = today();
    f_ = {d.year(), d.month(), d.day(), false};
    recompute();
}

void TLunarDate::DoChange()
{
    if (OnChange)
        OnChange(*this);
}

void TLunarDate::setLYear(int year)
{
    // An unchanged or refused value returns before DoChange, so listeners hear nothing.
    if (year == f_.year || !inRange(year))
        return;
    f_.year = year;
    recompute();
    DoChange();
}

void TLunarDate::setLMonth(int month)
{
    if (month == f_.month || month < 1 || month > 12)
        return;
    f_.month = month;
    recompute();
    DoChange();
}

void TLunarDate::setLDay(int day)
{
    // A refused day leaves the old one in place, yet listeners are still notified.
    if (day >= 1 && day <= maxMonthDays_)
        f_.day = day;
    recompute();
    DoChange();
}

void TLunarDate::setFlagLeapMonth(bool leap)
{
    if (leap == f_.leap)
        return;
    // Stores the flag without recomputing; in an owned date, the listener's trip through the civil
    // date refreshes the month length and the texts.
    f_.leap = leap;
    DoChange();
}

void TLunarDate::setBookOfChanges(bool on)
{
    bookOfChanges_ = on;
    recompute();
    DoChange();
}

// Refills from a day number without calling DoChange, so the owner can use it inside its own
// change handler without starting another round.
void TLunarDate::fillFromDay(int day)
{
    lunar::Fields f;
    valid_ = lunar::SolarToLunar(day, &f);
    // On failure the fields are zeroed, because SolarToLunar leaves its output unwritten.
    f_ = valid_ ? f : lunar::Fields{};
    recompute();
}

void TLunarDate::recompute()
{
    if (!valid_) {
        maxMonthDays_ = 0;
        cYear_ = cMonth_ = cDay_ = animal_ = solarTerm_ = feast_ = QString();
        return;
    }
    const lunar::MonthDays md = lunar::LunarMonthDays(f_.year, f_.month);
    maxMonthDays_ = (f_.leap && md.leapTwin != 0) ? md.leapTwin : md.own;
    // Moving from a 30-day month to one of 29 days turns day 30 into 29. This must precede
    // LunarToSolar, which would otherwise run into the next month.
    if (f_.day > maxMonthDays_)
        f_.day = maxMonthDays_;

    const int t = lunar::LunarToSolar(f_);
    const QDate civil = lunar::dateOfDay(t);
    // Day 2 (1900-01-01) gives index 10: stem 0 and branch 10, 甲戌.
    cDay_ = pillar(t + 8, t + 8);

    int year = f_.year;
    // The last days of lunar 2056 fall in civil 2057, which has no term bytes; they use the plain
    // lunar reckoning below.
    if (bookOfChanges_ && inRange(civil.year())) {
        const int firstTermDay = 15 - (kSolarTermBytes[12 * (civil.year() - lunar::kFirstYear) + civil.month() - 1] >> 4);
        // Solar months run from the first term of one civil month to that of the next.
        int solarYear = civil.year();
        int solarMonth = civil.month();
        if (civil.day() < firstTermDay) {
            if (--solarMonth == 0) {
                solarMonth = 12;
                --solarYear;
            }
        }
        // February 1900 after its first term gives 14, 戊寅, the same index the other branch gives
        // lunar month 1 of 1900.
        const int k = 12 * (solarYear - 1900) + solarMonth + 12;
        cMonth_ = pillar(k, k);
        // The year turns at 立春, the first term of February.
        year = civil.year();
        // January is before 立春 in any year. If the term falls on February 4, 2024-02-03 still
        // counts as 2023.
        if (civil.month() < 2 || (civil.month() == 2 && civil.day() < firstTermDay))
            --year;
    } else {
        // The month number alone counts, so a leap month has the pillar of its twin.
        const int k = 12 * (f_.year - 1900) + f_.month + 13;
        cMonth_ = pillar(k, k);
    }
    // 2024 gives stem 2030 % 10 = 0 and branch 2032 % 12 = 4, so 甲辰 and the animal 龙.
    cYear_ = pillar(year + 6, year + 8);
    animal_ = str(kAnimals[positiveMod(year + 8, 12)]);

    solarTerm_ = lunar::SolarTermName(lunar::SolarTermOf(civil));

    feast_ = feastOn(kLunarFeasts, f_.month, f_.day);
    // Later assignments replace earlier ones: 除夕 overrides a table feast, and 清明节 overrides both.
    if (f_.month == 12 && f_.day == maxMonthDays_)
        feast_ = QStringLiteral("除夕");
    if (solarTerm_ == QStringLiteral("清明"))
        feast_ = QStringLiteral("清明节");
}

// ---- TTransDate

TTransDate::TTransDate() : lunarDate_(new TLunarDate(this))
{
    // date_ is still invalid here, so setDate does not take its early exit. The lunar listener is
    // attached last, and the first fill runs without it.
    setDate(today());
    yearWord_ = QStringLiteral("年");
    monthWord_ = QStringLiteral("月");
    dayWord_ = QStringLiteral("日");
    leapWord_ = QStringLiteral("闰");
    lunarDate_->OnChange = [this](TLunarDate& ld) { LunarDateChanged(ld); };
}

TTransDate::~TTransDate()
{
    delete lunarDate_;
}

void TTransDate::DoChange()
{
    if (OnChange)
        OnChange(*this);
}

void TTransDate::setDate(const QDate& date)
{
    if (date == date_)
        return;
    date_ = date;
    // A date outside the calendar only makes the lunar side invalid; the civil fields are still
    // computed.
    lunarDate_->fillFromDay(lunar::dayNumber(date));
    recomputeCivil();
    DoChange();
}

void TTransDate::recomputeCivil()
{
    maxMonthDays_ = date_.daysInMonth();
    // The feast tables count Monday as 1, so they are matched with this value and not with week_,
    // which depends on the ISO setting.
    const int dow = date_.dayOfWeek(); // Monday 1 .. Sunday 7
    week_ = weekOf(date_, iso8601_);

    feast_.clear();
    const int month = date_.month();
    const int day = date_.day();

    if (date_ == easterSunday(date_.year()))
        feast_ = QStringLiteral("复活节 Easter Sunday");
    if (month == 11 && dow == 4 && (day - 1) / 7 + 1 == 4)
        feast_ += QStringLiteral("感恩节(United States) Thanksgiving Day ");
    // Days 8 to 14 hold the second occurrence of a weekday: May 11, 2025 is a Sunday and (11 - 1)
    // / 7 + 1 = 2, so the row {5, 2, 7} matches.
    for (const WeekdayFeast& f : kNthWeekdayFeasts)
        if (f.month == month && f.n == (day - 1) / 7 + 1 && f.weekday == dow)
            feast_ += str(f.text) + QLatin1Char(' ');
    // The last seven days hold the last occurrence of each weekday: in a month of 30 days, days 24
    // to 30.
    for (const WeekdayFeast& f : kLastWeekdayFeasts)
        if (f.month == month && f.weekday == dow && day > maxMonthDays_ - 7)
            feast_ += str(f.text) + QLatin1Char(' ');
    feast_ += lunar::fixedFeastOf(month, day);
}

void TTransDate::LunarDateChanged(TLunarDate& lunarDate)
{
    if (!lunarDate.isValid())
        return;
    const int day = lunar::LunarToSolar(lunarDate.f_);
    // Assigned directly because setDate returns when the day is unchanged, as it is after a leap
    // flag without a twin, and the lunar side would then keep that flag.
    date_ = lunar::dateOfDay(day);
    // Back from the civil date, so that a leap flag the month does not have is dropped.
    lunarDate.fillFromDay(day);
    recomputeCivil();
    DoChange();
}

void TTransDate::setLunarDate(const TLunarDate& other)
{
    if (!other.isValid())
        return;
    // The day number is taken before anything is written, so other may be this object's own lunar
    // date.
    const int day = lunar::LunarToSolar(other.f_);
    date_ = lunar::dateOfDay(day);
    lunarDate_->fillFromDay(day);
    recomputeCivil();
    DoChange();
}

void TTransDate::setBookOfChanges(bool on)
{
    bookOfChanges_ = on;
    // Listeners are reached through the lunar date's own event, and only while that date is valid.
    lunarDate_->setBookOfChanges(on);
}

void TTransDate::setISO8601(bool on)
{
    iso8601_ = on;
    // Only the week number depends on this setting; no event is raised.
    week_ = weekOf(date_, iso8601_);
}

void TTransDate::setLeapMonth(bool leap)
{
    leapMonth_ = leap;
    TLunarDate& ld = *lunarDate_;
    if (ld.isValid() && lunar::LeapMonthOf(ld.lYear()) == ld.lMonth() && ld.FlagLeapMonth() != leap) {
        // With the constructor's listener in place this already moves the civil date, and the
        // setDate that follows finds the same day and returns.
        ld.setFlagLeapMonth(leap);
        setDate(lunar::dateOfDay(lunar::LunarToSolar(ld.f_)));
    }
}

QString TTransDate::Constellation() const
{
    // The first day of each sign from 水瓶座 (January 20) on.
    static const struct {
        int month;
        int day;
        const char16_t* name;
    } starts[] = {
        {1, 20, u"水瓶座"}, {2, 19, u"双鱼座"}, {3, 21, u"白羊座"}, {4, 20, u"金牛座"},
        {5, 21, u"双子座"}, {6, 21, u"巨蟹座"}, {7, 23, u"狮子座"}, {8, 23, u"处女座"},
        {9, 23, u"天秤座"}, {10, 23, u"天蝎座"}, {11, 22, u"射手座"}, {12, 22, u"摩羯座"},
    };
    if (!date_.isValid())
        return {};
    const char16_t* name = u"摩羯座"; // December 22 to January 19
    // The starts ascend, so the last one not after the date wins: February 10 passes January 20
    // but not February 19, leaving 水瓶座. January 1 to 19 passes none and keeps the initial name.
    for (const auto& s : starts)
        if (date_.month() > s.month || (date_.month() == s.month && date_.day() >= s.day))
            name = s.name;
    return str(name);
}

QString TTransDate::LunarText() const
{
    const TLunarDate& ld = *lunarDate_;
    if (!ld.isValid())
        return {};
    return QString::number(ld.lYear()) + yearWord_ + QLatin1Char(' ') + (ld.FlagLeapMonth() ? leapWord_ : QString())
           + QString::number(ld.lMonth()) + monthWord_ + QLatin1Char(' ') + QString::number(ld.lDay()) + dayWord_;
}

QString LunarText(const QDate& date)
{
    // Starts at today; if date is today, setDate returns at once and the text is already right.
    TTransDate calendar;
    calendar.setDate(date);
    return calendar.LunarText();
}

} // namespace zorvik

#!/usr/bin/python3
"""Writes src/shared/LunarCalendarData.inc: the Chinese calendar data for the
lunar years 1900 to 2056 in the encoding the lunar calendar code reads.

  month words  one 16-bit word per lunar year; its months in calendar order
               (a leap month right after the month it repeats) take the bits
               from bit 15 down, set for 30 days, clear for 29
  leap months  4 bits per year, the month repeated (0 none); two years a byte,
               the even offset from 1900 in the high half
  solar terms  12 bytes per civil year; high half h: the month's first term
               on day 15 - h, low half l: the second term on day 15 + l

The calendar is reckoned by the rules in force since 1929: a month starts on
the day of the new moon, the winter solstice lies in month 11, and in a year
of 13 months the first month without a principal term is the leap month. The
day is that of Beijing: UTC+8 from 1929 on; from 1912 to 1928 the local mean
time of Beijing (116 deg 25 min E, UTC+7:45:40), as the Central Observatory
reckoned the published calendar of those years. The Qing calendar before 1912
came from its own older tables; reckoned at UTC+8 it agrees with the
published rows checked below (1906), so those years keep it. Sun and moon
come from PyEphem (Debian package python3-ephem). The script checks its
result against published rows before writing.

Run from anywhere:  /usr/bin/python3 scripts/gen_lunar_tables.py
"""
import datetime
import math
import os
import sys

import ephem

FIRST, LAST = 1900, 2056
ZONE_FROM_1929 = 8 / 24.0  # UTC+8
BEIJING_MEAN_TIME = (7 + 45 / 60.0 + 40 / 3600.0) / 24  # 116 deg 25 min E
MEAN_TIME_FROM = ephem.Date("1911/12/31 16:14:20")  # 1912-01-01 00:00 at UTC+7:45:40
MEAN_TIME_UNTIL = ephem.Date("1928/12/31 16:00:00")  # 1929-01-01 00:00 at UTC+8
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "shared", "LunarCalendarData.inc")

# Published rows: (year, month word, leap month, solar-term bytes of the civil
# year or None). 1914 to 1920 hold new moons within minutes of Beijing's
# midnight, which the reckoning at local mean time puts on the published day.
PUBLISHED = [
    (1900, 0x4B68, 8, "95 B4 96 A5 96 97 88 78 78 69 78 87"),
    (1901, 0x4AE0, 0, "96 B4 96 A6 97 97 78 79 79 69 78 77"),
    (1906, 0x6AA8, 4, None),
    (1914, 0xD528, 5, None),
    (1915, 0xB540, 0, None),
    (1916, 0xD6A0, 0, None),
    (1920, 0x4970, 0, None),
    (2024, 0x4B60, 0, "95 B4 A5 B4 A5 A6 97 87 87 78 87 96"),
    (2025, 0xA570, 6, "A5 C3 A5 B5 A6 A6 87 88 88 78 87 86"),
]


def utc_offset(d):
    return BEIJING_MEAN_TIME if MEAN_TIME_FROM <= d < MEAN_TIME_UNTIL else ZONE_FROM_1929


def local_day(d):
    """The civil date (Beijing) of an ephem date."""
    return (ephem.Date(d + utc_offset(d))).datetime().date()


def sun_longitude(d):
    sun = ephem.Sun(d)
    return math.degrees(ephem.Ecliptic(ephem.Equatorial(sun.g_ra, sun.g_dec, epoch=d), epoch=d).lon)


def term_time(year, k):
    """Moment of solar term k (0 = 小寒 .. 23 = 冬至) of a civil year: the sun at
    longitude 285 + 15k degrees."""
    target = (285 + 15 * k) % 360
    # Mean dates put the term within a few days of this guess.
    guess = ephem.Date(datetime.datetime(year, 1, 6)) + k * 365.2422 / 24
    lo, hi = guess - 4, guess + 4

    def diff(d):
        return (sun_longitude(d) - target + 180) % 360 - 180

    assert diff(lo) < 0 < diff(hi), (year, k)
    for _ in range(60):
        mid = (lo + hi) / 2
        if diff(mid) < 0:
            lo = mid
        else:
            hi = mid
    return ephem.Date(lo)


def new_moon_days(start, end):
    days = []
    d = ephem.Date(start)
    while d < ephem.Date(end):
        d = ephem.next_new_moon(d + 1e-3)
        days.append(local_day(d))
    return days


def main():
    terms = {}  # (civil year, term) -> civil date
    for y in range(FIRST - 2, LAST + 2):
        for k in range(24):
            terms[y, k] = local_day(term_time(y, k))
    # Principal terms (中气) are the odd-numbered ones: 大寒, 雨水, ..., 冬至.
    principal = sorted(terms[y, k] for (y, k) in terms if k % 2 == 1)
    moons = new_moon_days(datetime.datetime(FIRST - 2, 11, 1), datetime.datetime(LAST + 2, 3, 1))

    def month_start(day):
        return max(m for m in moons if m <= day)

    # Months from the month 11 holding each winter solstice, numbered.
    months = []  # (start date, number, leap)
    for y in range(FIRST - 2, LAST + 1):
        a = month_start(terms[y, 23])
        b = month_start(terms[y + 1, 23])
        starts = [m for m in moons if a <= m < b]
        leap_found = len(starts) == 13
        number = 11
        for i, s in enumerate(starts):
            end = starts[i + 1] if i + 1 < len(starts) else b
            has_principal = any(s <= p < end for p in principal)
            if leap_found and not has_principal and i > 0:
                months.append((s, number, True))
                leap_found = False
                continue
            if i > 0:
                number = number % 12 + 1
            months.append((s, number, False))

    words, leaps, firsts = [], [], {}
    for y in range(FIRST, LAST + 1):
        # Lunar year y runs from its month 1 to the month before the next month 1.
        idx = [i for i, (s, n, leap) in enumerate(months) if n == 1 and not leap]
        starts = [i for i in idx if months[i][0].year == y]
        assert len(starts) == 1, y
        i0 = starts[0]
        i1 = [i for i in idx if i > i0][0]
        word, bit, leap = 0, 15, 0
        for i in range(i0, i1):
            length = (months[i + 1][0] - months[i][0]).days
            assert length in (29, 30), (y, i, length)
            if length == 30:
                word |= 1 << bit
            bit -= 1
            if months[i][2]:
                leap = months[i][1]
        words.append(word)
        leaps.append(leap)
        firsts[y] = months[i0][0]

    term_bytes = []
    for y in range(FIRST, LAST + 1):
        for m in range(12):
            first, second = terms[y, 2 * m], terms[y, 2 * m + 1]
            assert first.month == m + 1 and second.month == m + 1 and first.day < 15 <= second.day
            h, l = 15 - first.day, second.day - 15
            assert 0 <= h < 16 and 0 <= l < 16
            term_bytes.append(h << 4 | l)

    failures = []
    for y, word, leap, tb in PUBLISHED:
        got = (words[y - FIRST], leaps[y - FIRST], " ".join("%02X" % b for b in term_bytes[(y - FIRST) * 12:(y - FIRST + 1) * 12]))
        if got != (word, leap, tb or got[2]):
            failures.append("%d: got %04X %d %s" % (y, *got))
    for y, day in ((1900, datetime.date(1900, 1, 31)), (1916, datetime.date(1916, 2, 3)), (2024, datetime.date(2024, 2, 10)), (2025, datetime.date(2025, 1, 29))):
        if firsts[y] != day:
            failures.append("new year %d: %s" % (y, firsts[y]))
    if failures:
        sys.exit("differs from the published rows:\n" + "\n".join(failures))

    with open(OUT, "w", encoding="utf-8") as out:
        out.write("// Generated by scripts/gen_lunar_tables.py; do not edit.\n")
        out.write("// Lunar years %d to %d, indexed by year - %d.\n\n" % (FIRST, LAST, FIRST))
        out.write("constexpr quint16 kMonthWords[] = {\n")
        for i in range(0, len(words), 10):
            out.write("    " + " ".join("0x%04X," % w for w in words[i:i + 10]) + " // %d\n" % (FIRST + i))
        out.write("};\n\nconstexpr quint8 kLeapMonths[] = {\n")
        packed = []
        for i in range(0, len(leaps), 2):
            second = leaps[i + 1] if i + 1 < len(leaps) else 0
            packed.append(leaps[i] << 4 | second)
        for i in range(0, len(packed), 10):
            out.write("    " + " ".join("0x%02X," % b for b in packed[i:i + 10]) + " // %d\n" % (FIRST + 2 * i))
        out.write("};\n\nconstexpr quint8 kSolarTermBytes[] = {\n")
        for y in range(FIRST, LAST + 1):
            row = term_bytes[(y - FIRST) * 12:(y - FIRST + 1) * 12]
            out.write("    " + " ".join("0x%02X," % b for b in row) + " // %d\n" % y)
        out.write("};\n")
    print("written", os.path.normpath(OUT))


if __name__ == "__main__":
    main()

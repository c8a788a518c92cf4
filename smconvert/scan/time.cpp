/*
 * Reads dates and times in several notations into an `instant`, shifts them to UTC, writes them as
 * ISO 8601 and converts them to and from microseconds since 1970. The readers fill the calendar
 * fields and check them with `valid`; the arithmetic goes through a count of days and back. An
 * instant holds its fraction as a whole number with a count of digits, so ".400" keeps its three
 * digits. Offsets are minutes east of UTC. Each day counts 86400 seconds, so a second of 60 is
 * accepted when read but becomes the next minute in arithmetic.
 */
#include "../scan/time.h"

#include <chrono>
#include <cstdio>

namespace smconvert {

namespace {

constexpr int MINUTES_PER_HOUR = 60;
constexpr long long SECONDS_PER_DAY = 86400;
// Nine digits stay far within 64 bits, also when same_instant scales one fraction to the other's
// digits.
constexpr int MAX_FRACTION_DIGITS = 9;
constexpr int FOUR_DIGIT_YEAR = 1000;
constexpr int CENTURY = 100;
constexpr std::int64_t MICROSECONDS_PER_SECOND = 1000000;
constexpr int MICROSECOND_DIGITS = 6;

// A zone's name in lower case and its hours east of UTC, negative to the west.
struct zone {
    std::string_view word;
    int hours;
};
constexpr zone ZONES[] = {{"utc", 0},  {"gmt", 0},  {"ut", 0}, {"z", 0},
                          {"pst", -8}, {"pdt", -7}, {"jst", 9}};
// The names of UTC that an offset may follow ("GMT+08").
constexpr std::string_view UTC_NAMES[] = {"utc", "gmt", "ut"};
// UTC+14 is the largest offset in civil use.
constexpr int MAX_OFFSET_HOURS = 14;

// "+08", "-3", "+05:30", "+0530": a sign, the hours and perhaps the minutes, in minutes.
std::optional<int> offset_minutes(std::string_view text) {
    if (text.size() < 2 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
    const int sign = text[0] == '-' ? -1 : 1;
    std::string digits;
    for (std::size_t i = 1; i < text.size(); ++i) {
        // A colon may stand only at index 3, after the sign and two hour digits: "+05:30" is read,
        // "+5:30" is not.
        if (is_digit(text[i]))
            digits.push_back(text[i]);
        else if (text[i] != ':' || i != 3)
            return std::nullopt;
    }
    // Three digits are refused, since "+530" does not tell where the hours end.
    if (digits.empty() || digits.size() == 3 || digits.size() > 4) return std::nullopt;
    const int hours = std::stoi(digits.substr(0, digits.size() <= 2 ? digits.size() : 2));
    const int minutes = digits.size() == 4 ? std::stoi(digits.substr(2)) : 0;
    if (hours > MAX_OFFSET_HOURS || minutes >= MINUTES_PER_HOUR) return std::nullopt;
    // "+0530" gives 5 * 60 + 30 = 330, and "-3" gives -180; the sign covers the minutes too.
    return sign * (hours * MINUTES_PER_HOUR + minutes);
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar (H. Hinnant's
// days_from_civil), and back.
long long days_from_civil(long long y, int m, int d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last in its year.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Division truncates toward zero, so a negative year is
    // first lowered by 399 to land in the era below.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // The day of the year from 1 March: April, one month on, starts at (153 * 1 + 2) / 5 = 31.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 1970-01-01 has era 4 and day 135080 of it: 4 * 146097 + 135080 = 719468, so the result is 0.
    return era * 146097 + doe - 719468;
}

// Sets only the year, month and day of `t`; its time and fraction stay as they are.
void civil_from_days(long long z, instant& t) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // The month counted from March as 0, so 10 and 11 are January and February.
    const long long mp = (5 * doy + 2) / 153;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Needs the month set above: January and February go back to the calendar year that follows
    // their March-based one.
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
}

int days_in_month(int year, int month) {
    constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month must be 1 to 12, as it indexes the table; `valid` checks it before calling.
    return month == 2 && leap ? 29 : DAYS[month - 1];
}

bool valid(const instant& t) {
    // A second of 60 admits a leap second, in any minute. No field is tested for being negative,
    // since the readers here take unsigned digits.
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= days_in_month(t.year, t.month) &&
           t.hour <= 23 && t.minute <= 59 && t.second <= 60;
}

// A two-digit year names the latest such year that is not after this one: records are never
// of the future. This year in UTC by the calendar's arithmetic, which reads no time zone file.
int full_year(std::uint64_t year, std::size_t digits) {
    if (digits > 2) return static_cast<int>(year);
    using namespace std::chrono;
    const int this_year = static_cast<int>(year_month_day(floor<days>(system_clock::now())).year());
    // In 2030, "12" becomes 2012, while "31" becomes 2031, which is later than the year itself,
    // and so 1931.
    int full = this_year / CENTURY * CENTURY + static_cast<int>(year);
    if (full > this_year) full -= CENTURY;
    return full;
}

// "45", "45.0", "04.400".
bool take_seconds(text_scan& s, instant& t) {
    // The count is checked before the conversion, so stoi meets one or two digits and cannot fail.
    const std::string_view whole = s.digits();
    if (whole.empty() || whole.size() > 2) return false;
    t.second = std::stoi(std::string(whole));
    if (!s.rest.starts_with('.')) return true;
    s.rest.remove_prefix(1);
    std::size_t n = 0;
    while (n < s.rest.size() && is_digit(s.rest[n]))
        ++n;
    if (n > MAX_FRACTION_DIGITS) return false;
    // "04.400" leaves a fraction of 400 with 3 digits. `t` must come in with a fraction of 0, as
    // the digits are added to what it holds.
    for (std::size_t i = 0; i < n; ++i)
        t.fraction = t.fraction * 10 + static_cast<std::uint64_t>(s.rest[i] - '0');
    t.fraction_digits = static_cast<int>(n);
    s.rest.remove_prefix(n);
    return true;
}

// Exactly `digits` digits at the front of the text, which moves past them.
std::optional<int> fixed_digits(std::string_view& text, std::size_t digits) {
    // The text moves only when all the digits are there; on failure it is unchanged.
    if (text.size() < digits) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        if (!is_digit(text[i])) return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    text.remove_prefix(digits);
    return value;
}

bool take(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

// The quotient rounded toward minus infinity, for times before 1970.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    // Plain division truncates toward zero; one is taken off where there is a remainder and the
    // signs differ, so -1 over 1000000 gives -1.
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// `used` gets the number of digits written, which tells a leading year from a day or month and a
// two-digit year from a full one. The scan moves past the digits even when there are too many.
std::optional<std::uint64_t> number_of_at_most(text_scan& s, std::size_t digits,
                                               std::size_t& used) {
    const std::string_view d = s.digits();
    if (d.empty() || d.size() > digits) return std::nullopt;
    used = d.size();
    return std::stoull(std::string(d));
}

} // namespace

std::optional<int> zone_offset_minutes(std::string_view word) {
    // Takes the word out of its parentheses, as in "(UTC)".
    if (word.size() > 2 && word.front() == '(' && word.back() == ')')
        word = word.substr(1, word.size() - 2);
    for (const zone& z : ZONES)
        if (equals_ci(word, z.word)) return z.hours * MINUTES_PER_HOUR;
    // The order of the names does not matter: "utc+08" tried with "ut" leaves "c+08", which has no
    // sign in front and is refused.
    for (const std::string_view base : UTC_NAMES)
        if (starts_with_ci(word, base)) {
            if (const auto offset = offset_minutes(word.substr(base.size()))) return offset;
        }
    // An unknown zone gives none rather than passing for UTC.
    return std::nullopt;
}

instant plus_seconds(const instant& t, long long seconds) {
    long long s = days_from_civil(t.year, t.month, t.day) * SECONDS_PER_DAY + t.hour * 3600LL +
                  t.minute * 60LL + t.second + seconds;
    // Rounds down for times before 1970: -1 second gives day -1, and the line below leaves 86399,
    // which is 23:59:59.
    long long days = s >= 0 ? s / SECONDS_PER_DAY : (s - SECONDS_PER_DAY + 1) / SECONDS_PER_DAY;
    s -= days * SECONDS_PER_DAY;
    // Copied to carry the fraction over, since whole seconds do not change it.
    instant out = t;
    civil_from_days(days, out);
    out.hour = static_cast<int>(s / 3600);
    out.minute = static_cast<int>(s / 60 % 60);
    out.second = static_cast<int>(s % 60);
    return out;
}

// Whole seconds only, fractions left out; negative where `to` is the earlier.
long long seconds_between(const instant& from, const instant& to) {
    const auto seconds = [](const instant& t) {
        return days_from_civil(t.year, t.month, t.day) * SECONDS_PER_DAY + t.hour * 3600LL +
               t.minute * 60LL + t.second;
    };
    return seconds(to) - seconds(from);
}

instant shifted(const instant& local, int offset_minutes) {
    // Local time is UTC plus the offset, so the offset is taken off: 21:06 at -480 moves on by
    // 28800 seconds to 05:06 the next day.
    return plus_seconds(local, -60LL * offset_minutes);
}

std::optional<instant> leading_date_time(text_scan& s, date_order order) {
    std::size_t d1 = 0, d2 = 0, d3 = 0;
    const auto a = number_of_at_most(s, 4, d1);
    if (!a || !s.literal("/")) return std::nullopt;
    const auto b = number_of_at_most(s, 2, d2);
    if (!b || !s.literal("/")) return std::nullopt;
    const auto c = number_of_at_most(s, 4, d3);
    if (!c) return std::nullopt;
    instant t;
    // Four digits in front mean year, month, day whatever `order` says; otherwise `order` settles
    // the first two numbers. "2/13/12" with the month first is 13 February 2012.
    if (d1 == 4) {
        t.year = static_cast<int>(*a);
        t.month = static_cast<int>(*b);
        t.day = static_cast<int>(*c);
    } else {
        if (d1 > 2) return std::nullopt;
        const bool day_first = order == date_order::day_first;
        t.month = static_cast<int>(day_first ? *b : *a);
        t.day = static_cast<int>(day_first ? *a : *b);
        t.year = full_year(*c, d3);
    }
    // Refuses years written with three digits or with leading zeros, such as "0012".
    if (t.year < FOUR_DIGIT_YEAR) return std::nullopt;
    // A comma or a hyphen may stand between date and time, and blanks alone will do.
    if (!s.literal(",")) s.literal("-");
    std::size_t used = 0;
    const auto hour = number_of_at_most(s, 2, used);
    if (!hour || !s.literal(":")) return std::nullopt;
    const auto minute = number_of_at_most(s, 2, used);
    if (!minute) return std::nullopt;
    t.hour = static_cast<int>(*hour);
    t.minute = static_cast<int>(*minute);
    if (s.rest.starts_with(':')) {
        s.rest.remove_prefix(1);
        if (!take_seconds(s, t)) return std::nullopt;
    }
    if (!valid(t)) return std::nullopt;
    // The scan now stands just after the time, where utc_of_stated_time reads the zone.
    return t;
}

std::optional<instant> compact_date_time(std::string_view text) {
    text = trim_line(text);
    // Each call moves `text` past its digits, so the order of these declarations is the order of
    // the fields: "20120213_210645".
    const auto year = fixed_digits(text, 4), month = fixed_digits(text, 2),
               day = fixed_digits(text, 2);
    if (!year || !month || !day || !take(text, '_')) return std::nullopt;
    const auto hour = fixed_digits(text, 2), minute = fixed_digits(text, 2),
               second = fixed_digits(text, 2);
    if (!hour || !minute || !second) return std::nullopt;
    instant t{*year, *month, *day, *hour, *minute, *second};
    if (take(text, '.')) {
        // A point must have one to nine digits after it, and they must reach the end of the text.
        if (text.empty() || text.size() > MAX_FRACTION_DIGITS) return std::nullopt;
        for (const char c : text) {
            if (!is_digit(c)) return std::nullopt;
            t.fraction = t.fraction * 10 + static_cast<std::uint64_t>(c - '0');
        }
        t.fraction_digits = static_cast<int>(text.size());
    } else if (!text.empty()) {
        return std::nullopt;
    }
    if (!valid(t)) return std::nullopt;
    return t;
}

std::optional<instant> utc_of_stated_time(std::string_view text, date_order order) {
    text_scan s{text};
    const auto local = leading_date_time(s, order);
    if (!local) return std::nullopt;
    // Only the first word after the time is read as the zone; in "21:06:45.0 UTC (GPS)" the rest
    // is ignored.
    const auto offset = zone_offset_minutes(s.word());
    if (!offset) return std::nullopt;
    return shifted(*local, *offset);
}

std::string iso8601(const instant& t) {
    char text[64];
    int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month,
                          t.day, t.hour, t.minute, t.second);
    // Zeros fill the fraction up to its digit count, so 5 with 3 digits is written ".005".
    if (t.fraction_digits > 0)
        n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), ".%0*llu",
                           t.fraction_digits, static_cast<unsigned long long>(t.fraction));
    // The Z is added without any conversion, so `t` must already be in UTC.
    return std::string(text, static_cast<std::size_t>(n)) + "Z";
}

bool same_instant(const instant& a, const instant& b) {
    if (a.year != b.year || a.month != b.month || a.day != b.day || a.hour != b.hour ||
        a.minute != b.minute || a.second != b.second)
        return false;
    // Brings both fractions to the same number of digits: 0.4 against 0.400 becomes 4 * 100 = 400,
    // and they are equal.
    std::uint64_t fa = a.fraction, fb = b.fraction;
    for (int d = a.fraction_digits; d < b.fraction_digits; ++d)
        fa *= 10;
    for (int d = b.fraction_digits; d < a.fraction_digits; ++d)
        fb *= 10;
    return fa == fb;
}

std::optional<instant> parse_iso8601(std::string_view text) {
    instant t;
    // Reads one field and the character that must follow it; an `after` of 0 asks for none.
    const auto part = [&](int& field, std::size_t digits, char after) {
        const auto value = fixed_digits(text, digits);
        if (!value || (after && !take(text, after))) return false;
        field = *value;
        return true;
    };
    if (!part(t.year, 4, '-') || !part(t.month, 2, '-') || !part(t.day, 2, 'T') ||
        !part(t.hour, 2, ':') || !part(t.minute, 2, ':') || !part(t.second, 2, 0))
        return std::nullopt;
    if (take(text, '.')) {
        // A tenth digit is left in the text, and the check for leftover text below then refuses
        // the whole.
        while (!text.empty() && is_digit(text.front()) && t.fraction_digits < MAX_FRACTION_DIGITS) {
            t.fraction = t.fraction * 10 + static_cast<std::uint64_t>(text.front() - '0');
            ++t.fraction_digits;
            text.remove_prefix(1);
        }
        if (t.fraction_digits == 0) return std::nullopt;
    }
    // The Z may be missing; the time is taken as it stands either way.
    take(text, 'Z');
    if (!text.empty() || !valid(t)) return std::nullopt;
    return t;
}

std::int64_t microseconds_since_epoch(const instant& t) {
    const std::int64_t seconds = days_from_civil(t.year, t.month, t.day) * SECONDS_PER_DAY +
                                 t.hour * 3600LL + t.minute * 60LL + t.second;
    // The fraction to six digits, the seventh rounding half up.
    std::uint64_t fraction = t.fraction;
    int digits = t.fraction_digits;
    for (; digits < MICROSECOND_DIGITS; ++digits)
        fraction *= 10;
    std::uint64_t rest = 0, scale = 1;
    for (; digits > MICROSECOND_DIGITS; --digits) {
        // Rebuilds the dropped digits as a number below `scale`: 1234567 with 7 digits leaves
        // 123456, `rest` 7 and `scale` 10, and 7 * 2 >= 10 rounds it to 123457.
        rest += fraction % 10 * scale;
        scale *= 10;
        fraction /= 10;
    }
    if (scale > 1 && rest * 2 >= scale) ++fraction;
    // Rounding can bring the fraction to 1000000; the sum carries it into the next second.
    return seconds * MICROSECONDS_PER_SECOND + static_cast<std::int64_t>(fraction);
}

instant instant_of_microseconds(std::int64_t us) {
    // Rounded down so that the fraction is not negative: -1 microsecond is second -1 with fraction
    // 999999, or 1969-12-31T23:59:59.999999.
    const std::int64_t seconds = floor_div(us, MICROSECONDS_PER_SECOND);
    instant t = plus_seconds(instant{1970, 1, 1, 0, 0, 0, 0, 0}, seconds);
    t.fraction = static_cast<std::uint64_t>(us - seconds * MICROSECONDS_PER_SECOND);
    t.fraction_digits = MICROSECOND_DIGITS;
    return t;
}

// Counted from 1 for 1 January, so 1 March is day 60, or 61 in a leap year.
int day_of_year(const instant& t) {
    return static_cast<int>(days_from_civil(t.year, t.month, t.day) -
                            days_from_civil(t.year, 1, 1)) +
           1;
}

} // namespace smconvert

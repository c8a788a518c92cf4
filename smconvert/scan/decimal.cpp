#include "decimal.h"

#include "refuse.h"

#include "../../recio/real_field.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <system_error>

namespace smconvert {
namespace {

// The largest number of 15 digits, which a double tells from its neighbours.
constexpr std::uint64_t MAX_DOUBLE_DIGITS_VALUE = 999'999'999'999'999;

// The largest integer below which every integer is an exact double.
constexpr std::uint64_t MAX_EXACT_INTEGER = std::uint64_t{1} << 53;

} // namespace

std::optional<decimal> parse_decimal(std::string_view text, int implied_decimals) {
    text = trim(text);
    decimal number;
    const char* p = text.data();
    const char* const end = p + text.size();
    if (p != end && (*p == '-' || *p == '+')) number.negative = *p++ == '-';
    // One pass: digits with at most one point among them, and at least one digit.
    int digits = 0, significant = 0;
    int fraction = -1; // digits after the point; -1 before a point
    for (; p != end; ++p) {
        if (is_digit(*p)) {
            ++digits;
            if (fraction >= 0) ++fraction;
            if (significant > 0 || *p != '0') ++significant;
            if (significant > MAX_EXACT_DECIMAL_DIGITS) return std::nullopt;
            number.digits = number.digits * 10 + static_cast<std::uint64_t>(*p - '0');
        } else if (*p == '.' && fraction < 0) {
            fraction = 0;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0) return std::nullopt;
    number.decimals = fraction >= 0 ? fraction : implied_decimals;
    if (number.decimals > MAX_EXACT_DECIMAL_DIGITS) return std::nullopt;
    return number;
}

double to_double(const decimal& number) {
    // Digits below 2^53 and a power of ten up to 10^22 are both exact doubles, so their one
    // quotient is the correctly rounded value of the decimal.
    if (number.digits <= MAX_EXACT_INTEGER && number.decimals >= 0 &&
        number.decimals <= MAX_EXACT_POW10) {
        const double v = exact_quotient(number.digits, number.decimals);
        return number.negative ? -v : v;
    }
    // Otherwise the digits with an exponent are the same rational as the file's text, so the
    // platform's conversion rounds both to the same double.
    char text[48];
    const int length =
        std::snprintf(text, sizeof text, "%s%llue-%d", number.negative ? "-" : "",
                      static_cast<unsigned long long>(number.digits), number.decimals);
    double value = 0;
    std::from_chars(text, text + length, value);
    return value;
}

void append_decimal(series& s, const decimal& number) {
    const written_value digits{number.digits, number.negative, number.decimals};
    append_value(s, to_double(number),
                 number.digits <= MAX_DOUBLE_DIGITS_VALUE ? &digits : nullptr);
}

std::optional<interval> leading_interval(text_scan& scan) {
    scan.skip_blanks();
    const std::string_view s = scan.rest;
    interval value;
    int digits = 0;
    bool point = false;
    std::size_t i = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '.' && !point) {
            point = true;
        } else if (is_digit(c)) {
            // Leading zeros count too: every digit, not only the significant ones, must fit.
            if (++digits > MAX_EXACT_DECIMAL_DIGITS) return std::nullopt;
            value.units = value.units * 10 + static_cast<unsigned>(c - '0');
            if (point) ++value.decimals;
        } else {
            break;
        }
    }
    if (digits == 0) return std::nullopt;
    scan.rest.remove_prefix(i);
    return value;
}

std::optional<interval> interval_of_times(const std::vector<double>& times) {
    if (times.size() < 2 || times[0] != 0 || !(times[1] > 0)) return std::nullopt;
    char text[32];
    const auto written =
        std::to_chars(text, text + sizeof text, times[1], std::chars_format::fixed);
    if (written.ec != std::errc{}) return std::nullopt;
    const std::optional<decimal> step = parse_decimal({text, written.ptr});
    if (!step) return std::nullopt;
    for (std::size_t k = 2; k < times.size(); ++k) {
        if (step->digits > MAX_DOUBLE_DIGITS_VALUE / k) return std::nullopt;
        if (to_double({false, step->digits * k, step->decimals}) != times[k]) return std::nullopt;
    }
    return interval{step->digits, step->decimals};
}

std::optional<interval> interval_of_rate(std::uint64_t rate) {
    std::uint64_t power = 1;
    for (int decimals = 0; rate != 0 && decimals <= MAX_EXACT_DECIMAL_DIGITS; ++decimals) {
        if (power % rate == 0) return interval{power / rate, decimals};
        power *= 10;
    }
    return std::nullopt;
}

interval interval_of_stated_rate(std::uint64_t rate, std::size_t line) {
    if (const auto step = interval_of_rate(rate)) return *step;
    refuse(line, {"a rate of ", std::to_string(rate),
                  " points per second gives no exact decimal interval; smconvert writes exact "
                  "times only, and needs a rate such as 100, 200 or 250"});
}

} // namespace smconvert

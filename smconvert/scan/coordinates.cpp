/*
 * Turns the text of a lettered angle into signed degrees in two steps. The leading functions take
 * a number and any letter after it from the front of a scan, as decimal degrees or as degrees,
 * minutes and seconds. The caller then passes the result to latitude_of or longitude_of, which
 * check the letter and the range and apply the sign.
 */
#include "coordinates.h"

#include "decimal.h"

#include <cctype>
#include <cstdint>
#include <string>

namespace smconvert {

namespace {

constexpr double MAX_LATITUDE = 90, MAX_LONGITUDE = 180;
constexpr std::uint64_t MAX_WHOLE_DEGREES = 180;
constexpr std::uint64_t MINUTES_PER_DEGREE = 60, SECONDS_PER_MINUTE = 60;
constexpr double SECONDS_PER_DEGREE = 3600;

// The hemisphere's letter after the number, blanks allowed before it.
std::optional<char> leading_letter(text_scan& s) {
    s.skip_blanks();
    if (s.rest.empty() || !std::isalpha(static_cast<unsigned char>(s.rest.front())))
        return std::nullopt;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(s.rest[0])));
    s.rest.remove_prefix(1);
    return letter;
}

} // namespace

std::optional<lettered_angle> leading_lettered_degrees(text_scan& s) {
    s.skip_blanks();
    std::size_t n = 0;
    // Stops at the letter, so the E of "38.474E" is a hemisphere, not an exponent; "1.2.3" is
    // gathered whole and parse_decimal refuses it.
    while (n < s.rest.size() && (is_digit(s.rest[n]) || s.rest[n] == '.'))
        ++n;
    const std::optional<decimal> number = parse_decimal(s.rest.substr(0, n));
    if (!number) return std::nullopt;
    text_scan after{s.rest.substr(n)};
    const std::optional<char> letter = leading_letter(after);
    if (!letter) return std::nullopt;
    // Moved only on success: after a failure the scan has lost its leading blanks but still holds
    // the number.
    s = after;
    return lettered_angle{to_double(*number), *letter};
}

std::optional<lettered_angle> leading_lettered_dms(text_scan& s) {
    // Works on a copy, so a failure leaves the caller's scan untouched.
    text_scan scan = s;
    const auto degrees = scan.whole_number();
    const auto minutes = scan.whole_number();
    if (!degrees || !minutes || *degrees > MAX_WHOLE_DEGREES || *minutes >= MINUTES_PER_DEGREE)
        return std::nullopt;
    scan.skip_blanks();
    const std::string_view digits = scan.digits();
    // Two digits at most keep std::stoi within range.
    if (digits.empty() || digits.size() > 2) return std::nullopt;
    const auto seconds = static_cast<std::uint64_t>(std::stoi(std::string(digits)));
    const std::optional<char> letter =
        seconds < SECONDS_PER_MINUTE ? leading_letter(scan) : std::nullopt;
    if (!letter) return std::nullopt;
    s = scan;
    // The whole angle in seconds is exact, so one division rounds it once.
    const std::uint64_t total =
        (*degrees * MINUTES_PER_DEGREE + *minutes) * SECONDS_PER_MINUTE + seconds;
    return lettered_angle{static_cast<double>(total) / SECONDS_PER_DEGREE, *letter};
}

std::optional<double> latitude_of(const lettered_angle& a) {
    if (a.degrees > MAX_LATITUDE || (a.letter != 'N' && a.letter != 'S')) return std::nullopt;
    // Zero is not negated, so "0.0S" gives 0 and not -0.
    return a.letter == 'S' && a.degrees != 0 ? -a.degrees : a.degrees;
}

std::optional<double> longitude_of(const lettered_angle& a) {
    if (a.degrees > MAX_LONGITUDE || (a.letter != 'E' && a.letter != 'W')) return std::nullopt;
    return a.letter == 'W' && a.degrees != 0 ? -a.degrees : a.degrees;
}

} // namespace smconvert

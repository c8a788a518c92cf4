#include "position.h"

#include "../join.h"
#include "decimal.h"
#include "text.h"

#include <charconv>
#include <cmath>

namespace smconvert {

namespace {

constexpr double SECONDS_PER_DEGREE = 3600;
constexpr double MAX_LATITUDE = 90, MAX_LONGITUDE = 180;
constexpr std::uint64_t MINUTES_PER_DEGREE = 60;
// The last digit the text writes can be off by half of it, and no more; the slack covers the
// binary rounding of both values.
constexpr double ROUNDING_SLACK = 1e-9;

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The unsigned decimal "40.941" or ".005" at the front of `rest`; `rest` moves past it.
std::optional<decimal> leading_decimal(std::string_view& rest) {
    std::size_t n = 0;
    while (n < rest.size() && (is_digit(rest[n]) || rest[n] == '.'))
        ++n;
    const auto number = parse_decimal(rest.substr(0, n));
    if (number) rest.remove_prefix(n);
    return number;
}

// One of the two letters, in either case, not followed by another letter; `rest` moves past it.
std::optional<char> hemisphere(std::string_view& rest, char positive, char negative) {
    if (rest.empty()) return std::nullopt;
    const char c = static_cast<char>(rest.front() & ~0x20); // upper case
    if ((c != positive && c != negative) || (rest.size() > 1 && is_letter(rest[1])))
        return std::nullopt;
    rest.remove_prefix(1);
    return c;
}

std::string_view without_blanks(std::string_view rest) {
    while (!rest.empty() && is_blank(rest.front()))
        rest.remove_prefix(1);
    return rest;
}

// "40.941N" at the front of `rest`, blanks allowed before the letter.
std::optional<text_coordinate> lettered(std::string_view& rest, char positive, char negative,
                                        double limit) {
    const char* const start = rest.data();
    auto number = leading_decimal(rest);
    if (!number) return std::nullopt;
    rest = without_blanks(rest);
    const auto letter = hemisphere(rest, positive, negative);
    if (!letter) return std::nullopt;
    number->negative = *letter == negative;
    const double degrees = to_double(*number);
    if (std::fabs(degrees) > limit) return std::nullopt;
    return text_coordinate{degrees, 0.5 * std::pow(10.0, -number->decimals),
                           std::string(start, static_cast<std::size_t>(rest.data() - start))};
}

std::optional<text_coordinate> signed_coordinate(text_scan& scan, double limit) {
    const std::string_view token = scan.token();
    const auto number = parse_decimal(token);
    if (!number) return std::nullopt;
    const double degrees = to_double(*number);
    if (std::fabs(degrees) > limit) return std::nullopt;
    return text_coordinate{degrees, 0.5 * std::pow(10.0, -number->decimals), std::string(token)};
}

// "42 37 10S": whole degrees, minutes and seconds, then the letter.
std::optional<text_coordinate> sexagesimal(text_scan& scan, char positive, char negative,
                                           double limit) {
    scan.skip_blanks();
    const char* const start = scan.rest.data();
    const auto degrees = scan.whole_number();
    const auto minutes = degrees ? scan.whole_number() : std::nullopt;
    const auto seconds = minutes ? scan.whole_number() : std::nullopt;
    if (!seconds || *minutes >= MINUTES_PER_DEGREE || *seconds >= MINUTES_PER_DEGREE ||
        *degrees > static_cast<std::uint64_t>(limit))
        return std::nullopt;
    const auto letter = hemisphere(scan.rest, positive, negative);
    if (!letter) return std::nullopt;
    // One division of exact integers: the double nearest the position.
    const auto total = static_cast<double>(
        (*degrees * MINUTES_PER_DEGREE + *minutes) * MINUTES_PER_DEGREE + *seconds);
    const double value = total / SECONDS_PER_DEGREE;
    return text_coordinate{*letter == negative ? -value : value, 0.5 / SECONDS_PER_DEGREE,
                           std::string(start, static_cast<std::size_t>(scan.rest.data() - start))};
}

bool agrees(const text_coordinate& text, double header) {
    return std::fabs(text.degrees - header) <= text.half_step + ROUNDING_SLACK;
}

std::string number_text(double value) {
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

void check_coordinate(record& r, const stated_position& stated, std::string_view which,
                      const text_coordinate& text, double header) {
    if (agrees(text, header)) return;
    r.warnings.push_back(
        {stated.text_line, join({"the station's ", which, " is ", text.text, " on this line but ",
                                 number_text(header), " in the ", stated.header_words,
                                 "; the metadata gives the ", stated.header_words, "'s"})});
}

} // namespace

std::optional<text_position> lettered_position(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const bool starts_number = is_digit(text[at]) || text[at] == '.';
        if (!starts_number || (at > 0 && (is_digit(text[at - 1]) || text[at - 1] == '.'))) continue;
        std::string_view rest = text.substr(at);
        const auto latitude = lettered(rest, 'N', 'S', MAX_LATITUDE);
        if (!latitude) continue;
        while (!rest.empty() && (is_blank(rest.front()) || rest.front() == ','))
            rest.remove_prefix(1);
        if (const auto longitude = lettered(rest, 'E', 'W', MAX_LONGITUDE))
            return text_position{*latitude, *longitude};
    }
    return std::nullopt;
}

std::optional<text_position> signed_position(std::string_view text) {
    text_scan scan{text};
    const auto latitude = signed_coordinate(scan, MAX_LATITUDE);
    const auto longitude = latitude ? signed_coordinate(scan, MAX_LONGITUDE) : std::nullopt;
    if (!longitude) return std::nullopt;
    return text_position{*latitude, *longitude};
}

std::optional<text_position> degrees_minutes_seconds(std::string_view text) {
    text_scan scan{text};
    const auto latitude = sexagesimal(scan, 'N', 'S', MAX_LATITUDE);
    const auto longitude = latitude ? sexagesimal(scan, 'E', 'W', MAX_LONGITUDE) : std::nullopt;
    if (!longitude) return std::nullopt;
    return text_position{*latitude, *longitude};
}

void settle_position(record& r, const stated_position& stated) {
    const bool header_states = (stated.header_latitude || stated.header_longitude) &&
                               !(stated.header_latitude == 0.0 && stated.header_longitude == 0.0);
    if (!header_states) {
        if (!stated.text) return;
        r.latitude = stated.text->latitude.degrees;
        r.longitude = stated.text->longitude.degrees;
        return;
    }
    r.latitude = stated.header_latitude;
    r.longitude = stated.header_longitude;
    if (!stated.text) return;
    if (r.latitude) check_coordinate(r, stated, "latitude", stated.text->latitude, *r.latitude);
    if (r.longitude) check_coordinate(r, stated, "longitude", stated.text->longitude, *r.longitude);
}

} // namespace smconvert

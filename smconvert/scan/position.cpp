/*
 * Reads a latitude and longitude pair from header text in three notations, and settles which
 * position a record gets when its numeric header states one too. Each reader yields the degrees
 * together with half of the last unit written, and settle_position uses that half step to tell a
 * rounded copy of the header's value from a different one. A reader gives both coordinates or
 * none.
 */
#include "position.h"

#include "../join.h"
#include "coordinates.h"
#include "decimal.h"
#include "text.h"

#include <charconv>
#include <cmath>

namespace smconvert {

namespace {

constexpr double SECONDS_PER_DEGREE = 3600;
// The last digit the text writes can be off by half of it, and no more; the slack covers the
// binary rounding of both values.
constexpr double ROUNDING_SLACK = 1e-9;

// Half of the last unit that a decimal's text writes: 0.0005 for "40.941N".
double half_last_unit(std::string_view text) {
    const std::size_t point = text.find('.');
    int decimals = 0;
    if (point != std::string_view::npos)
        while (point + 1 + static_cast<std::size_t>(decimals) < text.size() &&
               is_digit(text[point + 1 + static_cast<std::size_t>(decimals)]))
            ++decimals;
    // Counting stops at the first character that is no digit, so the letter after the number does
    // not matter; a text without a point gives 0.5.
    return 0.5 * std::pow(10.0, -decimals);
}

// The text that the scan moved past since `start`.
std::string taken_since(const char* start, const text_scan& scan) {
    // `start` must point into the text that the scan reads, at or before its present place. The
    // result is a copy, so it does not depend on the header text staying in memory.
    return std::string(start, static_cast<std::size_t>(scan.rest.data() - start));
}

std::optional<double> signed_degrees(const lettered_angle& angle, bool latitude) {
    return latitude ? latitude_of(angle) : longitude_of(angle);
}

// "40.941N" (a latitude) or "123.633W" (a longitude) at the front of the scan.
std::optional<text_coordinate> lettered(text_scan& scan, bool latitude) {
    // Blanks go before `start` is taken, so that the text quoted in a warning does not begin with
    // them.
    scan.skip_blanks();
    const char* const start = scan.rest.data();
    const auto angle = leading_lettered_degrees(scan);
    const auto degrees = angle ? signed_degrees(*angle, latitude) : std::nullopt;
    if (!degrees) return std::nullopt;
    const std::string text = taken_since(start, scan);
    return text_coordinate{*degrees, half_last_unit(text), text};
}

// "42 37 10S" (a latitude) or "173 03 13E" (a longitude) at the front of the scan.
std::optional<text_coordinate> sexagesimal(text_scan& scan, bool latitude) {
    scan.skip_blanks();
    const char* const start = scan.rest.data();
    const auto angle = leading_lettered_dms(scan);
    const auto degrees = angle ? signed_degrees(*angle, latitude) : std::nullopt;
    if (!degrees) return std::nullopt;
    // The seconds are whole, so the value can be off by half a second, 0.5 / 3600 or about 0.00014
    // degrees.
    return text_coordinate{*degrees, 0.5 / SECONDS_PER_DEGREE, taken_since(start, scan)};
}

std::optional<text_coordinate> signed_coordinate(text_scan& scan, bool latitude) {
    const std::string_view token = scan.token();
    const auto number = parse_decimal(token);
    if (!number) return std::nullopt;
    const double degrees = to_double(*number);
    // Only asks whether the size fits the axis: -144.6051 is tried as 144.6051 E, and the degrees
    // kept below have their own sign.
    if (!signed_degrees({std::fabs(degrees), latitude ? 'N' : 'E'}, latitude)) return std::nullopt;
    return text_coordinate{degrees, half_last_unit(token), std::string(token)};
}

bool agrees(const text_coordinate& text, double header) {
    // For "40.941" a header's 40.9414 is 0.0004 away and agrees, while 40.9416 is 0.0006 away and
    // does not.
    return std::fabs(text.degrees - header) <= text.half_step + ROUNDING_SLACK;
}

std::string number_text(double value) {
    char text[64];
    // Writes the shortest text that reads back as the same double, which fits well within 64
    // characters; to_chars adds no terminating zero, hence the length from `written.ptr`.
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
        // A start inside a number is passed over, or "140.941N" would be read from its second
        // digit as 40.941 N.
        if (!starts_number || (at > 0 && (is_digit(text[at - 1]) || text[at - 1] == '.'))) continue;
        text_scan scan{text.substr(at)};
        const auto latitude = lettered(scan, true);
        if (!latitude) continue;
        // The comma may be missing, so the result is not looked at. If no longitude follows, the
        // search goes on from the next number.
        scan.literal(",");
        if (const auto longitude = lettered(scan, false))
            return text_position{*latitude, *longitude};
    }
    return std::nullopt;
}

std::optional<text_position> signed_position(std::string_view text) {
    text_scan scan{text};
    const auto latitude = signed_coordinate(scan, true);
    // Both calls share one scan, so the longitude is read from where the latitude ended and is not
    // tried without one.
    const auto longitude = latitude ? signed_coordinate(scan, false) : std::nullopt;
    if (!longitude) return std::nullopt;
    return text_position{*latitude, *longitude};
}

std::optional<text_position> degrees_minutes_seconds(std::string_view text) {
    text_scan scan{text};
    const auto latitude = sexagesimal(scan, true);
    const auto longitude = latitude ? sexagesimal(scan, false) : std::nullopt;
    if (!longitude) return std::nullopt;
    return text_position{*latitude, *longitude};
}

void settle_position(record& r, const stated_position& stated) {
    // An absent value does not equal 0.0, so a header that gives only a latitude of 0 still states
    // a position; only two zeros count as nothing stated.
    const bool header_states = (stated.header_latitude || stated.header_longitude) &&
                               !(stated.header_latitude == 0.0 && stated.header_longitude == 0.0);
    if (!header_states) {
        if (!stated.text) return;
        r.latitude = stated.text->latitude.degrees;
        r.longitude = stated.text->longitude.degrees;
        return;
    }
    // The header's pair is taken as a whole: where it has just one of the two, the text does not
    // fill in the other.
    r.latitude = stated.header_latitude;
    r.longitude = stated.header_longitude;
    if (!stated.text) return;
    if (r.latitude) check_coordinate(r, stated, "latitude", stated.text->latitude, *r.latitude);
    if (r.longitude) check_coordinate(r, stated, "longitude", stated.text->longitude, *r.longitude);
}

} // namespace smconvert

// SMC records of the U.S. Geological Survey: one channel a file. Eleven text lines, the first
// naming the kind of data ("2 CORRECTED ACCELEROGRAM"); 48 integers (8I10, -32768 where one is
// missing); 50 reals (5E15.7, 1.7E+38 where one is missing); the comment lines that integer 16
// counts, each starting with "|"; then the numbers that integer 17 counts in 8E10.4, fields that
// may run together ("1.5057E+0-2.2223E+0"), in cm/s². Where the rate, real 2, is missing, the
// numbers are time and value pairs. The integers' date and time are the earthquake's, to the
// minute, not the first sample's: the file states no start.
#include "../formats.h"
#include "../join.h"
#include "../scan/decimal.h"
#include "../scan/fields.h"
#include "../scan/orientation.h"
#include "../scan/refuse.h"
#include "../scan/text.h"

#include "../../recio/real_field.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace smconvert {

namespace {

constexpr std::size_t TEXT_LINES = 11;
constexpr std::size_t INTEGERS = 48, INTEGERS_PER_LINE = 8, INTEGER_WIDTH = 10;
constexpr std::size_t REALS = 50, REALS_PER_LINE = 5, REAL_WIDTH = 15;
constexpr std::int32_t REAL_DECIMALS = 7;
constexpr std::int64_t MISSING_INTEGER = -32768;
constexpr double MISSING_REAL = 1.7e38;
constexpr data_layout DATA_LAYOUT{8, 10, 4, 0, 0, true}; // 8E10.4

// The text lines, counted from 1; a line of "*" alone states nothing.
constexpr std::size_t STATION_CODE_LINE = 3, EVENT_LINE = 4, STATION_LINE = 6;
// The integers and reals, counted from 1.
constexpr std::size_t VERTICAL_ANGLE = 13, HORIZONTAL_AZIMUTH = 14, COMMENT_LINES = 16,
                      NUMBERS = 17;
constexpr std::size_t RATE = 2, EPICENTRE_LATITUDE = 3, EPICENTRE_LONGITUDE = 4, DEPTH = 5,
                      LATITUDE = 11, LONGITUDE = 12;
constexpr std::size_t MAGNITUDES[] = {6, 7, 8}; // as line 5: "Moment Mag=", "Ms=", "Ml="
constexpr std::int64_t UP = 0, DOWN = 180, FULL_CIRCLE = 360;

// A station records within a few hundred kilometres of the epicentre: a positive longitude that
// lies across the globe from a western epicentre, and near it when taken as west, is west.
constexpr double NEAR_EPICENTRE_DEGREES = 5;

struct header {
    std::vector<std::string_view> text;
    std::vector<std::int64_t> integers;
    std::vector<std::optional<double>> reals; // none where missing
    std::size_t integer_line = 0, real_line = 0;
};

std::size_t line_of_integer(const header& h, std::size_t number) {
    return h.integer_line + (number - 1) / INTEGERS_PER_LINE;
}

std::optional<std::int64_t> integer(const header& h, std::size_t number) {
    const std::int64_t value = h.integers[number - 1];
    if (value == MISSING_INTEGER) return std::nullopt;
    return value;
}

// The kind of data the first line names: "accelerogram", "velocity", "displacement"; empty for
// a line that is not an SMC file's first ("2 CORRECTED ACCELEROGRAM").
std::string_view kind_of(std::string_view first_line) {
    if (first_line.size() < 3 || !is_digit(first_line[0]) || first_line[1] != ' ') return {};
    for (const std::string_view kind : {"accelerogram", "velocity", "displacement"})
        if (find_ci(first_line, kind) != std::string_view::npos) return kind;
    return {};
}

std::optional<std::int64_t> whole_number(std::string_view field) {
    field = trim_line(field);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (field.empty() || error != std::errc{} || end != field.data() + field.size())
        return std::nullopt;
    return value;
}

// A line of eight whole numbers in fields of ten columns.
bool is_integer_line(std::string_view line) {
    if (line.size() < INTEGERS_PER_LINE * INTEGER_WIDTH) return false;
    for (std::size_t f = 0; f < INTEGERS_PER_LINE; ++f)
        if (!whole_number(line.substr(f * INTEGER_WIDTH, INTEGER_WIDTH))) return false;
    return true;
}

bool claims_smc(std::string_view head) {
    const std::vector<std::string_view> lines = first_lines(head, TEXT_LINES + 1);
    return lines.size() == TEXT_LINES + 1 && !kind_of(lines.front()).empty() &&
           is_integer_line(lines.back());
}

// A field of a header line, and its line.
struct header_field {
    std::string_view text;
    std::size_t line = 0;
};

// `per_line` fields of `width` columns on each of the lines that `count` fields take.
std::vector<header_field> header_fields(line_reader& lines, std::size_t count, std::size_t per_line,
                                        std::size_t width, std::string_view what) {
    std::vector<header_field> fields;
    std::string_view line;
    for (std::size_t i = 0; i < count; ++i) {
        if (i % per_line == 0) line = required_line(lines, what);
        const std::size_t column = i % per_line * width;
        if (line.size() < column + width)
            refuse(lines.number, {"the line ends before column ", std::to_string(column + width),
                                  ", in ", what, "; ", CUT_OR_DAMAGED});
        fields.push_back({line.substr(column, width), lines.number});
    }
    return fields;
}

header header_of(line_reader& lines, std::string_view first) {
    header h;
    h.text.push_back(first);
    while (h.text.size() < TEXT_LINES)
        h.text.push_back(required_line(lines, "its 11 text lines"));
    h.integer_line = lines.number + 1;
    for (const header_field& field :
         header_fields(lines, INTEGERS, INTEGERS_PER_LINE, INTEGER_WIDTH, "its 48 integers")) {
        const auto value = whole_number(field.text);
        if (!value)
            refuse(field.line,
                   {"integer-header value ", std::to_string(h.integers.size() + 1), ", \"",
                    trim_line(field.text), "\", is not a whole number; ", DAMAGED});
        h.integers.push_back(*value);
    }
    h.real_line = lines.number + 1;
    for (const header_field& field :
         header_fields(lines, REALS, REALS_PER_LINE, REAL_WIDTH, "its 50 reals")) {
        const real_field value = real_from_text(
            field.text.data(), field.text.data() + field.text.size(), REAL_WIDTH, REAL_DECIMALS);
        if (value.status != REAL_FIELD_READ || trim_line(field.text).empty())
            refuse(field.line, {"real-header value ", std::to_string(h.reals.size() + 1), ", \"",
                                trim_line(field.text), "\", is not a number; ", DAMAGED});
        h.reals.push_back(value.value == MISSING_REAL ? std::nullopt
                                                      : std::optional<double>(value.value));
    }
    return h;
}

// What a text line states: nothing for "*".
std::string text_of(const header& h, std::size_t number) {
    const std::string_view line = trim_line(h.text[number - 1]);
    return line == "*" ? std::string() : std::string(line);
}

// "station = San Francisco, 1295 Shafter, F component=   up": the name, and the component.
std::string_view station_name(std::string_view line) {
    const std::size_t at = find_ci(line, "station =");
    if (at == std::string_view::npos) return {};
    const std::string_view rest = line.substr(at + 9);
    return trim_line(rest.substr(0, find_ci(rest, "component=")));
}

std::string_view component_words(std::string_view line) {
    const std::size_t at = find_ci(line, "component=");
    return at == std::string_view::npos ? std::string_view{} : trim_line(line.substr(at + 10));
}

// Integer 13 is the angle from the vertical (0 up, 180 down), integer 14 a horizontal's
// azimuth; where neither says, the text's component.
void set_orientation(channel& ch, const header& h) {
    const auto angle = integer(h, VERTICAL_ANGLE);
    const auto azimuth = integer(h, HORIZONTAL_AZIMUTH);
    ch.label = std::string(component_words(h.text[STATION_LINE - 1]));
    if (angle && (*angle == UP || *angle == DOWN)) {
        ch.vertical = true;
        ch.orientation = *angle == UP ? "up" : "down";
    } else if (azimuth && *azimuth >= 0 && *azimuth <= FULL_CIRCLE) {
        set_azimuth(ch, static_cast<int>(*azimuth));
    } else {
        set_orientation_from_words(ch, ch.label);
    }
}

std::string number_text(double value) {
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// How far apart two longitudes lie, in degrees, the short way round.
double longitude_gap(double a, double b) {
    const double gap = std::fmod(std::fabs(a - b), 360.0);
    return gap > 180 ? 360 - gap : gap;
}

void set_position(record& r, const header& h) {
    r.latitude = h.reals[LATITUDE - 1];
    r.longitude = h.reals[LONGITUDE - 1];
    const std::optional<double> epicentre = h.reals[EPICENTRE_LONGITUDE - 1];
    if (!r.longitude || *r.longitude <= 0 || !epicentre || *epicentre >= 0) return;
    const double east = *r.longitude;
    if (longitude_gap(east, *epicentre) <= NEAR_EPICENTRE_DEGREES ||
        longitude_gap(-east, *epicentre) > NEAR_EPICENTRE_DEGREES)
        return;
    r.longitude = -east;
    r.warnings.push_back(
        {h.real_line + (LONGITUDE - 1) / REALS_PER_LINE,
         join({"the station's longitude, real-header value 12, is ", number_text(east),
               ", across the globe from the epicentre's ", number_text(*epicentre),
               " (value 4), and near it as west: taken as ", number_text(-east)})});
}

// The epicentre, its depth and the first magnitude stated; not the origin time, which the
// integers state only to the minute.
void set_earthquake(record& r, const header& h) {
    r.quake.latitude = h.reals[EPICENTRE_LATITUDE - 1];
    r.quake.longitude = h.reals[EPICENTRE_LONGITUDE - 1];
    r.quake.depth_km = h.reals[DEPTH - 1];
    for (const std::size_t m : MAGNITUDES)
        if (!r.quake.magnitude) r.quake.magnitude = h.reals[m - 1];
}

void read_comments(line_reader& lines, const header& h) {
    const auto count = integer(h, COMMENT_LINES);
    if (!count || *count < 0)
        refuse(line_of_integer(h, COMMENT_LINES),
               {"integer-header value 16, the number of comment lines, is not stated; ", DAMAGED});
    for (std::int64_t i = 1; i <= *count; ++i) {
        const std::string_view line = required_line(lines, "the comment lines");
        if (!line.starts_with('|'))
            refuse(lines.number,
                   {"comment line ", std::to_string(i), " of the ", std::to_string(*count),
                    " that integer-header value 16 counts holds \"", trim_line(line),
                    "\", which does not start with \"|\"; ", DAMAGED});
    }
}

// The rate of real 2 as an exact interval; none where the rate is missing.
std::optional<interval> interval_of(const header& h) {
    const std::optional<double> rate = h.reals[RATE - 1];
    if (!rate) return std::nullopt;
    const std::size_t line = h.real_line + (RATE - 1) / REALS_PER_LINE;
    std::optional<interval> step;
    if (*rate >= 1 && *rate <= 1e9 && std::trunc(*rate) == *rate)
        step = interval_of_rate(static_cast<std::uint64_t>(*rate));
    if (!step)
        refuse(line, {"a rate of ", number_text(*rate),
                      " samples per second (real-header value 2) gives no exact decimal interval; "
                      "smconvert writes exact times only, and needs a rate such as 100, 200 or "
                      "250"});
    return step;
}

// The lines after the counted numbers are no data: a warning names them.
void warn_of_lines_after(record& r, line_reader& lines, std::size_t numbers) {
    std::string_view line;
    std::size_t first = 0, last = 0, count = 0;
    while (lines.next(line)) {
        if (trim_line(line).empty()) continue;
        if (first == 0) first = lines.number;
        last = lines.number;
        ++count;
    }
    if (count == 0) return;
    const std::string counted = join({" after the ", std::to_string(numbers),
                                      " numbers that integer-header value 17 "
                                      "counts"});
    r.warnings.push_back(
        {first, count == 1
                    ? join({"a line", counted, ": not data, left out"})
                    : join({std::to_string(count), " lines", counted, ", from this one to line ",
                            std::to_string(last), ": not data, left out"})});
}

void split_pairs(const std::vector<double>& numbers, series& s) {
    for (std::size_t i = 0; i < numbers.size(); i += 2) {
        s.times.push_back(numbers[i]);
        s.values.push_back(numbers[i + 1]);
    }
    if (const auto step = interval_of_times(s.times)) {
        s.step = *step;
        s.times.clear();
    }
}

record read_smc(std::string_view text, const read_options&) {
    line_reader lines(text);
    const std::string_view first = required_line(lines, "its first line");
    const std::string_view kind = kind_of(first);
    constexpr std::string_view ACCELEROGRAMS_ONLY =
        "\"), not an accelerogram; smconvert reads SMC accelerograms: convert the record's "
        "accelerogram file";
    if (kind != "accelerogram")
        refuse(1, {"an SMC file of ", kind.empty() ? "unknown data" : kind, " (\"",
                   trim_line(first), ACCELEROGRAMS_ONLY});
    const header h = header_of(lines, first);
    read_comments(lines, h);

    record r;
    r.format = smc.name;
    r.station_code = text_of(h, STATION_CODE_LINE);
    r.station_name = std::string(station_name(h.text[STATION_LINE - 1]));
    r.event = text_of(h, EVENT_LINE);
    set_position(r, h);
    set_earthquake(r, h);
    channel& ch = r.channels.emplace_back();
    set_orientation(ch, h);

    const std::size_t count_line = line_of_integer(h, NUMBERS);
    const auto count = integer(h, NUMBERS);
    if (!count || *count <= 0)
        refuse(count_line, {"integer-header value 17, the number of data, is ",
                            count ? std::to_string(*count) : "missing", "; ", DAMAGED});
    const auto numbers = static_cast<std::uint64_t>(*count);
    const std::optional<interval> step = interval_of(h);
    if (!step && numbers % 2 != 0)
        refuse(count_line, {"integer-header value 17 counts ", std::to_string(numbers),
                            " numbers, but time and value pairs (the rate is missing) come in "
                            "twos; ",
                            DAMAGED});
    series& s = ch.data.emplace_back();
    s.what = quantity::acceleration;
    s.units = "cm/s2";
    s.first_line = count_line;
    std::vector<double> read;
    read_announced_values(lines, DATA_LAYOUT, numbers, count_line, step ? s.values : read,
                          step ? &s.written : nullptr);
    if (step)
        s.step = *step;
    else
        split_pairs(read, s);
    warn_of_lines_after(r, lines, numbers);
    return r;
}

} // namespace

const format smc{"SMC", claims_smc, read_smc};

} // namespace smconvert

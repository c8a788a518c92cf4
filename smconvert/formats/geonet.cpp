// GeoNet strong-motion records of GNS Science, New Zealand: the uncorrected .V1A and the
// corrected .V2A. A file holds three channels, each a block of 16 text lines, a numeric header
// of 40 integers and 60 reals (ten fields of eight columns to a line), then its data in fields of
// eight columns, ten to a line, in mm/s² (a V2A's velocity in mm/s and displacement in mm follow
// its acceleration, each with its own count). A V2A's data begin before the time its header
// states, by its pre-event points, and the peak times of its text count from that time too.
#include "../formats.h"
#include "../interval.h"
#include "../scan/decimal.h"
#include "../scan/fields.h"
#include "../scan/orientation.h"
#include "../scan/position.h"
#include "../scan/refuse.h"
#include "../scan/text.h"
#include "../scan/time.h"
#include "../scan/units.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace smconvert {

namespace {

enum class volume { one, two };

constexpr std::size_t TEXT_LINES = 16, INTEGER_LINES = 4, REAL_LINES = 6;
constexpr std::size_t HEADER_FIELDS = 10, HEADER_WIDTH = 8;
// Ten fields of eight columns, each written to five significant digits with a point where it
// fits ("-9333.5", "  -11026", "    -18."): a field without a point is a whole number, not
// tenths as a Fortran F8.1 field would read it.
constexpr data_layout DATA_LAYOUT{10, 8, 0};

// The text lines of a block, counted from 1.
constexpr std::size_t SITE_LINE = 2, NAME_LINE = 3, TIME_LINE = 8, EPICENTRE_LINE = 9,
                      POINTS_LINE = 10, INTERVAL_LINE = 11, COMPONENT_LINE = 13;
constexpr std::size_t PEAK_LINE[] = {14, 15, 16}; // acceleration, velocity, displacement

// The integer-header values, counted from 1: the start in UT (its seconds in tenths), the
// pre-event points, and the points of each quantity.
constexpr std::size_t YEAR = 1, MONTH = 2, DAY = 3, HOUR = 4, MINUTE = 5, TENTHS = 6;
constexpr std::size_t PRE_EVENT_POINTS = 32;
constexpr std::size_t POINTS[] = {34, 35, 36};
constexpr std::int64_t TENTHS_PER_SECOND = 10, MAX_TENTHS = 610; // a leap second's 60.9 s

constexpr std::string_view UNITS[] = {"mm/s2", "mm/s", "mm"};
constexpr quantity QUANTITIES[] = {quantity::acceleration, quantity::velocity,
                                   quantity::displacement};
constexpr std::string_view SPLIT_BY_CHANNEL =
    "; a table holds one interval: split the file by channel and convert each part";

std::optional<volume> volume_of(std::string_view first_line) {
    if (find_ci(first_line, "gns science") == std::string_view::npos) return std::nullopt;
    if (starts_with_ci(first_line, "corrected accelerogram")) return volume::two;
    if (starts_with_ci(first_line, "uncorrected accelerogram")) return volume::one;
    return std::nullopt;
}

// One channel's block as the file lays it out.
struct block {
    std::vector<std::string_view> text; // its 16 text lines
    std::size_t first_line = 0;         // of its first text line in the file
    std::vector<std::int64_t> integers;
    std::size_t integer_line = 0; // of its first integer-header line
};

std::size_t line_of_integer(const block& b, std::size_t number) {
    return b.integer_line + (number - 1) / HEADER_FIELDS;
}

std::string_view text_line(const block& b, std::size_t number) {
    return b.text[number - 1];
}

std::size_t file_line(const block& b, std::size_t number) {
    return b.first_line + number - 1;
}

std::vector<std::int64_t> integers_of(line_reader& lines) {
    std::vector<std::int64_t> values;
    for (std::size_t i = 0; i < INTEGER_LINES; ++i) {
        const std::string_view line = required_line(lines, "the block's integer header");
        for (std::size_t f = 0; f < HEADER_FIELDS; ++f) {
            const std::string_view field =
                trim_line(line.substr(std::min(line.size(), f * HEADER_WIDTH), HEADER_WIDTH));
            std::int64_t value = 0;
            const auto [end, error] =
                std::from_chars(field.data(), field.data() + field.size(), value);
            if (field.empty() || error != std::errc{} || end != field.data() + field.size())
                refuse(lines.number, {"integer-header value ", std::to_string(values.size() + 1),
                                      ", \"", field, "\", is not a whole number; ", DAMAGED});
            values.push_back(value);
        }
    }
    return values;
}

block block_of(line_reader& lines, std::string_view first) {
    block b;
    b.first_line = lines.number;
    b.text.push_back(first);
    while (b.text.size() < TEXT_LINES)
        b.text.push_back(required_line(lines, "the 16 text lines of the channel's block"));
    b.integer_line = lines.number + 1;
    b.integers = integers_of(lines);
    for (std::size_t i = 0; i < REAL_LINES; ++i)
        required_line(lines, "the block's real header");
    return b;
}

// A line of the block that must start with `lower_key` ("site", "component"), for a block whose
// lines are where the layout puts them.
std::string_view keyed_line(const block& b, std::size_t number, std::string_view lower_key,
                            std::string_view example) {
    const std::string_view line = text_line(b, number);
    if (!starts_with_ci(trim_line(line), lower_key))
        refuse(file_line(b, number),
               {"the channel's block has no \"", example, "\" line here; ", DAMAGED});
    return trim_line(line).substr(lower_key.size());
}

// "Raw readings in units of 1.00 mm/s/s  at intervals of 0.005 s" (V1A), "Instrument corrected
// data at 0.020 sec intervals" (V2A).
interval interval_of(const block& b) {
    const std::string_view line = text_line(b, INTERVAL_LINE);
    const std::size_t of = find_ci(line, "intervals of");
    const std::size_t at = find_ci(line, " at ");
    std::optional<interval> step;
    if (of != std::string_view::npos) {
        text_scan s{line.substr(of + 12)};
        step = leading_interval(s);
    } else if (at != std::string_view::npos) {
        text_scan s{line.substr(at + 4)};
        step = leading_interval(s);
        if (step && !s.words("sec intervals")) step.reset();
    }
    if (!step)
        refuse(file_line(b, INTERVAL_LINE),
               {"the line does not state the interval (\"at intervals of 0.005 s\" or \"at "
                "0.020 sec intervals\"); ",
                DAMAGED});
    if (step->units == 0)
        refuse(file_line(b, INTERVAL_LINE), {"the interval between points is zero; ", DAMAGED});
    return *step;
}

// A V1A's readings are stated in units of 1.00 mm/s/s; the table writes them as the file does,
// and so takes no other unit.
void check_raw_units(const block& b) {
    const std::string_view line = text_line(b, INTERVAL_LINE);
    const std::size_t at = find_ci(line, "in units of");
    if (at == std::string_view::npos) return;
    text_scan s{line.substr(at + 11)};
    const std::string_view scale = s.token();
    const std::string_view words = s.token();
    const auto number = parse_decimal(scale);
    if (number && to_double(*number) == 1 && units_of_words(words) == "mm/s2") return;
    constexpr std::string_view AS_THEY_ARE =
        ": smconvert writes a file's values as they are, and reads GeoNet files in units of 1.00 "
        "mm/s/s";
    refuse(file_line(b, INTERVAL_LINE), {"readings in units of ", scale, " ", words, AS_THEY_ARE});
}

// The start that the integer header states, in UT; none where its fields are no date and time.
std::optional<instant> stated_start(const block& b) {
    const auto field = [&](std::size_t n) { return static_cast<int>(b.integers[n - 1]); };
    instant t;
    t.year = field(YEAR);
    t.month = field(MONTH);
    t.day = field(DAY);
    t.hour = field(HOUR);
    t.minute = field(MINUTE);
    const std::int64_t tenths = b.integers[TENTHS - 1];
    if (tenths < 0 || tenths >= MAX_TENTHS) return std::nullopt;
    t.second = static_cast<int>(tenths / TENTHS_PER_SECOND);
    t.fraction = static_cast<std::uint64_t>(tenths % TENTHS_PER_SECOND);
    t.fraction_digits = 1;
    if (!is_valid_instant(t)) return std::nullopt;
    return t;
}

// The time from the header's time to the first sample: the pre-event points at the interval.
interval pre_event_time(const block& b, const interval& step) {
    const std::int64_t points = b.integers[PRE_EVENT_POINTS - 1];
    if (points < 0 || (points > 0 && step.units > UINT64_MAX / static_cast<std::uint64_t>(points)))
        refuse(line_of_integer(b, PRE_EVENT_POINTS),
               {"integer-header value 32, the pre-event points, is ", std::to_string(points), "; ",
                DAMAGED});
    return {static_cast<std::uint64_t>(points) * step.units, step.decimals};
}

// A decimal and an interval added exactly, as the double nearest the sum; none where the sum
// passes what 64 bits hold.
std::optional<double> sum_of(const decimal& time, const interval& offset) {
    constexpr std::uint64_t room = UINT64_MAX / 20; // for one more digit, and for the sum
    decimal t = time;
    interval o = offset;
    for (; t.decimals < o.decimals; ++t.decimals, t.digits *= 10)
        if (t.digits > room) return std::nullopt;
    for (; o.decimals < t.decimals; ++o.decimals, o.units *= 10)
        if (o.units > room) return std::nullopt;
    if (t.negative) {
        const bool below = t.digits > o.units;
        t.digits = below ? t.digits - o.units : o.units - t.digits;
        t.negative = below;
    } else {
        t.digits += o.units;
    }
    return to_double(t);
}

// "Acceleration:  peak  -9733.1 mm/s/s at  44.88 sec": the peak and its time from the first
// sample; nothing for "Velocity record unevaluated".
void take_peak(series& s, std::string_view line, const interval& pre_event) {
    const std::size_t at = find_ci(line, "peak");
    if (at == std::string_view::npos) return;
    text_scan scan{line.substr(at + 4)};
    const auto value = parse_decimal(scan.token());
    scan.token(); // the units, which the format fixes
    if (!value || !scan.words("at")) return;
    const auto time = parse_decimal(scan.token());
    if (!time) return;
    s.peak_value = to_double(*value);
    s.peak_time_s = sum_of(*time, pre_event);
}

// The number after `lower_word` on the line: "15" of "Depth   15km", "7.82" of "Mw 7.82".
std::optional<double> number_after(std::string_view line, std::string_view lower_word) {
    const std::size_t at = find_ci(line, lower_word);
    if (at == std::string_view::npos) return std::nullopt;
    text_scan s{line.substr(at + lower_word.size())};
    s.skip_blanks();
    std::size_t n = 0;
    while (n < s.rest.size() && (is_digit(s.rest[n]) || s.rest[n] == '.'))
        ++n;
    const auto number = parse_decimal(s.rest.substr(0, n));
    if (!number) return std::nullopt;
    return to_double(*number);
}

// "Epicentre  42 41 33S 173 01 19E  Bearing S18W  Dist    9km  Depth   15km Mw 7.82".
void take_epicentre(record& r, std::string_view line) {
    if (!starts_with_ci(line, "epicentre")) return;
    if (const auto position = degrees_minutes_seconds(line.substr(9))) {
        r.quake.latitude = position->latitude.degrees;
        r.quake.longitude = position->longitude.degrees;
    }
    r.quake.depth_km = number_after(line, "depth");
    r.quake.magnitude = number_after(line, "mw");
}

// "Number of points  8192    Duration 163.82 sec" must say the count of the integer header.
void check_points(const block& b, std::uint64_t points) {
    text_scan s{text_line(b, POINTS_LINE)};
    if (s.words("number of points") && s.whole_number() == points) return;
    refuse(file_line(b, POINTS_LINE), {"the line does not say the ", std::to_string(points),
                                       " points of integer-header value 34 as \"Number of points  ",
                                       std::to_string(points), "\"; ", DAMAGED});
}

struct geonet_reader {
    line_reader lines;
    volume v;
    read_options wanted;
    record r{};
    interval first_step{};
    std::size_t first_step_line = 0;

    bool is_wanted(quantity q) const {
        return q == quantity::acceleration || (q == quantity::velocity && wanted.velocity) ||
               (q == quantity::displacement && wanted.displacement);
    }

    void check_same_interval(const interval& step, std::size_t line) {
        if (first_step_line == 0) {
            first_step = step;
            first_step_line = line;
        } else if (!same_interval(first_step, step)) {
            refuse(line, {"the interval ", interval_text(step), " s differs from the ",
                          interval_text(first_step), " s of line ", std::to_string(first_step_line),
                          SPLIT_BY_CHANNEL});
        }
    }

    // The station and the start, from the first block.
    void take_about(const block& b, const interval& pre_event) {
        text_scan site{keyed_line(b, SITE_LINE, "site", "Site WTMC      42 37 10S  173 03 13E")};
        r.station_code = std::string(site.token());
        r.station_name = std::string(trim_line(text_line(b, NAME_LINE)));
        if (const auto position = degrees_minutes_seconds(site.rest)) {
            r.latitude = position->latitude.degrees;
            r.longitude = position->longitude.degrees;
        }
        const auto stated = stated_start(b);
        if (stated) r.start_utc = earlier_by(*stated, pre_event);
        // The text's time is the first sample's only where no pre-event points come before it.
        if (pre_event.units == 0) r.start_time = std::string(trim_line(text_line(b, TIME_LINE)));
        take_epicentre(r, text_line(b, EPICENTRE_LINE));
    }

    void take_block(std::string_view first) {
        const block b = block_of(lines, first);
        if (volume_of(first) != v)
            refuse(b.first_line, {"a block of another volume than the file's first; ", DAMAGED});
        if (v == volume::one) check_raw_units(b);
        const interval step = interval_of(b);
        check_same_interval(step, file_line(b, INTERVAL_LINE));
        const interval pre_event = pre_event_time(b, step);
        if (r.channels.empty()) take_about(b, pre_event);

        channel& ch = r.channels.emplace_back();
        const std::string_view component =
            first_part(keyed_line(b, COMPONENT_LINE, "component", "Component N28W"));
        ch.label = std::string(component);
        set_orientation_from_direction(ch, component);
        for (std::size_t q = 0; q < std::size(QUANTITIES); ++q)
            take_series(ch, b, q, step, pre_event);
    }

    void take_series(channel& ch, const block& b, std::size_t q, const interval& step,
                     const interval& pre_event) {
        const std::int64_t count = b.integers[POINTS[q] - 1];
        const std::size_t count_line = line_of_integer(b, POINTS[q]);
        if (count < 0 || (count == 0 && q == 0))
            refuse(count_line,
                   {"integer-header value ", std::to_string(POINTS[q]),
                    ", the number of points, is ", std::to_string(count), "; ", DAMAGED});
        if (count == 0) return;
        const auto points = static_cast<std::uint64_t>(count);
        if (q == 0) check_points(b, points);
        check_count_fits(lines, DATA_LAYOUT, points, count_line);
        if (!is_wanted(QUANTITIES[q])) return skip_values(lines, DATA_LAYOUT, points);
        series& s = ch.data.emplace_back();
        s.what = QUANTITIES[q];
        s.units = UNITS[q];
        s.step = step;
        s.first_line = count_line;
        take_peak(s, text_line(b, PEAK_LINE[q]), pre_event);
        read_values(lines, DATA_LAYOUT, points, s.values, &s.written);
    }
};

bool claims(std::string_view head, volume v) {
    return volume_of(head.substr(0, head.find('\n'))) == v;
}

bool claims_v1a(std::string_view head) {
    return claims(head, volume::one);
}

bool claims_v2a(std::string_view head) {
    return claims(head, volume::two);
}

record read_geonet(std::string_view text, const read_options& wanted) {
    line_reader lines(text);
    std::string_view line;
    if (!lines.next(line)) refuse(0, {"the file is empty; convert a published record"});
    const auto v = volume_of(line);
    if (!v) refuse(1, {"the file is not a GeoNet V1A or V2A file; convert one"});
    geonet_reader reader{lines, *v, wanted};
    reader.r.format = *v == volume::two ? geonet_v2a.name : geonet_v1a.name;
    for (bool more = true; more; more = next_nonblank_line(reader.lines, line)) {
        if (!volume_of(line))
            refuse(reader.lines.number,
                   {"text after the data of a channel, where the next channel's block or the end "
                    "of the file should be; ",
                    DAMAGED});
        reader.take_block(line);
    }
    return std::move(reader.r);
}

} // namespace

const format geonet_v2a{"GeoNet V2A", claims_v2a, read_geonet};
const format geonet_v1a{"GeoNet V1A", claims_v1a, read_geonet};

} // namespace smconvert

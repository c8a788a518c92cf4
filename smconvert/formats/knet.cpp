// K-NET and KiK-net ASCII files (NIED, Japan): one channel a file, 17 header lines "Key  value"
// (the value from column 19), then the recorder's counts, eight to a line, the last line short.
// Both networks write this layout; a file tells which by its Dir.: a K-NET file's is a direction
// (N-S, E-W, U-D), a KiK-net file's a number (1 to 3 in the borehole, 4 to 6 at the surface, in
// the same order).
#include "../formats.h"
#include "../interval.h"
#include "../scan/counts.h"
#include "../scan/decimal.h"
#include "../scan/fields.h"
#include "../scan/lines.h"
#include "../scan/orientation.h"
#include "../scan/refuse.h"
#include "../scan/text.h"
#include "../scan/time.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace smconvert {

namespace {

enum class network { knet, kiknet };

// The header's lines in their order, each starting with its key.
constexpr std::string_view KEYS[] = {"Origin Time",
                                     "Lat.",
                                     "Long.",
                                     "Depth. (km)",
                                     "Mag.",
                                     "Station Code",
                                     "Station Lat.",
                                     "Station Long.",
                                     "Station Height(m)",
                                     "Record Time",
                                     "Sampling Freq(Hz)",
                                     "Duration Time(s)",
                                     "Dir.",
                                     "Scale Factor",
                                     "Max. Acc. (gal)",
                                     "Last Correction",
                                     "Memo."};
constexpr std::size_t HEADER_LINES = std::size(KEYS);
// The header's lines by their numbers, counted from 1.
enum header_line : std::size_t {
    ORIGIN_TIME = 1,
    LATITUDE,
    LONGITUDE,
    DEPTH,
    MAGNITUDE,
    STATION_CODE,
    STATION_LATITUDE,
    STATION_LONGITUDE,
    STATION_HEIGHT,
    RECORD_TIME,
    SAMPLING_FREQUENCY,
    DURATION,
    DIRECTION,
    SCALE_FACTOR,
    MAX_ACCELERATION,
};

constexpr std::size_t COUNTS_PER_LINE = 8;
// The times are Japan's, and the logger writes the Record Time 15 s after its first sample.
constexpr std::string_view JAPAN_ZONE = "jst";
constexpr long long LOGGER_DELAY_S = 15;

constexpr std::string_view KNET_DIRECTIONS[] = {"N-S", "E-W", "U-D"};
// The words of each direction, in the order of KNET_DIRECTIONS.
constexpr std::string_view DIRECTION_WORDS[] = {"0", "90", "up"};
constexpr std::size_t KIKNET_BOREHOLE_LAST = 3, KIKNET_SURFACE_LAST = 6;

struct header {
    std::string_view values[HEADER_LINES];

    std::string_view value(header_line n) const { return values[n - 1]; }
};

std::string_view key(header_line n) {
    return KEYS[n - 1];
}

header read_header(line_reader& lines) {
    header h;
    for (std::size_t i = 0; i < HEADER_LINES; ++i) {
        const std::string_view line = required_line(lines, join({"its ", KEYS[i], " line"}));
        if (!line.starts_with(KEYS[i]))
            refuse(lines.number, {"\"", trim_line(line), "\" where the header's ", KEYS[i],
                                  " line should be; ", DAMAGED});
        h.values[i] = trim_line(line.substr(KEYS[i].size()));
    }
    return h;
}

[[noreturn]] void refuse_value(const header& h, header_line n, std::string_view should_be) {
    refuse(n, {"the ", key(n), " \"", h.value(n), "\" is not ", should_be, "; ", DAMAGED});
}

// A number of the header; none where the line states none.
std::optional<double> stated_number(const header& h, header_line n) {
    if (h.value(n).empty()) return std::nullopt;
    const std::optional<double> number = number_of_text(h.value(n));
    if (!number) refuse_value(h, n, "a number");
    return number;
}

// "2018/01/24 19:51:43", Japan's time, in UTC.
instant stated_utc(const header& h, header_line n) {
    text_scan s{h.value(n)};
    const std::optional<instant> local = leading_date_time(s);
    if (!local || !trim(s.rest).empty())
        refuse_value(h, n, "a date and time such as \"2018/01/24 19:51:43\"");
    return shifted(*local, *zone_offset_minutes(JAPAN_ZONE));
}

// "100Hz".
std::uint64_t sampling_rate(const header& h) {
    text_scan s{h.value(SAMPLING_FREQUENCY)};
    const std::optional<std::uint64_t> rate = s.whole_number();
    if (!rate || *rate == 0 || !s.literal("Hz") || !trim(s.rest).empty())
        refuse_value(h, SAMPLING_FREQUENCY, "a rate such as \"100Hz\"");
    return *rate;
}

// "3920(gal)/6182761": a count times 3920 / 6182761 is the acceleration in gal (cm/s2).
count_scale scale_factor(const header& h) {
    text_scan s{h.value(SCALE_FACTOR)};
    const std::optional<std::uint64_t> numerator = s.whole_number();
    const bool gal = s.literal("(gal)") && s.literal("/");
    const std::optional<std::uint64_t> denominator = s.whole_number();
    constexpr std::uint64_t MAX_PART = std::numeric_limits<std::uint32_t>::max();
    if (!numerator || !gal || !denominator || !trim(s.rest).empty() || *numerator > MAX_PART ||
        *denominator > MAX_PART)
        refuse_value(h, SCALE_FACTOR, "a factor such as \"3920(gal)/6182761\"");
    if (*numerator == 0 || *denominator == 0)
        refuse(SCALE_FACTOR, {"the ", key(SCALE_FACTOR), " \"", h.value(SCALE_FACTOR),
                              "\" is zero or divides by zero; ", DAMAGED});
    return {static_cast<std::uint32_t>(*numerator), static_cast<std::uint32_t>(*denominator),
            "cm/s2"};
}

// The channel's direction from the Dir. as its network writes it; a KiK-net file's also tells
// whether the record is the borehole's or the surface's.
void take_direction(record& r, channel& ch, const header& h, network n) {
    const std::string_view dir = h.value(DIRECTION);
    ch.label = dir;
    if (n == network::knet) {
        for (std::size_t i = 0; i < std::size(KNET_DIRECTIONS); ++i)
            if (dir == KNET_DIRECTIONS[i])
                return set_orientation_from_words(ch, DIRECTION_WORDS[i]);
        refuse_value(h, DIRECTION, "a direction of K-NET (N-S, E-W or U-D)");
    }
    const std::optional<std::int32_t> number = parse_count(dir);
    if (!number || *number < 1 || static_cast<std::size_t>(*number) > KIKNET_SURFACE_LAST)
        refuse_value(h, DIRECTION, "a direction of KiK-net (1 to 6)");
    const auto index = static_cast<std::size_t>(*number - 1);
    ch.number = *number;
    r.site = index < KIKNET_BOREHOLE_LAST ? "borehole" : "surface";
    set_orientation_from_words(ch, DIRECTION_WORDS[index % KIKNET_BOREHOLE_LAST]);
}

// The counts of one data line into `out`; how many the line holds. Each is a token (a run of
// other characters than blanks) that parse_count takes, read in one pass over the line.
std::size_t take_line_counts(std::string_view line, std::size_t number,
                             std::vector<std::int32_t>& out) {
    std::size_t taken = 0;
    const char* p = line.data();
    const char* const end = p + line.size();
    for (;;) {
        while (p != end && is_blank(*p))
            ++p;
        if (p == end) return taken;
        const char* const token = p;
        const std::optional<std::int32_t> count = count_at(p, end);
        if (!count || (p != end && !is_blank(*p))) {
            while (p != end && !is_blank(*p))
                ++p;
            refuse(number, {"\"", std::string_view(token, static_cast<std::size_t>(p - token)),
                            "\" is not a count of the recorder; ", DAMAGED});
        }
        if (++taken > COUNTS_PER_LINE)
            refuse(number, {"more than eight counts on the line; ", DAMAGED});
        out.push_back(*count);
    }
}

// Every count after the header: eight to a line, the last line short; blank lines only after
// them.
std::vector<std::int32_t> read_counts(line_reader& lines) {
    std::vector<std::int32_t> counts;
    std::string_view line;
    bool ended = false;
    std::size_t short_line = 0; // the first line of fewer than eight counts
    while (lines.next(line, &ended)) {
        if (!ended)
            refuse(lines.number, {"the file ends inside its data, without a line end; ", CUT});
        const std::size_t taken = take_line_counts(line, lines.number, counts);
        if (short_line != 0 && taken > 0)
            refuse(lines.number, {"counts after line ", std::to_string(short_line),
                                  ", which holds fewer than eight; ", DAMAGED});
        if (short_line == 0 && taken < COUNTS_PER_LINE) short_line = lines.number;
    }
    if (counts.empty()) refuse(HEADER_LINES + 1, {"no counts after the 17 header lines; ", CUT});
    return counts;
}

// The format states no count: the data's are converted, and a header whose Duration Time at
// its rate gives another number is warned of.
void check_duration(record& r, const header& h, std::uint64_t rate, std::size_t held) {
    const std::string_view duration = h.value(DURATION);
    const std::optional<decimal> seconds = parse_decimal(duration);
    if (!seconds || seconds->negative) refuse_value(h, DURATION, "a number of seconds");
    const wide_unsigned product = static_cast<wide_unsigned>(seconds->digits) * rate;
    if (product > std::numeric_limits<std::uint64_t>::max())
        refuse_value(h, DURATION, "the duration of a record");
    // Duration × rate, exact: a decimal whose digits are the product's.
    const std::string implied =
        interval_text(interval{static_cast<std::uint64_t>(product), seconds->decimals});
    if (implied == std::to_string(held)) return;
    warn_of_other_count(r, DURATION,
                        join({key(DURATION), " ", duration, " at ", h.value(SAMPLING_FREQUENCY),
                              " gives ", implied, " values"}),
                        held);
}

void take_station_and_event(record& r, const header& h) {
    r.station_code = h.value(STATION_CODE);
    r.latitude = stated_number(h, STATION_LATITUDE);
    r.longitude = stated_number(h, STATION_LONGITUDE);
    r.elevation_m = stated_number(h, STATION_HEIGHT);
    r.quake.origin_utc = stated_utc(h, ORIGIN_TIME);
    r.quake.latitude = stated_number(h, LATITUDE);
    r.quake.longitude = stated_number(h, LONGITUDE);
    r.quake.depth_km = stated_number(h, DEPTH);
    r.quake.magnitude = stated_number(h, MAGNITUDE);
    r.start_time = h.value(RECORD_TIME);
    r.start_utc = plus_seconds(stated_utc(h, RECORD_TIME), -LOGGER_DELAY_S);
}

record read_file(std::string_view text, const read_options& options, network n) {
    line_reader lines(text);
    const header h = read_header(lines);
    record r;
    r.format = n == network::knet ? knet.name : kiknet.name;
    take_station_and_event(r, h);
    channel& ch = r.channels.emplace_back();
    take_direction(r, ch, h, n);
    series& s = ch.data.emplace_back();
    const std::uint64_t rate = sampling_rate(h);
    s.step = interval_of_stated_rate(rate, SAMPLING_FREQUENCY);
    s.first_line = SAMPLING_FREQUENCY;
    const count_scale scale = scale_factor(h);
    const std::optional<double> peak = stated_number(h, MAX_ACCELERATION);
    const std::vector<std::int32_t> counts = read_counts(lines);
    check_duration(r, h, rate, counts.size());
    set_counts(s, counts, scale, options.counts);
    // The stated peak is in gal, which the counts are not.
    if (!options.counts) s.peak_value = peak;
    return r;
}

record read_knet(std::string_view text, const read_options& options) {
    return read_file(text, options, network::knet);
}

record read_kiknet(std::string_view text, const read_options& options) {
    return read_file(text, options, network::kiknet);
}

// The layout's first line: its key and the blanks before the value's column.
bool is_layout(const std::vector<std::string_view>& lines) {
    return !lines.empty() && lines.front().starts_with(KEYS[0]) &&
           lines.front().substr(KEYS[0].size()).starts_with(' ');
}

// A KiK-net file's Dir. is a number; a file without a Dir. line is K-NET's reader's to refuse.
bool has_numbered_direction(const std::vector<std::string_view>& lines) {
    for (const std::string_view line : lines) {
        if (!line.starts_with(key(DIRECTION))) continue;
        const std::string_view dir = trim_line(line.substr(key(DIRECTION).size()));
        return !dir.empty() && dir.find_first_not_of("0123456789") == std::string_view::npos;
    }
    return false;
}

bool claims_knet(std::string_view head) {
    const std::vector<std::string_view> lines = first_lines(head, HEADER_LINES);
    return is_layout(lines) && !has_numbered_direction(lines);
}

bool claims_kiknet(std::string_view head) {
    const std::vector<std::string_view> lines = first_lines(head, HEADER_LINES);
    return is_layout(lines) && has_numbered_direction(lines);
}

} // namespace

const format knet{"K-NET", claims_knet, read_knet};
const format kiknet{"KiK-net", claims_kiknet, read_kiknet};

} // namespace smconvert

// ESM ASCII files (the Engineering Strong-Motion database, Europe): one channel a file, header
// lines "KEY: value" (64 in the database's files), then one value a line. The header names the
// record's SEED codes, the time of its first sample in UTC and the band of the filter applied.
#include "../formats.h"
#include "../scan/decimal.h"
#include "../scan/fields.h"
#include "../scan/lines.h"
#include "../scan/orientation.h"
#include "../scan/refuse.h"
#include "../scan/text.h"
#include "../scan/time.h"
#include "../scan/units.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace smconvert {

namespace {

// The database's first two lines.
constexpr std::string_view FIRST_KEY = "EVENT_NAME", SECOND_KEY = "EVENT_ID";
constexpr std::string_view FIRST_SAMPLE = "DATE_TIME_FIRST_SAMPLE_YYYYMMDD_HHMMSS";
constexpr std::string_view INTERVAL = "SAMPLING_INTERVAL_S", COUNT = "NDATA";
constexpr std::string_view STREAM = "STREAM", UNITS = "UNITS", DATA_TYPE = "DATA_TYPE";
constexpr std::string_view EVENT_DATE = "EVENT_DATE_YYYYMMDD", EVENT_TIME = "EVENT_TIME_HHMMSS";
// Each magnitude the header may state, the one preferred first.
constexpr std::string_view MAGNITUDES[] = {"MAGNITUDE_W", "MAGNITUDE_L"};

constexpr std::pair<std::string_view, quantity> DATA_TYPES[] = {
    {"ACCELERATION", quantity::acceleration},
    {"VELOCITY", quantity::velocity},
    {"DISPLACEMENT", quantity::displacement},
};

// The SEED code's last letter, the orientation, in the words of the table's column names.
constexpr std::pair<char, std::string_view> ORIENTATIONS[] = {
    {'N', "0"},  {'E', "90"},     {'Z', "up"},        {'1', "h1"},
    {'2', "h2"}, {'R', "radial"}, {'T', "transverse"}};

// The lines before the first value, the first of them line 1.
struct header {
    std::vector<std::string_view> lines;
};

bool has_key(std::string_view line, std::string_view key) {
    return line.starts_with(key) && line.substr(key.size()).starts_with(':');
}

// The line of the key, counted from 1; 0 where the header has none.
std::size_t line_of(const header& h, std::string_view key) {
    for (std::size_t i = 0; i < h.lines.size(); ++i)
        if (has_key(h.lines[i], key)) return i + 1;
    return 0;
}

// The key's value, trimmed; empty where the header has no such line.
std::string_view value_of(const header& h, std::string_view key) {
    const std::size_t line = line_of(h, key);
    return line == 0 ? std::string_view{} : trim_line(h.lines[line - 1].substr(key.size() + 1));
}

std::string_view required_value(const header& h, std::string_view key) {
    if (line_of(h, key) == 0)
        refuse(h.lines.size(), {"the header ends without its ", key, " line; ", DAMAGED});
    return value_of(h, key);
}

[[noreturn]] void refuse_value(const header& h, std::string_view key, std::string_view should_be) {
    refuse(line_of(h, key),
           {"the ", key, " \"", value_of(h, key), "\" is not ", should_be, "; ", DAMAGED});
}

// A number of the header; none where it states none.
std::optional<double> stated_number(const header& h, std::string_view key) {
    const std::string_view value = value_of(h, key);
    if (value.empty()) return std::nullopt;
    const std::optional<double> number = number_of_text(value);
    if (!number) refuse_value(h, key, "a number");
    return number;
}

// A value starts with a digit, a sign or a point; every header line with its key.
bool starts_value(std::string_view line) {
    const std::string_view text = trim_line(line);
    return !text.empty() && (is_digit(text.front()) || text.front() == '-' || text.front() == '+' ||
                             text.front() == '.');
}

header read_header(line_reader& lines) {
    header h;
    std::string_view line;
    for (line_reader ahead = lines; ahead.next(line) && !starts_value(line); lines = ahead) {
        if (line.find(':') == std::string_view::npos)
            refuse(ahead.number,
                   {"\"", trim_line(line), "\" is neither a header line (KEY: value) nor a value; ",
                    DAMAGED});
        h.lines.push_back(line);
    }
    return h;
}

// One value a line; blank lines only after them.
void read_values(line_reader& lines, series& s) {
    std::string_view line;
    bool ended = false;
    std::size_t blank = 0; // the first blank line
    while (lines.next(line, &ended)) {
        if (!ended)
            refuse(lines.number, {"the file ends inside its data, without a line end; ", CUT});
        if (trim_line(line).empty()) {
            if (blank == 0) blank = lines.number;
            continue;
        }
        if (blank != 0)
            refuse(lines.number,
                   {"values after the blank line ", std::to_string(blank), "; ", DAMAGED});
        if (!append_number_of_text(s, line))
            refuse(lines.number, {"\"", trim_line(line), "\" is not a value; ", DAMAGED});
    }
    if (s.values.empty()) refuse(lines.number + 1, {"no values after the header; ", CUT});
}

quantity quantity_of(const header& h) {
    const std::string_view type = required_value(h, DATA_TYPE);
    for (const auto& [word, what] : DATA_TYPES)
        if (type == word) return what;
    refuse(line_of(h, DATA_TYPE),
           {"the ", DATA_TYPE, " \"", type, "\" is no time series that smconvert reads; ",
            "convert a file of ACCELERATION, VELOCITY or DISPLACEMENT"});
}

std::string units_of(const header& h, quantity what) {
    const std::string_view words = required_value(h, UNITS);
    const std::optional<std::string_view> units = units_of_words(words);
    if (!units || !units_fit(what, *units))
        refuse(line_of(h, UNITS),
               {"the ", UNITS, " \"", words, "\" are not units that smconvert reads for ",
                quantity_word(what), "; convert a file in cm/s^2, cm/s or cm"});
    return std::string(*units);
}

interval interval_of(const header& h) {
    const std::optional<decimal> seconds = parse_decimal(required_value(h, INTERVAL));
    if (!seconds || seconds->negative || seconds->digits == 0)
        refuse_value(h, INTERVAL, "an interval in seconds such as 0.005000");
    return {seconds->digits, seconds->decimals};
}

// "HNE": the last letter is the orientation.
void take_stream(channel& ch, const header& h) {
    const std::string_view code = required_value(h, STREAM);
    ch.label = code;
    ch.channel_code = code;
    ch.location = value_of(h, "LOCATION");
    for (const auto& [letter, words] : ORIENTATIONS)
        if (!code.empty() && code.back() == letter) return set_orientation_from_words(ch, words);
    ch.orientation = "unknown";
}

void take_start(record& r, const header& h) {
    r.start_time = required_value(h, FIRST_SAMPLE);
    if (r.start_time.empty()) return;
    r.start_utc = compact_date_time(r.start_time);
    if (!r.start_utc) refuse_value(h, FIRST_SAMPLE, "a time such as 20190728_160919.870");
}

void take_station(record& r, const header& h) {
    r.network = value_of(h, "NETWORK");
    r.station_code = value_of(h, "STATION_CODE");
    r.station_name = value_of(h, "STATION_NAME");
    r.latitude = stated_number(h, "STATION_LATITUDE_DEGREE");
    r.longitude = stated_number(h, "STATION_LONGITUDE_DEGREE");
    r.elevation_m = stated_number(h, "STATION_ELEVATION_M");
}

void take_event(record& r, const header& h) {
    r.event = value_of(h, SECOND_KEY);
    const std::string_view date = value_of(h, EVENT_DATE), time = value_of(h, EVENT_TIME);
    if (!date.empty() && !time.empty()) {
        r.quake.origin_utc = compact_date_time(join({date, "_", time}));
        if (!r.quake.origin_utc)
            refuse_value(h, EVENT_TIME, "a time of the event's date such as 160908");
    }
    r.quake.latitude = stated_number(h, "EVENT_LATITUDE_DEGREE");
    r.quake.longitude = stated_number(h, "EVENT_LONGITUDE_DEGREE");
    r.quake.depth_km = stated_number(h, "EVENT_DEPTH_KM");
    for (const std::string_view key : MAGNITUDES)
        if (!r.quake.magnitude) r.quake.magnitude = stated_number(h, key);
}

// NDATA is checked against the data: where they disagree, the data's values are converted.
void check_count(record& r, const header& h, std::size_t held) {
    text_scan s{required_value(h, COUNT)};
    const std::optional<std::uint64_t> stated = s.whole_number();
    if (!stated || !trim(s.rest).empty()) refuse_value(h, COUNT, "a count of values");
    if (*stated != held)
        warn_of_other_count(r, line_of(h, COUNT),
                            join({COUNT, " states ", std::to_string(*stated), " values"}), held);
}

record read_esm(std::string_view text, const read_options&) {
    line_reader lines(text);
    const header h = read_header(lines);
    record r;
    r.format = esm.name;
    take_station(r, h);
    take_event(r, h);
    take_start(r, h);
    channel& ch = r.channels.emplace_back();
    take_stream(ch, h);
    ch.filter_low_hz = stated_number(h, "LOW_CUT_FREQUENCY_HZ");
    ch.filter_high_hz = stated_number(h, "HIGH_CUT_FREQUENCY_HZ");
    series& s = ch.data.emplace_back();
    s.what = quantity_of(h);
    s.units = units_of(h, s.what);
    s.step = interval_of(h);
    s.first_line = line_of(h, INTERVAL);
    // The peak is stated in cm/s2, whatever the units of the data.
    if (s.what == quantity::acceleration && s.units == "cm/s2") {
        s.peak_value = stated_number(h, "PGA_CM/S^2");
        s.peak_time_s = stated_number(h, "TIME_PGA_S");
    }
    read_values(lines, s);
    check_count(r, h, s.values.size());
    return r;
}

bool claims_esm(std::string_view head) {
    const std::vector<std::string_view> lines = first_lines(head, 2);
    return lines.size() == 2 && has_key(lines[0], FIRST_KEY) && has_key(lines[1], SECOND_KEY);
}

} // namespace

const format esm{"ESM", claims_esm, read_esm};

} // namespace smconvert

// COSMOS strong-motion records, format v01.20 (.V1c, .V2c, and .V2 files of several channels).
// A file is one or more data sets one after another, each whole in itself: its text lines, its
// integer and real header values, its comment lines, the announcement of its values, the values
// in the layout that announcement states, and an End-of-data line.
#include "../formats.h"
#include "../join.h"
#include "../scan/decimal.h"
#include "../scan/fields.h"
#include "../scan/text.h"
#include "../scan/time.h"
#include "../scan/units.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace smconvert {
namespace {

// In the first line of a data set, before its version.
constexpr std::string_view format_key = "(Format v";
constexpr std::string_view known_version = "01.20";
constexpr std::int32_t not_stated = -999;
constexpr double not_stated_real = -999.0;
constexpr int milliseconds_decimals = 3;
// Wider than any header layout, small enough for the layout's int.
constexpr std::uint64_t max_layout_number = 999;

// Header values as the format's tables count them, from 1.
constexpr std::size_t station_channel_number = 49; // integer: the text's "Sta Chan"
constexpr std::size_t orientation_code = 54;       // integer
constexpr std::size_t latitude_value = 1;          // real, degrees north
constexpr std::size_t longitude_value = 2;         // real, degrees east
constexpr std::size_t elevation_value = 3;         // real, metres
constexpr std::size_t epicentre_latitude_value = 10, epicentre_longitude_value = 11;
constexpr std::size_t depth_value = 12, magnitude_value = 13; // real: km, the magnitude
constexpr std::size_t interval_ms_value = 62;                 // real
constexpr std::size_t peak_value = 64;                        // real, in the data's units
constexpr std::size_t peak_time_value = 65;                   // real, seconds from the start

// Whether a line starts a COSMOS data set, of any version: the reader names a version it does
// not read.
bool starts_cosmos_data_set(std::string_view line) {
    return line.find(format_key) != std::string_view::npos;
}

constexpr std::string_view example_announcement =
    "\"42000 acceleration pts, approx  210 secs, units=cm/sec2(04),Format=(1E15.6)\"";

struct header_field {
    std::string_view text;
    std::size_t line = 0;
};

struct real_value {
    decimal number;
    std::string_view text;
    std::size_t line = 0;
};

struct data_set {
    std::vector<std::string_view> text; // the text lines, the first included
    std::vector<std::int32_t> integers;
    std::vector<real_value> reals;
    std::vector<std::string_view> comments; // each starting with "|"
    std::string_view quantity_word;         // of the announcement: "acceleration"
    series values;
    std::string name; // "ChanBNZ", as the End-of-data line names the channel
};

struct coded_orientation {
    std::int32_t code;
    bool vertical;
    std::string_view token;
};

constexpr coded_orientation coded_orientations[] = {
    {400, true, "up"},          {401, true, "down"},        {402, true, "vertical"},
    {500, false, "radial"},     {501, false, "transverse"}, {600, false, "longitudinal"},
    {601, false, "tangential"}, {700, false, "h1"},         {701, false, "h2"},
};
constexpr std::int32_t other_orientation = 2000;

std::string quoted(std::string_view text) {
    return "\"" + std::string(trim(text)) + "\"";
}

// "Corrected acceleration    (Format v01.20 with 13 text lines)": the count includes this line.
std::size_t text_line_count(std::string_view line, std::size_t at) {
    const std::size_t format_at = line.find(format_key);
    if (format_at == std::string_view::npos)
        throw refusal{at, "not the start of a COSMOS data set (\"Corrected acceleration    "
                          "(Format v01.20 with 13 text lines)\"); give a COSMOS .V1c or .V2c "
                          "file"};
    text_scan scan{line.substr(format_at + format_key.size())};
    const std::string_view version = scan.word();
    if (version != known_version)
        throw refusal{at, "COSMOS format v" + std::string(version) +
                              "; this program reads format v01.20 only: convert the file to it"};
    const std::optional<std::uint64_t> count =
        scan.literal("with") ? scan.whole_number() : std::nullopt;
    if (!count || *count == 0 || !scan.literal("text lines)"))
        throw refusal{at, "no count of text lines after the format (\"with 13 text lines)\"); "
                          "mend the line"};
    return static_cast<std::size_t>(*count);
}

std::vector<std::string_view> read_text_lines(line_reader& lines, std::string_view first) {
    const std::size_t first_at = lines.number;
    const std::size_t count = text_line_count(first, first_at);
    const std::string missing = "the " + std::to_string(count) + " text lines that line " +
                                std::to_string(first_at) + " announces";
    std::vector<std::string_view> text{first};
    while (text.size() < count)
        text.push_back(required_line(lines, missing));
    return text;
}

struct block_announcement {
    std::size_t count = 0, lines = 0;
    std::string_view layout;
};

// " 100 Integer-header values follow on  10 lines, Format= (10I8)"
block_announcement parse_block_announcement(std::string_view line, std::size_t at,
                                            std::string_view kind, std::string_view after) {
    text_scan scan{line};
    const std::optional<std::uint64_t> count = scan.whole_number();
    const bool named = count && scan.literal(kind) && scan.literal("values follow on");
    const std::optional<std::uint64_t> block_lines = named ? scan.whole_number() : std::nullopt;
    if (!block_lines || !scan.literal("lines, Format="))
        throw refusal{at, "no \"100 " + std::string(kind) +
                              " values follow on ... lines, Format= ...\" line here, after " +
                              std::string(after) + "; check the counts of the lines before it"};
    return {static_cast<std::size_t>(*count), static_cast<std::size_t>(*block_lines),
            trim(scan.rest)};
}

// "(10I8)": the layout of the integer header values.
std::optional<data_layout> parse_integer_layout(std::string_view text) {
    text_scan scan{text};
    const bool opened = scan.literal("(");
    const std::optional<std::uint64_t> per_line = opened ? scan.whole_number() : std::nullopt;
    const bool letter = per_line && (scan.literal("I") || scan.literal("i"));
    const std::optional<std::uint64_t> width = letter ? scan.whole_number() : std::nullopt;
    if (!width || !scan.literal(")") || !trim(scan.rest).empty() || *per_line == 0 ||
        *per_line > max_layout_number || *width == 0 || *width > max_layout_number)
        return std::nullopt;
    return data_layout{static_cast<int>(*per_line), static_cast<int>(*width), 0};
}

std::vector<header_field> read_header_fields(line_reader& lines, const block_announcement& block,
                                             const data_layout& layout, std::size_t at,
                                             std::string_view kind) {
    const auto per_line = static_cast<std::size_t>(layout.per_line);
    const auto width = static_cast<std::size_t>(layout.width);
    if (block.count / per_line + (block.count % per_line != 0 ? 1 : 0) != block.lines)
        throw refusal{at, std::to_string(block.count) + " values at " + std::to_string(per_line) +
                              " to a line do not take " + std::to_string(block.lines) +
                              " lines; correct the counts"};
    const std::string missing = "the " + std::to_string(block.count) + " " + std::string(kind) +
                                " values that line " + std::to_string(at) + " announces";
    std::vector<header_field> fields;
    std::string_view line;
    for (std::size_t i = 0; i < block.count; ++i) {
        const std::size_t column = i % per_line * width;
        if (column == 0) line = required_line(lines, missing);
        if (line.size() < column + width)
            throw refusal{lines.number, std::string(kind) + " value " + std::to_string(i + 1) +
                                            " is missing: the line ends before column " +
                                            std::to_string(column + width) + "; mend the line"};
        fields.push_back({line.substr(column, width), lines.number});
    }
    return fields;
}

std::int32_t parse_integer(const header_field& field, std::size_t index) {
    std::string_view text = trim(field.text);
    if (text.starts_with('+')) text.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        throw refusal{field.line, "integer-header value " + std::to_string(index) + ", " +
                                      quoted(field.text) + ", is not a whole number; mend it"};
    return value;
}

std::vector<std::int32_t> read_integer_header(line_reader& lines) {
    const std::string_view line = required_line(lines, "the integer-header values");
    const std::size_t at = lines.number;
    const block_announcement block =
        parse_block_announcement(line, at, "Integer-header", "the text lines");
    const std::optional<data_layout> layout = parse_integer_layout(block.layout);
    if (!layout)
        throw refusal{at, "integer-header format " + quoted(block.layout) +
                              " is not one this program reads, such as (10I8); mend the line"};
    std::vector<std::int32_t> values;
    for (const header_field& field :
         read_header_fields(lines, block, *layout, at, "integer-header"))
        values.push_back(parse_integer(field, values.size() + 1));
    return values;
}

std::vector<real_value> read_real_header(line_reader& lines) {
    const std::string_view line = required_line(lines, "the real-header values");
    const std::size_t at = lines.number;
    const block_announcement block =
        parse_block_announcement(line, at, "Real-header", "the integer-header values");
    const std::optional<data_layout> layout = parse_data_layout(block.layout);
    if (!layout)
        throw refusal{at, "real-header format " + quoted(block.layout) +
                              " is not one this program reads, such as (5F15.6); mend the line"};
    std::vector<real_value> values;
    for (const header_field& field : read_header_fields(lines, block, *layout, at, "real-header")) {
        const std::optional<decimal> number = parse_decimal(field.text, layout->decimals);
        if (!number)
            throw refusal{field.line, "real-header value " + std::to_string(values.size() + 1) +
                                          ", " + quoted(field.text) + ", is not a number; mend it"};
        values.push_back({*number, field.text, field.line});
    }
    return values;
}

// "   6 Comment line(s) follow, each starting with a "|":"
std::vector<std::string_view> read_comments(line_reader& lines) {
    const std::string_view line = required_line(lines, "the comment lines");
    const std::size_t at = lines.number;
    text_scan scan{line};
    const std::optional<std::uint64_t> count = scan.whole_number();
    if (!count || !scan.literal("Comment line(s) follow"))
        throw refusal{at, "no \"6 Comment line(s) follow\" line here, after the real-header "
                          "values; check the counts of the lines before it"};
    const std::string missing = "the " + std::to_string(*count) + " comment lines that line " +
                                std::to_string(at) + " announces";
    std::vector<std::string_view> comments;
    for (std::uint64_t i = 1; i <= *count; ++i) {
        comments.push_back(required_line(lines, missing));
        if (!comments.back().starts_with('|'))
            throw refusal{lines.number, "comment line " + std::to_string(i) + " of the " +
                                            std::to_string(*count) + " that line " +
                                            std::to_string(at) +
                                            " announces does not start with \"|\"; correct "
                                            "the count of comment lines"};
    }
    return comments;
}

struct units_kind {
    quantity what;
    std::string_view units;
};

// "acceleration" in "cm/sec2": the quantity the announcement names, in units of it.
units_kind find_units(std::string_view quantity_word, std::string_view units_text, std::size_t at) {
    const auto units = units_of_words(units_text);
    for (const quantity what : {quantity::acceleration, quantity::velocity, quantity::displacement})
        if (quantity_word == smconvert::quantity_word(what) && units && units_fit(what, *units))
            return {what, *units};
    throw refusal{at, quoted(quantity_word) + " in units " + quoted(units_text) +
                          " is not a series this program reads: acceleration in cm/sec2 or g, "
                          "velocity in cm/sec, displacement in cm"};
}

struct data_announcement {
    std::size_t count = 0;
    units_kind kind;
    std::string_view quantity_word;
    data_layout layout;
};

// "   42000 acceleration pts, approx  210 secs, units=cm/sec2(04),Format=(1E15.6)"
data_announcement parse_data_announcement(std::string_view line, std::size_t at) {
    text_scan scan{line};
    const std::optional<std::uint64_t> count = scan.whole_number();
    const std::string_view quantity_word = scan.word();
    const std::string_view units_text = value_after(line, "units=");
    const std::string_view units = trim(units_text.substr(0, units_text.find_first_of("(,")));
    const std::string_view layout_text = trim(value_after(line, "Format="));
    if (!count || !scan.literal("pts,") || units.empty() || layout_text.empty())
        throw refusal{at, join({"no data announcement here (", example_announcement,
                                "); check the count of comment lines before it"})};
    if (*count == 0) throw refusal{at, "no values announced; check the count"};
    const units_kind kind = find_units(quantity_word, units, at);
    const std::optional<data_layout> layout = parse_data_layout(layout_text);
    if (!layout)
        throw refusal{at, "data format " + quoted(layout_text) +
                              " is not one this program reads, such as (1E15.6) or (8F10.6)"};
    return {static_cast<std::size_t>(*count), kind, quantity_word, *layout};
}

bool stated(const decimal& number) {
    return to_double(number) != not_stated_real;
}

// Real-header value 62 in milliseconds, to seconds in decimal arithmetic: "5.000000" is 0.005 s.
interval interval_from_header(const std::vector<real_value>& reals, std::size_t at) {
    if (reals.size() < interval_ms_value)
        throw refusal{at, "no real-header value 62, the sampling interval; the values have no "
                          "time"};
    const real_value& ms = reals[interval_ms_value - 1];
    if (!stated(ms.number))
        throw refusal{ms.line, "the sampling interval, real-header value 62, is not stated; "
                               "the values have no time"};
    interval step{ms.number.digits, ms.number.decimals + milliseconds_decimals};
    while (step.units != 0 && step.units % 10 == 0 && step.decimals > 0) {
        step.units /= 10;
        --step.decimals;
    }
    if (ms.number.negative || step.units == 0 || step.decimals > MAX_EXACT_DECIMAL_DIGITS)
        throw refusal{ms.line, "the sampling interval, real-header value 62, is " +
                                   quoted(ms.text) + " ms, not a time step; mend it"};
    return step;
}

// A count beyond the values runs into the End-of-data line, which the data fields refuse as a
// field that is not a number; what is wrong there is the count.
void read_data_values(line_reader& lines, const data_announcement& announced, std::size_t at,
                      series& out) {
    try {
        read_announced_values(lines, announced.layout, announced.count, at, out.values,
                              &out.written);
    } catch (const refusal&) {
        if (!last_line(lines).starts_with("End-of-data")) throw;
        throw refusal{lines.number, "the End-of-data line comes after " +
                                        std::to_string(out.values.size()) + " of the " +
                                        std::to_string(announced.count) + " values that line " +
                                        std::to_string(at) + " announces; correct the count"};
    }
}

data_set read_data_set(line_reader& lines, std::string_view first) {
    data_set set;
    set.text = read_text_lines(lines, first);
    set.integers = read_integer_header(lines);
    set.reals = read_real_header(lines);
    set.comments = read_comments(lines);

    const std::string_view line = required_line(lines, "the data announcement");
    const std::size_t at = lines.number;
    const data_announcement announced = parse_data_announcement(line, at);
    set.quantity_word = announced.quantity_word;
    set.values.what = announced.kind.what;
    set.values.units = announced.kind.units;
    set.values.step = interval_from_header(set.reals, at);
    set.values.first_line = at;
    read_data_values(lines, announced, at, set.values);
    return set;
}

// "End-of-data for ChanBNZ acceleration": "ChanBNZ".
std::string name_in_end_of_data(std::string_view line, std::string_view quantity_word) {
    std::string_view name = trim(value_after(line, "End-of-data for "));
    if (name.ends_with(quantity_word))
        name = trim(name.substr(0, name.size() - quantity_word.size()));
    return std::string(name);
}

// The channel named as the End-of-data line names it, from the record id of the comments:
// "RcrdId: US.1000hyfh.AK.BMR.BNZ.--" (the event, then network, station, channel and location)
// gives "ChanBNZ". Empty where no comment states one.
std::string name_in_record_id(const data_set& set) {
    for (const std::string_view comment : set.comments) {
        const std::string_view id = trim(value_after(comment, "RcrdId:"));
        const std::size_t location_dot = id.rfind('.');
        if (location_dot == std::string_view::npos || location_dot == 0) continue;
        const std::size_t channel_dot = id.rfind('.', location_dot - 1);
        if (channel_dot == std::string_view::npos) continue;
        return "Chan" + std::string(id.substr(channel_dot + 1, location_dot - channel_dot - 1));
    }
    return "";
}

// After the values: the End-of-data line, which names the channel, then another data set or
// the end of the file. A data set without that line is taken all the same, since the count of
// its values is met; its record id names the channel then. Whether another data set follows,
// its first line in `line`.
bool read_data_set_end(line_reader& lines, data_set& set, std::string_view& line) {
    bool more = next_nonblank_line(lines, line);
    const bool end_line = more && trim(line).starts_with("End-of-data for ");
    if (end_line) {
        set.name = name_in_end_of_data(line, set.quantity_word);
        more = next_nonblank_line(lines, line);
    } else {
        set.name = name_in_record_id(set);
    }
    if (!more || starts_cosmos_data_set(line)) return more;
    if (end_line)
        throw refusal{lines.number, "text after the End-of-data line of " + set.name +
                                        " that does not start another data set; remove it"};
    throw refusal{lines.number, "text after the " + std::to_string(set.values.values.size()) +
                                    " values that line " + std::to_string(set.values.first_line) +
                                    " announces, where the End-of-data line belongs; correct "
                                    "the count or remove the text"};
}

std::optional<std::int32_t> integer_value(const data_set& set, std::size_t n) {
    if (n > set.integers.size() || set.integers[n - 1] == not_stated) return std::nullopt;
    return set.integers[n - 1];
}

std::optional<double> real_value_of(const data_set& set, std::size_t n) {
    if (n > set.reals.size() || !stated(set.reals[n - 1].number)) return std::nullopt;
    return to_double(set.reals[n - 1].number);
}

// The orientation letter of a SEED channel code of three characters, the last one (BNZ, HNE,
// HN1), in the End-of-data line's name "ChanBNZ": Z vertical, N north, E east, 1 and 2 as H1
// and H2. A name such as "Chan  1" holds a number, not a code.
bool orientation_from_code(channel& c) {
    std::string_view code = c.label;
    if (!code.starts_with("Chan")) return false;
    code = trim(code.substr(4));
    if (code.size() != 3) return false;
    switch (code[2]) {
    case 'Z':
        c.orientation = "vertical";
        c.vertical = true;
        return true;
    case 'N':
        c.orientation = "0deg";
        c.azimuth_deg = 0;
        return true;
    case 'E':
        c.orientation = "90deg";
        c.azimuth_deg = 90;
        return true;
    case '1': c.orientation = "h1"; return true;
    case '2': c.orientation = "h2"; return true;
    default: return false;
    }
}

// Integer-header value 54: an azimuth of 1 to 360 degrees or a code for the others. Where it is
// none of these, or "other", the channel code says what it can.
void set_orientation(channel& c, std::optional<std::int32_t> code) {
    if (code && *code >= 1 && *code <= 360) {
        c.orientation = std::to_string(*code) + "deg";
        c.azimuth_deg = *code;
        return;
    }
    const auto coded = std::find_if(std::begin(coded_orientations), std::end(coded_orientations),
                                    [&](const coded_orientation& o) { return code == o.code; });
    if (coded != std::end(coded_orientations)) {
        c.orientation = coded->token;
        c.vertical = coded->vertical;
        return;
    }
    if (orientation_from_code(c)) return;
    c.orientation = code == other_orientation ? "other" : "unknown";
}

// "RcrdId: US.1000hyfh.AK.BMR.BNZ.--": the event, then network, station, channel and location,
// "--" standing for no location.
struct record_id {
    std::string_view network, station, channel, location;
};

std::optional<record_id> record_id_of(const data_set& set) {
    for (const std::string_view comment : set.comments) {
        std::string_view id = trim(value_after(comment, "RcrdId:"));
        std::string_view parts[6];
        std::size_t n = 0;
        for (; n < 6 && !id.empty(); ++n) {
            const std::size_t dot = id.find('.');
            parts[n] = id.substr(0, dot);
            id = dot == std::string_view::npos ? std::string_view{} : id.substr(dot + 1);
        }
        if (n == 6 && id.empty())
            return record_id{parts[2], parts[3], parts[4], parts[5] == "--" ? "" : parts[5]};
    }
    return std::nullopt;
}

channel channel_of(data_set& set) {
    channel c;
    c.label = set.name;
    c.number = integer_value(set, station_channel_number).value_or(0);
    set_orientation(c, integer_value(set, orientation_code));
    if (const auto id = record_id_of(set)) {
        c.channel_code = id->channel;
        c.location = id->location;
    }
    c.data.push_back(std::move(set.values));
    return c;
}

// The velocity and displacement data sets of a .V2 follow the acceleration of their channel.
bool joins_previous(const record& r, const data_set& set) {
    if (r.channels.empty() || set.values.what == quantity::acceleration) return false;
    const channel& previous = r.channels.back();
    return previous.label == set.name &&
           std::none_of(previous.data.begin(), previous.data.end(),
                        [&](const series& s) { return s.what == set.values.what; });
}

std::string_view text_line_after(const data_set& set, std::string_view key) {
    for (const std::string_view line : set.text)
        if (line.starts_with(key)) return line.substr(key.size());
    return {};
}

// The station line is laid out in columns: "Statn No: 37-000011 Code:AK-BMR     UAF  Bremner
// River, AK, USA", the number in columns 11-19, the name from column 41.
void set_station(record& r, const data_set& set) {
    const std::string_view after_key = text_line_after(set, "Statn No:");
    constexpr std::size_t key_width = 9, number_width = 10, name_column = 40 - key_width;
    r.station_number = trim(after_key.substr(0, number_width));
    if (after_key.size() > name_column) r.station_name = trim(after_key.substr(name_column));
    r.latitude = real_value_of(set, latitude_value);
    r.longitude = real_value_of(set, longitude_value);
    r.elevation_m = real_value_of(set, elevation_value);
    if (const auto id = record_id_of(set)) {
        r.network = id->network;
        r.station_code = id->station;
    }
}

// "Origin: 2018/11/30 17:29:29    UTC" and the hypocentre of the real header.
void set_event(record& r, const data_set& set) {
    if (set.text.size() > 1) r.event = trim(set.text[1]);
    r.quake.origin_utc = utc_of_stated_time(text_line_after(set, "Origin:"));
    r.quake.latitude = real_value_of(set, epicentre_latitude_value);
    r.quake.longitude = real_value_of(set, epicentre_longitude_value);
    r.quake.depth_km = real_value_of(set, depth_value);
    r.quake.magnitude = real_value_of(set, magnitude_value);
}

// The start time as the text line writes it ("Rcrd start time: 2018/11/30 17:29:39.137 UTC (Q=5)
// RcrdId: ..."), not rebuilt from the integer and real header values: it is what a reader of
// the file sees, and the table's metadata gives times as the files write them.
void set_about(record& r, const data_set& set) {
    r.format = cosmos_v01_20.name;
    set_station(r, set);
    const std::string_view start = text_line_after(set, "Rcrd start time:");
    r.start_time = trim(start.substr(0, start.find('(')));
    r.start_utc = utc_of_stated_time(r.start_time);
    set_event(r, set);
}

// The data set's peak, in its own units, from the start.
void set_peak(data_set& set) {
    set.values.peak_value = real_value_of(set, peak_value);
    set.values.peak_time_s = real_value_of(set, peak_time_value);
}

bool claims_cosmos(std::string_view head) {
    return starts_cosmos_data_set(head.substr(0, head.find('\n')));
}

record read_cosmos(std::string_view text, const read_options&) {
    line_reader lines(text);
    std::string_view line;
    if (!lines.next(line)) throw refusal{1, "the file is empty; give a COSMOS .V1c or .V2c file"};
    record r;
    for (bool more = true; more;) {
        data_set set = read_data_set(lines, line);
        more = read_data_set_end(lines, set, line);
        if (r.channels.empty()) set_about(r, set);
        set_peak(set);
        if (joins_previous(r, set))
            r.channels.back().data.push_back(std::move(set.values));
        else
            r.channels.push_back(channel_of(set));
    }
    return r;
}

} // namespace

const format cosmos_v01_20{"COSMOS v01.20", claims_cosmos, read_cosmos};

} // namespace smconvert

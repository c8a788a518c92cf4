// Records of Taiwan's strong-motion network (Central Weather Administration): "#Key: value"
// lines (the zone of a time in its key, "#StartTime(GMT+08)"), then one row a line of the time
// and the three components in the order "#DataSequence" names, in the layout "#Data" states.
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
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace smconvert {
namespace {

// Far beyond any rate of samples a second, and small enough that a length times it is exact.
constexpr std::uint64_t MAX_HEADER_RATE = 1'000'000;

struct taiwan_header {
    std::vector<std::string_view> lines; // each without its '#'
    std::vector<std::size_t> numbers;    // of each of them in the file, counted from 1
    std::size_t last_line = 0;
};

taiwan_header header_of(line_reader& lines) {
    taiwan_header h;
    line_reader ahead = lines;
    std::string_view line;
    while (ahead.next(line) && (line.starts_with('#') || trim_line(line).empty())) {
        lines = ahead;
        if (!line.starts_with('#')) continue;
        h.lines.push_back(line.substr(1));
        h.numbers.push_back(lines.number);
    }
    h.last_line = lines.number;
    return h;
}

// The value of "Key: value" and, for a key that names a zone ("StartTime(GMT+08)"), the zone.
struct keyed {
    std::string_view value, zone;
    std::size_t line = 0; // counted from 1; 0 where the key is absent
};

keyed value_of(const taiwan_header& h, std::string_view key) {
    for (std::size_t i = 0; i < h.lines.size(); ++i) {
        const std::string_view line = h.lines[i];
        if (!line.starts_with(key)) continue;
        std::string_view rest = line.substr(key.size());
        keyed k;
        if (rest.starts_with('(')) {
            const std::size_t close = rest.find(')');
            if (close == std::string_view::npos) continue;
            k.zone = rest.substr(1, close - 1);
            rest.remove_prefix(close + 1);
        }
        if (!rest.starts_with(':')) continue;
        k.value = trim_line(rest.substr(1));
        k.line = h.numbers[i];
        return k;
    }
    return {};
}

keyed required(const taiwan_header& h, std::string_view key, std::string_view example) {
    const keyed k = value_of(h, key);
    if (k.line == 0)
        refuse(0, {"the header has no line \"#", key, ": ", example,
                   "\"; take a complete copy of the record"});
    return k;
}

// A time and the zone its key names: "2018/02/06-23:50:29.000" in GMT+08.
std::optional<instant> utc_of(const keyed& k) {
    text_scan s{k.value};
    const auto local = leading_date_time(s);
    const auto offset = zone_offset_minutes(k.zone);
    if (!local || !offset || !trim(s.rest).empty()) return std::nullopt;
    return shifted(*local, *offset);
}

std::optional<double> number_of(std::string_view text) {
    const std::optional<decimal> d = parse_decimal(text);
    if (!d) return std::nullopt;
    return to_double(*d);
}

void take_station_and_event(record& r, const taiwan_header& h) {
    r.station_code = value_of(h, "StationCode").value;
    r.station_name = value_of(h, "StationName").value;
    r.latitude = number_of(value_of(h, "StationLatitude(N)").value);
    r.longitude = number_of(value_of(h, "StationLongitude(E)").value);
    const keyed start = value_of(h, "StartTime");
    r.start_time = start.value;
    r.start_utc = utc_of(start);
    const keyed origin = value_of(h, "Origin Time");
    r.event = origin.value;
    r.quake.origin_utc = utc_of(origin);
    r.quake.latitude = number_of(value_of(h, "EpicenterLatitude(N)").value);
    r.quake.longitude = number_of(value_of(h, "EpicenterLongitude(E)").value);
    r.quake.depth_km = number_of(value_of(h, "Depth(km)").value);
    r.quake.magnitude = number_of(value_of(h, "Magnitude").value);
}

// "gal. DCoffset(corr)": the units are the first word, its point a full stop.
std::string units_of(const taiwan_header& h) {
    const keyed k = required(h, "AmplitudeUnit", "gal");
    std::string_view word = text_scan{k.value}.token();
    if (word.ends_with('.')) word.remove_suffix(1);
    const auto units = units_of_words(word);
    if (!units || !units_fit(quantity::acceleration, *units))
        refuse(k.line, {"units \"", word,
                        "\" that smconvert does not know for accelerations; "
                        "convert a file in gal or g"});
    return std::string(*units);
}

// "Time U(+); N(+); E(+)": the columns after the time, each its direction and sign.
std::vector<std::string> components_of(const taiwan_header& h) {
    const keyed k = required(h, "DataSequence", "Time U(+); N(+); E(+)");
    text_scan s{k.value};
    if (!s.words("time"))
        refuse(k.line, {"the data sequence \"", k.value,
                        "\" does not start with the time; convert a file of time and values"});
    std::vector<std::string> names;
    for (std::string_view word = s.token(); !word.empty(); word = s.token()) {
        if (word.ends_with(';')) word.remove_suffix(1);
        names.emplace_back(word);
    }
    if (names.empty())
        refuse(k.line, {"the data sequence names no component after the time; ", DAMAGED});
    return names;
}

// "4F10.3": the layout of a row, the time and one field a component.
data_layout layout_of(const taiwan_header& h, std::size_t columns) {
    const keyed k = required(h, "Data", "4F10.3");
    const auto layout = parse_data_layout(join({"(", k.value, ")"}));
    if (!layout || static_cast<std::size_t>(layout->per_line) != columns)
        refuse(k.line, {"the data layout \"", k.value, "\" is not ", std::to_string(columns),
                        " fields of one width, the time and each component; ", DAMAGED});
    return *layout;
}

// The count the header implies, RecordLength times SampleRate; none where it is no whole
// number.
std::optional<std::uint64_t> implied_count(const taiwan_header& h) {
    const auto length = parse_decimal(value_of(h, "RecordLength(sec)").value);
    const auto rate = parse_decimal(value_of(h, "SampleRate(Hz)").value);
    if (!length || !rate || length->negative || rate->negative || rate->decimals != 0 ||
        rate->digits > MAX_HEADER_RATE ||
        length->digits > std::numeric_limits<std::uint64_t>::max() / MAX_HEADER_RATE)
        return std::nullopt;
    std::uint64_t count = length->digits * rate->digits;
    for (int d = 0; d < length->decimals; ++d) {
        if (count % 10 != 0) return std::nullopt;
        count /= 10;
    }
    return count;
}

void check_count(record& r, const taiwan_header& h, std::size_t rows) {
    const auto count = implied_count(h);
    if (!count || *count == rows) return;
    r.warnings.push_back(
        {value_of(h, "RecordLength(sec)").line,
         join({"the header implies ", std::to_string(*count),
               " points (RecordLength times SampleRate), the data hold ", std::to_string(rows),
               " rows: the ", std::to_string(rows), " rows are converted"})});
}

record read_taiwan(std::string_view text, const read_options&) {
    line_reader lines(text);
    const taiwan_header h = header_of(lines);
    record r;
    r.format = taiwan_cwa.name;
    take_station_and_event(r, h);
    const std::string units = units_of(h);
    const std::vector<std::string> names = components_of(h);
    const data_layout layout = layout_of(h, names.size() + 1);
    std::vector<std::vector<double>> columns;
    std::vector<std::vector<written_value>> written;
    const std::size_t rows = read_rows(lines, layout, columns, written);
    if (rows == 0) refuse(h.last_line, {"no rows of values after the header; ", CUT});
    const std::optional<interval> step = interval_of_times(columns[0]);
    for (std::size_t i = 0; i < names.size(); ++i) {
        channel& ch = r.channels.emplace_back();
        ch.number = static_cast<int>(i + 1);
        ch.label = names[i];
        set_orientation_from_direction(ch, std::string_view(names[i]).substr(0, 1));
        series& s = ch.data.emplace_back();
        s.units = units;
        s.first_line = h.last_line;
        s.values = std::move(columns[i + 1]);
        s.written = std::move(written[i + 1]);
        if (step)
            s.step = *step;
        else
            s.times = columns[0];
    }
    check_count(r, h, rows);
    return r;
}

bool claims_taiwan(std::string_view head) {
    if (!head.starts_with('#')) return false;
    line_reader lines(head);
    const taiwan_header h = header_of(lines);
    return value_of(h, "StationCode").line && value_of(h, "SampleRate(Hz)").line &&
           value_of(h, "DataSequence").line;
}

} // namespace

const format taiwan_cwa{"Taiwan CWA", claims_taiwan, read_taiwan};

} // namespace smconvert

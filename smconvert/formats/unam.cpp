// Records of the Instituto de Ingeniería, UNAM (Mexico): lines "KEY   : value" in Spanish, the
// channels' items as "/V/N00E/N90E", a line that continues the one before with no key of its own
// (the longitude after the latitude), then under "DATOS DE ACELERACION:" the columns' heading
// between two rulers and one row a line of the channels' values.
#include "../formats.h"
#include "../scan/coordinates.h"
#include "../scan/decimal.h"
#include "../scan/fields.h"
#include "../scan/lines.h"
#include "../scan/orientation.h"
#include "../scan/refuse.h"
#include "../scan/text.h"
#include "../scan/time.h"
#include "../scan/units.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace smconvert {
namespace {

// The header's lines stand within these (109 in the files of version 2.0).
constexpr std::size_t HEADER_LINES = 200;
constexpr std::string_view DATA_TITLE = "DATOS DE ACELERACION";
// The columns' heading under the title: a ruler, the channels' names, their orientations, a
// ruler; the rows start after the second ruler, within these lines.
constexpr std::size_t HEADING_LINES = 8;
constexpr std::size_t RULERS = 2;
constexpr std::string_view RULER = "---------+";
// Where a time of day lies more than half a day from the event's, it is of the day before or
// after the event's date.
constexpr long long HALF_DAY_S = 12LL * 3600;
constexpr long long DAY_S = 24LL * 3600;

struct unam_header {
    std::vector<std::string_view> lines; // before the data's title
    std::size_t heading_end = 0;         // the line of the second ruler, counted from 1
};

unam_header header_of(line_reader& lines) {
    unam_header h;
    std::string_view line;
    while (lines.next(line) && !line.starts_with(DATA_TITLE))
        h.lines.push_back(line);
    if (lines.at_end())
        refuse(lines.number, {"no line \"", DATA_TITLE, ":\" before the data; ", CUT_OR_DAMAGED});
    const std::size_t title = lines.number;
    for (std::size_t rulers = 0; rulers < RULERS;) {
        if (!lines.next(line) || lines.number > title + HEADING_LINES)
            refuse(title, {"the columns' heading under this line does not end in its second "
                           "ruler \"---------+...\"; ",
                           CUT_OR_DAMAGED});
        if (line.starts_with(RULER)) ++rulers;
    }
    h.heading_end = lines.number;
    return h;
}

struct keyed {
    std::string_view value;
    std::size_t line = 0; // counted from 1; 0 where the key is absent
};

keyed value_of(const unam_header& h, std::string_view key) {
    std::size_t at = 0;
    const auto value = colon_keyed_value(h.lines, key, &at);
    if (!value) return {};
    return {*value, at + 1};
}

keyed required(const unam_header& h, std::string_view key) {
    const keyed k = value_of(h, key);
    if (k.line == 0)
        refuse(0, {"the header has no line \"", key,
                   " : ...\"; take a complete copy of the "
                   "record"});
    return k;
}

// The line after a key's that continues it: "        : 99.85157 LONG. W".
std::string_view continued(const unam_header& h, const keyed& k) {
    if (k.line == 0 || k.line >= h.lines.size()) return {};
    text_scan s{h.lines[k.line]};
    if (!s.literal(":")) return {};
    return trim_line(s.rest);
}

// "/V/N00E/N90E": one item a channel.
std::vector<std::string_view> items_of(std::string_view text) {
    std::vector<std::string_view> items;
    if (!text.starts_with('/')) return items;
    for (std::size_t at = 1; at <= text.size();) {
        const std::size_t next = std::min(text.find('/', at), text.size());
        items.push_back(trim(text.substr(at, next - at)));
        at = next + 1;
    }
    return items;
}

std::optional<double> number_of(std::string_view text) {
    const std::optional<decimal> d = parse_decimal(text);
    if (!d) return std::nullopt;
    return to_double(*d);
}

// "16.84851 LAT. N", "99.85157 LONG. W": the degrees, then the hemisphere's letter last.
std::optional<lettered_angle> angle_of(std::string_view text) {
    text_scan s{text};
    const std::optional<double> degrees = number_of(s.token());
    std::string_view letter;
    for (std::string_view word = s.token(); !word.empty(); word = s.token())
        letter = word;
    if (!degrees || *degrees < 0 || letter.size() != 1) return std::nullopt;
    return lettered_angle{*degrees, letter[0]};
}

void take_position(const unam_header& h, std::string_view key, std::optional<double>& latitude,
                   std::optional<double>& longitude) {
    const keyed k = value_of(h, key);
    const auto lat = angle_of(k.value);
    const auto lon = angle_of(continued(h, k));
    if (lat) latitude = latitude_of(*lat);
    if (lon) longitude = longitude_of(*lon);
}

std::optional<instant> utc_on(std::string_view date, std::string_view time_of_day) {
    return utc_of_stated_time(join({date, " ", time_of_day, " GMT"}));
}

long long seconds_of_day(const instant& t) {
    return t.hour * 3600LL + t.minute * 60LL + t.second;
}

// The first sample's time of day on the event's date, or on the day before or after it where
// that lies nearer the event: a record starting before midnight of an event just after it.
void take_times(record& r, const unam_header& h) {
    const std::string_view date = value_of(h, "FECHA DEL SISMO [GMT]").value;
    const std::string_view origin = value_of(h, "HORA EPICENTRO (GMT)").value;
    const std::string_view first = value_of(h, "HORA DE LA PRIMERA MUESTRA (GMT)").value;
    if (!date.empty() && !origin.empty()) {
        r.event = join({date, " ", origin, " (GMT)"});
        r.quake.origin_utc = utc_on(date, origin);
    }
    if (date.empty() || first.empty()) return;
    r.start_time = join({date, " ", first, " (GMT)"});
    r.start_utc = utc_on(date, first);
    if (!r.start_utc || !r.quake.origin_utc) return;
    const long long apart = seconds_of_day(*r.start_utc) - seconds_of_day(*r.quake.origin_utc);
    if (apart > HALF_DAY_S) r.start_utc = plus_seconds(*r.start_utc, -DAY_S);
    if (apart < -HALF_DAY_S) r.start_utc = plus_seconds(*r.start_utc, DAY_S);
}

void take_station_and_event(record& r, const unam_header& h) {
    r.station_name = value_of(h, "NOMBRE DE LA ESTACION").value;
    r.station_code = value_of(h, "CLAVE DE LA ESTACION").value;
    r.elevation_m = number_of(value_of(h, "ALTITUD (msnm)").value);
    take_position(h, "COORDENADAS DE LA ESTACION", r.latitude, r.longitude);
    take_position(h, "COORDENADAS DEL EPICENTRO", r.quake.latitude, r.quake.longitude);
    r.quake.depth_km = number_of(value_of(h, "PROFUNDIDAD FOCAL (Km)").value);
    const std::string_view magnitude = value_of(h, "MAGNITUD(ES)").value;
    if (const std::size_t equals = magnitude.find('='); equals != std::string_view::npos)
        r.quake.magnitude = number_of(text_scan{magnitude.substr(equals + 1)}.word());
    take_times(r, h);
}

// The one interval of every channel.
interval interval_of(const unam_header& h, std::size_t channels) {
    const keyed k = required(h, "INTERVALO DE MUESTREO, C1-C6 (s)");
    const std::vector<std::string_view> items = items_of(k.value);
    std::optional<decimal> first;
    for (std::size_t i = 0; i < items.size() && i < channels; ++i) {
        const std::optional<decimal> step = parse_decimal(items[i]);
        if (!step || step->negative || step->digits == 0)
            refuse(k.line, {"the interval \"", items[i], "\" of channel ", std::to_string(i + 1),
                            " is no positive number of seconds; ", DAMAGED});
        if (first && to_double(*first) != to_double(*step))
            refuse(k.line, {"the channels' intervals ", k.value,
                            " differ; a table holds one interval: convert another copy of the "
                            "record"});
        first = step;
    }
    if (items.size() < channels)
        refuse(k.line, {"the line states no interval for each of the ", std::to_string(channels),
                        " channels; ", DAMAGED});
    return {first->digits, first->decimals};
}

std::string units_of(const unam_header& h) {
    const keyed k = required(h, "UNIDADES DE LOS DATOS");
    const std::string_view word = text_scan{k.value}.token();
    const auto units = units_of_words(word);
    if (!units || !units_fit(quantity::acceleration, *units))
        refuse(k.line, {"units \"", k.value,
                        "\" that smconvert does not know for "
                        "accelerations; convert a file in Gal or g"});
    return std::string(*units);
}

data_layout layout_of(const unam_header& h, std::size_t channels) {
    const keyed k = required(h, "FORMATO DATOS (FORTRAN,10 campos/dato)");
    const auto layout = parse_data_layout(join({"(", k.value, ")"}));
    if (!layout || static_cast<std::size_t>(layout->per_line) != channels)
        refuse(k.line, {"the data layout \"", k.value, "\" is not ", std::to_string(channels),
                        " fields of one width, one a channel; ", DAMAGED});
    return *layout;
}

// Counts that the rows do not match: the rows are what the file holds.
void check_counts(record& r, const unam_header& h, std::size_t rows) {
    const keyed k = value_of(h, "NUM. TOTAL DE MUESTRAS, C1-C6");
    const std::vector<std::string_view> counts = items_of(k.value);
    const std::string held = std::to_string(rows);
    const bool all_held =
        std::all_of(counts.begin(), counts.end(), [&](std::string_view c) { return c == held; });
    if (counts.empty() || all_held) return;
    const bool one_count = std::all_of(counts.begin(), counts.end(),
                                       [&](std::string_view c) { return c == counts.front(); });
    r.warnings.push_back({k.line, join({"the header states ",
                                        one_count ? join({counts.front(), " points a channel"})
                                                  : join({"the points ", k.value}),
                                        " (NUM. TOTAL DE MUESTRAS), the data hold ", held,
                                        " rows: the ", held, " rows are converted"})});
}

void take_peaks(record& r, const unam_header& h) {
    const std::vector<std::string_view> peaks =
        items_of(value_of(h, "ACEL. MAX.(Gal), C1-C6").value);
    for (std::size_t i = 0; i < peaks.size() && i < r.channels.size(); ++i)
        r.channels[i].data.front().peak_value = number_of(peaks[i]);
}

record read_unam(std::string_view text, const read_options&) {
    line_reader lines(text);
    const unam_header h = header_of(lines);
    record r;
    r.format = unam.name;
    take_station_and_event(r, h);
    const keyed orientations = required(h, "ORIENTACION C1-C6 (rumbo;orientacion)");
    const std::vector<std::string_view> directions = items_of(orientations.value);
    if (directions.empty())
        refuse(orientations.line, {"no channel's orientation as \"/V/N00E/N90E\"; ", DAMAGED});
    const interval step = interval_of(h, directions.size());
    const std::string units = units_of(h);
    const data_layout layout = layout_of(h, directions.size());
    std::vector<std::vector<double>> columns;
    std::vector<std::vector<written_value>> written;
    const std::size_t rows = read_rows(lines, layout, columns, written);
    if (rows == 0) refuse(h.heading_end, {"no rows of values after the columns' heading; ", CUT});
    for (std::size_t i = 0; i < directions.size(); ++i) {
        channel& ch = r.channels.emplace_back();
        ch.number = static_cast<int>(i + 1);
        ch.label = directions[i];
        set_orientation_from_direction(ch, directions[i]);
        series& s = ch.data.emplace_back();
        s.units = units;
        s.step = step;
        s.first_line = h.heading_end;
        s.values = std::move(columns[i]);
        s.written = std::move(written[i]);
    }
    take_peaks(r, h);
    check_counts(r, h, rows);
    return r;
}

bool claims_unam(std::string_view head) {
    const std::vector<std::string_view> lines = first_lines(head, HEADER_LINES);
    return colon_keyed_value(lines, "CLAVE DE LA ESTACION") &&
           colon_keyed_value(lines, "NUM. TOTAL DE MUESTRAS, C1-C6");
}

} // namespace

const format unam{"UNAM", claims_unam, read_unam};

} // namespace smconvert

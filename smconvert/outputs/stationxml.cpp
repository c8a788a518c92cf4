// FDSN StationXML 1.1 (NAME.xml): the network, the station and its channels with their
// coordinates, elevation, azimuth, dip, sample rate, start and end and the units of the data, so
// that a reader of the miniSEED attaches them to its traces (miniSEED holds no coordinates or
// units). No response: the data are already in the units they state.
#include "../join.h"
#include "../scan/time.h"
#include "json.h"
#include "outputs.h"
#include "seed_codes.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

namespace smconvert {

namespace {

constexpr std::string_view FORMAT = "StationXML";
constexpr std::string_view TO = "stationxml";
constexpr std::size_t ANY_LENGTH = std::numeric_limits<std::size_t>::max();
constexpr code_limits CODES{ANY_LENGTH, ANY_LENGTH, ANY_LENGTH, ANY_LENGTH};
constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD"; // U+FFFD

// The units of the data as StationXML names them.
struct units_name {
    std::string_view units, name, description;
};
constexpr units_name UNITS[] = {
    {"g", "G", "acceleration in units of standard gravity (9.80665 m/s**2)"},
    {"cm/s2", "CM/S**2", "acceleration in centimetres per second squared"},
    {"m/s2", "M/S**2", "acceleration in metres per second squared"},
    {"cm/s", "CM/S", "velocity in centimetres per second"},
    {"cm", "CM", "displacement in centimetres"},
    {"counts", "COUNTS", "digital counts"},
};

// Text as XML holds it: the five characters of markup escaped, every byte that is not part of
// valid UTF-8 and every control character XML forbids as U+FFFD.
std::string xml_escaped(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const std::size_t n = utf8_length(text);
        const char c = text.front();
        if (n == 0 ||
            (n == 1 && static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r'))
            out += REPLACEMENT;
        else if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '\'')
            out += "&apos;";
        else
            out += text.substr(0, n);
        text.remove_prefix(n == 0 ? 1 : n);
    }
    return out;
}

std::string number_text(double value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string time_text(std::int64_t us) {
    return iso8601(instant_of_microseconds(us));
}

// When the document is made, to the second; SOURCE_DATE_EPOCH (seconds since 1970), where set,
// stands for it, as the reproducible-builds convention has it, so that a run can be repeated to
// the byte.
std::string created_now() {
    using namespace std::chrono;
    std::int64_t seconds =
        duration_cast<std::chrono::seconds>(system_clock::now().time_since_epoch()).count();
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        std::int64_t given = 0;
        const char* end = epoch + std::strlen(epoch);
        const auto [at, error] = std::from_chars(epoch, end, given);
        if (error == std::errc{} && at == end && *epoch != '\0') seconds = given;
    }
    instant t = instant_of_microseconds(seconds * 1'000'000);
    t.fraction = 0;
    t.fraction_digits = 0;
    return iso8601(t);
}

// The first and last sample's times of a channel, where it has a start.
struct span_us {
    std::int64_t start = 0, end = 0;
};

std::optional<span_us> span_of(const record& r, const column& c) {
    if (!c.ch->start_utc && !r.start_utc) return std::nullopt;
    const std::int64_t start = start_microseconds(r, *c.ch, FORMAT);
    const std::size_t points = c.data->values.size();
    return span_us{start, start + offset_microseconds(c, points ? points - 1 : 0)};
}

struct xml_text {
    std::string out;
    int depth = 0;

    void line(std::string_view text) {
        out.append(static_cast<std::size_t>(depth) * 2, ' ').append(text).push_back('\n');
    }
    void open(std::string_view tag_and_attributes) {
        line(join({"<", tag_and_attributes, ">"}));
        ++depth;
    }
    void close(std::string_view tag) {
        --depth;
        line(join({"</", tag, ">"}));
    }
    void element(std::string_view tag, std::string_view text) {
        line(join({"<", tag, ">", text, "</", tag, ">"}));
    }
    void comment(std::string_view text) {
        open("Comment");
        element("Value", xml_escaped(text));
        close("Comment");
    }
};

std::string dates(const std::optional<span_us>& span) {
    if (!span) return "";
    return join(
        {" startDate=\"", time_text(span->start), "\" endDate=\"", time_text(span->end), "\""});
}

// Azimuth and dip as SEED measures them: dip -90 is up, 90 down, 0 horizontal.
void orientation(xml_text& x, const channel& ch) {
    if (ch.orientation == "up" || ch.orientation == "down") {
        x.element("Azimuth", "0");
        x.element("Dip", ch.orientation == "up" ? "-90" : "90");
    } else if (ch.azimuth_deg) {
        double azimuth = std::fmod(*ch.azimuth_deg, 360.0);
        if (azimuth < 0) azimuth += 360.0;
        x.element("Azimuth", number_text(azimuth));
        x.element("Dip", "0");
    }
}

void units(xml_text& x, const column& c) {
    for (const units_name& u : UNITS)
        if (u.units == c.units) {
            x.open("CalibrationUnits");
            x.element("Name", u.name);
            x.element("Description", join({"the units of the data: ", u.description}));
            x.close("CalibrationUnits");
        }
}

void coordinates(xml_text& x, const record& r) {
    x.element("Latitude", number_text(*r.latitude));
    x.element("Longitude", number_text(*r.longitude));
    x.element("Elevation", number_text(r.elevation_m.value_or(0)));
}

void channel_element(xml_text& x, const record& r, const column& c) {
    const channel& ch = *c.ch;
    x.open(join({"Channel code=\"", xml_escaped(ch.channel_code), "\" locationCode=\"",
                 xml_escaped(ch.location), "\"", dates(span_of(r, c))}));
    if (!r.elevation_m) x.comment("Elevation: not stated in the record; 0 stands for it.");
    x.comment("Depth: not stated in the record; 0 stands for it.");
    coordinates(x, r);
    x.element("Depth", "0");
    orientation(x, ch);
    if (c.data->times.empty())
        x.element("SampleRate", number_text(1.0 / interval_seconds(c.data->step)));
    units(x, c);
    x.close("Channel");
}

std::optional<span_us> station_span(const record& r, const std::vector<trace>& traces) {
    std::optional<span_us> all;
    for (const trace& t : traces)
        if (const auto span = span_of(r, *t.c)) {
            if (!all) all = span;
            all->start = std::min(all->start, span->start);
            all->end = std::max(all->end, span->end);
        }
    return all;
}

std::string document(const record& r, const plan& p) {
    const std::vector<trace> traces = traces_of(p);
    xml_text x;
    x.line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    x.open("FDSNStationXML xmlns=\"http://www.fdsn.org/xml/station/1\" schemaVersion=\"1.1\"");
    x.element("Source", "smconvert");
    x.element("Created", created_now());
    x.open(join({"Network code=\"", xml_escaped(r.network), "\""}));
    x.open(join(
        {"Station code=\"", xml_escaped(r.station_code), "\"", dates(station_span(r, traces))}));
    if (!r.elevation_m) x.comment("Elevation: not stated in the record; 0 stands for it.");
    coordinates(x, r);
    x.open("Site");
    x.element("Name", xml_escaped(r.station_name.empty() ? r.station_code : r.station_name));
    x.close("Site");
    for (const trace& t : traces)
        channel_element(x, r, *t.c);
    x.close("Station");
    x.close("Network");
    x.close("FDSNStationXML");
    return x.out;
}

std::vector<output_file> write_stationxml(const output_request& q) {
    check_code_lengths(q.r, q.p, CODES, FORMAT, TO);
    if (!q.r.latitude || !q.r.longitude)
        refuse_file(q.r.channels.front().source, 0,
                    {"the file states no coordinates of the station, which StationXML requires; "
                     "leave out --to stationxml"});
    std::vector<output_file> files;
    files.push_back({join({q.stem, ".xml"}), bytes_of(document(q.r, q.p))});
    return files;
}

} // namespace

const output_format stationxml_output{TO, write_stationxml, "NAME.xml"};

} // namespace smconvert

// The metadata beside the table: the files, the station, the start and one entry per column,
// each value as the files state it and null where they do not.
#include "metadata.h"

#include "../interval.h"
#include "../join.h"
#include "../scan/time.h"
#include "json.h"
#include "outputs.h"

#include <algorithm>

#include <string>

namespace smconvert {

namespace {

constexpr std::string_view QUANTITY_WORDS[] = {"acceleration", "velocity", "displacement"};

void text_or_null(json_writer& json, const std::string& text) {
    if (text.empty())
        json.null();
    else
        json.string(text);
}

void file_list(json_writer& json, const std::vector<source_file>& files) {
    json.key("files");
    json.begin_array();
    for (const source_file& f : files) {
        json.begin_object();
        json.key("name");
        json.string(f.name);
        json.key("format");
        json.string(f.r.format);
        json.end_object();
    }
    json.end_array();
}

void time_or_null(json_writer& json, const std::optional<instant>& t) {
    if (t)
        json.string(iso8601(*t));
    else
        json.null();
}

// The SEED codes the seismological outputs carry; an empty network is none.
void station_codes(json_writer& json, const record& r) {
    json.key("code");
    text_or_null(json, r.station_code);
    json.key("network");
    json.string(r.network);
}

void elevation(json_writer& json, const record& r) {
    json.key("elevation_m");
    json.number(r.elevation_m);
}

void station(json_writer& json, const record& r) {
    json.key("station");
    json.begin_object();
    json.key("number");
    text_or_null(json, r.station_number);
    json.key("name");
    text_or_null(json, r.station_name);
    json.key("latitude");
    json.number(r.latitude);
    json.key("longitude");
    json.number(r.longitude);
    station_codes(json, r);
    elevation(json, r);
    json.end_object();
}

void start_time_utc(json_writer& json, const record& r) {
    json.key("start_time_utc");
    time_or_null(json, r.start_utc);
}

// The event's facts where the file states them; `event` keeps the file's own text.
void earthquake(json_writer& json, const event_facts& quake) {
    json.key("earthquake");
    json.begin_object();
    json.key("origin_time_utc");
    time_or_null(json, quake.origin_utc);
    json.key("latitude");
    json.number(quake.latitude);
    json.key("longitude");
    json.number(quake.longitude);
    json.key("depth_km");
    json.number(quake.depth_km);
    json.key("magnitude");
    json.number(quake.magnitude);
    json.end_object();
}

void output_list(json_writer& json, const std::vector<written_output>& outputs) {
    json.key("outputs");
    json.begin_array();
    for (const written_output& o : outputs) {
        json.begin_object();
        json.key("name");
        json.string(o.name);
        json.key("format");
        json.string(o.format);
        json.key("bytes");
        json.number(o.bytes);
        json.key("sha256");
        json.string(o.sha256);
        json.end_object();
    }
    json.end_array();
}

// The peak as the header states it, in the column's units.
void peak(json_writer& json, const column& c) {
    std::optional<double> value = c.data->peak_value;
    const std::optional<double> time = c.data->peak_time_s;
    if (value) value = c.convert(*value);
    json.key("peak");
    json.begin_object();
    json.key("value");
    json.number(value);
    json.key("time_s");
    json.number(time);
    json.end_object();
}

// The counts' factor, where the file holds counts: a count times numerator / denominator is the
// value in `units`.
void scale_factor(json_writer& json, const series& s) {
    json.key("scale_factor");
    if (!s.scale) return json.null();
    json.begin_object();
    json.key("numerator");
    json.number(static_cast<std::uint64_t>(s.scale->numerator));
    json.key("denominator");
    json.number(static_cast<std::uint64_t>(s.scale->denominator));
    json.key("units");
    json.string(s.scale->units);
    json.end_object();
}

// The mean of the values, in the column's units, where the header's peak is of the values less
// it.
void mean(json_writer& json, const column& c) {
    json.key("mean");
    json.number(c.data->mean ? std::optional(c.convert(*c.data->mean)) : std::nullopt);
}

void filter_band(json_writer& json, const channel& ch) {
    json.key("filter_band_hz");
    if (!ch.filter_low_hz && !ch.filter_high_hz) return json.null();
    json.begin_array();
    json.number(ch.filter_low_hz);
    json.number(ch.filter_high_hz);
    json.end_array();
}

// Ten to the power, as its exact decimal text: "0.01", "1000".
std::string power_of_ten(int power) {
    return power < 0 ? join({"0.", std::string(static_cast<std::size_t>(-power - 1), '0'), "1"})
                     : join({"1", std::string(static_cast<std::size_t>(power), '0')});
}

// How the column's values came from the file's: null where they are as read; else the file's
// units, the factor and how it was applied ("decimal point moved" to the file's digits, or one
// multiplication or division, correctly rounded).
void conversion_entry(json_writer& json, const column& c) {
    json.key("conversion");
    const conversion& how = c.convert;
    if (how.op == conversion::none) return json.null();
    json.begin_object();
    json.key("from_units");
    json.string(c.data->units);
    json.key("factor");
    if (how.op == conversion::move_point)
        json.number_text(power_of_ten(how.places));
    else
        json.number(how.factor);
    json.key("how");
    json.string(how.op == conversion::move_point ? "decimal point moved"
                : how.op == conversion::multiply ? "multiplied"
                                                 : "divided");
    json.end_object();
}

// No location is "", as SEED has it.
void channel_codes(json_writer& json, const channel& ch) {
    json.key("location");
    json.string(ch.location);
    json.key("channel_code");
    text_or_null(json, ch.channel_code);
}

// Null where the channel starts with the record.
void channel_start(json_writer& json, const channel& ch) {
    json.key("start_time_utc");
    time_or_null(json, ch.start_utc);
}

void instrument(json_writer& json, const channel& ch) {
    json.key("instrument");
    json.begin_object();
    json.key("period_s");
    json.number(ch.sensor.period_s);
    json.key("damping");
    json.number(ch.sensor.damping);
    json.key("sensitivity");
    json.number(ch.sensor.sensitivity);
    json.key("sensitivity_units");
    text_or_null(json, ch.sensor.sensitivity_units);
    json.end_object();
}

void channel_entry(json_writer& json, const column& c) {
    const channel& ch = *c.ch;
    json.begin_object();
    json.key("column");
    json.string(c.name);
    json.key("file");
    json.string(ch.source);
    json.key("label");
    text_or_null(json, ch.label);
    json.key("number");
    if (ch.number > 0)
        json.number(static_cast<std::uint64_t>(ch.number));
    else
        json.null();
    channel_codes(json, ch);
    json.key("orientation");
    json.string(ch.orientation);
    json.key("azimuth_deg");
    json.number(ch.azimuth_deg);
    json.key("quantity");
    json.string(QUANTITY_WORDS[static_cast<std::size_t>(c.data->what)]);
    json.key("units");
    json.string(c.units);
    conversion_entry(json, c);
    json.key("interval_s");
    if (c.data->times.empty())
        json.number_text(interval_text(c.data->step));
    else
        json.null();
    json.key("points");
    json.number(static_cast<std::uint64_t>(c.data->values.size()));
    peak(json, c);
    mean(json, c);
    scale_factor(json, *c.data);
    filter_band(json, ch);
    channel_start(json, ch);
    instrument(json, ch);
    json.end_object();
}

// The CSV table's size and digest, as its entry of `outputs` has them; null where the run writes
// no table.
void table_digest(json_writer& json, const std::vector<written_output>& outputs) {
    json.key("table");
    const auto table = std::find_if(outputs.begin(), outputs.end(), [](const written_output& o) {
        return o.format == csv_output.name;
    });
    if (table == outputs.end()) return json.null();
    json.begin_object();
    json.key("bytes");
    json.number(table->bytes);
    json.key("sha256");
    json.string(table->sha256);
    json.end_object();
}

void warning_lines(json_writer& json, const std::vector<std::string>& warnings) {
    json.key("warnings");
    json.begin_array();
    for (const std::string& line : warnings)
        json.string(line);
    json.end_array();
}

} // namespace

std::string metadata_json(const std::vector<source_file>& files, const record& r, const plan& t,
                          const std::vector<written_output>& outputs,
                          const std::vector<std::string>& warnings) {
    json_writer json;
    json.begin_object();
    file_list(json, files);
    station(json, r);
    json.key("event");
    text_or_null(json, r.event);
    json.key("start_time");
    text_or_null(json, r.start_time);
    start_time_utc(json, r);
    earthquake(json, r.quake);
    json.key("interval_s");
    if (t.own_times)
        json.null();
    else
        json.number_text(interval_text(t.step));
    json.key("rows");
    json.number(static_cast<std::uint64_t>(t.rows));
    json.key("channels");
    json.begin_array();
    for (const column& c : t.columns)
        channel_entry(json, c);
    json.end_array();
    output_list(json, outputs);
    table_digest(json, outputs);
    warning_lines(json, warnings);
    json.end_object();
    return json.text();
}

} // namespace smconvert

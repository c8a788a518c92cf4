// PEER ground-motion database files (NAME.chanN.AT2, and .VT2 and .DT2 for the velocity and
// displacement the table holds), as the database writes them for time-history analysis: four
// header lines, then the values in g (cm/s, cm) five to a line in E15.7 fields.
#include "at2.h"

#include "../interval.h"
#include "../join.h"
#include "../scan/text.h"
#include "outputs.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

namespace smconvert {

namespace {

constexpr std::string_view TITLE = "PEER NGA STRONG MOTION DATABASE RECORD";
constexpr std::size_t VALUES_PER_LINE = 5;
constexpr std::size_t FIELD_WIDTH = 15;
constexpr std::size_t LINE_WIDTH = VALUES_PER_LINE * FIELD_WIDTH;
constexpr int SIGNIFICANT_DIGITS = 7;
constexpr int LARGEST_TWO_DIGIT_EXPONENT = 99;
constexpr int INTERVAL_DECIMALS = 4; // ".0050", as the database writes it
constexpr std::string_view NOT_FINITE = " is beyond the range of a double, which a PEER file's "
                                        "E15.7 field cannot write; leave out --to at2";

// Each quantity's file: its suffix, the words of its third line and the units it holds.
struct peer_kind {
    std::string_view suffix, series_line, units;
};
constexpr peer_kind KINDS[] = {
    {".AT2", "ACCELERATION TIME SERIES IN UNITS OF G", "g"},
    {".VT2", "VELOCITY TIME SERIES IN UNITS OF CM/S", "cm/s"},
    {".DT2", "DISPLACEMENT TIME SERIES IN UNITS OF CM", "cm"},
};

// The series' values in the file's units: as they are, or converted by one operation.
conversion to_peer_units(const column& c, const peer_kind& kind) {
    const series& s = *c.data;
    if (s.units == kind.units) return {};
    if (s.units == "counts")
        refuse_file(c.ch->source, 0,
                    {"the values of ", c.name,
                     " are counts, which a PEER file cannot hold (it holds g, cm/s and "
                     "cm); leave out --to at2"});
    const std::optional<conversion> how = conversion_between(s.units, kind.units);
    if (!how)
        refuse_file(c.ch->source, 0,
                    {"the values of ", c.name, " are in ", s.units,
                     ", which smconvert does not convert to the ", kind.units,
                     " of a PEER file; leave out --to at2"});
    return *how;
}

// "   .0050" and "  1.0000": the interval with at least four decimals and no zero before the
// point, as the database writes DT.
std::string interval_field(const interval& step) {
    std::string text = interval_text(step);
    if (text.starts_with("0.")) text.erase(0, 1);
    const std::size_t point = text.find('.');
    if (point == std::string::npos) text += '.';
    const std::size_t decimals = text.size() - text.find('.') - 1;
    if (decimals < static_cast<std::size_t>(INTERVAL_DECIMALS))
        text.append(static_cast<std::size_t>(INTERVAL_DECIMALS) - decimals, '0');
    return text;
}

std::string padded(std::string line) {
    if (line.size() < LINE_WIDTH) line.append(LINE_WIDTH - line.size(), ' ');
    return line;
}

// "02/13/2012": the event's date, else the record's start, in UTC; empty where neither is known.
std::string date_of(const record& r, const channel& ch) {
    const std::optional<instant>& t = r.quake.origin_utc ? r.quake.origin_utc
                                      : ch.start_utc     ? ch.start_utc
                                                         : r.start_utc;
    if (!t) return "";
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", t->month, t->day, t->year);
    return text;
}

std::string without_commas(std::string_view text) {
    std::string out;
    for (const char c : text)
        if (c != ',') out += c;
    return std::string(trim(out));
}

// The component as PEER files name it: the azimuth in degrees, UP or DOWN, else the channel's
// orientation word.
std::string component_of(const channel& ch) {
    if (ch.azimuth_deg && *ch.azimuth_deg == static_cast<int>(*ch.azimuth_deg))
        return std::to_string(static_cast<int>(*ch.azimuth_deg));
    std::string word = ch.orientation;
    for (char& c : word)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word;
}

// "Mon Feb 13 2012 13:06:45.0 PST, 02/13/2012, Willow Creek, 360": the event, its date, the
// station and the component, separated by commas, which the fields themselves then cannot hold.
std::string event_line(const record& r, const channel& ch) {
    const std::string date = date_of(r, ch);
    const std::string station = !r.station_name.empty() ? r.station_name : r.station_code;
    return join({without_commas(r.event), ", ", date, date.empty() ? "" : ", ",
                 without_commas(station), ", ", component_of(ch)});
}

std::string file_text(const record& r, const column& c, const peer_kind& kind) {
    const conversion how = to_peer_units(c, kind);
    const std::vector<double>& values = c.data->values;
    char count[64];
    std::snprintf(count, sizeof count, "NPTS=%7zu, DT=%8s SEC,", values.size(),
                  interval_field(c.data->step).c_str());
    std::string text = join(
        {TITLE, "\n", event_line(r, *c.ch), "\n", kind.series_line, "\n", padded(count), "\n"});
    text.reserve(text.size() + (values.size() / VALUES_PER_LINE + 1) * (LINE_WIDTH + 1));
    std::string line;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double value = how(values[i]);
        if (!std::isfinite(value))
            refuse_file(c.ch->source, 0,
                        {"value ", std::to_string(i + 1), " of ", c.name, NOT_FINITE});
        line += e15_7(value);
        if ((i + 1) % VALUES_PER_LINE == 0 || i + 1 == values.size()) {
            text.append(padded(line)).push_back('\n');
            line.clear();
        }
    }
    return text;
}

const peer_kind& kind_of(quantity q) {
    return KINDS[static_cast<std::size_t>(q)];
}

std::vector<output_file> write_at2(const output_request& q) {
    check_equally_spaced(q.p, "a PEER file", "at2");
    std::vector<output_file> files;
    for (const column& c : q.p.columns) {
        const peer_kind& kind = kind_of(c.data->what);
        files.push_back(
            {join({q.stem, ".chan", std::to_string(trace_number(q.p, c.ch)), kind.suffix}),
             bytes_of(file_text(q.r, c, kind))});
    }
    return files;
}

} // namespace

std::string e15_7(double value) {
    if (value == 0) return "   .0000000E+00";
    // d.dddddde+X, correctly rounded by the C library, is .ddddddd times ten to X+1.
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.*e", SIGNIFICANT_DIGITS - 1, value);
    const std::string_view text = digits;
    const bool negative = text.front() == '-';
    const std::string_view mantissa = text.substr(negative ? 1 : 0);
    const int exponent = std::stoi(std::string(mantissa.substr(mantissa.find('e') + 1))) + 1;
    const std::string fraction =
        join({mantissa.substr(0, 1), mantissa.substr(2, SIGNIFICANT_DIGITS - 1)});
    // Past two digits the exponent takes the E's column, as Fortran writes it.
    char field[32];
    const int magnitude = exponent < 0 ? -exponent : exponent;
    std::snprintf(field, sizeof field, "%s.%s%s%c%0*d", negative ? "-" : "", fraction.c_str(),
                  magnitude > LARGEST_TWO_DIGIT_EXPONENT ? "" : "E", exponent < 0 ? '-' : '+',
                  magnitude > LARGEST_TWO_DIGIT_EXPONENT ? 3 : 2, magnitude);
    std::string out(field);
    return std::string(FIELD_WIDTH - out.size(), ' ') + out;
}

const output_format at2_output{"at2", write_at2, "NAME.chanN.AT2, .VT2, .DT2"};

} // namespace smconvert

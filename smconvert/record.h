// A published record as every reader hands it on: its channels, each with the series the file
// holds, and what the file states about the station, the event, the instruments and the start.
// Each reader (one file a format, under formats/) turns a file's bytes into a `record` or
// refuses it with a `refusal`; every output is written from a `record` and the plan of its
// columns alone, whatever format it came from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace smconvert {

enum class quantity { acceleration, velocity, displacement };

// The interval between samples as the decimal the file states, never a binary fraction:
// `units` times ten to the minus `decimals` seconds (".0050" is 50 and 4; "200 pts/sec" is 5
// and 3). Row k's time is k times this, in integer arithmetic.
struct interval {
    std::uint64_t units = 0;
    int decimals = 0;
};

// An instant in UTC to the fraction of a second the file states, kept exact: `fraction` is
// the digits after the point, `fraction_digits` of them ("45.0" is 45, 0 and 1).
struct instant {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::uint64_t fraction = 0;
    int fraction_digits = 0;
};

// The factor of a recorder's integer counts: a count times `numerator` over `denominator` is
// the quantity in `units` (K-NET's "3920(gal)/6182761" is 3920, 6182761 and "cm/s2").
struct count_scale {
    std::uint32_t numerator = 1, denominator = 1;
    std::string units;
};
// A value as its field writes it, where a fast step of the real field read it: `digits` (at
// most 15 of them, and at most 15 before the point) times ten to the minus `decimals` (-22 to
// 22), so that its shortest text is those digits. Eight bytes beside each value's double.
struct written_value {
    std::uint64_t digits : 55;
    std::uint64_t negative : 1;
    std::int64_t decimals : 8;
};
static_assert(sizeof(written_value) == 8);

// One quantity of one channel: the values in the file's order, and where they start.
struct series {
    quantity what = quantity::acceleration;
    std::string units; // "g", "cm/s2", "cm/s", "cm"
    interval step;     // zero units where the file gives each value its own time
    std::vector<double> values;
    std::vector<written_value> written; // each value as its field writes it, where the fast
                                        // steps read every one of them; else empty
    std::vector<double> times;  // the file's own time of each value, where it holds time and
                                // value pairs that are not k times one interval; else empty
    std::size_t first_line = 0; // the line of the announcement, counted from 1
    std::optional<double> peak_value, peak_time_s; // as the header states them
    std::optional<count_scale> scale; // where the file holds counts: the values are the counts
                                      // scaled by it, or the counts themselves ("counts")
    std::optional<double> mean;       // of the values, where the header's peak is of the values
                                      // less their mean (a recorder's offset kept in the data)
};

// The sensor as the file states it.
struct instrument {
    std::optional<double> period_s, damping, sensitivity;
    std::string sensitivity_units; // as the file writes them: "v/g"
};

struct channel {
    int number = 0;                    // the channel's number in the file; 0 where it states none
    std::string label;                 // as the file writes it: "Chan  1: 360 Deg", "ChanBNZ"
    std::string orientation;           // a plain token: "360deg", "up", "down", "h1", "unknown"
    std::optional<double> azimuth_deg; // a horizontal whose azimuth is stated
    bool vertical = false;
    std::string location, channel_code; // the SEED codes, where the file names them
    std::optional<instant> start_utc;   // its own start, where it is not the record's
    instrument sensor;
    std::vector<series> data; // the acceleration first, then what else the file holds
    std::optional<double> filter_low_hz, filter_high_hz;
    std::string source; // the file it came from (for a table of several files)
};

// Appends a value, and its digits beside the others' as long as every value has them: `digits`
// null for a value that has none, which leaves the series without any from here on.
inline void append_value(series& s, double value, const written_value* digits) {
    const bool kept_so_far = s.written.size() == s.values.size();
    s.values.push_back(value);
    if (kept_so_far && digits)
        s.written.push_back(*digits);
    else
        s.written.clear();
}

// The channel's series of the quantity; null where it holds none.
inline const series* series_of(const channel& ch, quantity q) {
    for (const series& s : ch.data)
        if (s.what == q) return &s;
    return nullptr;
}

// The earthquake, where the file states it.
struct event_facts {
    std::optional<instant> origin_utc;
    std::optional<double> latitude, longitude, depth_km, magnitude;
};

// What a reader noticed that does not stop the conversion (a stated count the data do not
// hold): the line it concerns (0 for the file as a whole) and the words after "warning: ".
struct reader_warning {
    std::size_t line = 0;
    std::string message;
};

struct record {
    std::string format; // the format's name in the table of formats: "CDMG volume 2"
    std::string station_number, station_name; // empty where not stated
    std::string network, station_code;        // the SEED codes, where the file names them
    std::string site; // where at the station the sensors are, where its files tell records apart
                      // by it ("borehole", "surface"); empty where not stated
    std::optional<double> latitude, longitude, elevation_m;
    std::string start_time;           // as the file writes it; empty where not stated
    std::optional<instant> start_utc; // the same, parsed, with the file's zone converted
    std::string event;                // as the file writes it; empty where not stated
    event_facts quake;
    std::vector<channel> channels;
    std::vector<reader_warning> warnings;
};

// Why a file cannot be converted: the line it concerns (counted from 1; 0 for the file as a
// whole) and what is wrong with what to do, as one line of text without the file's name.
struct refusal {
    std::size_t line = 0;
    std::string message;
};

// What a run asks of the readers. A reader may pass over the data of the quantities not asked
// for without reading them (a CDMG volume-2 file holds velocity and displacement beside each
// acceleration); those series are then not in its record.
struct read_options {
    bool velocity = true;
    bool displacement = true;
    bool counts = false; // integer counts with a scale factor as the counts themselves
};

} // namespace smconvert

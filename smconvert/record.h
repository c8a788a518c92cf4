// A published record as every reader hands it to the table: its channels, each with the
// series the file holds, and what the file states about the station and the start. Each reader
// (one file per format) turns a file's bytes into a `record` or refuses it with a `refusal`; the
// table and the metadata are written from a `record` alone, whatever format it came from.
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

// One quantity of one channel: the values in the file's order, and where they start.
struct series {
    quantity what = quantity::acceleration;
    std::string units; // "g", "cm/s2", "cm/s", "cm"
    interval step;
    std::vector<double> values;
    std::size_t first_line = 0;                    // the line of the announcement, counted from 1
    std::optional<double> peak_value, peak_time_s; // as the header states them
};

struct channel {
    int number = 0;                    // the channel's number in the file; 0 where it states none
    std::string label;                 // as the file writes it: "Chan  1: 360 Deg", "ChanBNZ"
    std::string orientation;           // a plain token: "360deg", "up", "down", "h1", "unknown"
    std::optional<double> azimuth_deg; // a horizontal whose azimuth is stated
    bool vertical = false;
    std::vector<series> data; // the acceleration first, then what else the file holds
    std::optional<double> peak_value, peak_time_s; // as the header states them
    std::optional<double> filter_low_hz, filter_high_hz;
    std::string source; // the file it came from (for a table of several files)
};

struct record {
    std::string format; // "CDMG volume 2", "CDMG volume 1", "PEER NGA", "COSMOS v01.20"
    std::string station_number, station_name; // empty where not stated
    std::optional<double> latitude, longitude;
    std::string start_time; // as the file writes it; empty where not stated
    std::string event;      // as the file writes it; empty where not stated
    std::vector<channel> channels;
};

// Why a file cannot be converted: the line it concerns (counted from 1; 0 for the file as a
// whole) and what is wrong with what to do, as one line of text without the file's name.
struct refusal {
    std::size_t line = 0;
    std::string message;
};

// The quantities a table takes from a file. A reader may pass over the data of the others
// without reading them (a CDMG volume-2 file holds velocity and displacement beside each
// acceleration); those series are then not in its record.
struct wanted_data {
    bool velocity = true;
    bool displacement = true;
};

// The readers: the bytes of one whole file to its record, or a thrown `refusal`.
record read_cdmg(std::string_view text); // CDMG/CSMIP volume 1 and volume 2, every layout
record read_cdmg(std::string_view text, const wanted_data& wanted);
record read_peer(std::string_view text);   // PEER NGA .AT2 (and .VT2, .DT2)
record read_cosmos(std::string_view text); // COSMOS v01.20 .V1c/.V2c, one or more channels

// Whether a file's first line is the title of a PEER record, the NGA database's or the older
// one's: the line that read_peer takes.
bool is_peer_title(std::string_view first_line);
// Whether a line starts a COSMOS data set, of any version: read_cosmos names a version it does
// not read.
bool starts_cosmos_data_set(std::string_view line);

// The reader the bytes ask for, by content, not by name; a refusal when none takes them.
record read_record(std::string_view text);
record read_record(std::string_view text, const wanted_data& wanted);

} // namespace smconvert

// The table of the outputs a run can write (--to): for each its name, its writer and the files
// it writes. A writer turns the record and the plan into whole files in memory, or throws a
// file_refusal for what its format cannot hold; the run puts them in place afterwards. Below
// the table, what more than one writer needs.
#pragma once

#include "../bytes.h"
#include "../plan.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace smconvert {

struct output_file {
    std::string name;
    byte_buffer bytes;
};

// What every writer is given.
struct output_request {
    const record& r;
    const plan& p;
    std::string table; // -o TABLE, or its default
    std::string stem;  // TABLE less its .csv suffix: the other outputs' names start with it
    bool header = true;
};

struct output_format {
    std::string_view name; // as --to takes it and the metadata's outputs name it
    std::vector<output_file> (*write)(const output_request& request);
    std::string_view names; // the files it writes, as --help names them: "NAME.mseed"
};

// One line an output, each defined in outputs/NAME.cpp beside its writer.
extern const output_format csv_output;
extern const output_format mseed_output;
extern const output_format sac_output;
extern const output_format at2_output;
extern const output_format stationxml_output;

std::span<const output_format* const> output_formats();
// The output --to names; null for a name that is none.
const output_format* output_named(std::string_view name);

// The bytes of a text, for the writers that make their files as text.
byte_buffer bytes_of(std::string_view text);

// A channel as the formats of one time series a channel write it: its first column of the
// table (the acceleration, where it has one) and that column's number, from 1 after the time
// (the N of NAME.chanN.sac).
struct trace {
    const column* c = nullptr;
    std::size_t number = 0;
};
std::vector<trace> traces_of(const plan& p);
// The number of the channel's trace.
std::size_t trace_number(const plan& p, const channel* ch);

// Refuses values with times of their own: `format` ("miniSEED") holds equally spaced samples
// only, and `to` ("mseed") is the word of --to.
void check_equally_spaced(const plan& p, std::string_view format, std::string_view to);

// The instant of the channel's first sample in microseconds since 1970; refused where neither
// the channel nor the record has a start (--start gives one), since the format's readers would
// take a missing start for 1970-01-01.
std::int64_t start_microseconds(const record& r, const channel& ch, std::string_view format);

// Sample k's time after the first, in microseconds (rounded, where the interval has more than
// six decimals); refused where it does not fit in 64 bits.
std::int64_t offset_microseconds(const column& c, std::size_t k);

// The interval in seconds, the nearest double.
double interval_seconds(const interval& step);

} // namespace smconvert

// The SEED codes of a record (network, station, location, channel): as the file names them, as
// the command line gives them, and a channel code from the SEED conventions where the file
// names none. The metadata and the seismological outputs all carry these.
#pragma once

#include "../plan.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace smconvert {

struct seed_codes_given {
    std::optional<std::string> network, station, location; // --network, --station, --location
};

// Sets the record's codes: the network and location given or the file's ("--" is no location),
// the station given, the file's code or else its station number, and each channel's code the
// file's or else the band of its rate, N for an accelerometer and its orientation (Z; N and E
// for horizontals within 5 degrees of north and east; else 1, 2, ... in the table's order).
void assign_seed_codes(record& r, const plan& p, const seed_codes_given& given);

// The most characters each code may have in a format.
struct code_limits {
    std::size_t network, station, location, channel;
};

// Refuses a code longer than `format` holds (naming the code, its length and the option that
// sets it) and a record without a station code; `to` is the word of --to.
void check_code_lengths(const record& r, const plan& p, const code_limits& limits,
                        std::string_view format, std::string_view to);

// Refuses two traces of the same codes, which the format's readers would take for one.
void check_distinct_codes(const record& r, const plan& p, std::string_view format);

// "AK.BMR..BNZ": the trace's codes as the seismological tools join them.
std::string trace_id(const record& r, const channel& ch);

} // namespace smconvert

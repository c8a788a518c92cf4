// The stages after the readers: the files' records combined into one, and the plan of its
// columns (their order, names and units), from which every output is written.
#pragma once

#include "conversion.h"
#include "join.h"
#include "record.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace smconvert {

// One file as its reader gave it.
struct source_file {
    std::string name;
    record r;
};

// A refusal that concerns one of several files.
struct file_refusal {
    std::string file;
    refusal why;
};

// Throws the refusal of `file` about its line `line` (0 for the file as a whole).
[[noreturn]] inline void refuse_file(const std::string& file, std::size_t line,
                                     std::initializer_list<std::string_view> message) {
    throw file_refusal{file, {line, join(message)}};
}

struct plan_options {
    bool velocity = false;
    bool displacement = false;
    // "g", "cm/s2" or "m/s2", the system of every column's units (units_of_system); empty: each
    // quantity in the units of its first series
    std::string acceleration_units;
};

struct column {
    std::string name; // "chan1_360deg_accel_cm_s2"
    const channel* ch = nullptr;
    const series* data = nullptr;
    std::string units; // of the values written: "g", "cm/s2", "m/s2", "cm/s", "cm"
    conversion convert;
};

struct plan {
    interval step;               // of every column, unless `own_times`
    bool own_times = false;      // a column's values have times of their own: no common time
    std::vector<column> columns; // column
    std::size_t rows = 0;
};

// The channels of all files as one record, each channel naming its file: the intervals must
// agree, and the files must be of one record (the same station and start, where both state
// them) unless `force`. A channel of velocity or displacement only (a PEER .VT2 or .DT2) joins
// the channel of the same orientation that lacks it. Throws a file_refusal.
record combine(std::vector<source_file>& files, bool force);

// The columns in their order, named; throws a file_refusal for data that the options ask for
// and the files do not hold.
plan plan_columns(const record& r, const plan_options& options);

// One warning line (without the program's name) per column shorter than the others.
struct warning {
    std::string file;
    std::string text;
};
std::vector<warning> short_column_warnings(const plan& t);
// One warning line per quantity and unit whose columns were converted to the units of the
// quantity's first series, so that the table holds one unit a quantity; none when the options
// name the units.
std::vector<warning> mixed_units_warnings(const plan& t, const plan_options& options);

} // namespace smconvert

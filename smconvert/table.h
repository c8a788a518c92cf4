// The table of one or more published files: which columns it holds and in what order, their
// names, the rows of text, the warnings about short channels and the metadata beside it.
#pragma once

#include "bytes.h"
#include "record.h"

#include <cstddef>
#include <string>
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

struct table_options {
    bool header = true;
    bool velocity = false;
    bool displacement = false;
    std::string acceleration_units; // "g", "cm/s2" or "m/s2"; empty: as the files state them
};

// How a column's values are turned into the asked units: one multiplication or one division by
// a decimal constant, so that each value is the correctly rounded result of one operation.
struct conversion {
    enum { none, multiply, divide } op = none;
    double factor = 1.0;

    double operator()(double v) const {
        return op == multiply ? v * factor : op == divide ? v / factor : v;
    }
};

struct column {
    std::string name; // "chan1_360deg_accel_cm_s2"
    const channel* ch = nullptr;
    const series* data = nullptr;
    std::string units; // of the values written: "g", "cm/s2", "m/s2", "cm/s", "cm"
    conversion convert;
};

struct table {
    interval step;
    std::vector<column> columns;
    std::size_t rows = 0;
};

// The channels of all files as one record, each channel naming its file: the intervals must
// agree, and the files must be of one record unless `force`. A channel of velocity or
// displacement only (a PEER .VT2 or .DT2) joins the channel of the same orientation that lacks
// it. Throws a file_refusal.
record combine(std::vector<source_file>& files, bool force);

// The columns of the table in their order, named; throws a file_refusal for data that the
// options ask for and the files do not hold.
table plan_table(const record& r, const table_options& options);

// The whole table as text: the header row unless left out, then one row per point.
byte_buffer table_text(const table& t, bool header);

// One warning line (without the program's name) per column shorter than the table.
struct warning {
    std::string file;
    std::string text;
};
std::vector<warning> short_column_warnings(const table& t);

// The metadata of the table, as JSON.
std::string metadata_json(const std::vector<source_file>& files, const record& r, const table& t);

} // namespace smconvert

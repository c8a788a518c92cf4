// The conversion: one three-component record into one comma-separated table.
#pragma once

#include <cstdint>

inline constexpr std::int32_t CAPACITY = 33000; // samples per component
inline constexpr std::int32_t NAME_LEN = 80;

// The run: the conversion over sample arrays of its own, then the stop.
void MAIN__();

// The conversion from the banner to the table, over three sample arrays of CAPACITY values
// that are all zero at the start; the table's row count.
std::int32_t convert_record(float* x, float* y, float* z);

// Sample positions are 32-bit: record i (from 0) fills positions up to 8 * i + 8, so a
// component holds at most this many data records.
inline constexpr std::int32_t MAX_RECORDS = (INT32_MAX - 7) / 8;

// What a component pass gives: the sample count, and the highest position that holds a sample:
// the highest position stored, less the last record stored when it holds only zeros.
struct component_counts {
    std::int32_t nt;
    std::int32_t last; // at most CAPACITY; 0 when nothing was stored
};

// One component pass over the file named by the 80-character `name` into `a`.
component_counts read_component(char* name, float* a);

// What the data loop leaves.
struct data_counts {
    std::int32_t i;    // data records counted
    std::int32_t in;   // position at which the record that ended the loop began
    std::int32_t last; // as in component_counts
    bool lost_sample;  // a sample beyond the capacity was not zero
};

// The data records of the file on unit 11 into `a`, the first of them being record `i`.
data_counts read_data_records(float* a, std::int32_t i);

// After the passes: a line on the error stream for the samples of one component that the
// table of nt rows leaves out or lacks.
void warn_unconverted(const char* name, const float* a, std::int32_t last, std::int32_t nt);

// Ends the run with the report of an open of the output file that is refused for `reason`.
[[noreturn]] void refuse_output(char* name, const char* reason);

// The table of nt rows under the 80-character `name`.
void write_table(char* name, std::int32_t nt, float dt, float* x, float* y, float* z);

// One line on the error stream, formatted as by printf.
[[gnu::format(printf, 1, 2)]] void warn(const char* format, ...);

// The length of an 80-character name without its trailing blanks.
int trimmed_length(const char* name);

// One console line is one list-output statement; these put its items.
void put_text(const char* text, std::int32_t len);
void put_int(std::int32_t v);
void put_real(float v);

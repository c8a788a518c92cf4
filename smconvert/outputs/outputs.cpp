/*
 * Keeps the table of output formats, looks them up by name and does the checks and time arithmetic
 * that their writers share. A writer reduces the plan's columns to traces, one a channel, and
 * takes its start and sample times from here as whole microseconds. What a format cannot hold ends
 * in refuse_file instead of a substitute value. Nothing here keeps state between calls.
 */
#include "outputs.h"

#include "../interval.h"
#include "../join.h"
#include "../scan/time.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace smconvert {

namespace {

// The entries are addresses, fixed before any code runs, so the table does not depend on the order
// in which the writers' own constants are initialised. output_named finds only what is listed
// here.
const output_format* const table[] = {
    &csv_output, &mseed_output, &sac_output, &at2_output, &stationxml_output,
};

constexpr int MICROSECOND_DIGITS = 6;
constexpr std::string_view TOO_FAR = " s is too far from the start to write; the interval is "
                                     "wrong: fetch the file again from its archive";

// The result fits in 64 bits up to n = 19.
std::uint64_t power_of_ten(int n) {
    std::uint64_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

} // namespace

std::span<const output_format* const> output_formats() {
    return table;
}

const output_format* output_named(std::string_view name) {
    for (const output_format* f : table)
        if (f->name == name) return f;
    return nullptr;
}

byte_buffer bytes_of(std::string_view text) {
    byte_buffer bytes(text.size());
    char* const p = bytes.room(text.size());
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    bytes.commit(p + text.size());
    return bytes;
}

std::vector<trace> traces_of(const plan& p) {
    std::vector<trace> traces;
    // Columns belong together when they point to the same channel. Three columns of one channel
    // followed by one of another give the traces 1 and 4. The traces point into p.columns, so the
    // plan must outlive them.
    for (std::size_t i = 0; i < p.columns.size(); ++i) {
        const column& c = p.columns[i];
        if (std::none_of(traces.begin(), traces.end(),
                         [&](const trace& t) { return t.c->ch == c.ch; }))
            traces.push_back({&c, i + 1});
    }
    return traces;
}

std::size_t trace_number(const plan& p, const channel* ch) {
    for (std::size_t i = 0; i < p.columns.size(); ++i)
        if (p.columns[i].ch == ch) return i + 1;
    // No column has number 0, so it marks a channel outside the table; assign_seed_codes sorts
    // such channels first.
    return 0;
}

void check_equally_spaced(const plan& p, std::string_view format, std::string_view to) {
    for (const column& c : p.columns)
        if (!c.data->times.empty())
            refuse_file(c.ch->source, 0,
                        {"the values of ", c.name,
                         " have times of their own, not equally spaced, and ", format,
                         " holds equally spaced samples only; leave out --to ", to,
                         " (the table, --to csv, holds them)"});
}

std::int64_t start_microseconds(const record& r, const channel& ch, std::string_view format) {
    const std::optional<instant>& start = ch.start_utc ? ch.start_utc : r.start_utc;
    if (!start)
        refuse_file(ch.source, 0,
                    {"the file states no start time, which ", format,
                     " needs (its readers would take 1970-01-01); give it with --start "
                     "TIME in UTC, such as --start 2012-02-13T21:06:45Z"});
    return microseconds_since_epoch(*start);
}

std::int64_t offset_microseconds(const column& c, std::size_t k) {
    const interval step = normalized(c.data->step);
    std::uint64_t units = 0;
    // The whole product is formed before any rounding, so the error of one interval is not
    // multiplied by k. A product that overflows is stored wrapped, but the flag leads to the
    // refusal below.
    bool overflow = __builtin_mul_overflow(static_cast<std::uint64_t>(k), step.units, &units);
    if (step.decimals <= MICROSECOND_DIGITS) {
        overflow = overflow || __builtin_mul_overflow(
                                   units, power_of_ten(MICROSECOND_DIGITS - step.decimals), &units);
    } else {
        const std::uint64_t scale = power_of_ten(step.decimals - MICROSECOND_DIGITS);
        // Halves round up, without an addition before the division that could overflow. For 390625
        // units of 8 decimals the scale is 100: k = 1 gives 3906, and k = 2 gives 781250, so 7812
        // and a remainder of 50, which makes 7813.
        units = units / scale + (units % scale >= scale - scale / 2);
    }
    if (overflow || units > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        refuse_file(c.ch->source, 0,
                    {"the time of point ", std::to_string(k + 1), " at an interval of ",
                     interval_text(c.data->step), TOO_FAR});
    return static_cast<std::int64_t>(units);
}

double interval_seconds(const interval& step) {
    const std::string text = interval_text(step);
    double seconds = 0;
    std::from_chars(text.data(), text.data() + text.size(), seconds);
    return seconds;
}

} // namespace smconvert

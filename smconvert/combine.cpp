// The files of a run as one record: the intervals agree, the files are of one record, and
// the velocity or displacement of a PEER record joins its acceleration.
#include "plan.h"

#include "interval.h"
#include "join.h"
#include "scan/time.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace smconvert {

namespace {

constexpr std::string_view SEPARATE_INTERVALS =
    "; a table holds one interval: convert the files into separate tables";
constexpr std::string_view SEPARATE_RECORDS =
    "; convert the files into separate tables, or give --force to put them into one";

// The first series of equally spaced values, and its file; none where every series has times
// of its own.
struct first_step {
    const source_file* file = nullptr;
    interval step;
};

first_step first_equally_spaced(const std::vector<source_file>& files) {
    for (const source_file& f : files)
        for (const channel& ch : f.r.channels)
            for (const series& s : ch.data)
                if (s.times.empty()) return {&f, s.step};
    return {};
}

void check_interval(const source_file& f, const series& s, const first_step& first) {
    if (!first.file || !s.times.empty() || same_interval(s.step, first.step)) return;
    const interval& step = first.step;
    refuse_file(f.name, s.first_line,
                {"the interval ", interval_text(s.step), " s differs from the ",
                 interval_text(step), " s of ", first.file->name, SEPARATE_INTERVALS});
}

// A fact that two files state differently: they are of different records.
void check_same_fact(const source_file& f, const source_file& first, std::string_view what,
                     const std::string& a, const std::string& b) {
    if (a.empty() || b.empty() || a == b) return;
    refuse_file(f.name, 0,
                {"the file is of another record than ", first.name, " (", what, " \"", a,
                 "\", not \"", b, "\")", SEPARATE_RECORDS});
}

// Files of one record: the same station and the same start, where both files state them.
void check_same_record(const source_file& f, const source_file& first) {
    const auto differ = [](const std::string& a, const std::string& b) {
        return !a.empty() && !b.empty() && a != b;
    };
    const record &r = f.r, &q = first.r;
    if (differ(r.station_number, q.station_number))
        refuse_file(f.name, 0,
                    {"the file is of another record than ", first.name, " (station \"",
                     r.station_number, "\", not \"", q.station_number, "\")", SEPARATE_RECORDS});
    if (differ(r.station_name, q.station_name))
        refuse_file(f.name, 0,
                    {"the file is of another record than ", first.name, " (station \"",
                     r.station_name, "\", not \"", q.station_name, "\")", SEPARATE_RECORDS});
    check_same_fact(f, first, "network", r.network, q.network);
    check_same_fact(f, first, "station", r.station_code, q.station_code);
    check_same_fact(f, first, "site", r.site, q.site);
    if (r.start_utc && q.start_utc) {
        if (!same_instant(*r.start_utc, *q.start_utc))
            refuse_file(f.name, 0,
                        {"the file is of another record than ", first.name, " (start ",
                         iso8601(*r.start_utc), ", not ", iso8601(*q.start_utc), ")",
                         SEPARATE_RECORDS});
    } else if (differ(r.start_time, q.start_time)) {
        refuse_file(f.name, 0,
                    {"the file is of another record than ", first.name, " (start time \"",
                     r.start_time, "\", not \"", q.start_time, "\")", SEPARATE_RECORDS});
    }
}

} // namespace

record combine(std::vector<source_file>& files, bool force) {
    source_file& first = files.front();
    // The first file's facts, without its channels, which are moved in below.
    std::vector<channel> first_channels = std::move(first.r.channels);
    record merged = first.r;
    first.r.channels = std::move(first_channels);
    const first_step step = first_equally_spaced(files);
    for (source_file& f : files) {
        // A file of another start, taken with --force: its channels keep their own.
        const bool own_start = f.r.start_utc && (!merged.start_utc ||
                                                 !same_instant(*f.r.start_utc, *merged.start_utc));
        for (channel& ch : f.r.channels) {
            ch.source = f.name;
            if (own_start && !ch.start_utc) ch.start_utc = f.r.start_utc;
            for (const series& s : ch.data)
                check_interval(f, s, step);
        }
        if (&f != &first && !force) check_same_record(f, first);
    }
    for (source_file& f : files) {
        for (channel& ch : f.r.channels) {
            // Velocity or displacement only: the same channel as one of acceleration given
            // beside it, where there is one that lacks this quantity.
            if (!ch.data.empty() && !series_of(ch, quantity::acceleration)) {
                const series& s = ch.data.front();
                const auto same = std::find_if(
                    merged.channels.begin(), merged.channels.end(), [&](const channel& other) {
                        return other.orientation == ch.orientation &&
                               other.azimuth_deg == ch.azimuth_deg &&
                               series_of(other, quantity::acceleration) &&
                               !series_of(other, s.what);
                    });
                if (same != merged.channels.end()) {
                    std::move(ch.data.begin(), ch.data.end(), std::back_inserter(same->data));
                    continue;
                }
            }
            merged.channels.push_back(std::move(ch));
        }
        f.r.channels.clear();
    }
    return merged;
}

} // namespace smconvert

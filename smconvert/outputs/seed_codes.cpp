/*
 * Completes the network, station, location and channel codes of a record and checks them against
 * what an output format can hold. assign_seed_codes changes the record in place and has to run
 * before the checks and the writers, which only read the codes. The plan supplies the order in
 * which channels are numbered and the traces to check. A code that does not fit is refused, not
 * shortened.
 */
#include "seed_codes.h"

#include "../join.h"
#include "outputs.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace smconvert {

namespace {

constexpr double NEAR_DEGREES = 5.0;
constexpr char ACCELEROMETER = 'N';

// The band code by the rate: the smallest interval of each band, from the finest.
struct band {
    double from_interval_s;
    char code;
};
// Must stay in ascending order, because band_code keeps the last entry that the interval exceeds.
// The comparison is strict: 0.005 s gives H, but exactly 0.004 s still gives C.
constexpr band BANDS[] = {{0.0, 'F'}, {0.001, 'C'}, {0.004, 'H'}, {0.0125, 'B'}, {0.1, 'M'}};

char band_code(const interval& step) {
    const double seconds = interval_seconds(step);
    char code = BANDS[0].code;
    for (const band& b : BANDS)
        if (seconds > b.from_interval_s) code = b.code;
    return code;
}

bool near(double azimuth, double direction) {
    // fmod keeps the sign of its first argument, so a negative difference is brought into 0 to
    // 360. North then matches from both sides: 3 passes the first test and 357 the second.
    double a = std::fmod(azimuth - direction, 360.0);
    if (a < 0) a += 360.0;
    return a <= NEAR_DEGREES || a >= 360.0 - NEAR_DEGREES;
}

// Z, N or E where the orientation is one of these; 0 where the channel is numbered.
char orientation_code(const channel& ch) {
    // Only north and east themselves count, not their opposites: an azimuth of 180 is numbered.
    if (ch.vertical) return 'Z';
    if (ch.azimuth_deg && near(*ch.azimuth_deg, 0.0)) return 'N';
    if (ch.azimuth_deg && near(*ch.azimuth_deg, 90.0)) return 'E';
    return 0;
}

void check_length(const std::string& file, std::string_view what, const std::string& code,
                  std::size_t limit, std::string_view format, std::string_view option) {
    if (code.size() <= limit) return;
    refuse_file(file, 0,
                {"the ", what, " code \"", code, "\" has ", std::to_string(code.size()),
                 " characters, more than the ", std::to_string(limit), " that ", format,
                 " holds; give a shorter one with ", option});
}

} // namespace

void assign_seed_codes(record& r, const plan& p, const seed_codes_given& given) {
    if (given.network) r.network = *given.network;
    if (given.station)
        r.station_code = *given.station;
    else if (r.station_code.empty())
        r.station_code = r.station_number;
    // Pointers are sorted and the channels stay where they are, because trace_number finds a
    // channel by its address. The stable sort keeps the record's order among channels without a
    // column, which all have number 0.
    std::vector<channel*> in_table_order;
    for (channel& ch : r.channels)
        in_table_order.push_back(&ch);
    std::stable_sort(in_table_order.begin(), in_table_order.end(),
                     [&](const channel* a, const channel* b) {
                         return trace_number(p, a) < trace_number(p, b);
                     });
    int numbered = 0;
    for (channel* ch : in_table_order) {
        if (given.location) ch->location = *given.location;
        if (ch->location == "--") ch->location.clear();
        // The location is already set by now, so it also reaches channels that keep their own
        // code. Channels skipped here use up no number.
        if (!ch->channel_code.empty() || ch->data.empty()) continue;
        char orientation = orientation_code(*ch);
        // One digit is all there is room for: the tenth numbered channel gets 0 and the eleventh 1
        // again.
        if (!orientation) orientation = static_cast<char>('0' + (++numbered % 10));
        // Three characters in the order band, instrument, orientation: a northward channel at
        // 0.005 s becomes HNN.
        ch->channel_code = {band_code(ch->data.front().step), ACCELEROMETER, orientation};
    }
}

void check_code_lengths(const record& r, const plan& p, const code_limits& limits,
                        std::string_view format, std::string_view to) {
    // Network and station belong to the whole record, so a refusal names the first channel's file;
    // the record must have at least one channel.
    const std::string& file = r.channels.front().source;
    if (r.station_code.empty())
        refuse_file(file, 0,
                    {"the file states no station code or number, which ", format,
                     " needs; give it with --station"});
    check_length(file, "network", r.network, limits.network, format, "--network");
    check_length(file, "station", r.station_code, limits.station, format, "--station");
    for (const trace& t : traces_of(p)) {
        const channel& ch = *t.c->ch;
        check_length(ch.source, "location", ch.location, limits.location, format, "--location");
        // Written apart from check_length because no option sets a channel code; the advice is to
        // leave out the output instead.
        if (ch.channel_code.size() > limits.channel)
            refuse_file(ch.source, 0,
                        {"the channel code \"", ch.channel_code, "\" has ",
                         std::to_string(ch.channel_code.size()), " characters, more than the ",
                         std::to_string(limits.channel), " that ", format,
                         " holds; leave out --to ", to});
    }
}

void check_distinct_codes(const record& r, const plan& p, std::string_view format) {
    const std::vector<trace> traces = traces_of(p);
    for (std::size_t i = 0; i < traces.size(); ++i)
        for (std::size_t j = 0; j < i; ++j) {
            // Compares each trace with those before it, so a pair is met once and the message
            // names the earlier column first.
            const std::string id = trace_id(r, *traces[i].c->ch);
            if (id == trace_id(r, *traces[j].c->ch))
                refuse_file(traces[i].c->ch->source, 0,
                            {"the columns ", traces[j].c->name, " and ", traces[i].c->name,
                             " would both be the trace ", id, ", and ", format,
                             " tells traces apart by their codes; convert their files separately"});
        }
}

std::string trace_id(const record& r, const channel& ch) {
    return join({r.network, ".", r.station_code, ".", ch.location, ".", ch.channel_code});
}

} // namespace smconvert

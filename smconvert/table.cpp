// The table: its columns in order and named, and its rows written into one buffer, each time
// exact from the interval's decimal text and each value as the shortest text that reads back to
// the same double.
#include "table.h"

#include "interval.h"
#include "join.h"
#include "value_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

namespace smconvert {

namespace {

constexpr quantity QUANTITIES[] = {quantity::acceleration, quantity::velocity,
                                   quantity::displacement};
constexpr std::string_view QUANTITY_TOKENS[] = {"accel", "veloc", "displ"};
constexpr std::string_view QUANTITY_WORDS[] = {"acceleration", "velocity", "displacement"};
constexpr std::string_view QUANTITY_OPTIONS[] = {"", "--velocity", "--displacement"};

// The widest time: the 20 digits of a 64-bit integer, a point and the padding of a fraction.
constexpr std::size_t TIME_ROOM = 48;
constexpr std::size_t CELL_GUESS = 10;

constexpr std::string_view SEPARATE_INTERVALS =
    "; a table holds one interval: convert the files into separate tables";
constexpr std::string_view SEPARATE_RECORDS =
    "; convert the files into separate tables, or give --force to put them into one";
constexpr std::string_view TIMES_TOO_LARGE =
    " s are too large to write exactly; the interval is wrong: fetch the file again from its "
    "archive";

[[noreturn]] void refuse(const std::string& file, std::size_t line,
                         std::initializer_list<std::string_view> message) {
    throw file_refusal{file, {line, join(message)}};
}

std::size_t index_of(quantity q) {
    return static_cast<std::size_t>(q);
}

const series* series_of(const channel& ch, quantity q) {
    for (const series& s : ch.data)
        if (s.what == q) return &s;
    return nullptr;
}

// "cm/s2" as a plain token for the column's name.
std::string units_token(std::string_view units) {
    std::string token(units);
    std::replace(token.begin(), token.end(), '/', '_');
    return token;
}

// The units of the acceleration, asked and stated: 1 g = 980.665 cm/s2 exactly, so each pair is
// one operation with a decimal constant.
conversion conversion_between(std::string_view from, std::string_view to) {
    struct pair {
        std::string_view from, to;
        conversion how;
    };
    static const pair pairs[] = {
        {"g", "cm/s2", {conversion::multiply, 980.665}},
        {"g", "m/s2", {conversion::multiply, 9.80665}},
        {"cm/s2", "g", {conversion::divide, 980.665}},
        {"cm/s2", "m/s2", {conversion::divide, 100.0}},
        {"m/s2", "cm/s2", {conversion::multiply, 100.0}},
        {"m/s2", "g", {conversion::divide, 9.80665}},
    };
    for (const pair& p : pairs)
        if (p.from == from && p.to == to) return p.how;
    return {};
}

// How far a horizontal channel lies from north, in degrees, where that is known: from its
// azimuth, or H1 as north and H2 as east.
std::optional<double> from_north(const channel& ch) {
    if (ch.vertical) return std::nullopt;
    if (ch.orientation == "h1") return 0.0;
    if (ch.orientation == "h2") return 90.0;
    if (!ch.azimuth_deg) return std::nullopt;
    double a = std::fmod(*ch.azimuth_deg, 360.0);
    if (a < 0) a += 360.0;
    return std::min(a, 360.0 - a);
}

// One vertical and two horizontals as a three-component record is read: the horizontal
// nearest north, the other, the vertical. Any other set, and two horizontals equally near
// north, in the order given.
std::vector<const channel*> table_order(const record& r) {
    std::vector<const channel*> order;
    for (const channel& ch : r.channels)
        order.push_back(&ch);
    if (order.size() != 3) return order;
    const channel* vertical = nullptr;
    std::vector<const channel*> horizontals;
    for (const channel* ch : order) {
        if (ch->vertical)
            vertical = ch;
        else if (from_north(*ch))
            horizontals.push_back(ch);
    }
    if (!vertical || horizontals.size() != 2) return order;
    const double a = *from_north(*horizontals[0]), b = *from_north(*horizontals[1]);
    if (a == b) return order;
    if (b < a) std::swap(horizontals[0], horizontals[1]);
    return {horizontals[0], horizontals[1], vertical};
}

// A name that an earlier column has already gets the count of its use: "_2", "_3".
void make_names_unique(std::vector<column>& columns) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        int uses = 1;
        for (std::size_t j = 0; j < i; ++j)
            if (columns[j].name == columns[i].name) ++uses;
        if (uses > 1) columns[i].name += join({"_", std::to_string(uses)});
    }
}

column column_of(const channel& ch, std::size_t position, const series& s,
                 const table_options& options) {
    column c;
    c.ch = &ch;
    c.data = &s;
    c.units = s.units;
    if (s.what == quantity::acceleration && !options.acceleration_units.empty()) {
        c.convert = conversion_between(s.units, options.acceleration_units);
        c.units = options.acceleration_units;
    }
    const int number = ch.number > 0 ? ch.number : static_cast<int>(position + 1);
    c.name = join({"chan", std::to_string(number), "_", ch.orientation, "_",
                   QUANTITY_TOKENS[index_of(s.what)], "_", units_token(c.units)});
    return c;
}

// The time of every row must be exact: the last row's time, in units of the interval's last
// decimal, must fit in 64 bits.
void check_times(const table& t) {
    const interval step = normalized(t.step);
    if (t.rows > 1 && step.units > std::numeric_limits<std::uint64_t>::max() / (t.rows - 1)) {
        const column& c = t.columns.front();
        refuse(c.ch->source, c.data->first_line,
               {"the times of ", std::to_string(t.rows), " points at an interval of ",
                interval_text(t.step), TIMES_TOO_LARGE});
    }
}

// Row k's time, k times the interval, exactly: the integer k * units with the interval's
// decimals put back.
struct time_text {
    std::uint64_t units;
    int decimals;
    std::uint64_t scale = 1;

    explicit time_text(interval step) {
        const interval n = normalized(step);
        units = n.units;
        decimals = n.decimals;
        for (int i = 0; i < decimals; ++i)
            scale *= 10;
    }
    char* put(char* p, std::uint64_t k) const {
        const std::uint64_t t = k * units;
        p = std::to_chars(p, p + TIME_ROOM, t / scale).ptr;
        if (decimals == 0) return p;
        *p++ = '.';
        std::uint64_t fraction = t % scale;
        for (int i = decimals - 1; i >= 0; --i, fraction /= 10)
            p[i] = static_cast<char>('0' + fraction % 10);
        return p + decimals;
    }
};

void put_header(byte_buffer& out, const table& t) {
    std::string header = "time_s";
    for (const column& c : t.columns)
        header.append(1, ',').append(c.name);
    header.append(1, '\n');
    char* p = out.room(header.size());
    out.commit(std::copy(header.begin(), header.end(), p));
}

// The readers give every channel at least one series, and every file at least one channel.
const series& first_series(const std::vector<source_file>& files) {
    return files.front().r.channels.front().data.front();
}

void check_interval(const source_file& f, const series& s, const source_file& first,
                    const interval& step) {
    if (same_interval(s.step, step)) return;
    refuse(f.name, s.first_line,
           {"the interval ", interval_text(s.step), " s differs from the ", interval_text(step),
            " s of ", first.name, SEPARATE_INTERVALS});
}

// Files of one record: the same station and the same start, where both files state them.
void check_same_record(const source_file& f, const source_file& first) {
    const auto differ = [](const std::string& a, const std::string& b) {
        return !a.empty() && !b.empty() && a != b;
    };
    const record &r = f.r, &q = first.r;
    if (differ(r.station_number, q.station_number))
        refuse(f.name, 0,
               {"the file is of another record than ", first.name, " (station \"", r.station_number,
                "\", not \"", q.station_number, "\")", SEPARATE_RECORDS});
    if (differ(r.station_name, q.station_name))
        refuse(f.name, 0,
               {"the file is of another record than ", first.name, " (station \"", r.station_name,
                "\", not \"", q.station_name, "\")", SEPARATE_RECORDS});
    if (differ(r.start_time, q.start_time))
        refuse(f.name, 0,
               {"the file is of another record than ", first.name, " (start time \"", r.start_time,
                "\", not \"", q.start_time, "\")", SEPARATE_RECORDS});
}

} // namespace

record combine(std::vector<source_file>& files, bool force) {
    record merged;
    const source_file& first = files.front();
    merged.format = first.r.format;
    merged.station_number = first.r.station_number;
    merged.station_name = first.r.station_name;
    merged.latitude = first.r.latitude;
    merged.longitude = first.r.longitude;
    merged.start_time = first.r.start_time;
    merged.event = first.r.event;
    const interval step = first_series(files).step;
    for (source_file& f : files) {
        for (channel& ch : f.r.channels) {
            ch.source = f.name;
            for (const series& s : ch.data)
                check_interval(f, s, first, step);
        }
        if (&f != &first && !force) check_same_record(f, first);
    }
    for (const source_file& f : files)
        for (const channel& ch : f.r.channels) {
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
                    same->data.insert(same->data.end(), ch.data.begin(), ch.data.end());
                    continue;
                }
            }
            merged.channels.push_back(ch);
        }
    return merged;
}

table plan_table(const record& r, const table_options& options) {
    const std::vector<const channel*> order = table_order(r);
    const bool wanted[] = {true, options.velocity, options.displacement};
    table t;
    for (const quantity q : QUANTITIES) {
        if (!wanted[index_of(q)]) continue;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const channel& ch = *order[i];
            if (const series* s = series_of(ch, q))
                t.columns.push_back(column_of(ch, i, *s, options));
            else if (q != quantity::acceleration)
                refuse(ch.source, 0,
                       {"no ", QUANTITY_WORDS[index_of(q)], " data for the channel \"", ch.label,
                        "\"; leave out ", QUANTITY_OPTIONS[index_of(q)],
                        " (a PEER record's comes from its .VT2 or .DT2 file, given too)"});
        }
    }
    if (t.columns.empty())
        refuse(r.channels.front().source, 0,
               {"no acceleration data; give --velocity or --displacement for the data the file "
                "holds"});
    make_names_unique(t.columns);
    t.step = t.columns.front().data->step;
    for (const column& c : t.columns)
        t.rows = std::max(t.rows, c.data->values.size());
    check_times(t);
    return t;
}

byte_buffer table_text(const table& t, bool header) {
    // Room for the widest row before each row; most rows are far narrower, and the first guess
    // is about ten characters a cell.
    const std::size_t row_room = TIME_ROOM + t.columns.size() * (VALUE_ROOM + 1) + 1;
    byte_buffer out((t.rows + 1) * (t.columns.size() + 1) * CELL_GUESS + row_room);
    if (header) put_header(out, t);
    const time_text time(t.step);
    for (std::size_t k = 0; k < t.rows; ++k) {
        char* p = time.put(out.room(row_room), k);
        for (const column& c : t.columns) {
            *p++ = ',';
            const std::vector<double>& values = c.data->values;
            if (k < values.size()) p = put_value(p, c.convert(values[k]));
        }
        *p++ = '\n';
        out.commit(p);
    }
    return out;
}

std::vector<warning> short_column_warnings(const table& t) {
    std::vector<warning> warnings;
    for (const column& c : t.columns) {
        const std::size_t points = c.data->values.size();
        if (points == t.rows) continue;
        warnings.push_back(
            {c.ch->source, join({"warning: the column ", c.name, " ends after ",
                                 std::to_string(points), " points: its cells in rows ",
                                 std::to_string(points + 1), " to ", std::to_string(t.rows),
                                 " of the table's ", std::to_string(t.rows), " are empty"})});
    }
    return warnings;
}

} // namespace smconvert

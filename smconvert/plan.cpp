// The plan of the columns: which series of which channels, in what order, under what names and
// in what units.
#include "plan.h"

#include "join.h"
#include "scan/units.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

namespace smconvert {

namespace {

constexpr quantity QUANTITIES[] = {quantity::acceleration, quantity::velocity,
                                   quantity::displacement};
constexpr std::string_view QUANTITY_TOKENS[] = {"accel", "veloc", "displ"};
constexpr std::string_view QUANTITY_OPTIONS[] = {"", "--velocity", "--displacement"};

[[noreturn]] void refuse(const std::string& file, std::size_t line,
                         std::initializer_list<std::string_view> message) {
    throw file_refusal{file, {line, join(message)}};
}

std::size_t index_of(quantity q) {
    return static_cast<std::size_t>(q);
}

// "cm/s2" as a plain token for the column's name.
std::string units_token(std::string_view units) {
    std::string token(units);
    std::replace(token.begin(), token.end(), '/', '_');
    return token;
}

} // namespace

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

namespace {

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
                 const plan_options& options) {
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

} // namespace

plan plan_columns(const record& r, const plan_options& options) {
    const std::vector<const channel*> order = table_order(r);
    const bool wanted[] = {true, options.velocity, options.displacement};
    plan t;
    for (const quantity q : QUANTITIES) {
        if (!wanted[index_of(q)]) continue;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const channel& ch = *order[i];
            if (const series* s = series_of(ch, q))
                t.columns.push_back(column_of(ch, i, *s, options));
            else if (q != quantity::acceleration)
                refuse(ch.source, 0,
                       {"no ", quantity_word(q), " data for the channel \"", ch.label,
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
    t.own_times = std::any_of(t.columns.begin(), t.columns.end(),
                              [](const column& c) { return !c.data->times.empty(); });
    for (const column& c : t.columns)
        t.rows = std::max(t.rows, c.data->values.size());
    return t;
}

std::vector<warning> short_column_warnings(const plan& t) {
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

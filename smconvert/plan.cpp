// The plan of the columns: which series of which channels, in what order, under what names and
// in what units.
#include "plan.h"

#include "join.h"
#include "scan/units.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <optional>
#include <string_view>

namespace smconvert {

namespace {

constexpr quantity QUANTITIES[] = {quantity::acceleration, quantity::velocity,
                                   quantity::displacement};
constexpr std::string_view QUANTITY_TOKENS[] = {"accel", "veloc", "displ"};
constexpr std::string_view QUANTITY_PLURALS[] = {"accelerations", "velocities", "displacements"};
constexpr std::string_view QUANTITY_OPTIONS[] = {"", "--velocity", "--displacement"};

std::size_t index_of(quantity q) {
    return static_cast<std::size_t>(q);
}

// "cm/s2" as a plain token for the column's name.
std::string units_token(std::string_view units) {
    std::string token(units);
    std::replace(token.begin(), token.end(), '/', '_');
    return token;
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

// Each quantity's units in the table: those of the system asked for, else those of its first
// series in the order of the files.
std::vector<std::string> table_units(const record& r, const plan_options& options) {
    std::vector<std::string> units(std::size(QUANTITIES));
    for (const quantity q : QUANTITIES) {
        std::string& u = units[index_of(q)];
        if (!options.acceleration_units.empty()) {
            u = units_of_system(options.acceleration_units, q);
            continue;
        }
        for (const channel& ch : r.channels)
            if (const series* s = series_of(ch, q); s && u.empty()) u = s->units;
    }
    return units;
}

column column_of(const channel& ch, std::size_t position, const series& s,
                 const std::string& units) {
    column c;
    c.ch = &ch;
    c.data = &s;
    c.units = s.units;
    // Units the program cannot convert (counts) stay as they are, named in the column.
    if (const std::optional<conversion> how = conversion_between(s.units, units)) {
        c.convert = *how;
        c.units = units;
    }
    const int number = ch.number > 0 ? ch.number : static_cast<int>(position + 1);
    c.name = join({"chan", std::to_string(number), "_", ch.orientation, "_",
                   QUANTITY_TOKENS[index_of(s.what)], "_", units_token(c.units)});
    return c;
}

// The files of the columns, each once: "A", "A and B", "A, B and C".
std::string files_of(const std::vector<const column*>& columns) {
    std::vector<std::string_view> names;
    for (const column* c : columns)
        if (std::find(names.begin(), names.end(), c->ch->source) == names.end())
            names.push_back(c->ch->source);
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text.append(i == 0 ? "" : i + 1 == names.size() ? " and " : ", ").append(names[i]);
    return text;
}

// "multiplied by 980.665", "the decimal point moved 2 places to the left".
std::string conversion_words(const conversion& how) {
    if (how.op == conversion::move_point) {
        const int places = how.places < 0 ? -how.places : how.places;
        return join({"the decimal point moved ", std::to_string(places),
                     places == 1 ? " place to the " : " places to the ",
                     how.places < 0 ? "left" : "right"});
    }
    char factor[32];
    const char* const end = std::to_chars(factor, factor + sizeof factor, how.factor).ptr;
    return join({how.op == conversion::multiply ? "multiplied by " : "divided by ",
                 std::string_view(factor, static_cast<std::size_t>(end - factor))});
}

} // namespace

plan plan_columns(const record& r, const plan_options& options) {
    const std::vector<const channel*> order = table_order(r);
    const bool wanted[] = {true, options.velocity, options.displacement};
    const std::vector<std::string> units = table_units(r, options);
    plan t;
    for (const quantity q : QUANTITIES) {
        if (!wanted[index_of(q)]) continue;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const channel& ch = *order[i];
            if (const series* s = series_of(ch, q)) {
                if (s->units == "counts" && !options.acceleration_units.empty())
                    refuse_file(ch.source, 0,
                                {"the channel \"", ch.label,
                                 "\" holds raw counts, which no factor turns into units of "
                                 "acceleration; leave out --units"});
                t.columns.push_back(column_of(ch, i, *s, units[index_of(q)]));
            } else if (q != quantity::acceleration)
                refuse_file(ch.source, 0,
                            {"no ", quantity_word(q), " data for the channel \"", ch.label,
                             "\"; leave out ", QUANTITY_OPTIONS[index_of(q)],
                             " (a PEER record's comes from its .VT2 or .DT2 file, given too)"});
        }
    }
    if (t.columns.empty())
        refuse_file(
            r.channels.front().source, 0,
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

std::vector<warning> mixed_units_warnings(const plan& t, const plan_options& options) {
    std::vector<warning> warnings;
    if (!options.acceleration_units.empty()) return warnings; // as asked: nothing to tell
    for (const quantity q : QUANTITIES) {
        // The quantity's columns by the units they came in; one set of them is kept as read.
        std::vector<std::vector<const column*>> sets;
        for (const column& c : t.columns) {
            if (c.data->what != q) continue;
            const auto same = std::find_if(sets.begin(), sets.end(), [&](const auto& set) {
                return set.front()->data->units == c.data->units;
            });
            if (same == sets.end())
                sets.push_back({&c});
            else
                same->push_back(&c);
        }
        const auto as_read = std::find_if(sets.begin(), sets.end(), [](const auto& set) {
            return set.front()->convert.op == conversion::none;
        });
        if (as_read == sets.end()) continue;
        for (const std::vector<const column*>& set : sets) {
            const column& c = *set.front();
            if (c.convert.op == conversion::none) continue;
            warnings.push_back(
                {c.ch->source,
                 join({"warning: the ", QUANTITY_PLURALS[index_of(q)], " of ", files_of(set),
                       " are in ", c.data->units, " and those of ", files_of(*as_read), " in ",
                       c.units, ": a table holds one unit a quantity, so they are written in ",
                       c.units, " (", conversion_words(c.convert), ")"})});
        }
    }
    return warnings;
}

} // namespace smconvert

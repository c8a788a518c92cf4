#include "conversion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace smconvert {

namespace {

// A unit as a power of ten of the metric unit of its quantity (m/s2, m/s, m), or of g.
struct unit {
    std::string_view name;
    quantity what;
    int power;
    bool of_g;
};

constexpr unit UNITS[] = {
    {"g", quantity::acceleration, 0, true},       {"m/s2", quantity::acceleration, 0, false},
    {"cm/s2", quantity::acceleration, -2, false}, {"mm/s2", quantity::acceleration, -3, false},
    {"m/s", quantity::velocity, 0, false},        {"cm/s", quantity::velocity, -2, false},
    {"mm/s", quantity::velocity, -3, false},      {"m", quantity::displacement, 0, false},
    {"cm", quantity::displacement, -2, false},    {"mm", quantity::displacement, -3, false},
};

// Standard gravity, 9.80665 m/s2 exactly, as its digits and their power of ten.
constexpr long long G_DIGITS = 980665;
constexpr int G_POWER = -5;

const unit* unit_named(std::string_view name) {
    const auto u = std::find_if(std::begin(UNITS), std::end(UNITS),
                                [&](const unit& candidate) { return candidate.name == name; });
    return u == std::end(UNITS) ? nullptr : u;
}

// The double nearest to g's digits times ten to `power`: 980.665 for cm/s2.
double g_factor(int power) {
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%llde%d", G_DIGITS, G_POWER + power);
    double factor = 0;
    std::from_chars(text, text + length, factor);
    return factor;
}

} // namespace

double moved_point(double v, int places) {
    if (v == 0 || !std::isfinite(v) || places == 0) return v;
    // The shortest digits as "d.ddde-05": the exponent is rewritten, the digits kept.
    char text[64];
    char* end = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific).ptr;
    char* const e = std::find(text, end, 'e');
    const bool negative = e[1] == '-';
    int exponent = 0;
    std::from_chars(e + 2, end, exponent);
    exponent = (negative ? -exponent : exponent) + places;
    end = std::to_chars(e + 1, text + sizeof text, exponent).ptr;
    double moved = 0;
    if (std::from_chars(text, end, moved).ec == std::errc::result_out_of_range)
        return std::copysign(places > 0 ? HUGE_VAL : 0.0, v);
    return moved;
}

std::optional<conversion> conversion_between(std::string_view from, std::string_view to) {
    if (from == to) return conversion{};
    const unit* const f = unit_named(from);
    const unit* const t = unit_named(to);
    if (!f || !t || f->what != t->what) return std::nullopt;
    if (f->of_g == t->of_g) return conversion{conversion::move_point, 1.0, f->power - t->power};
    if (f->of_g) return conversion{conversion::multiply, g_factor(f->power - t->power), 0};
    return conversion{conversion::divide, g_factor(t->power - f->power), 0};
}

std::string_view units_of_system(std::string_view acceleration_units, quantity what) {
    const bool metres = acceleration_units == "m/s2";
    switch (what) {
    case quantity::acceleration: return acceleration_units;
    case quantity::velocity: return metres ? "m/s" : "cm/s";
    case quantity::displacement: return metres ? "m" : "cm";
    }
    return acceleration_units;
}

} // namespace smconvert

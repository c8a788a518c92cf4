// The units of a table's columns and how values are turned from one into another. A change by a
// power of ten (cm to m, mm to cm) moves the decimal point of the value's own digits, so that the
// file's -.000010 cm/s2 is -0.0000001 m/s2, not the product of a binary multiplication; a change
// between g and the metric units is one multiplication or division by a decimal constant, so
// that each value is the correctly rounded result of one operation.
#pragma once

#include "record.h"

#include <optional>
#include <string_view>

namespace smconvert {

// v's shortest round-trip digits with the decimal point moved `places` to the right (to the
// left where negative), as the correctly rounded double of that decimal. A value read from a
// decimal field of at most 15 significant digits has those digits as its shortest ones, so its
// shortest text after the move is the file's digits, shifted.
double moved_point(double v, int places);

struct conversion {
    enum { none, multiply, divide, move_point } op = none;
    double factor = 1.0; // multiply, divide: the constant
    int places = 0;      // move_point: how far the decimal point moves to the right

    double operator()(double v) const {
        return op == multiply     ? v * factor
               : op == divide     ? v / factor
               : op == move_point ? moved_point(v, places)
                                  : v;
    }
};

// From one unit to another of the same quantity (in the record's spelling: "g", "cm/s2",
// "m/s2", "mm/s2", "cm/s", ...); none where either is not a unit of that quantity that the
// program converts, such as "counts". The same unit gives the conversion that changes nothing.
std::optional<conversion> conversion_between(std::string_view from, std::string_view to);

// The units of a quantity in the system of an acceleration unit: "m/s2" gives m/s2, m/s and m;
// "cm/s2" gives cm/s2, cm/s and cm; "g" gives g, cm/s and cm.
std::string_view units_of_system(std::string_view acceleration_units, quantity what);

} // namespace smconvert

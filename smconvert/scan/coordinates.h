// A station's or an epicentre's position as files write it: decimal degrees or degrees, minutes
// and seconds, each followed by the letter of its hemisphere ("18.483S", "38.474 N",
// "34 05 22N").
#pragma once

#include "text.h"

#include <optional>

namespace smconvert {

// An angle as the file writes it, unsigned, and the letter after it, in upper case.
struct lettered_angle {
    double degrees = 0;
    char letter = 0;
};

// "18.483S", "38.474 N", "37.87470N" at the front of the scan; the scan moves past it.
std::optional<lettered_angle> leading_lettered_degrees(text_scan& scan);

// "34 05 22N", "118 32 13W": whole degrees, minutes and seconds, minutes and seconds below 60,
// as one number of degrees; the scan moves past it.
std::optional<lettered_angle> leading_lettered_dms(text_scan& scan);

// The signed latitude of an angle lettered N or S, at most 90 degrees; none for another letter.
std::optional<double> latitude_of(const lettered_angle& angle);
// The signed longitude of an angle lettered E or W, at most 180 degrees; none for another letter.
std::optional<double> longitude_of(const lettered_angle& angle);

} // namespace smconvert

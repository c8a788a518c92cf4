// A channel's orientation from the words the file writes for it, in the plain tokens of the
// table's column names: "360 Deg" and "67" are azimuths, "Up" and "DWN" verticals.
#pragma once

#include "../record.h"

#include <string_view>

namespace smconvert {

// Sets the channel's orientation, azimuth and whether it is vertical from `words`: a whole
// number of degrees up to 360 (alone or followed by "deg"), up, down (or dwn) or vertical, one
// of h1, h2, radial, transverse, longitudinal, tangential and other; "unknown" for anything
// else.
void set_orientation_from_words(channel& ch, std::string_view words);

// The same from a direction as the networks write it, or else from words as above: a compass
// bearing ("N00E", "N90E", "N28W", "S45E"), the letters of a horizontal axis ("NS", "N-S", "N",
// "EW", "E-W", "E"), of a vertical ("U", "UD", "U-D" up; "V", "Z" vertical), "L" longitudinal
// and "T" transverse.
void set_orientation_from_direction(channel& ch, std::string_view words);

// The same for an azimuth in degrees that the file gives as a number.
void set_azimuth(channel& ch, int degrees);

} // namespace smconvert

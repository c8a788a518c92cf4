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

// The same for an azimuth in degrees that the file gives as a number.
void set_azimuth(channel& ch, int degrees);

// The same for a bearing ("N28W" is 332, "S62W" 242, "N90E" 90): whole degrees east or west of
// north or south, at most 90; false, the channel unchanged, for any other text.
bool set_bearing(channel& ch, std::string_view bearing);

// Whether two readings of one channel's orientation (its text's, its numeric header's) say
// different things: one vertical and one not, two azimuths that differ (360 is 0), up and down.
// Nothing differs from an orientation that is not stated ("unknown", "other", h1, ...).
bool orientations_differ(const channel& a, const channel& b);

} // namespace smconvert

/*
 * Turns the words a file writes for a channel's direction into the channel's orientation token,
 * its azimuth and its vertical flag. A direction is tried first as a compass bearing, then against
 * the axis table, and what neither knows goes on to the reader of plain words, which ends at
 * "unknown". Wherever an azimuth is found, set_azimuth writes the number and its "deg" token
 * together, so the two agree.
 */
#include "orientation.h"

#include "text.h"

#include <optional>
#include <string>

namespace smconvert {

namespace {

constexpr int FULL_CIRCLE = 360;
constexpr std::string_view HORIZONTAL_WORDS[] = {
    "h1", "h2", "radial", "transverse", "longitudinal", "tangential", "other"};

struct axis_letters {
    std::string_view words; // in lower case
    std::optional<int> azimuth;
    std::string_view orientation; // where no azimuth
};
constexpr axis_letters AXES[] = {
    {"n", 0, ""},
    {"ns", 0, ""},
    {"n-s", 0, ""},
    {"e", 90, ""},
    {"ew", 90, ""},
    {"e-w", 90, ""},
    {"u", {}, "up"},
    {"ud", {}, "up"},
    {"u-d", {}, "up"},
    {"v", {}, "vertical"},
    {"z", {}, "vertical"},
    {"l", {}, "longitudinal"},
    {"t", {}, "transverse"},
};

// "N28W" is 28 degrees west of north, 332; "S45E" 135.
std::optional<int> compass_bearing(std::string_view w) {
    // At least three characters leave one between the letters; "ns" ends in neither e nor w and so
    // goes on to the axis table.
    if (w.size() < 3 || (w.front() != 'n' && w.front() != 's') ||
        (w.back() != 'e' && w.back() != 'w'))
        return std::nullopt;
    text_scan s{w.substr(1, w.size() - 2)};
    const auto degrees = s.whole_number();
    if (!degrees || !s.rest.empty() || *degrees > FULL_CIRCLE / 4) return std::nullopt;
    const int d = static_cast<int>(*degrees);
    const bool north = w.front() == 'n', east = w.back() == 'e';
    const int azimuth =
        north ? (east ? d : FULL_CIRCLE - d) : (east ? FULL_CIRCLE / 2 - d : FULL_CIRCLE / 2 + d);
    // "N0W" comes out as 360 - 0 = 360, which the remainder turns into 0, so north has one value.
    return azimuth % FULL_CIRCLE;
}

} // namespace

void set_orientation_from_direction(channel& ch, std::string_view words) {
    const std::string w = lower_text(trim_line(words));
    if (const auto bearing = compass_bearing(w)) return set_azimuth(ch, *bearing);
    for (const axis_letters& a : AXES) {
        if (w != a.words) continue;
        if (a.azimuth) return set_azimuth(ch, *a.azimuth);
        ch.orientation = a.orientation;
        ch.vertical = a.orientation == "up" || a.orientation == "vertical";
        return;
    }
    set_orientation_from_words(ch, words);
}

void set_azimuth(channel& ch, int degrees) {
    ch.orientation = std::to_string(degrees) + "deg";
    ch.azimuth_deg = degrees;
}

void set_orientation_from_words(channel& ch, std::string_view words) {
    const std::string w = lower_text(trim_line(words));
    text_scan s{w};
    // The scan may have moved when this fails, so the comparisons below use the whole of `w`:
    // "400" and "67 up" both end as "unknown".
    if (const auto degrees = s.whole_number(); degrees && *degrees <= FULL_CIRCLE) {
        s.skip_blanks();
        if (s.rest.empty() || s.words("deg")) return set_azimuth(ch, static_cast<int>(*degrees));
    }
    ch.vertical = w == "up" || w == "down" || w == "dwn" || w == "vertical";
    if (ch.vertical) {
        ch.orientation = w == "dwn" ? "down" : w;
        return;
    }
    for (const std::string_view word : HORIZONTAL_WORDS)
        if (w == word) {
            ch.orientation = w;
            return;
        }
    ch.orientation = "unknown";
}

} // namespace smconvert

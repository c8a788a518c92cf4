#include "orientation.h"

#include "text.h"

#include <string>

namespace smconvert {

namespace {

constexpr int FULL_CIRCLE = 360;
constexpr std::string_view HORIZONTAL_WORDS[] = {
    "h1", "h2", "radial", "transverse", "longitudinal", "tangential", "other"};

} // namespace

void set_azimuth(channel& ch, int degrees) {
    ch.orientation = std::to_string(degrees) + "deg";
    ch.azimuth_deg = degrees;
}

void set_orientation_from_words(channel& ch, std::string_view words) {
    const std::string w = lower_text(trim_line(words));
    text_scan s{w};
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

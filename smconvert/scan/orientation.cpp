#include "orientation.h"

#include "text.h"

#include <string>

namespace smconvert {

namespace {

constexpr int FULL_CIRCLE = 360;
constexpr int HALF_CIRCLE = 180;
constexpr std::uint64_t QUARTER_CIRCLE = 90;
constexpr std::string_view HORIZONTAL_WORDS[] = {
    "h1", "h2", "radial", "transverse", "longitudinal", "tangential", "other"};

// A channel's orientation that says where it points: an azimuth or a vertical.
bool is_stated(const channel& ch) {
    return ch.azimuth_deg || ch.vertical;
}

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

bool set_bearing(channel& ch, std::string_view bearing) {
    const std::string b = lower_text(trim_line(bearing));
    if (b.size() < 3 || (b.front() != 'n' && b.front() != 's') ||
        (b.back() != 'e' && b.back() != 'w'))
        return false;
    text_scan s{std::string_view(b).substr(1, b.size() - 2)};
    const auto degrees = s.whole_number();
    if (!degrees || !s.rest.empty() || *degrees > QUARTER_CIRCLE) return false;
    const int d = static_cast<int>(*degrees);
    const bool north = b.front() == 'n', east = b.back() == 'e';
    set_azimuth(ch,
                north ? (east ? d : FULL_CIRCLE - d) : (east ? HALF_CIRCLE - d : HALF_CIRCLE + d));
    return true;
}

bool orientations_differ(const channel& a, const channel& b) {
    if (!is_stated(a) || !is_stated(b)) return false;
    if (a.vertical != b.vertical) return true;
    if (a.vertical)
        return a.orientation != b.orientation && a.orientation != "vertical" &&
               b.orientation != "vertical";
    return static_cast<int>(*a.azimuth_deg) % FULL_CIRCLE !=
           static_cast<int>(*b.azimuth_deg) % FULL_CIRCLE;
}

} // namespace smconvert

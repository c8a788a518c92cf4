// The station's position as header text writes it ("40.941N, 123.633W", "60.9677 -144.6051",
// "42 37 10S  173 03 13E"), and the choice between it and the numeric header's, with a warning
// where the two disagree.
#pragma once

#include "../record.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace smconvert {

// A latitude or longitude as the text writes it: its value in degrees (north and east
// positive), half of the last unit it writes (0.0005 for "40.941S", half a second for "42 37
// 10S"), and its text.
struct text_coordinate {
    double degrees = 0;
    double half_step = 0;
    std::string text;
};

struct text_position {
    text_coordinate latitude, longitude;
};

// The first "40.941N, 123.633W" of the text: a decimal lettered N or S, then one lettered E or
// W, blanks or a comma between them ("38.474 N 47.059 E" too), read as scan/coordinates reads
// each; none where the text holds none.
std::optional<text_position> lettered_position(std::string_view text);

// "60.9677 -144.6051": two signed decimals at the front of the text, latitude first.
std::optional<text_position> signed_position(std::string_view text);

// "42 37 10S  173 03 13E": degrees, minutes and whole seconds, lettered N or S, then E or W.
std::optional<text_position> degrees_minutes_seconds(std::string_view text);

// Where the numeric header states the station's position and where the text does: the header's
// values (a latitude and a longitude both 0 state nothing) and the header's name ("real
// header"), the text's position and its line.
struct stated_position {
    std::optional<double> header_latitude, header_longitude;
    std::string_view header_words;
    std::optional<text_position> text;
    std::size_t text_line = 0;
};

// The record's latitude and longitude: the header's where it states them, else the text's; a
// warning in the record naming both where the text's, to the decimals it writes, is not the
// header's.
void settle_position(record& r, const stated_position& stated);

} // namespace smconvert

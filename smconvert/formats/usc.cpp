// University of Southern California records, volume 1: one channel a file in the layout of the
// older CDMG volume 1 (text lines with counts in their last columns, the integer and real
// headers), then time and value pairs in G/10, not equally spaced, a blank column and ten fields
// of seven a line. The time it states is the event's, not the first sample's.
#include "../formats.h"
#include "../scan/coordinates.h"
#include "../scan/decimal.h"
#include "../scan/fields.h"
#include "../scan/lines.h"
#include "../scan/orientation.h"
#include "../scan/refuse.h"
#include "../scan/text.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace smconvert {
namespace {

constexpr std::string_view FILE_WORD = "file";
constexpr std::string_view TITLE = "of uncorrected accelerogram data";
// The text ends at this column; the columns after it count the line's characters.
constexpr std::size_t TEXT_COLUMNS = 72;
// A blank column, then ten fields of seven: times in seconds, values in G/10, written in g.
constexpr data_layout PAIRS{10, 7, 3, 1, -1};
constexpr std::string_view WEST_TAKEN =
    ", not W or E; it is taken as west, where the network's stations stand";

std::string_view text_of(std::string_view line) {
    return trim_line(line.substr(0, TEXT_COLUMNS));
}

bool is_trailer(std::string_view line) {
    return line.find_first_not_of(" \t\r\x1a") == std::string_view::npos;
}

// "34 05 22N, 118 26 05W". The network's stations stand in and around Los Angeles, west of
// Greenwich: a longitude lettered N or S (as some files letter it) is taken as west, and said.
void take_position(std::string_view text, std::optional<double>& latitude,
                   std::optional<double>& longitude, record* warned, std::size_t line) {
    text_scan s{text};
    const auto lat = leading_lettered_dms(s);
    s.literal(",");
    auto lon = lat ? leading_lettered_dms(s) : std::nullopt;
    if (!lat || !lon) return;
    latitude = latitude_of(*lat);
    if (warned && (lon->letter == 'N' || lon->letter == 'S')) {
        const std::string letter(1, lon->letter);
        warned->warnings.push_back(
            {line, join({"the station's longitude \"", trim(text.substr(text.find(',') + 1)),
                         "\" is lettered ", letter, WEST_TAKEN})});
        lon->letter = 'W';
    }
    longitude = longitude_of(*lon);
}

// "STATION USC# 0016   34 05 22N, 118 26 05N", the station's address on the next line.
void take_station(record& r, const block_header& h) {
    const std::size_t i = text_line_with(h, "station usc#", "STATION USC# 0016   34 05 22N, ...");
    const std::string_view line = text_of(h.text[i]);
    const std::size_t at = find_ci(line, "usc#");
    if (at == std::string_view::npos) return; // past the text's columns
    text_scan s{line.substr(at + 4)};
    r.station_number = s.token();
    take_position(s.rest, r.latitude, r.longitude, &r, h.first_line + i);
    if (i + 1 < h.text.size()) r.station_name = text_of(h.text[i + 1]);
}

// "NORTHRIDGE EARTHQUAKE   JAN 17, 1994 -1230 GMT", "EPICENTER -   34 12 48N, 118 32 13W".
void take_event(record& r, const block_header& h) {
    for (const std::string_view line : h.text) {
        const std::string_view text = text_of(line);
        if (text.starts_with("EPICENTER")) {
            text_scan s{text.substr(9)};
            s.literal("-");
            take_position(s.rest, r.quake.latitude, r.quake.longitude, nullptr, 0);
        } else if (r.event.empty() && find_ci(text, "earthquake") != std::string_view::npos &&
                   text.find(',') != std::string_view::npos) {
            r.event = text;
        }
    }
}

void take_channel(channel& ch, const block_header& h) {
    const std::size_t i = text_line_with(h, "comp ", "COMP N90E");
    text_scan s{text_of(h.text[i])};
    s.words("comp");
    ch.label = s.token();
    set_orientation_from_direction(ch, ch.label);
}

void check_nothing_after(line_reader& lines, std::size_t count) {
    std::string_view line;
    while (lines.next(line))
        if (!is_trailer(line))
            refuse(lines.number, {"text after the ", std::to_string(count),
                                  " time and value pairs that the header announces; ", DAMAGED});
}

record read_usc(std::string_view text, const read_options&) {
    line_reader lines(text);
    const std::string_view first = required_line(lines, "its first header line");
    const block_header h = read_block_header(lines, first);
    record r;
    r.format = usc.name;
    take_station(r, h);
    take_event(r, h);
    channel& ch = r.channels.emplace_back();
    take_channel(ch, h);
    std::size_t count = 0, count_line = 0;
    series& s = tenths_of_g_series(ch, h, count, count_line);
    read_timed_values(lines, PAIRS, count, count_line, s);
    check_nothing_after(lines, count);
    return r;
}

bool claims_usc(std::string_view head) {
    const std::string_view first = head.substr(0, head.find('\n'));
    return starts_with_ci(first, FILE_WORD) && find_ci(first, TITLE) != std::string_view::npos;
}

} // namespace

const format usc{"USC", claims_usc, read_usc};

} // namespace smconvert

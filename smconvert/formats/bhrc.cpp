// BHRC records (Building and Housing Research Center, Iran), volume 1: a block per channel in the
// layout of the older CDMG volume 1 (text lines, the integer header, the real header with its
// lines cut at 70 columns), then the values in G/10, ten E13.6 fields a line, and an end line
// "/&". The channels are L, V and T, the azimuths of L and T on the station's line; the interval
// is the duration over the number of points; no start time is stated.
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
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace smconvert {
namespace {

constexpr std::string_view BLOCK_START = "* VOL1DS FILE:";
// The values are in G/10, written in g.
constexpr data_layout VALUES{10, 13, 6, 0, -1};
constexpr int FULL_CIRCLE = 360;

bool is_end_line(std::string_view line) {
    return line.starts_with("/&");
}

bool is_trailer(std::string_view line) {
    return line.find_first_not_of(" \t\r\x1a") == std::string_view::npos;
}

std::optional<double> number_of(std::string_view text) {
    const std::optional<decimal> d = parse_decimal(text);
    if (!d) return std::nullopt;
    return to_double(*d);
}

// "38.474 N 47.059 E" at the front of the scan.
void take_position(text_scan& s, std::optional<double>& latitude,
                   std::optional<double>& longitude) {
    const auto lat = leading_lettered_degrees(s);
    const auto lon = lat ? leading_lettered_degrees(s) : std::nullopt;
    if (!lat || !lon) return;
    latitude = latitude_of(*lat);
    longitude = longitude_of(*lon);
}

// "Ahar   Station   38.474 N 47.059 E   Altitude 1360m   Azimuth L 352   T 82".
void take_station(record& r, std::string_view line) {
    const std::size_t at = find_ci(line, "station ");
    r.station_name = first_part(line.substr(0, at));
    text_scan s{line.substr(at + 8)};
    take_position(s, r.latitude, r.longitude);
    if (s.words("altitude")) {
        std::string_view metres = s.token();
        if (metres.ends_with('m')) metres.remove_suffix(1);
        r.elevation_m = number_of(metres);
    }
}

// "Epicenter 38.520 N 46.860 E   FD 12 Km".
void take_event(record& r, const block_header& h) {
    for (const std::string_view line : h.text) {
        if (!line.starts_with("Epicenter")) continue;
        text_scan s{line.substr(9)};
        take_position(s, r.quake.latitude, r.quake.longitude);
        if (s.words("fd")) r.quake.depth_km = number_of(s.token());
    }
    if (const auto origin = colon_keyed_value(h.text, "Origin Time")) r.event = *origin;
}

// "Azimuth L 352   T 82": the azimuth that the station's line gives the letter.
std::optional<int> azimuth_of(std::string_view line, char letter) {
    const std::size_t at = line.find("Azimuth");
    if (at == std::string_view::npos) return std::nullopt;
    text_scan s{line.substr(at + 7)};
    for (std::string_view word = s.token(); !word.empty(); word = s.token()) {
        const auto degrees = s.whole_number();
        if (!degrees || *degrees > FULL_CIRCLE) return std::nullopt;
        if (word.size() == 1 && word[0] == letter) return static_cast<int>(*degrees);
    }
    return std::nullopt;
}

// "COMP L1": the channel's letter and number; L and T with the station line's azimuths.
void take_channel(channel& ch, const block_header& h, std::string_view station_line) {
    const std::size_t i = text_line_with(h, "comp ", "COMP L1");
    text_scan s{h.text[i]};
    s.words("comp");
    const std::string_view component = s.token();
    text_scan number{component.empty() ? component : component.substr(1)};
    const auto n = number.whole_number();
    if (!n || !number.rest.empty())
        refuse(h.first_line + i, {"no component as \"COMP L1\", its letter and number; ", DAMAGED});
    ch.number = static_cast<int>(*n);
    ch.label = std::string(component);
    if (const auto azimuth = azimuth_of(station_line, component[0]))
        set_azimuth(ch, *azimuth);
    else
        set_orientation_from_direction(ch, component.substr(0, 1));
}

// "DURATION =  78.080" over the points: the interval, exactly, or a refusal.
interval interval_of(const block_header& h, std::size_t count, std::size_t line) {
    const std::string_view text = h.text[line - h.first_line];
    const std::size_t at = find_ci(text, "duration =");
    const auto duration = at == std::string_view::npos
                              ? std::nullopt
                              : parse_decimal(text_scan{text.substr(at + 10)}.token());
    if (!duration || duration->negative || duration->digits == 0)
        refuse(line,
               {"no duration after \"DURATION =\", from which the interval follows; ", DAMAGED});
    std::uint64_t units = duration->digits;
    for (int decimals = duration->decimals; decimals <= MAX_EXACT_DECIMAL_DIGITS; ++decimals) {
        if (units % count == 0) return {units / count, decimals};
        if (units > std::numeric_limits<std::uint64_t>::max() / 10) break;
        units *= 10;
    }
    refuse(line, {"a duration of ", text_scan{text.substr(at + 10)}.token(), " s over ",
                  std::to_string(count),
                  " points gives no exact decimal interval; smconvert writes exact times only"});
}

struct bhrc_reader {
    line_reader lines;
    record r{};

    void take_block(std::string_view first) {
        const block_header h = read_block_header(lines, first);
        const std::string_view station = h.text[text_line_with(h, "station ", "Ahar   Station")];
        if (r.channels.empty()) {
            take_station(r, station);
            take_event(r, h);
        }
        channel& ch = r.channels.emplace_back();
        take_channel(ch, h, station);
        std::size_t count = 0, count_line = 0;
        series& s = tenths_of_g_series(ch, h, count, count_line);
        s.step = interval_of(h, count, count_line);
        read_announced_values(lines, VALUES, count, count_line, s.values, &s.written);
        std::string_view line;
        if (lines.next(line) && !is_end_line(line))
            refuse(lines.number,
                   {"more data lines than the ", std::to_string(count), " points that line ",
                    std::to_string(count_line), " announces; ", DAMAGED});
    }
};

record read_bhrc(std::string_view text, const read_options&) {
    bhrc_reader reader{line_reader(text)};
    reader.r.format = bhrc.name;
    std::string_view line;
    while (reader.lines.next(line)) {
        if (line.starts_with(BLOCK_START))
            reader.take_block(line);
        else if (!is_trailer(line))
            refuse(reader.lines.number,
                   {"text after the end line of a channel's data, where a channel's block (\"",
                    BLOCK_START, "\") or the end of the file should be; ", DAMAGED});
    }
    if (reader.r.channels.empty())
        refuse(1, {"the file does not start as a BHRC file (\"", BLOCK_START, "\"); convert one"});
    return std::move(reader.r);
}

bool claims_bhrc(std::string_view head) {
    return head.starts_with(BLOCK_START);
}

} // namespace

const format bhrc{"BHRC", claims_bhrc, read_bhrc};

} // namespace smconvert

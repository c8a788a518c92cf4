// PEER ground-motion database records (.AT2, and the .VT2 and .DT2 beside it): one channel,
// four header lines, then the values five to a line in fields of 15 columns.
#include "../formats.h"
#include "../scan/decimal.h"
#include "../scan/fields.h"
#include "../scan/orientation.h"
#include "../scan/text.h"
#include "../scan/units.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace smconvert {
namespace {

// The file states no layout; the database writes (5E15.7).
constexpr std::string_view peer_layout = "(5E15.7)";
constexpr std::size_t last_header_line = 4;

struct event_line {
    std::string_view event, station, component;
};

struct series_kind {
    quantity what;
    std::string_view units;
};

// The first word of the third line names the quantity.
constexpr std::pair<std::string_view, quantity> headings[] = {
    {"ACCELERATION", quantity::acceleration},
    {"VELOCITY", quantity::velocity},
    {"DISPLACEMENT", quantity::displacement},
};

struct count_and_interval {
    std::size_t count = 0;
    interval step;
};

// NGA files write "PEER NGA STRONG MOTION DATABASE RECORD", the older ones "PEER STRONG MOTION
// DATABASE RECORD. PROCESSING BY PACIFIC ENGINEERING."
bool is_peer_title(std::string_view first_line) {
    return first_line.starts_with("PEER ") &&
           first_line.find("STRONG MOTION DATABASE RECORD") != std::string_view::npos;
}

void check_title(std::string_view line) {
    if (!is_peer_title(line))
        throw refusal{1, "not a PEER record: the first line is not \"PEER NGA STRONG MOTION "
                         "DATABASE RECORD\"; give a .AT2, .VT2 or .DT2 file of the PEER "
                         "ground-motion database"};
}

// "Loma Prieta, 10/18/1989, Gilroy - Gavilan Coll., 67": the event and its date, the station,
// the component. The older files join event and date in one field ("IMPERIAL VALLEY 10/15/79
// 2319, EL CENTRO ARRAY #6, 230"); a station name may hold commas, the component never does.
event_line parse_event_line(std::string_view line) {
    const std::size_t first = line.find(',');
    const std::size_t last = line.rfind(',');
    const std::size_t second = first == std::string_view::npos ? first : line.find(',', first + 1);
    if (second == std::string_view::npos || trim(line.substr(last + 1)).empty())
        throw refusal{2, "no event, station and component separated by commas (\"Loma Prieta, "
                         "10/18/1989, Gilroy - Gavilan Coll., 67\"); mend the second line"};
    const std::size_t event_end = second == last ? first : second;
    return {trim(line.substr(0, event_end)), trim(line.substr(event_end + 1, last - event_end - 1)),
            trim(line.substr(last + 1))};
}

// "ACCELERATION TIME SERIES IN UNITS OF G"; the older files write "TIME HISTORY" and "CM/SEC"
// where the NGA files write "TIME SERIES" and "CM/S".
series_kind parse_series_line(std::string_view line) {
    const std::string_view heading = text_scan{line}.word();
    const std::size_t units_at = line.find("IN UNITS OF ");
    const auto units = units_at == std::string_view::npos
                           ? std::nullopt
                           : units_of_words(line.substr(units_at + 12));
    // The database writes its accelerations in g.
    for (const auto& [word, what] : headings)
        if (heading == word && units && units_fit(what, *units) &&
            (what != quantity::acceleration || *units == "g"))
            return {what, *units};
    throw refusal{3, "\"" + std::string(trim(line)) +
                         "\" is not a series this program reads; the third line says "
                         "ACCELERATION ... IN UNITS OF G, VELOCITY ... IN UNITS OF CM/S or "
                         "DISPLACEMENT ... IN UNITS OF CM"};
}

std::optional<interval> positive_interval(std::string_view text) {
    const std::optional<decimal> dt = parse_decimal(text);
    if (!dt || dt->negative || dt->digits == 0) return std::nullopt;
    return interval{dt->digits, dt->decimals};
}

// "NPTS=   7999, DT=   .0050 SEC," or, in the older files, "   7999   .0050    NPTS, DT".
std::optional<count_and_interval> parse_count_line(std::string_view line) {
    text_scan scan{line};
    const bool named = scan.literal("NPTS=");
    const std::optional<std::uint64_t> count = scan.whole_number();
    if (!count || *count == 0 || (named && !(scan.literal(",") && scan.literal("DT="))))
        return std::nullopt;
    const std::optional<interval> step = positive_interval(scan.word());
    const bool rest_fits =
        named ? scan.literal("SEC") || trim(scan.rest).empty() : scan.literal("NPTS");
    if (!step || !rest_fits) return std::nullopt;
    return count_and_interval{static_cast<std::size_t>(*count), *step};
}

void check_nothing_after_values(line_reader& lines, std::size_t count) {
    std::string_view line;
    if (!next_nonblank_line(lines, line)) return;
    throw refusal{lines.number, "text after the " + std::to_string(count) +
                                    " values that line 4 announces; correct NPTS or remove "
                                    "the text"};
}

record read_peer(std::string_view text, const read_options&) {
    line_reader lines(text);
    check_title(required_line(lines, "its first header line"));
    const event_line about = parse_event_line(required_line(lines, "its second header line"));
    const series_kind kind = parse_series_line(required_line(lines, "its third header line"));
    const std::optional<count_and_interval> counted =
        parse_count_line(required_line(lines, "its fourth header line (NPTS, DT)"));
    if (!counted)
        throw refusal{last_header_line,
                      "no count of values and interval here (\"NPTS=   7999, DT=   .0050 SEC,\" "
                      "or \"   7999   .0050    NPTS, DT\"); mend the fourth line"};

    record r;
    r.format = peer_nga.name;
    r.event = about.event;
    r.station_name = about.station;
    channel& c = r.channels.emplace_back();
    c.label = about.component;
    set_orientation_from_words(c, about.component);
    series& s = c.data.emplace_back();
    s.what = kind.what;
    s.units = kind.units;
    s.step = counted->step;
    s.first_line = last_header_line;

    read_announced_values(lines, *parse_data_layout(peer_layout), counted->count, last_header_line,
                          s.values, &s.written);
    check_nothing_after_values(lines, counted->count);
    return r;
}

bool claims_peer(std::string_view head) {
    return is_peer_title(head.substr(0, head.find('\n')));
}

} // namespace

const format peer_nga{"PEER NGA", claims_peer, read_peer};

} // namespace smconvert

// RENADIC records (Universidad de Chile): a block per channel in the layout of the older CDMG
// volume 1 (text lines, the integer and real headers), then time and value pairs in G/10, ten
// fields of seven columns a line, and an end line "/&". The first sample is at the time on the
// block's third line; the TRIGGER TIME comes later, and the header's peak time counts from it.
#include "../formats.h"
#include "../scan/coordinates.h"
#include "../scan/decimal.h"
#include "../scan/fields.h"
#include "../scan/lines.h"
#include "../scan/orientation.h"
#include "../scan/refuse.h"
#include "../scan/text.h"
#include "../scan/time.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace smconvert {
namespace {

constexpr std::string_view BLOCK_START = "uncorrected accelerogram";
// The lines in which the network names itself ("UNIVERSIDAD DE CHILE - RENADIC" on the eighth),
// and the names.
constexpr std::size_t LINES_NAMING_NETWORK = 20;
constexpr std::string_view NETWORK_NAMES[] = {"renadic", "universidad de chile"};
// The pairs' values are in G/10, written in g.
constexpr data_layout PAIRS{10, 7, 3, 0, -1};
// The first sample's time stands on the block's third line.
constexpr std::size_t START_LINE = 2;
// A clock that was never set reads this date.
constexpr instant UNSET_CLOCK{1980, 1, 1};
// The sums of a peak time and the trigger's time from the first sample stay far within 64 bits.
constexpr int MAX_TIME_DECIMALS = 6;
constexpr std::uint64_t MAX_PEAK_UNITS = 1'000'000'000'000;
constexpr long long MAX_SECONDS_APART = 1'000'000;

bool is_end_line(std::string_view line) {
    return line.starts_with("/&");
}

// What may follow the last channel: blank lines, and DOS end-of-file bytes.
bool is_trailer(std::string_view line) {
    return line.find_first_not_of(" \t\r\x1a") == std::string_view::npos;
}

// "11/13/2009 3:05:27 (GMT)": null where the clock was never set (1/1/1980) or the zone is
// local.
std::optional<instant> utc_of_clock(std::string_view text) {
    text_scan s{text};
    const auto local = leading_date_time(s);
    if (!local || (local->year == UNSET_CLOCK.year && local->month == UNSET_CLOCK.month &&
                   local->day == UNSET_CLOCK.day))
        return std::nullopt;
    return utc_of_stated_time(text);
}

// "STATION NO.         18.483S   70.314W  ETNA ...": 0.000N 0.000E states no position.
void take_position(record& r, std::string_view line) {
    text_scan s{value_after(line, "STATION NO.")};
    const auto lat = leading_lettered_degrees(s);
    const auto lon = lat ? leading_lettered_degrees(s) : std::nullopt;
    if (!lat || !lon || (lat->degrees == 0 && lon->degrees == 0)) return;
    r.latitude = latitude_of(*lat);
    r.longitude = longitude_of(*lon);
}

// "ARICA S/N 815": the station, and the serial number of its instrument after it.
std::string station_name_of(std::string_view line) {
    const std::string_view name = first_part(line);
    const std::size_t serial = name.find(" S/N");
    return std::string(trim(name.substr(0, serial)));
}

void take_station_and_start(record& r, const block_header& h) {
    const std::size_t station = text_line_with(h, "station no.", "STATION NO.  18.483S   70.314W");
    take_position(r, h.text[station]);
    if (station + 1 < h.text.size()) r.station_name = station_name_of(h.text[station + 1]);
    if (START_LINE < h.text.size()) {
        r.start_time = first_part(h.text[START_LINE]);
        r.start_utc = utc_of_clock(r.start_time);
        std::string_view origin = value_after(h.text[START_LINE], "(ORIGIN:");
        origin = trim(origin.substr(0, origin.find(')')));
        r.event = origin;
        r.quake.origin_utc = utc_of_clock(origin);
    }
}

// "CHAN  1: NS       (STA CHN:  1)".
void take_channel(channel& ch, const block_header& h) {
    const std::size_t i = text_line_with(h, "chan ", "CHAN  1: NS");
    text_scan s{h.text[i]};
    s.words("chan");
    const auto number = s.whole_number();
    if (!number || !s.literal(":"))
        refuse(h.first_line + i,
               {"no channel's number and direction as \"CHAN  1: NS\"; ", DAMAGED});
    ch.number = static_cast<int>(*number);
    s.skip_blanks();
    const std::string_view words = first_part(s.rest);
    // The label runs from "CHAN" to the end of the direction's words.
    const std::string_view line = h.text[i];
    const auto end = static_cast<std::size_t>(words.data() - line.data()) + words.size();
    ch.label = trim_line(line.substr(0, end));
    set_orientation_from_direction(ch, words);
}

// The decimal of a header's number, such as the seconds of "AT  14.100 SEC".
std::optional<decimal> decimal_after(std::string_view line, std::string_view label) {
    const std::size_t at = line.find(label);
    if (at == std::string_view::npos) return std::nullopt;
    return parse_decimal(text_scan{line.substr(at + label.size())}.token());
}

// The seconds from the first sample to the trigger added to a peak time that counts from the
// trigger, exactly, as decimals; none beyond what 64 bits hold of them.
std::optional<double> from_first_sample(const decimal& peak, const instant& start,
                                        const instant& trigger) {
    const int decimals = std::max({peak.decimals, start.fraction_digits, trigger.fraction_digits});
    const long long apart = seconds_between(start, trigger);
    if (decimals > MAX_TIME_DECIMALS || peak.digits > MAX_PEAK_UNITS || apart > MAX_SECONDS_APART ||
        apart < -MAX_SECONDS_APART)
        return std::nullopt;
    // A decimal's digits in units of ten to the minus `decimals` seconds.
    const auto in_units = [decimals](std::uint64_t digits, int from) {
        for (int d = from; d < decimals; ++d)
            digits *= 10;
        return static_cast<long long>(digits);
    };
    const long long total = apart * in_units(1, 0) +
                            in_units(trigger.fraction, trigger.fraction_digits) -
                            in_units(start.fraction, start.fraction_digits) +
                            (peak.negative ? -1 : 1) * in_units(peak.digits, peak.decimals);
    return to_double({total < 0, static_cast<std::uint64_t>(total < 0 ? -total : total), decimals});
}

// "MAX  =  0.052 G, AT  14.100 SEC": in g, at a time from the trigger.
void take_peak(series& s, const block_header& h, const record& r) {
    const std::size_t i = text_line_with(h, "units of", "UNITS OF UNCOR ACCEL ARE SEC AND G/10.");
    const std::optional<decimal> value = decimal_after(h.text[i], "MAX  =");
    if (value) s.peak_value = to_double(*value);
    const std::optional<decimal> at = decimal_after(h.text[i], ", AT");
    const std::optional<instant> trigger = utc_of_clock(labelled_value(h.text, "trigger time:"));
    if (at && trigger && r.start_utc)
        s.peak_time_s = from_first_sample(*at, *r.start_utc, *trigger);
}

struct renadic_reader {
    line_reader lines;
    record r{};

    void take_block(std::string_view first) {
        const block_header h = read_block_header(lines, first);
        if (r.channels.empty()) take_station_and_start(r, h);
        channel& ch = r.channels.emplace_back();
        take_channel(ch, h);
        std::size_t count = 0, count_line = 0;
        series& s = tenths_of_g_series(ch, h, count, count_line);
        take_peak(s, h, r);
        read_timed_values(lines, PAIRS, count, count_line, s);
        take_end_line(count, count_line);
    }

    void take_end_line(std::size_t count, std::size_t count_line) {
        std::string_view line;
        if (!lines.next(line)) return;
        if (!is_end_line(line))
            refuse(lines.number,
                   {"more data lines than the ", std::to_string(count), " points that line ",
                    std::to_string(count_line), " announces; ", DAMAGED});
    }

    void read_all() {
        std::string_view line;
        while (lines.next(line)) {
            if (is_trailer(line)) continue;
            if (!starts_with_ci(line, BLOCK_START))
                refuse(lines.number, {"text after the end line of a channel's data, where a "
                                      "channel's block or the end of the file should be; ",
                                      DAMAGED});
            take_block(line);
        }
    }
};

record read_renadic(std::string_view text, const read_options&) {
    renadic_reader reader{line_reader(text)};
    reader.r.format = renadic.name;
    std::string_view first;
    if (!reader.lines.next(first) || !starts_with_ci(first, BLOCK_START))
        refuse(1, {"the file does not start as a RENADIC file (\"UNCORRECTED ACCELEROGRAM "
                   "DATA\"); convert one"});
    reader.take_block(first);
    reader.read_all();
    return std::move(reader.r);
}

bool claims_renadic(std::string_view head) {
    const std::vector<std::string_view> lines = first_lines(head, LINES_NAMING_NETWORK);
    if (lines.empty() || !starts_with_ci(lines.front(), BLOCK_START)) return false;
    for (const std::string_view line : lines)
        for (const std::string_view name : NETWORK_NAMES)
            if (find_ci(line, name) != std::string_view::npos) return true;
    return false;
}

} // namespace

const format renadic{"RENADIC", claims_renadic, read_renadic};

} // namespace smconvert

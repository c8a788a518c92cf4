// CDMG/CSMIP volume-1 and volume-2 files, every layout they were published in: a block per
// channel (header lines, then each quantity's announcement and data), in any letter case, CR LF
// or LF, the channels in any order. The announcement says how many values follow and how they
// are laid out; exactly that many are read, and the line after them must start something new.
#include "../formats.h"
#include "../interval.h"
#include "../scan/decimal.h"
#include "../scan/fields.h"
#include "../scan/orientation.h"
#include "../scan/refuse.h"
#include "../scan/text.h"
#include "../scan/time.h"
#include "../scan/units.h"

#include "../../recio/real_field.h"

#include <charconv>
#include <string>

namespace smconvert {

namespace {

enum class volume { one, two };

// The numbers of a header line that are no counts of values (a rate, an azimuth, a channel's
// number): far beyond any of them, and an int holds them.
constexpr std::uint64_t MAX_HEADER_NUMBER = 1'000'000'000;
constexpr double NOT_STATED = -999.0; // a header value the file does not state

// The layouts of data without a format statement: today's layout has the values of its
// format statements in fields of ten columns; the older upper-case layout three decimals.
constexpr data_layout UNSTATED_ACCEL{8, 10, 6};
constexpr data_layout UNSTATED_VELOC_DISPL{8, 10, 7};
constexpr data_layout UPPER_CASE_LAYOUT{8, 10, 3};
constexpr data_layout UNSTATED_VOLUME_1{8, 9, 6};

// The header values of a real header line: eight fields of ten columns.
constexpr std::size_t REAL_HEADER_FIELDS = 8;
constexpr std::int32_t REAL_HEADER_WIDTH = 10;
// The real-header values (counted from 1) that the published files state.
constexpr std::size_t LATITUDE = 29, LONGITUDE = 30;
constexpr std::size_t UNCORRECTED_PEAK = 7, UNCORRECTED_PEAK_TIME = 8;
constexpr std::size_t PEAK_TIME[] = {65, 67, 69}; // acceleration, velocity, displacement
constexpr std::size_t PEAK[] = {66, 68, 70};

constexpr std::string_view SPLIT_BY_CHANNEL =
    "; a table holds one interval: split the file by channel and convert each part";

// A whole number of a header line, at most MAX_HEADER_NUMBER.
std::optional<std::uint64_t> header_number(text_scan& s) {
    const auto n = s.whole_number();
    if (!n || *n > MAX_HEADER_NUMBER) return std::nullopt;
    return n;
}

// What an announcement line says of the data after it.
struct announcement {
    quantity what;
    std::uint64_t count;
    interval step;
    std::string units;
    data_layout layout;
};

// The units as the file writes them ("cm/sec2", "CM/SEC/SEC", "g") in the record's spelling,
// or a refusal when they are not those of the quantity.
std::string units_of(std::string_view text, quantity what, std::size_t line) {
    const auto units = units_of_words(text);
    if (!units || !units_fit(what, *units))
        refuse(line, {"units \"", text, "\" that smconvert does not know for ",
                      what == quantity::acceleration ? "accelerations"
                      : what == quantity::velocity   ? "velocities"
                                                     : "displacements",
                      "; convert a file in g, cm/sec2, cm/sec or cm"});
    return std::string(*units);
}

data_layout layout_of(std::string_view text, data_layout unstated, std::size_t line) {
    text = trim_line(text);
    if (text.empty()) return unstated;
    const auto layout = parse_data_layout(text);
    if (!layout)
        refuse(line, {"the format \"", text,
                      "\" is not one smconvert reads; it reads formats of one real field repeated, "
                      "such as (8f10.6)"});
    return *layout;
}

void check_interval(const interval& step, std::size_t line) {
    if (step.units == 0) refuse(line, {"the interval between points is zero; ", DAMAGED});
}

// The count of values that an announcement's digits state. One too large for 64 bits is more
// than any file holds, and is refused as a count beyond the file is.
std::uint64_t announced_count(std::string_view digits, std::size_t line) {
    std::uint64_t count = 0;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), count).ec != std::errc{})
        refuse_count_beyond_file(digits, line);
    return count;
}

// " 12000 points of accel data equally spaced at  .005 sec, in cm/sec2. (8f10.6)", without
// the format statement, or " 3251 POINTS OF ACCEL DATA EQUALLY SPACED AT  .020 SEC.  (UNITS:
// CM/SEC/SEC)". Not " 12000 points of instrument- and baseline-corrected accel, ...".
std::optional<announcement> volume_2_announcement(std::string_view line, std::size_t number) {
    text_scan s{line};
    const std::string_view count = s.digits();
    if (count.empty() || !s.words("points of")) return std::nullopt;
    announcement a{};
    if (s.words("accel"))
        a.what = quantity::acceleration;
    else if (s.words("veloc"))
        a.what = quantity::velocity;
    else if (s.words("displ"))
        a.what = quantity::displacement;
    else
        return std::nullopt;
    if (!s.words("data")) return std::nullopt;
    a.count = announced_count(count, number);
    const auto step = s.words("equally spaced at") ? leading_interval(s) : std::nullopt;
    if (!step || !s.words("sec") || !(s.literal(",") || s.literal(".")))
        refuse(number, {"the announcement does not say the interval as \"equally spaced at "
                        ".005 sec\"; ",
                        DAMAGED});
    a.step = *step;
    check_interval(a.step, number);
    if (s.words("(units:")) {
        const std::size_t close = s.rest.find(')');
        a.units = units_of(trim_line(s.rest.substr(0, close)), a.what, number);
        s.rest.remove_prefix(close == std::string_view::npos ? s.rest.size() : close + 1);
        a.layout = layout_of(s.rest, UPPER_CASE_LAYOUT, number);
        return a;
    }
    if (!s.words("in"))
        refuse(number, {"the announcement does not say the units of its data; ", DAMAGED});
    std::string_view units = s.token();
    if (!units.empty() && units.back() == '.') units.remove_suffix(1);
    a.units = units_of(units, a.what, number);
    a.layout = layout_of(
        s.rest, a.what == quantity::acceleration ? UNSTATED_ACCEL : UNSTATED_VELOC_DISPL, number);
    return a;
}

// " 13200 Accelerogram points at 200 pts/sec in units of g .      Format: (8f9.6)".
std::optional<announcement> volume_1_announcement(std::string_view line, std::size_t number) {
    text_scan s{line};
    const std::string_view count = s.digits();
    if (count.empty() || !s.words("accelerogram points at")) return std::nullopt;
    announcement a{};
    a.what = quantity::acceleration;
    a.count = announced_count(count, number);
    const auto rate = header_number(s);
    if (!rate || *rate == 0 || !s.words("pts/sec"))
        refuse(number, {"the announcement does not say the rate as \"200 pts/sec\"; ", DAMAGED});
    a.step = interval_of_stated_rate(*rate, number);
    if (!s.words("in units of"))
        refuse(number, {"the announcement does not say the units of its data; ", DAMAGED});
    std::string_view units = s.token();
    if (units.size() > 1 && units.back() == '.') units.remove_suffix(1);
    a.units = units_of(units, a.what, number);
    s.literal(".");
    if (!trim_line(s.rest).empty() && !s.words("format:"))
        refuse(number, {"the announcement ends in \"", trim_line(s.rest),
                        "\" where its format statement should be; ", DAMAGED});
    a.layout = layout_of(s.rest, UNSTATED_VOLUME_1, number);
    return a;
}

std::optional<announcement> announcement_of(std::string_view line, volume v, std::size_t number) {
    return v == volume::two ? volume_2_announcement(line, number)
                            : volume_1_announcement(line, number);
}

bool is_block_start(std::string_view line, volume v) {
    return starts_with_ci(line,
                          v == volume::two ? "corrected accelerogram" : "uncorrected accelerogram");
}

// "/&  ----------  End of data for channel  1  ----------".
bool is_end_line(std::string_view line) {
    return line.starts_with("/&");
}

// What may follow the last channel: blank lines, and the DOS end-of-file bytes of the older
// files.
bool is_trailer(std::string_view line) {
    return line.find_first_not_of(" \t\r\x1a") == std::string_view::npos;
}

// "Chan  1: 360 Deg     from" or "CHAN  2: UP": the number and the channel's words, up to a
// gap of two blanks after them.
bool take_channel_label(channel& ch, std::string_view line) {
    for (std::size_t from = 0;;) {
        const std::size_t found = find_ci(line.substr(from), "chan");
        if (found == std::string_view::npos) return false;
        const std::size_t at = from + found;
        from = at + 1; // "Chandler Heights  Chan  1: Up" names channel 1
        text_scan s{line.substr(at + 4)};
        const auto number = header_number(s);
        if (!number || !s.literal(":")) continue;
        s.skip_blanks();
        const std::string_view words = first_part(s.rest);
        ch.number = static_cast<int>(*number);
        ch.label = std::string(line.substr(
            at, static_cast<std::size_t>(words.data() - line.data()) - at + words.size()));
        set_orientation_from_words(ch, words);
        return true;
    }
}

// The number that a piece of a header line is, such as "   .30 " of the filter's line, read as
// the layer's real field reads it; none for a piece that is blank or no number.
std::optional<double> number_in(std::string_view text) {
    text = trim_line(text);
    if (text.empty()) return std::nullopt;
    const auto width = static_cast<std::int32_t>(text.size());
    const real_field field = real_from_text(text.data(), text.data() + text.size(), width, 0);
    if (field.status != REAL_FIELD_READ) return std::nullopt;
    return field.value;
}

// What one channel's header lines say, as the file states it.
struct header {
    std::vector<std::string_view> text; // the lines before the first announcement
};

// The real header is the run of lines of numbers with points directly before the first
// announcement, eight fields of ten columns to a line.
std::vector<double> real_header(const std::vector<std::string_view>& text) {
    std::size_t first = text.size();
    while (first > 0) {
        const std::string_view line = text[first - 1];
        if (line.find('.') == std::string_view::npos ||
            line.find_first_not_of(" 0123456789.+-") != std::string_view::npos)
            break;
        --first;
    }
    std::vector<double> reals;
    for (std::size_t i = first; i < text.size(); ++i) {
        const std::string_view line = text[i];
        const std::size_t fields = line.size() / REAL_HEADER_WIDTH;
        // Only the last line may hold fewer than eight fields.
        if (fields == 0 || (fields < REAL_HEADER_FIELDS && i + 1 < text.size())) return {};
        for (std::size_t f = 0; f < fields; ++f) {
            const char* p = line.data() + f * REAL_HEADER_WIDTH;
            const real_field field = real_from_text(p, p + REAL_HEADER_WIDTH, REAL_HEADER_WIDTH, 0);
            if (field.status != REAL_FIELD_READ)
                return {}; // header values that are no numbers state nothing
            reals.push_back(field.value);
        }
    }
    return reals;
}

std::optional<double> stated(const std::vector<double>& reals, std::size_t number) {
    if (number > reals.size() || reals[number - 1] == NOT_STATED) return std::nullopt;
    return reals[number - 1];
}

// "Station No. 89146   40.941N, 123.633W": the number; the next line names the station.
void take_station(record& r, const header& h) {
    for (std::size_t i = 0; i < h.text.size(); ++i) {
        const std::size_t at = find_ci(h.text[i], "station no.");
        if (at == std::string_view::npos) continue;
        if (r.station_number.empty()) {
            text_scan s{h.text[i].substr(at + 11)};
            r.station_number = std::string(s.token());
        }
        if (r.station_name.empty() && i + 1 < h.text.size())
            r.station_name = std::string(first_part(h.text[i + 1]));
        return;
    }
}

// "Record of Mon Feb 13, 2012 13:06:45.0 PST      (Avol1 v9.2,12/11 CSMIP)".
std::string event_of(const header& h) {
    for (const std::string_view line : h.text)
        if (starts_with_ci(line, "record of ")) return std::string(first_part(line.substr(10)));
    return {};
}

// "Accelerogram bandpass filtered with 3 dB pts at   .30 and 40.00 cyc/sec".
void take_filter_band(channel& ch, const header& h) {
    for (const std::string_view line : h.text) {
        const std::size_t at = find_ci(line, "pts at");
        if (at == std::string_view::npos || find_ci(line, "filtered") == std::string_view::npos)
            continue;
        std::string_view rest = line.substr(at + 6);
        const std::size_t and_at = find_ci(rest, "and");
        const std::size_t cyc_at = find_ci(rest, "cyc");
        if (and_at == std::string_view::npos || cyc_at == std::string_view::npos || cyc_at < and_at)
            return;
        ch.filter_low_hz = number_in(rest.substr(0, and_at));
        ch.filter_high_hz = number_in(rest.substr(and_at + 3, cyc_at - and_at - 3));
        return;
    }
}

// The number after `lower_label` on the line that holds it, up to the next comma:
// "Instr Period =  .0109 sec,  Damping =  .670,  Sensitivity =  .63  v/g".
std::optional<double> number_after(std::string_view line, std::string_view lower_label) {
    const std::size_t at = find_ci(line, lower_label);
    if (at == std::string_view::npos) return std::nullopt;
    text_scan s{line.substr(at + lower_label.size())};
    return number_in(s.token());
}

void take_instrument(channel& ch, const header& h) {
    for (const std::string_view line : h.text) {
        if (find_ci(line, "instr period") == std::string_view::npos) continue;
        ch.sensor.period_s = number_after(line, "instr period =");
        ch.sensor.damping = number_after(line, "damping =");
        ch.sensor.sensitivity = number_after(line, "sensitivity =");
        if (const std::size_t at = find_ci(line, "sensitivity ="); at != std::string_view::npos) {
            text_scan s{line.substr(at + 13)};
            s.token();
            ch.sensor.sensitivity_units = std::string(first_part(s.rest));
        }
        return;
    }
}

void take_header(record& r, channel& ch, const header& h, volume v) {
    take_station(r, h);
    if (r.start_time.empty()) {
        r.start_time = labelled_value(h.text, "start time:");
        r.start_utc = utc_of_stated_time(r.start_time);
    }
    if (r.event.empty()) r.event = event_of(h);
    take_filter_band(ch, h);
    take_instrument(ch, h);
    const std::vector<double> reals = real_header(h.text);
    if (!r.latitude) r.latitude = stated(reals, LATITUDE);
    if (!r.longitude) r.longitude = stated(reals, LONGITUDE);
    for (series& s : ch.data) {
        const auto q = static_cast<std::size_t>(s.what);
        s.peak_value = stated(reals, v == volume::one ? UNCORRECTED_PEAK : PEAK[q]);
        s.peak_time_s = stated(reals, v == volume::one ? UNCORRECTED_PEAK_TIME : PEAK_TIME[q]);
    }
}

// The reading of one file, block by block.
struct cdmg_reader {
    line_reader lines;
    volume v;
    read_options wanted;
    record r{};
    header h{};                 // of the channel being read
    std::size_t block_line = 0; // where the channel's block starts
    bool announced = false;     // the channel's block has announced data
    bool in_data = false;       // the line before was the last of a series' values
    bool ended = false;         // the channel's end line was met
    interval first_step{};      // of the file's first announcement
    std::size_t first_step_line = 0;
    std::uint64_t last_count = 0; // of the last announcement, on this line
    std::size_t last_announcement = 0;

    void start_channel() {
        finish_channel();
        r.channels.emplace_back();
        h = header{};
        block_line = lines.number;
        announced = in_data = ended = false;
    }

    void finish_channel() {
        if (r.channels.empty()) return;
        channel& ch = r.channels.back();
        if (!announced) refuse(block_line, {"the channel's block announces no data; ", DAMAGED});
        take_header(r, ch, h, v);
    }

    void take_header_line(std::string_view line) {
        channel& ch = r.channels.back();
        if (ch.label.empty()) take_channel_label(ch, line);
        h.text.push_back(line);
    }

    void check_same_interval(const interval& step) {
        if (first_step_line == 0) {
            first_step = step;
            first_step_line = lines.number;
        } else if (!same_interval(first_step, step)) {
            refuse(lines.number, {"the interval ", interval_text(step), " s differs from the ",
                                  interval_text(first_step), " s of line ",
                                  std::to_string(first_step_line), SPLIT_BY_CHANNEL});
        }
    }

    bool is_wanted(quantity q) const {
        return q == quantity::acceleration || (q == quantity::velocity && wanted.velocity) ||
               (q == quantity::displacement && wanted.displacement);
    }

    // A block's acceleration comes first: velocity or displacement before it means that its
    // announcement was not recognised, and the acceleration's lines were taken for the header.
    void check_acceleration_first(quantity what) const {
        if (announced || what == quantity::acceleration) return;
        refuse(lines.number,
               {"the channel's ", what == quantity::velocity ? "velocity" : "displacement",
                " data are announced, but no acceleration data before them; ", DAMAGED});
    }

    void take_series(const announcement& a) {
        check_acceleration_first(a.what);
        check_same_interval(a.step);
        check_count_fits(lines, a.layout, a.count, lines.number);
        announced = in_data = true;
        last_count = a.count;
        last_announcement = lines.number;
        if (!is_wanted(a.what)) return skip_values(lines, a.layout, a.count);
        series& s = r.channels.back().data.emplace_back();
        s.what = a.what;
        s.units = a.units;
        s.step = a.step;
        s.first_line = lines.number;
        read_values(lines, a.layout, a.count, s.values, &s.written);
    }

    void take_line(std::string_view line) {
        if (is_block_start(line, v)) {
            start_channel();
            return take_header_line(line);
        }
        if (ended) {
            if (!is_trailer(line))
                refuse(lines.number, {"text after the end line of a channel's data, where a "
                                      "channel's block or the end of the file should be; ",
                                      DAMAGED});
            return;
        }
        if (is_end_line(line)) {
            ended = true;
            return;
        }
        if (const auto a = announcement_of(line, v, lines.number)) return take_series(*a);
        if (in_data)
            refuse(lines.number,
                   {"more data lines than the ", std::to_string(last_count), " points that line ",
                    std::to_string(last_announcement), " announces; ", DAMAGED});
        take_header_line(line);
    }
};

std::optional<volume> volume_of(std::string_view first_line) {
    if (starts_with_ci(first_line, "corrected accelerogram")) return volume::two;
    if (starts_with_ci(first_line, "uncorrected accelerogram")) return volume::one;
    return std::nullopt;
}

// Another network's files that start as a CDMG file does: GeoNet's name GNS Science on their
// first line; RENADIC's are those its own predicate claims.
bool is_other_network(std::string_view head) {
    const std::vector<std::string_view> lines = first_lines(head, 1);
    return lines.empty() || find_ci(lines.front(), "gns science") != std::string_view::npos ||
           renadic.claims(head);
}

bool claims_volume(std::string_view head, volume v) {
    line_reader lines(head);
    std::string_view first;
    return lines.next(first) && volume_of(first) == v && !is_other_network(head);
}

bool claims_volume_2(std::string_view head) {
    return claims_volume(head, volume::two);
}

bool claims_volume_1(std::string_view head) {
    return claims_volume(head, volume::one);
}

record read_cdmg(std::string_view text, const read_options& wanted) {
    line_reader lines(text);
    std::string_view line;
    if (!lines.next(line)) refuse(0, {"the file is empty; convert a published record"});
    const auto v = volume_of(line);
    if (!v) refuse(1, {"the file is not a CDMG volume-1 or volume-2 file; convert one"});
    cdmg_reader reader{lines, *v, wanted};
    reader.r.format = *v == volume::two ? cdmg_volume_2.name : cdmg_volume_1.name;
    reader.start_channel();
    reader.take_header_line(line);
    while (reader.lines.next(line))
        reader.take_line(line);
    reader.finish_channel();
    return std::move(reader.r);
}

} // namespace

const format cdmg_volume_2{"CDMG volume 2", claims_volume_2, read_cdmg};
const format cdmg_volume_1{"CDMG volume 1", claims_volume_1, read_cdmg};

} // namespace smconvert

// AFAD records (Disaster and Emergency Management Presidency, Turkey): lines "KEY   : value" in
// ISO-8859-9 (Turkish) text, a line naming the columns ("N-S  E-W  U-D"), then one row a line of
// blank-separated values in gal.
#include "../formats.h"
#include "../scan/coordinates.h"
#include "../scan/decimal.h"
#include "../scan/fields.h"
#include "../scan/lines.h"
#include "../scan/orientation.h"
#include "../scan/refuse.h"
#include "../scan/text.h"
#include "../scan/time.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace smconvert {
namespace {

// The header's key lines and the line of the columns' names stand within these.
constexpr std::size_t HEADER_LINES = 40;
// Matched as a prefix of the first line only, so whatever follows "tur" there does not affect the
// claim.
constexpr std::string_view TITLE = "strong ground motion records of tur";
// The order matters twice: the header line must name the columns in this order, and the channels
// are created in it, so the first value of a row goes to N-S.
constexpr std::string_view COLUMN_NAMES[] = {"N-S", "E-W", "U-D"};

// ISO-8859-9 is ISO-8859-1 but for six Turkish letters.
struct turkish_letter {
    unsigned char byte;
    char32_t code;
};
// Any byte not listed here already equals its code point, as in ISO-8859-1.
constexpr turkish_letter TURKISH_LETTERS[] = {{0xD0, U'Ğ'}, {0xDD, U'İ'}, {0xDE, U'Ş'},
                                              {0xF0, U'ğ'}, {0xFD, U'ı'}, {0xFE, U'ş'}};
constexpr char32_t FIRST_OF_TWO_BYTES = 0x80;

// Writes one or two bytes, which covers codes up to U+07FF; the largest passed here is U+015F. For
// example U+0130 gives 0xC0 | 4 = 0xC4, then 0x80 | 0x30 = 0xB0.
void append_utf8(std::string& out, char32_t code) {
    if (code < FIRST_OF_TWO_BYTES) {
        out.push_back(static_cast<char>(code));
        return;
    }
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
}

// The file's ISO-8859-9 text in UTF-8.
std::string utf8_of_turkish(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Where char is signed, a byte such as 0xDD would be negative and, widened without this
        // cast, would match no letter of the table.
        const auto byte = static_cast<unsigned char>(c);
        char32_t code = byte;
        for (const turkish_letter& t : TURKISH_LETTERS)
            if (t.byte == byte) code = t.code;
        append_utf8(out, code);
    }
    return out;
}

// The words must match exactly, whatever the blanks between them. A fourth word fails the bound,
// tested before the array is indexed; a line with fewer words fails the final count.
bool is_column_names(std::string_view line) {
    text_scan s{line};
    std::size_t names = 0;
    for (std::string_view word = s.token(); !word.empty(); word = s.token(), ++names)
        if (names >= std::size(COLUMN_NAMES) || word != COLUMN_NAMES[names]) return false;
    return names == std::size(COLUMN_NAMES);
}

// Views into the file's text, which must outlive them. Every line before the names is kept, blank
// ones too, so the index of a line plus 1 is its number in the file.
struct afad_header {
    std::vector<std::string_view> lines; // the key lines, before the columns' names
    std::size_t names_line = 0;          // counted from 1
};

// Leaves the reader just past the line of names, where read_rows takes over; the two must share
// one line_reader and run in this order.
afad_header header_of(line_reader& lines) {
    afad_header h;
    std::string_view line;
    while (lines.number < HEADER_LINES && lines.next(line)) {
        if (is_column_names(line)) {
            h.names_line = lines.number;
            return h;
        }
        h.lines.push_back(line);
    }
    refuse(lines.number,
           {"no line naming the columns \"N-S  E-W  U-D\" after the header; ", CUT_OR_DAMAGED});
}

// The value of a key the reader needs, or a refusal that names the key.
std::string_view required_value(const afad_header& h, std::string_view key, std::size_t& line) {
    std::size_t at = 0;
    const auto value = colon_keyed_value(h.lines, key, &at);
    if (!value)
        refuse(0, {"the header has no line \"", key,
                   " : ...\"; take a complete copy of the "
                   "record"});
    line = at + 1;
    return *value;
}

// Text that is no number gives an empty optional, so an unreadable optional header value stays
// unset and does not refuse the file.
std::optional<double> number_of(std::string_view text) {
    const std::optional<decimal> d = parse_decimal(text);
    if (!d) return std::nullopt;
    return to_double(*d);
}

// "37.87470N-27.59223E": the '-' separates the two, it is no sign.
void take_position(std::string_view text, std::optional<double>& latitude,
                   std::optional<double>& longitude) {
    // Sets both coordinates or neither: they are assigned only once both have been read and
    // nothing but blanks is left.
    text_scan s{text};
    const auto lat = leading_lettered_degrees(s);
    if (!lat) return;
    s.literal("-");
    const auto lon = leading_lettered_degrees(s);
    if (!lon || !trim(s.rest).empty()) return;
    latitude = latitude_of(*lat);
    longitude = longitude_of(*lon);
}

void take_event(record& r, const afad_header& h) {
    if (const auto date = colon_keyed_value(h.lines, "EARTHQUAKE DATE")) {
        r.event = std::string(*date);
        r.quake.origin_utc = utc_of_stated_time(*date);
    }
    if (const auto at = colon_keyed_value(h.lines, "EPICENTER COORDINATES"))
        take_position(*at, r.quake.latitude, r.quake.longitude);
    if (const auto depth = colon_keyed_value(h.lines, "EARTHQUAKE DEPTH (km)"))
        r.quake.depth_km = number_of(*depth);
    // Only the first word is parsed, so a value written "5.1 Mw" would still give 5.1.
    if (const auto magnitude = colon_keyed_value(h.lines, "EARTHQUAKE MAGNITUDE"))
        r.quake.magnitude = number_of(text_scan{*magnitude}.token());
}

void take_station(record& r, const afad_header& h) {
    if (const auto place = colon_keyed_value(h.lines, "PLACE"))
        r.station_name = utf8_of_turkish(*place);
    if (const auto id = colon_keyed_value(h.lines, "STATION ID")) r.station_code = *id;
    if (const auto at = colon_keyed_value(h.lines, "STATION COORDINATES"))
        take_position(*at, r.latitude, r.longitude);
    if (const auto altitude = colon_keyed_value(h.lines, "STATION ALTITUDE (m)"))
        r.elevation_m = number_of(*altitude);
}

// The step is kept as whole digits and a count of decimals, never as a double, so a step such as
// 0.01 stays exact.
interval interval_of(const afad_header& h) {
    std::size_t line = 0;
    const std::string_view text = required_value(h, "SAMPLING INTERVAL (sec)", line);
    const std::optional<decimal> step = parse_decimal(text);
    if (!step || step->negative || step->digits == 0)
        refuse(line, {"the sampling interval \"", text, "\" is no positive number of seconds; ",
                      DAMAGED});
    return {step->digits, step->decimals};
}

// "(N-S) 13.200332 (E-W) 12.163827 (U-D) 9.840572": each column's peak, where stated.
void take_peaks(record& r, const afad_header& h) {
    // Needs the channels, each with its series, to exist already. Words are taken in pairs, name
    // then value; a pair whose name fits no channel is passed over, and a value that is no number
    // leaves the peak unset.
    const auto peaks = colon_keyed_value(h.lines, "RAW PGA VALUES (gal)");
    if (!peaks) return;
    text_scan s{*peaks};
    for (std::string_view name = s.token(); !name.empty(); name = s.token()) {
        const std::optional<double> value = number_of(s.token());
        for (channel& ch : r.channels)
            if (join({"(", ch.label, ")"}) == name) ch.data.front().peak_value = value;
    }
}

// One row a line, as many values as columns, each a decimal number.
void read_rows(line_reader& lines, record& r) {
    std::string_view line;
    bool ended = true;
    const std::size_t columns = r.channels.size();
    while (lines.next(line, &ended)) {
        // Tested before the line end, so blanks left at the end of the file without a newline are
        // no refusal.
        if (trim_line(line).empty()) continue;
        // A last row cut short can still look whole: 9.840572 cut to 9.84 is a valid number, so
        // only the missing line end tells.
        if (!ended)
            refuse(lines.number, {"the file ends inside its data, without a line end; ", CUT});
        text_scan s{line};
        std::size_t column = 0;
        for (std::string_view field = s.token(); !field.empty(); field = s.token(), ++column) {
            // Fields beyond the last column are checked but not stored, which keeps the index in
            // range and lets the refusal below state the full count, such as 5 values for 3
            // columns.
            if (column < columns ? !append_decimal_text(r.channels[column].data.front(), field)
                                 : !parse_decimal(field))
                refuse(lines.number, {"the field \"", field, "\" is not a number; ", DAMAGED});
        }
        if (column != columns)
            refuse(lines.number,
                   {"the line holds ", std::to_string(column), " values, not one for each of the ",
                    std::to_string(columns), " columns; ", CUT_OR_DAMAGED});
    }
}

// A stated count that the rows do not match: the rows are what the file holds.
void check_count(record& r, const afad_header& h) {
    // Compared as text with the rows of the first channel, which stand for all since read_rows
    // refuses uneven rows. A mismatch only adds a warning.
    std::size_t line = 0;
    const auto stated = colon_keyed_value(h.lines, "NUMBER OF DATA", &line);
    const std::size_t rows = r.channels.front().data.front().values.size();
    if (!stated || *stated == std::to_string(rows)) return;
    r.warnings.push_back(
        {line + 1,
         join({"the header states ", *stated, " points (NUMBER OF DATA), the data hold ",
               std::to_string(rows), " rows: the ", std::to_string(rows), " rows are converted"})});
}

// The order of calls matters: the header moves the reader to the rows, the channels must exist
// before the peaks and rows are stored in them, and the count can be checked only after the rows.
record read_afad(std::string_view text, const read_options&) {
    line_reader lines(text);
    const afad_header h = header_of(lines);
    record r;
    r.format = afad.name;
    take_station(r, h);
    take_event(r, h);
    if (const auto start = colon_keyed_value(h.lines, "RECORD TIME")) {
        r.start_time = std::string(*start);
        // Day first, so 03/04 is 3 April.
        r.start_utc = utc_of_stated_time(*start, date_order::day_first);
    }
    const interval step = interval_of(h);
    for (const std::string_view name : COLUMN_NAMES) {
        channel& ch = r.channels.emplace_back();
        ch.number = static_cast<int>(r.channels.size());
        ch.label = std::string(name);
        set_orientation_from_direction(ch, name);
        series& s = ch.data.emplace_back();
        s.units = "cm/s2";
        s.step = step;
        s.first_line = h.names_line;
    }
    take_peaks(r, h);
    read_rows(lines, r);
    if (r.channels.front().data.front().values.empty())
        refuse(h.names_line, {"no rows of values after the line naming the columns; ", CUT});
    check_count(r, h);
    return r;
}

// The sampling interval is not asked for here, so a file lacking it is still claimed and then
// refused by interval_of with the missing key named.
bool claims_afad(std::string_view head) {
    const std::vector<std::string_view> lines = first_lines(head, HEADER_LINES);
    return !lines.empty() && starts_with_ci(lines.front(), TITLE) &&
           colon_keyed_value(lines, "STATION ID") && colon_keyed_value(lines, "RECORD TIME");
}

} // namespace

// The extern declaration in formats.h gives this constant external linkage, which the table needs
// to take its address; `converts` keeps its default of true.
const format afad{"AFAD", claims_afad, read_afad};

} // namespace smconvert

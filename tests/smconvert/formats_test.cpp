// The PEER NGA and COSMOS readers, on the real published files and on small made-up ones: every
// value against its field's own text, every header item, and every refusal with its line.
#include "../../smconvert/record.h"
#include "support.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

using smconvert::channel;
using smconvert::quantity;
using smconvert::read_cosmos;
using smconvert::read_peer;
using smconvert::record;
using smconvert::refusal;
using smconvert::series;
using smconvert_test::lines_of;
using smconvert_test::test_data;

const std::string real_peer = "RSN763_LOMAP_GIL067.AT2";
const std::string real_cosmos = "us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.V2c";

// std::from_chars does not skip leading blanks, so a field such as "  -.8075668E-03" has to lose
// them before it is converted. Only spaces go; a tab or a carriage return stays and makes the
// conversion fail. A blank field returns early, because substr with a start of npos would throw.
std::string trimmed(std::string_view field) {
    const std::size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos) return "";
    return std::string(field.substr(first, field.find_last_not_of(' ') - first + 1));
}

// The values as the file writes them, each field's text converted on its own by the platform
// (not by the layer that the readers go through): `count` fields of `width` columns,
// `per_line` to a line, from line `first_line` (counted from 1).
std::vector<double> written_values(const std::string& text, std::size_t first_line,
                                   std::size_t count, std::size_t per_line, std::size_t width) {
    const std::vector<std::string> lines = lines_of(text);
    std::vector<double> values;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string field =
            trimmed(lines.at(first_line - 1 + i / per_line).substr(i % per_line * width, width));
        double value = 0;
        const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        // The conversion has to use up the field to its last character, or a number followed by
        // rubbish would pass. The check does not end the loop: a bad field still adds a value, so
        // the ones after it keep their places.
        EXPECT_TRUE(error == std::errc{} && end == field.data() + field.size()) << field;
        values.push_back(value);
    }
    return values;
}

// The comparison is exact, with no tolerance: both sides convert the same decimal text, and the
// nearest double to it is one number. The loop stops at the first difference, since a reader that
// is off by one field would otherwise report thousands. ASSERT leaves only this helper, not the
// test that called it.
void expect_values_as_written(const std::vector<double>& read, const std::vector<double>& written) {
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < read.size(); ++i)
        if (read[i] != written[i]) {
            ADD_FAILURE() << "value " << i + 1 << ": read " << read[i] << ", written "
                          << written[i];
            return;
        }
}

// The shortest fixed text of a double, as a table cell holds a value.
std::string shortest_fixed(double value) {
    // Fixed form spells out every zero, so 3e-06 becomes 0.000003 and a number near 1e-308 needs
    // over 300 characters. 400 is room enough for the longest shortest-form text of a double, sign
    // included.
    char text[400];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    EXPECT_TRUE(error == std::errc{});
    return std::string(text, end);
}

// The table of a run in `dir`, row by row, cell by cell, the header row first.
std::vector<std::vector<std::string>> table_in(const smconvert_test::folder& dir,
                                               const std::string& name) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& row : lines_of(dir.read(name)))
        rows.push_back(smconvert_test::cells_of(row));
    return rows;
}

// Column `column` of every row after the header: the time, k times 0.005 s, and each cell the
// file's value written in its shortest fixed form, `scale` times it where the run converts units.
void expect_column(const std::vector<std::vector<std::string>>& rows, std::size_t column,
                   const std::vector<double>& written, double scale = 1) {
    // One row more than there are values, for the header. Checked first, because rows[k + 1] below
    // relies on it.
    ASSERT_EQ(rows.size(), written.size() + 1);
    for (std::size_t k = 0; k < written.size(); ++k) {
        const std::vector<std::string>& cells = rows[k + 1];
        // Looked at before the cells are used, so that a short row is reported with its number and
        // not read past its end. It also assures that cells[0], the time, is there.
        ASSERT_GT(cells.size(), column) << "row " << k + 1;
        char time[32];
        // The time is made from whole milliseconds, so no rounding of a double gets in: k = 201
        // gives 1005, written 1.005, and the last value of the PEER file, k = 7998, gives 39.990.
        // The step of 5 ms is fixed here, so files with another interval cannot be checked with
        // this helper.
        std::snprintf(time, sizeof time, "%zu.%03zu", k * 5 / 1000, k * 5 % 1000);
        ASSERT_EQ(cells[0], time) << "row " << k + 1;
        // The value is scaled as a double first and turned into text afterwards, so the converted
        // cell must hold the shortest form of the product. A scale of 1 leaves the value as it
        // was.
        ASSERT_EQ(cells[column], shortest_fixed(written[k] * scale)) << "row " << k + 1;
    }
}

// `text` with line `n` (counted from 1) replaced.
std::string with_line(const std::string& text, std::size_t n, std::string_view line) {
    std::string out;
    std::size_t number = 0;
    // Each line, the last one too, is written back with a plain newline. If n lies past the end,
    // nothing is replaced and the text comes back with its own lines, so a caller has to give a
    // line that exists.
    for (const std::string_view l : lines_of(text))
        out.append(++number == n ? line : l).push_back('\n');
    return out;
}

// `text` with the columns from `column` (counted from 0) of line `n` replaced by `field`.
std::string with_field(const std::string& text, std::size_t n, std::size_t column,
                       std::string_view field) {
    std::string line(lines_of(text).at(n - 1));
    // As many columns are overwritten as the field has, so the later fields of the line stay where
    // they were. This is why callers pad a field to its full width: "    37.5" in 8 columns. A
    // column past the end of the line throws.
    line.replace(column, field.size(), field);
    return with_line(text, n, line);
}

// `text` without lines `from` to `to` (counted from 1).
std::string without_lines(const std::string& text, std::size_t from, std::size_t to) {
    std::string out;
    std::size_t number = 0;
    // The count goes up in the first comparison, which || completes before it evaluates the
    // second, so both look at the same line number. Lines after the cut move up, which matters to
    // a caller that cuts twice.
    for (const std::string_view l : lines_of(text))
        if (++number < from || number > to) out.append(l).push_back('\n');
    return out;
}

std::string first_lines(const std::string& text, std::size_t n) {
    std::string out;
    const std::vector<std::string> lines = lines_of(text);
    // Asking for more lines than the text has gives the whole text. The last line kept ends with a
    // newline, so a text made this way is cut between lines and not inside one.
    for (std::size_t i = 0; i < n && i < lines.size(); ++i)
        out.append(lines[i]).push_back('\n');
    return out;
}

// Seven values of the real .AT2 under its own header, the last line padded as the database pads
// it.
const std::string small_peer =
    "PEER NGA STRONG MOTION DATABASE RECORD\n"
    "Loma Prieta, 10/18/1989, Gilroy - Gavilan Coll., 67\n"
    "ACCELERATION TIME SERIES IN UNITS OF G\n"
    "NPTS=      7, DT=   .0050 SEC,\n"
    "  -.8075668E-03  -.8063926E-03  -.8051829E-03  -.8039424E-03  -.8026800E-03\n"
    "  -.8013834E-03  -.8000500E-03                                             \n";

// The real .V2c's 52 header lines (text 1-13, integer header 14-24, real header 25-45, comments
// 46-52), then three values on lines 54-56 and the End-of-data line 57.
std::string small_cosmos(const std::string& name = "ChanBNZ") {
    return first_lines(test_data(real_cosmos), 52) +
           "       3 acceleration pts, approx    0 secs, units=cm/sec2(04),Format=(1E15.6)\n"
           "   3.437285e-04\n"
           "  -3.438810e-02\n"
           "   1.000000e+00\n"
           "End-of-data for " +
           name + " acceleration\n";
}

constexpr std::size_t integer_49_line = 19, integer_49_column = 64;
constexpr std::size_t integer_54_line = 20, integer_54_column = 24;
constexpr std::size_t real_62_line = 38, real_62_column = 15;

void expect_interval(const series& s, std::uint64_t units, int decimals) {
    EXPECT_EQ(s.step.units, units);
    EXPECT_EQ(s.step.decimals, decimals);
}

// A reader that takes the text is reported as a failure, and the empty refusal returned then fails
// the caller's comparisons too. Only a refusal is caught; an exception of another type goes
// through to the test framework and fails the test.
refusal refusal_of(record (*reader)(std::string_view), const std::string& text) {
    try {
        reader(text);
    } catch (const refusal& r) {
        return r;
    }
    ADD_FAILURE() << "taken, not refused";
    return {};
}

// One way to spoil a file and what the reader has to say of it. shows names the case in the trace
// of a failure; line is the line of the file the refusal must point at, counted from 1; message is
// the complete text without that line number.
struct refusal_case {
    const char* shows;
    std::string text;
    std::size_t line;
    std::string message;
};

// Every case runs even when one fails, and line and message are compared separately, so a right
// message at a wrong line shows as such. The whole message is compared: a change of wording in a
// reader has to be made here as well.
void expect_refusals(record (*reader)(std::string_view), const std::vector<refusal_case>& cases) {
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.shows);
        const refusal r = refusal_of(reader, c.text);
        EXPECT_EQ(r.line, c.line);
        EXPECT_EQ(r.message, c.message);
    }
}

} // namespace

TEST(PeerRecord, EveryValueOfTheRealFileAsItsFieldWritesIt) {
    const std::string text = test_data(real_peer);
    const record r = read_peer(text);
    ASSERT_EQ(r.channels.size(), 1U);
    ASSERT_EQ(r.channels[0].data.size(), 1U);
    expect_values_as_written(r.channels[0].data[0].values, written_values(text, 5, 7999, 5, 15));
}

// What the file does not state must stay empty: no station number, no place, no start time, no
// peaks and no filters, and a channel number of 0. The event keeps its date, with the comma
// between them, and the station keeps its full stop.
TEST(PeerRecord, HeaderOfTheRealFile) {
    const record r = read_peer(test_data(real_peer));
    EXPECT_EQ(r.format, "PEER NGA");
    EXPECT_EQ(r.event, "Loma Prieta, 10/18/1989");
    EXPECT_EQ(r.station_name, "Gilroy - Gavilan Coll.");
    EXPECT_EQ(r.station_number, "");
    EXPECT_FALSE(r.latitude.has_value());
    EXPECT_FALSE(r.longitude.has_value());
    EXPECT_EQ(r.start_time, "");
    ASSERT_EQ(r.channels.size(), 1U);
    const channel& c = r.channels[0];
    EXPECT_EQ(c.number, 0);
    EXPECT_EQ(c.label, "67");
    EXPECT_EQ(c.orientation, "67deg");
    // An optional without a value is unequal to any number, so this one comparison checks both
    // that the azimuth is there and what it is.
    EXPECT_EQ(c.azimuth_deg, 67.0);
    EXPECT_FALSE(c.vertical);
    EXPECT_FALSE(c.peak_value.has_value());
    EXPECT_FALSE(c.peak_time_s.has_value());
    EXPECT_FALSE(c.filter_low_hz.has_value());
    EXPECT_FALSE(c.filter_high_hz.has_value());
    EXPECT_EQ(c.source, "");
    ASSERT_EQ(c.data.size(), 1U);
    const series& s = c.data[0];
    EXPECT_EQ(s.what, quantity::acceleration);
    EXPECT_EQ(s.units, "g");
    expect_interval(s, 50, 4);
    EXPECT_EQ(s.first_line, 4U);
    EXPECT_EQ(s.values.size(), 7999U);
}

// read_record gets the text alone, without a file name, so neither the .AT2 nor the .VT2 ending
// can help it to choose the reader.
TEST(PeerRecord, ChosenByItsContent) {
    EXPECT_EQ(smconvert::read_record(test_data(real_peer)).format, "PEER NGA");
    EXPECT_EQ(smconvert::read_record(test_data("made_up_GIL067.VT2")).format, "PEER NGA");
}

// The event and station must come out equal to those of the first component, and only the
// direction may differ. The values are compared with this file's own fields, not with the other's.
TEST(PeerRecord, SecondComponentOfTheRecord) {
    const std::string text = test_data("made_up_GIL337.AT2");
    const record r = read_peer(text);
    const record first = read_peer(test_data(real_peer));
    EXPECT_EQ(r.event, first.event);
    EXPECT_EQ(r.station_name, first.station_name);
    ASSERT_EQ(r.channels.size(), 1U);
    EXPECT_EQ(r.channels[0].label, "337");
    EXPECT_EQ(r.channels[0].orientation, "337deg");
    EXPECT_EQ(r.channels[0].azimuth_deg, 337.0);
    expect_interval(r.channels[0].data[0], 50, 4);
    expect_values_as_written(r.channels[0].data[0].values, written_values(text, 5, 7999, 5, 15));
}

// The older form of the fourth line puts the count and interval first and their names after them.
// The interval and every value have to come out the same as from the newer form.
TEST(PeerRecord, OlderCountLineGivesTheSameRecord) {
    const record older = read_peer(test_data("made_up_old_style_GIL067.AT2"));
    const record nga = read_peer(test_data(real_peer));
    ASSERT_EQ(older.channels.size(), 1U);
    expect_interval(older.channels[0].data[0], 50, 4);
    EXPECT_EQ(older.channels[0].data[0].values, nga.channels[0].data[0].values);
}

// Velocity and displacement files share the layout of the acceleration file, so the same places
// are read for the values. What changes is the quantity and its units, both taken from the third
// line.
TEST(PeerRecord, VelocityAndDisplacementFiles) {
    const struct {
        const char* file;
        quantity what;
        const char* units;
    } cases[] = {{"made_up_GIL067.VT2", quantity::velocity, "cm/s"},
                 {"made_up_GIL067.DT2", quantity::displacement, "cm"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string text = test_data(c.file);
        const record r = read_peer(text);
        ASSERT_EQ(r.channels.size(), 1U);
        EXPECT_EQ(r.channels[0].label, "67");
        ASSERT_EQ(r.channels[0].data.size(), 1U);
        const series& s = r.channels[0].data[0];
        EXPECT_EQ(s.what, c.what);
        EXPECT_EQ(s.units, c.units);
        expect_values_as_written(s.values, written_values(text, 5, 7999, 5, 15));
    }
}

TEST(PeerRecord, HeaderLineForms) {
    // Each case replaces one line of the small file and leaves the rest as it is, so the fields a
    // case does not touch show the small file's own values. The interval keeps the decimals it is
    // written with: .0050 is 50 and 4, 0.01000 is 1000 and 5, .0200 is 200 and 4. CM/SEC and CM/S
    // both become cm/s, and the blanks after CM do no harm.
    const struct {
        std::size_t line;
        const char* text;
        quantity what;
        const char* units;
        std::uint64_t interval_units;
        int interval_decimals;
    } cases[] = {
        {1, "PEER STRONG MOTION DATABASE RECORD. PROCESSING BY PACIFIC ENGINEERING.",
         quantity::acceleration, "g", 50, 4},
        {3, "ACCELERATION TIME HISTORY IN UNITS OF G", quantity::acceleration, "g", 50, 4},
        {3, "VELOCITY TIME SERIES IN UNITS OF CM/S", quantity::velocity, "cm/s", 50, 4},
        {3, "VELOCITY TIME HISTORY IN UNITS OF CM/SEC", quantity::velocity, "cm/s", 50, 4},
        {3, "DISPLACEMENT TIME SERIES IN UNITS OF CM   ", quantity::displacement, "cm", 50, 4},
        {4, "NPTS=      7, DT=   .0050 SEC,", quantity::acceleration, "g", 50, 4},
        {4, "NPTS=7,DT=0.01000 SEC", quantity::acceleration, "g", 1000, 5},
        {4, "NPTS=      7, DT=   .0200", quantity::acceleration, "g", 200, 4},
        {4, "      7   .0050    NPTS, DT", quantity::acceleration, "g", 50, 4},
        {4, "      7    0.01000    NPTS, DT", quantity::acceleration, "g", 1000, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const record r = read_peer(with_line(small_peer, c.line, c.text));
        const series& s = r.channels.at(0).data.at(0);
        EXPECT_EQ(s.what, c.what);
        EXPECT_EQ(s.units, c.units);
        expect_interval(s, c.interval_units, c.interval_decimals);
        EXPECT_EQ(s.values.size(), 7U);
    }
}

TEST(PeerRecord, EventStationAndComponent) {
    // The component is what follows the last comma, without blanks around it. When the date stands
    // as a part of its own it belongs to the event, and commas after it belong to the station:
    // "Pacoima, Kagel Canyon" stays whole. When the date is inside the first part, as for EL
    // CENTRO ARRAY #6, the event is that part alone.
    const struct {
        const char* line;
        const char* event;
        const char* station;
        const char* label;
        const char* orientation;
        std::optional<double> azimuth;
        bool vertical;
    } cases[] = {
        {"Loma Prieta, 10/18/1989, Gilroy - Gavilan Coll., 0", "Loma Prieta, 10/18/1989",
         "Gilroy - Gavilan Coll.", "0", "0deg", 0.0, false},
        {"Loma Prieta, 10/18/1989, Gilroy - Gavilan Coll., 360", "Loma Prieta, 10/18/1989",
         "Gilroy - Gavilan Coll.", "360", "360deg", 360.0, false},
        {"Loma Prieta, 10/18/1989, Gilroy - Gavilan Coll., 090", "Loma Prieta, 10/18/1989",
         "Gilroy - Gavilan Coll.", "090", "90deg", 90.0, false},
        {"Loma Prieta, 10/18/1989, Gilroy - Gavilan Coll., UP", "Loma Prieta, 10/18/1989",
         "Gilroy - Gavilan Coll.", "UP", "up", std::nullopt, true},
        {"Loma Prieta, 10/18/1989, Gilroy - Gavilan Coll., DWN", "Loma Prieta, 10/18/1989",
         "Gilroy - Gavilan Coll.", "DWN", "down", std::nullopt, true},
        {"Loma Prieta, 10/18/1989, Gilroy - Gavilan Coll., 361", "Loma Prieta, 10/18/1989",
         "Gilroy - Gavilan Coll.", "361", "unknown", std::nullopt, false},
        {"Loma Prieta, 10/18/1989, Gilroy - Gavilan Coll., L", "Loma Prieta, 10/18/1989",
         "Gilroy - Gavilan Coll.", "L", "unknown", std::nullopt, false},
        {"Northridge-01, 01/17/1994, Pacoima, Kagel Canyon, 90  ", "Northridge-01, 01/17/1994",
         "Pacoima, Kagel Canyon", "90", "90deg", 90.0, false},
        {"IMPERIAL VALLEY 10/15/79 2319, EL CENTRO ARRAY #6, 230", "IMPERIAL VALLEY 10/15/79 2319",
         "EL CENTRO ARRAY #6", "230", "230deg", 230.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const record r = read_peer(with_line(small_peer, 2, c.line));
        EXPECT_EQ(r.event, c.event);
        EXPECT_EQ(r.station_name, c.station);
        const channel& ch = r.channels.at(0);
        // The label keeps the file's spelling while the orientation is worked out from it: 090
        // stays 090 as a label and becomes 90deg. 0 and 360 are both taken and kept apart. 361 and
        // L give unknown with no azimuth, and UP and DWN are vertical, also without an azimuth.
        EXPECT_EQ(ch.label, c.label);
        EXPECT_EQ(ch.orientation, c.orientation);
        EXPECT_EQ(ch.azimuth_deg, c.azimuth);
        EXPECT_EQ(ch.vertical, c.vertical);
    }
}

TEST(PeerRecord, CrLfLineEndsAndBlankLinesAfterTheData) {
    std::string crlf;
    for (const std::string_view line : lines_of(small_peer))
        crlf.append(line).append("\r\n");
    // Two lines follow the data, one holding only a carriage return and one only blanks. Neither
    // may be taken for text after the values, which the reader refuses.
    const record r = read_peer(crlf + "\r\n   \n");
    EXPECT_EQ(r.channels.at(0).data.at(0).values, read_peer(small_peer).channels[0].data[0].values);
    EXPECT_EQ(r.station_name, "Gilroy - Gavilan Coll.");
}

TEST(PeerRecord, Refusals) {
    const std::string values_line_5 =
        "  -.8075668E-03  -.8063926E-03  -.8051829E-03  -.8039424E-03  -.8026800E-03";
    expect_refusals(
        read_peer,
        {
            {"another format", with_line(small_peer, 1, "CORRECTED ACCELEROGRAM"), 1,
             "not a PEER record: the first line is not \"PEER NGA STRONG MOTION DATABASE "
             "RECORD\"; give a .AT2, .VT2 or .DT2 file of the PEER ground-motion database"},
            {"a file that ends in the header", first_lines(small_peer, 2), 3,
             "the file ends before its third header line; take a complete copy of the record"},
            {"no commas in the second line",
             with_line(small_peer, 2, "Loma Prieta 10/18/1989 Gilroy 67"), 2,
             "no event, station and component separated by commas (\"Loma Prieta, 10/18/1989, "
             "Gilroy - Gavilan Coll., 67\"); mend the second line"},
            {"no component after the last comma",
             with_line(small_peer, 2, "Loma Prieta, 10/18/1989, Gilroy - Gavilan Coll.,  "), 2,
             "no event, station and component separated by commas (\"Loma Prieta, 10/18/1989, "
             "Gilroy - Gavilan Coll., 67\"); mend the second line"},
            {"units it does not know",
             with_line(small_peer, 3, "ACCELERATION TIME SERIES IN UNITS OF CM/S/S"), 3,
             "\"ACCELERATION TIME SERIES IN UNITS OF CM/S/S\" is not a series this program "
             "reads; the third line says ACCELERATION ... IN UNITS OF G, VELOCITY ... IN UNITS "
             "OF CM/S or DISPLACEMENT ... IN UNITS OF CM"},
            {"units that do not fit the quantity",
             with_line(small_peer, 3, "VELOCITY TIME SERIES IN UNITS OF G"), 3,
             "\"VELOCITY TIME SERIES IN UNITS OF G\" is not a series this program reads; the "
             "third line says ACCELERATION ... IN UNITS OF G, VELOCITY ... IN UNITS OF CM/S or "
             "DISPLACEMENT ... IN UNITS OF CM"},
            {"no count line", first_lines(small_peer, 3), 4,
             "the file ends before its fourth header line (NPTS, DT); take a complete copy of "
             "the record"},
        });
    const std::string no_count =
        "no count of values and interval here (\"NPTS=   7999, DT=   .0050 SEC,\" or \"   7999 "
        "  .0050    NPTS, DT\"); mend the fourth line";
    // However the fourth line is wrong, the message is the same, so one loop does for all. The
    // cases include a count and an interval of zero, negative ones, an interval with an exponent,
    // names in the wrong order, an empty line, a count of twenty digits that no 64-bit integer
    // holds, and an interval with nineteen decimals.
    for (const char* line :
         {"NPTS=   , DT=   .0050 SEC,", "NPTS=   7, DT=   SEC,", "NPTS=   7  DT=   .0050 SEC,",
          "NPTS=   0, DT=   .0050 SEC,", "NPTS=   7, DT=   .0000 SEC,",
          "NPTS=   7, DT=  -.0050 SEC,", "NPTS=   7, DT=   5.0E-03 SEC,",
          "NPTS=   7, DT=   .0050 MSEC,", "NPTS=  -7, DT=   .0050 SEC,",
          "NPTS=   7, DT=   .0000000000000000001 SEC,", "   7   .0050", "   7   .0050   DT, NPTS",
          "NPTS=   99999999999999999999, DT=   .0050 SEC,", ""}) {
        SCOPED_TRACE(line);
        const refusal r = refusal_of(read_peer, with_line(small_peer, 4, line));
        EXPECT_EQ(r.line, 4U);
        EXPECT_EQ(r.message, no_count);
    }
    expect_refusals(
        read_peer,
        {
            {"a count beyond what the file holds",
             with_line(small_peer, 4, "NPTS=   11, DT=   .0050 SEC,"), 4,
             "the rest of the file is too short for the 11 values that line 4 announces; "
             "correct the count or take a complete copy"},
            {"a count that leaves blank fields",
             with_line(small_peer, 4, "NPTS=   10, DT=   .0050 SEC,"), 6,
             "a blank field (columns 31-45) among the announced values; the file is damaged: "
             "fetch it again from its archive"},
            {"a field that is not a number",
             with_line(small_peer, 5, "  -.8075668E-03  -.806x926E-03" + values_line_5.substr(30)),
             5,
             "the field \"  -.806x926E-03\" (columns 16-30) is not a number; the file is "
             "damaged: fetch it again from its archive"},
            {"a count smaller than the last line's values",
             with_line(small_peer, 4, "NPTS=   6, DT=   .0050 SEC,"), 6,
             "a value in column 18, after the last of the 6 announced points; the file is damaged: "
             "fetch it again from its archive"},
            {"a count smaller than the lines' values",
             with_line(small_peer, 4, "NPTS=   5, DT=   .0050 SEC,"), 6,
             "text after the 5 values that line 4 announces; correct NPTS or remove the text"},
            {"text after the data", small_peer + "\nEND OF RECORD\n", 8,
             "text after the 7 values that line 4 announces; correct NPTS or remove the text"},
            {"a file cut in its last field", small_peer.substr(0, small_peer.find("-.8000500") + 5),
             4,
             "the rest of the file is too short for the 7 values that line 4 announces; correct "
             "the count or take a complete copy"},
            {"a file cut after its last field, without a line end",
             small_peer.substr(0, small_peer.find("-.8000500") + 14), 6,
             "the file ends inside its data, without a line end; the file is cut: fetch it again "
             "from its archive"},
        });
}

TEST(CosmosRecord, EveryValueOfTheRealFileAsItsFieldWritesIt) {
    const std::string text = test_data(real_cosmos);
    const record r = read_cosmos(text);
    ASSERT_EQ(r.channels.size(), 1U);
    ASSERT_EQ(r.channels[0].data.size(), 1U);
    expect_values_as_written(r.channels[0].data[0].values, written_values(text, 54, 42000, 1, 15));
}

// Real header of the published file. As with the PEER record, first_line is the line of the
// announcement, 53, one before the first value. The interval, 5.000000 ms in the file's header
// layout, comes out as 5 and 3, which is 0.005 s without the zeros at its end.
TEST(CosmosRecord, HeaderOfTheRealFile) {
    const record r = read_cosmos(test_data(real_cosmos));
    EXPECT_EQ(r.format, "COSMOS v01.20");
    EXPECT_EQ(r.station_number, "37-000011");
    EXPECT_EQ(r.station_name, "Bremner River, AK, USA");
    EXPECT_EQ(r.latitude, 60.9677);
    EXPECT_EQ(r.longitude, -144.6051);
    EXPECT_EQ(r.start_time, "2018/11/30 17:29:39.137 UTC");
    EXPECT_EQ(r.event, "Record of Point MacKenzie Earthquake of Fri Nov 30, 2018 17:29 UTC");
    ASSERT_EQ(r.channels.size(), 1U);
    const channel& c = r.channels[0];
    EXPECT_EQ(c.number, 0);
    EXPECT_EQ(c.label, "ChanBNZ");
    EXPECT_EQ(c.orientation, "vertical");
    // A vertical channel has no azimuth, and the flag says what it is instead. Code that needs a
    // direction has to look at the flag before the angle.
    EXPECT_FALSE(c.azimuth_deg.has_value());
    EXPECT_TRUE(c.vertical);
    EXPECT_EQ(c.peak_value, -6.851512);
    EXPECT_EQ(c.peak_time_s, 76.215);
    EXPECT_EQ(c.source, "");
    ASSERT_EQ(c.data.size(), 1U);
    const series& s = c.data[0];
    EXPECT_EQ(s.what, quantity::acceleration);
    EXPECT_EQ(s.units, "cm/s2");
    expect_interval(s, 5, 3);
    EXPECT_EQ(s.first_line, 53U);
    EXPECT_EQ(s.values.size(), 42000U);
}

// The second file is the harder one to choose for: it holds two data sets and is named .V2, an
// ending that a CDMG volume 2 file in the test data has too.
TEST(CosmosRecord, ChosenByItsContent) {
    EXPECT_EQ(smconvert::read_record(test_data(real_cosmos)).format, "COSMOS v01.20");
    EXPECT_EQ(smconvert::read_record(test_data("made_up_two_channels.V2")).format, "COSMOS v01.20");
}

TEST(CosmosRecord, TwoChannelsOneAfterTheOther) {
    const std::string text = test_data("made_up_two_channels.V2");
    const record r = read_cosmos(text);
    EXPECT_EQ(r.station_name, "Bremner River, AK, USA");
    EXPECT_EQ(r.start_time, "2018/11/30 17:29:39.137 UTC");
    ASSERT_EQ(r.channels.size(), 2U);
    const struct {
        const char* label;
        int number;
        const char* orientation;
        std::optional<double> azimuth;
        bool vertical;
        double peak, peak_time;
        std::size_t announced_at, count;
    } expected[] = {{"ChanHNE", 1, "90deg", 90.0, false, -1.25, 0.02, 53, 8},
                    {"ChanHNZ", 3, "up", std::nullopt, true, -0.04321, 0.015, 115, 6}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].label);
        const channel& c = r.channels[i];
        EXPECT_EQ(c.label, expected[i].label);
        EXPECT_EQ(c.number, expected[i].number);
        EXPECT_EQ(c.orientation, expected[i].orientation);
        EXPECT_EQ(c.azimuth_deg, expected[i].azimuth);
        EXPECT_EQ(c.vertical, expected[i].vertical);
        EXPECT_EQ(c.peak_value, expected[i].peak);
        EXPECT_EQ(c.peak_time_s, expected[i].peak_time);
        ASSERT_EQ(c.data.size(), 1U);
        EXPECT_EQ(c.data[0].first_line, expected[i].announced_at);
        expect_interval(c.data[0], 5, 3);
        // announced_at + 1 is the first line of values. The peaks above come from the header; they
        // are not worked out from these values.
        expect_values_as_written(
            c.data[0].values,
            written_values(text, expected[i].announced_at + 1, expected[i].count, 1, 15));
    }
}

TEST(CosmosRecord, Orientation) {
    // The header's code goes first: 400 gives up although the name ends in E, and 1 gives 1deg
    // although it ends in Z. The last letter of the name decides where the code does not settle
    // it: 0 is vertical for ChanBNZ but 0deg for ChanHNN, and 2000 or -999 take the direction from
    // E, 1 or 2. If the name does not help either, 2000 gives other and -999 unknown. A name
    // without Chan in front, BNZ, is not interpreted.
    const struct {
        const char* code; // integer-header value 54, in its eight columns
        const char* name; // as the End-of-data line names the channel
        const char* orientation;
        std::optional<double> azimuth;
        bool vertical;
    } cases[] = {
        {"       1", "ChanBNZ", "1deg", 1.0, false},
        {"      90", "ChanBNZ", "90deg", 90.0, false},
        {"     360", "ChanHNE", "360deg", 360.0, false},
        {"     400", "ChanHNE", "up", std::nullopt, true},
        {"     401", "ChanHNE", "down", std::nullopt, true},
        {"     402", "ChanHNE", "vertical", std::nullopt, true},
        {"     500", "ChanHNE", "radial", std::nullopt, false},
        {"     501", "ChanHNE", "transverse", std::nullopt, false},
        {"     600", "ChanHNE", "longitudinal", std::nullopt, false},
        {"     601", "ChanHNE", "tangential", std::nullopt, false},
        {"     700", "ChanHNE", "h1", std::nullopt, false},
        {"     701", "ChanHNE", "h2", std::nullopt, false},
        {"       0", "ChanBNZ", "vertical", std::nullopt, true},
        {"       0", "ChanHNN", "0deg", 0.0, false},
        {"    2000", "ChanHNE", "90deg", 90.0, false},
        {"    -999", "ChanHN1", "h1", std::nullopt, false},
        {"    -999", "ChanHN2", "h2", std::nullopt, false},
        {"    2000", "Chan  1", "other", std::nullopt, false},
        {"    -999", "Chan  1", "unknown", std::nullopt, false},
        {"     361", "ChanHNX", "unknown", std::nullopt, false},
        {"    -999", "BNZ", "unknown", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.name);
        // The code is set in the header and the name in the End-of-data line, so each case changes
        // the two places from which the orientation is worked out and nothing else.
        const record r = read_cosmos(
            with_field(small_cosmos(c.name), integer_54_line, integer_54_column, c.code));
        const channel& ch = r.channels.at(0);
        EXPECT_EQ(ch.label, c.name);
        EXPECT_EQ(ch.orientation, c.orientation);
        EXPECT_EQ(ch.azimuth_deg, c.azimuth);
        EXPECT_EQ(ch.vertical, c.vertical);
    }
}

TEST(CosmosRecord, ChannelNumberWhereTheHeaderStatesIt) {
    // Integer value 49 holds the channel number. The published file leaves the number at 0, as the
    // header test above shows, so here the value is written into its eight columns.
    const record r =
        read_cosmos(with_field(small_cosmos(), integer_49_line, integer_49_column, "       2"));
    EXPECT_EQ(r.channels.at(0).number, 2);
}

TEST(CosmosRecord, IntervalInMillisecondsToExactSeconds) {
    // The text is turned into seconds by moving its decimal point three places and dropping zeros
    // at the end, without a double in between: 10.000000 ms is 1 and 2, 0.500000 ms is 5 and 4,
    // and 4.166667 ms keeps all its digits as 4166667 and 9. The last case has no point: in an
    // F15.6 field the last six digits are then decimals, so 5000000 is 5.000000 ms.
    const struct {
        const char* ms;
        std::uint64_t units;
        int decimals;
    } cases[] = {{"       5.000000", 5, 3}, {"      10.000000", 1, 2},
                 {"       0.500000", 5, 4}, {"       4.166667", 4166667, 9},
                 {"            20.", 2, 2}, {"        5000000", 5, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        const record r =
            read_cosmos(with_field(small_cosmos(), real_62_line, real_62_column, c.ms));
        expect_interval(r.channels.at(0).data.at(0), c.units, c.decimals);
    }
}

TEST(CosmosRecord, VelocityDataSetJoinsItsChannel) {
    const std::string acceleration = small_cosmos();
    // The second data set has the same 52 header lines, so it describes the same channel, and its
    // End-of-data line names ChanBNZ again. The reader then adds a series to the channel it has
    // and does not make a new one.
    const std::string velocity =
        first_lines(acceleration, 52) +
        "       2 velocity pts, approx    0 secs, units=cm/sec(05),Format=(1E15.6)\n"
        "   1.500000e+00\n"
        "  -2.500000e+00\n"
        "End-of-data for ChanBNZ velocity\n";
    const record r = read_cosmos(acceleration + velocity);
    ASSERT_EQ(r.channels.size(), 1U);
    ASSERT_EQ(r.channels[0].data.size(), 2U);
    const series& v = r.channels[0].data[1];
    EXPECT_EQ(v.what, quantity::velocity);
    EXPECT_EQ(v.units, "cm/s");
    EXPECT_EQ(v.first_line, 110U);
    EXPECT_EQ(v.values, (std::vector<double>{1.5, -2.5}));

    const std::string other_channel = with_line(velocity, 56, "End-of-data for ChanHNE velocity");
    EXPECT_EQ(read_cosmos(acceleration + other_channel).channels.size(), 2U);
}

TEST(CosmosRecord, DataSetsWithoutEndOfDataLineNamedByTheirRecordId) {
    const record one = read_cosmos(first_lines(small_cosmos(), 56));
    ASSERT_EQ(one.channels.size(), 1U);
    EXPECT_EQ(one.channels[0].label, "ChanBNZ");
    EXPECT_EQ(one.channels[0].orientation, "vertical");
    EXPECT_EQ(one.channels[0].data.at(0).values.size(), 3U);

    const std::string two_channels = test_data("made_up_two_channels.V2");
    const record two = read_cosmos(without_lines(without_lines(two_channels, 122, 122), 62, 62));
    ASSERT_EQ(two.channels.size(), 2U);
    EXPECT_EQ(two.channels[0].label, "ChanHNE");
    EXPECT_EQ(two.channels[1].label, "ChanHNZ");
    EXPECT_EQ(two.channels[1].data.at(0).values,
              read_cosmos(two_channels).channels[1].data[0].values);

    // With neither an End-of-data line nor a usable record id, the data set is still read, with an
    // empty label. The orientation becomes unknown, which shows that for this header it comes from
    // the name.
    const record no_id =
        read_cosmos(with_line(first_lines(small_cosmos(), 56), 49, "| RcrdId: (see text)"));
    EXPECT_EQ(no_id.channels.at(0).label, "");
    EXPECT_EQ(no_id.channels.at(0).orientation, "unknown");
}

// The carriage return stands at the end of header lines, of values and of the End-of-data line
// alike. It must not end up in the station's name or in the label, nor make a field something
// other than a number.
TEST(CosmosRecord, CrLfLineEnds) {
    const std::string lf = small_cosmos();
    std::string crlf;
    for (const std::string_view line : lines_of(lf))
        crlf.append(line).append("\r\n");
    const record r = read_cosmos(crlf);
    EXPECT_EQ(r.station_name, "Bremner River, AK, USA");
    EXPECT_EQ(r.channels.at(0).label, "ChanBNZ");
    EXPECT_EQ(r.channels.at(0).data.at(0).values,
              (std::vector<double>{3.437285e-04, -3.438810e-02, 1.0}));
}

TEST(CosmosRecord, Refusals) {
    const std::string small = small_cosmos();
    const std::string announcement_tail = " acceleration pts, approx    0 secs, units=cm/sec2(04),";
    expect_refusals(
        read_cosmos,
        {
            {"another format", with_line(small, 1, "PEER NGA STRONG MOTION DATABASE RECORD"), 1,
             "not the start of a COSMOS data set (\"Corrected acceleration    (Format v01.20 "
             "with 13 text lines)\"); give a COSMOS .V1c or .V2c file"},
            {"an empty file", "", 1, "the file is empty; give a COSMOS .V1c or .V2c file"},
            {"another version",
             with_line(small, 1, "Corrected acceleration    (Format v01.10 with 13 text lines)"), 1,
             "COSMOS format v01.10; this program reads format v01.20 only: convert the file to "
             "it"},
            {"no count of text lines",
             with_line(small, 1, "Corrected acceleration    (Format v01.20 with    text lines)"), 1,
             "no count of text lines after the format (\"with 13 text lines)\"); mend the line"},
            {"no text lines",
             with_line(small, 1, "Corrected acceleration    (Format v01.20 with  0 text lines)"), 1,
             "no count of text lines after the format (\"with 13 text lines)\"); mend the line"},
            {"a count of text lines too small",
             with_line(small, 1, "Corrected acceleration    (Format v01.20 with 12 text lines)"),
             13,
             "no \"100 Integer-header values follow on ... lines, Format= ...\" line here, after "
             "the text lines; check the counts of the lines before it"},
            {"a file that ends in its text lines", first_lines(small, 5), 6,
             "the file ends before the 13 text lines that line 1 announces; take a complete copy "
             "of the record"},
            {"integer-header lines that do not hold the count",
             with_line(small, 14, " 100 Integer-header values follow on   9 lines, Format= (10I8)"),
             14, "100 values at 10 to a line do not take 9 lines; correct the counts"},
            {"an integer-header format it does not know",
             with_line(small, 14, " 100 Integer-header values follow on  10 lines, Format= (10F8)"),
             14,
             "integer-header format \"(10F8)\" is not one this program reads, such as (10I8); "
             "mend the line"},
            {"an integer-header value that is not a number", with_field(small, 16, 8, "    37.5"),
             16, "integer-header value 12, \"37.5\", is not a whole number; mend it"},
            {"a blank integer-header value", with_field(small, 16, 8, "        "), 16,
             "integer-header value 12, \"\", is not a whole number; mend it"},
            {"a short integer-header line", with_line(small, 24, "    -999    -999"), 24,
             "integer-header value 93 is missing: the line ends before column 24; mend the line"},
            {"a count of integer-header lines too large",
             with_line(small, 14, " 110 Integer-header values follow on  11 lines, Format= (10I8)"),
             25,
             "integer-header value 108 is missing: the line ends before column 64; mend the line"},
            {"a real-header format it does not know",
             with_line(small, 25, " 100 Real-header values follow on  20 lines, Format= (5G15.6)"),
             25,
             "real-header format \"(5G15.6)\" is not one this program reads, such as (5F15.6); "
             "mend the line"},
            {"a real-header value that is not a number",
             with_field(small, 26, 15, "   -1.44605E+02"), 26,
             "real-header value 2, \"-1.44605E+02\", is not a number; mend it"},
            {"no real-header line", with_line(small, 25, "| a comment"), 25,
             "no \"100 Real-header values follow on ... lines, Format= ...\" line here, after "
             "the integer-header values; check the counts of the lines before it"},
            {"no comment count", with_line(small, 46, "| a comment"), 46,
             "no \"6 Comment line(s) follow\" line here, after the real-header values; check the "
             "counts of the lines before it"},
            {"a comment count too large",
             with_line(small, 46, "   7 Comment line(s) follow, each starting with a \"|\":"), 53,
             "comment line 7 of the 7 that line 46 announces does not start with \"|\"; correct "
             "the count of comment lines"},
            {"a comment count too small",
             with_line(small, 46, "   5 Comment line(s) follow, each starting with a \"|\":"), 52,
             "no data announcement here (\"42000 acceleration pts, approx  210 secs, "
             "units=cm/sec2(04),Format=(1E15.6)\"); check the count of comment lines before it"},
            {"no values announced",
             with_line(small, 53, "       0" + announcement_tail + "Format=(1E15.6)"), 53,
             "no values announced; check the count"},
            {"units it does not know",
             with_line(
                 small, 53,
                 "       3 acceleration pts, approx    0 secs, units=counts(01),Format=(1E15.6)"),
             53,
             "\"acceleration\" in units \"counts\" is not a series this program reads: "
             "acceleration in cm/sec2 or g, velocity in cm/sec, displacement in cm"},
            {"a quantity it does not know",
             with_line(small, 53,
                       "       3 raw pts, approx    0 secs, units=cm/sec2(04),Format=(1E15.6)"),
             53,
             "\"raw\" in units \"cm/sec2\" is not a series this program reads: acceleration in "
             "cm/sec2 or g, velocity in cm/sec, displacement in cm"},
            {"a data format it does not know",
             with_line(small, 53, "       3" + announcement_tail + "Format=(1I15)"), 53,
             "data format \"(1I15)\" is not one this program reads, such as (1E15.6) or (8F10.6)"},
            {"an interval not stated",
             with_field(small, real_62_line, real_62_column, "    -999.000000"), real_62_line,
             "the sampling interval, real-header value 62, is not stated; the values have no "
             "time"},
            {"an interval of zero",
             with_field(small, real_62_line, real_62_column, "       0.000000"), real_62_line,
             "the sampling interval, real-header value 62, is \"0.000000\" ms, not a time step; "
             "mend it"},
            {"a negative interval",
             with_field(small, real_62_line, real_62_column, "      -5.000000"), real_62_line,
             "the sampling interval, real-header value 62, is \"-5.000000\" ms, not a time step; "
             "mend it"},
            {"fewer real-header values than the interval's",
             without_lines(
                 with_line(small, 25,
                           "  60 Real-header values follow on  12 lines, Format= (5F15.6)"),
                 38, 45),
             45, "no real-header value 62, the sampling interval; the values have no time"},
        });
    expect_refusals(
        read_cosmos,
        {
            {"a count beyond what the file holds",
             with_line(small, 53, "       6" + announcement_tail + "Format=(1E15.6)"), 53,
             "the rest of the file is too short for the 6 values that line 53 announces; correct "
             "the count or take a complete copy"},
            {"a count beyond the values",
             with_line(small, 53, "       4" + announcement_tail + "Format=(1E15.6)"), 57,
             "the End-of-data line comes after 3 of the 4 values that line 53 announces; correct "
             "the "
             "count"},
            {"a count short of the values",
             with_line(small, 53, "       2" + announcement_tail + "Format=(1E15.6)"), 56,
             "text after the 2 values that line 53 announces, where the End-of-data line belongs; "
             "correct the count or remove the text"},
            {"a field that is not a number", with_line(small, 55, "  -3.43881Oe-02"), 55,
             "the field \"  -3.43881Oe-02\" (columns 1-15) is not a number; the file is damaged: "
             "fetch it again from its archive"},
            {"a blank field", with_line(small, 55, "               "), 55,
             "a blank field (columns 1-15) among the announced values; the file is damaged: "
             "fetch it again from its archive"},
            {"a file cut in its last value", small.substr(0, small.find("1.000000e+00") + 6), 53,
             "the rest of the file is too short for the 3 values that line 53 announces; correct "
             "the count or take a complete copy"},
            {"a file cut after its last value, without a line end",
             small.substr(0, small.find("1.000000e+00") + 12), 56,
             "the file ends inside its data, without a line end; the file is cut: fetch it again "
             "from its archive"},
            {"text after the End-of-data line", small + "\n  end of file\n", 59,
             "text after the End-of-data line of ChanBNZ that does not start another data set; "
             "remove it"},
            {"a second data set cut in its header", small + first_lines(small, 20), 78,
             "the file ends before the 100 integer-header values that line 71 announces; take a "
             "complete copy of the record"},
        });
}

TEST(FormatsTable, EveryCellIsTheFilesValueAndEveryTimeExact) {
    // options are put before the file name on the command line, header is the table's first line,
    // and scale is what one unit of the file is worth in the unit of the table: 980.665 from g to
    // cm/s2, and 1 where the run leaves the units alone.
    const struct {
        std::string file, table;
        std::size_t first_data_line, count, per_line;
        std::vector<std::string> options;
        std::string header;
        double scale;
    } cases[] = {
        {real_peer, "RSN763_LOMAP_GIL067.csv", 5, 7999, 5, {}, "time_s,chan1_67deg_accel_g", 1},
        {real_peer,
         "RSN763_LOMAP_GIL067.csv",
         5,
         7999,
         5,
         {"--units", "cm/s2"},
         "time_s,chan1_67deg_accel_cm_s2",
         980.665},
        {real_cosmos,
         "us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.csv",
         54,
         42000,
         1,
         {},
         "time_s,chan1_vertical_accel_cm_s2",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + (c.options.empty() ? "" : " " + c.options[1]));
        smconvert_test::folder dir;
        const std::string text = test_data(c.file);
        dir.write(c.file, text);
        std::vector<std::string> args = c.options;
        args.push_back(c.file);
        const smconvert_test::outcome run = smconvert_test::run_smconvert(dir, args);
        // Asserted, with the program's own message as the explanation: after a failed run there
        // may be no table to read, and the checks below would only hide the reason.
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::vector<std::vector<std::string>> rows = table_in(dir, c.table);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(smconvert_test::lines_of(dir.read(c.table)).at(0), c.header);
        expect_column(rows, 1, written_values(text, c.first_data_line, c.count, c.per_line, 15),
                      c.scale);
    }
}

// The database's older files write every header line in their own way, the first one included:
// such a file is known by its content as an NGA file is, whatever its line ends.
TEST(FormatsTable, OlderPeerRecordIsKnownByItsFirstLine) {
    // Seven made-up values, chosen for how a cell has to write them: a zero, whole numbers, a
    // negative fraction, and .3000000E-05, which must come out as 0.000003 and not with an
    // exponent.
    const std::vector<std::string> older = {
        "PEER STRONG MOTION DATABASE RECORD. PROCESSING BY PACIFIC ENGINEERING.",
        "IMPERIAL VALLEY 10/15/79 2319, EL CENTRO ARRAY #6, 230",
        "ACCELERATION TIME HISTORY IN UNITS OF G",
        "   7   .0100    NPTS, DT",
        "   .1234567E-02  -.2000000E-03   .0000000E+00   .5000000E+00  -.1000000E+01",
        "   .3000000E-05   .7000000E+01                                             "};
    for (const std::string eol : {"\n", "\r\n"}) {
        SCOPED_TRACE(eol.size() == 1 ? "LF" : "CR LF");
        std::string file;
        for (const std::string& line : older)
            file += line + eol;
        smconvert_test::folder dir;
        dir.write("ELC230.AT2", file);
        const smconvert_test::outcome run = smconvert_test::run_smconvert(dir, {"ELC230.AT2"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        // The whole table is compared as text, because expect_column knows only a step of 0.005 s.
        // The file writes its interval as .0100, yet the times have two decimals, so the zeros at
        // the end of the step are not carried into the time column.
        EXPECT_EQ(dir.read("ELC230.csv"), "time_s,chan1_230deg_accel_g\n"
                                          "0.00,0.001234567\n"
                                          "0.01,-0.0002\n"
                                          "0.02,0\n"
                                          "0.03,0.5\n"
                                          "0.04,-1\n"
                                          "0.05,0.000003\n"
                                          "0.06,7\n");
    }
}

// A COSMOS file of a version that the reader does not take is still known as a COSMOS file,
// and the refusal says so.
TEST(FormatsTable, CosmosFileOfAnotherVersionIsNamedAsSuch) {
    smconvert_test::folder dir;
    // Only the version in the first line is changed, so the rest of the file would be read as it
    // stands. The version alone has to bring the refusal.
    dir.write("OLD.V2c", with_line(small_cosmos(), 1,
                                   "Corrected acceleration    (Format v01.10 with 13 text lines)"));
    const smconvert_test::outcome run = smconvert_test::run_smconvert(dir, {"OLD.V2c"});
    EXPECT_EQ(run.status, 1);
    // The program puts its own name, the file and the line in front of the reader's message. These
    // are not part of the refusal's message, so the reader tests above compare the text without
    // them.
    EXPECT_EQ(run.err,
              "smconvert: OLD.V2c: line 1: COSMOS format v01.10; this program reads format "
              "v01.20 only: convert the file to it\n");
    // No table has been written, not even an empty one, when the file is refused.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"OLD.V2c"});
}

TEST(FormatsTable, TwoComponentsOfOneRecordMakeOneTable) {
    smconvert_test::folder dir;
    const std::string first = test_data(real_peer), second = test_data("made_up_GIL337.AT2");
    dir.write(real_peer, first);
    dir.write("made_up_GIL337.AT2", second);
    // With -o the two files go into one table of the given name. Each PEER file leaves its channel
    // number at 0, so the numbers 1 and 2 in the header row come from the order in which the files
    // are given.
    const smconvert_test::outcome run =
        smconvert_test::run_smconvert(dir, {"-o", "table.csv", real_peer, "made_up_GIL337.AT2"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::vector<std::string>> rows = table_in(dir, "table.csv");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"time_s", "chan1_67deg_accel_g", "chan2_337deg_accel_g"}));
    // Each call checks the time column along with its own column of values, and the number of rows
    // too, so the second file may neither lengthen the table nor shift it.
    expect_column(rows, 1, written_values(first, 5, 7999, 5, 15));
    expect_column(rows, 2, written_values(second, 5, 7999, 5, 15));
}

// The PEER NGA reader, on the real published file and on small made-up ones: every value
// against its field's own text, every header item, and every refusal with its line.
#include "../../smconvert/formats.h"
#include "reading.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using smconvert::channel;
using smconvert::quantity;
using smconvert::record;
using smconvert::refusal;
using smconvert::series;
using namespace smconvert_test;

// Its 7999 values, five to a line, fill 1600 data lines, the last of them with only four.
const std::string real_peer = "RSN763_LOMAP_GIL067.AT2";

// Calls the PEER reader directly, past the choice of a reader by content, so a text that does not
// look like PEER gets this reader's own refusal. Taking one argument, it can itself be handed to
// the helpers that check refusals.
record read_peer(std::string_view text) {
    return smconvert::peer_nga.read(text, {});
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

} // namespace

TEST(PeerRecord, EveryValueOfTheRealFileAsItsFieldWritesIt) {
    const std::string text = test_data(real_peer);
    const record r = read_peer(text);
    // Asserted, not merely expected, because the indexing below would otherwise reach past the end
    // of an empty vector.
    ASSERT_EQ(r.channels.size(), 1U);
    ASSERT_EQ(r.channels[0].data.size(), 1U);
    expect_values_as_written(r.channels[0].data[0].values, written_values(text, 5, 7999, 5, 15));
}

// Items that the format does not state must stay empty or unset and not take a default that looks
// like data. The coordinates, peaks, filter corners, start time and station number are therefore
// checked for their absence.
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
    // The component at the end of the second line is a direction and not a channel number, so the
    // number stays 0 and 67 goes to the label, the orientation and the azimuth.
    EXPECT_EQ(c.number, 0);
    EXPECT_EQ(c.label, "67");
    EXPECT_EQ(c.orientation, "67deg");
    EXPECT_EQ(c.azimuth_deg, 67.0);
    EXPECT_FALSE(c.vertical);
    // The number of series is asserted only further down, so at() is used here: a missing series
    // then throws and fails the test instead of being read out of range.
    EXPECT_FALSE(c.data.at(0).peak_value.has_value());
    EXPECT_FALSE(c.data.at(0).peak_time_s.has_value());
    EXPECT_FALSE(c.filter_low_hz.has_value());
    EXPECT_FALSE(c.filter_high_hz.has_value());
    // The reader is given the text alone, without a file name, so it has no source to state.
    EXPECT_EQ(c.source, "");
    ASSERT_EQ(c.data.size(), 1U);
    const series& s = c.data[0];
    EXPECT_EQ(s.what, quantity::acceleration);
    EXPECT_EQ(s.units, "g");
    // The interval is kept as the digits written and their number of decimals: .0050 becomes 50
    // with 4 decimals, which is 50 / 10000 = 0.005 s with no rounding.
    expect_interval(s, 50, 4);
    EXPECT_EQ(s.first_line, 4U);
    EXPECT_EQ(s.values.size(), 7999U);
}

// Only text is passed in, so the extension of the file cannot help the choice: both the
// acceleration and the velocity file must be known by what they contain.
TEST(PeerRecord, ChosenByItsContent) {
    EXPECT_EQ(smconvert::read_record(test_data(real_peer)).format, "PEER NGA");
    EXPECT_EQ(smconvert::read_record(test_data("made_up_GIL067.VT2")).format, "PEER NGA");
}

// Event and station are compared with those read from the first component instead of with
// literals, since two components of one record must agree on them whatever the exact words are.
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

// The interval and the values of both files must agree, so the form of the fourth line leaves no
// mark on the record.
TEST(PeerRecord, OlderCountLineGivesTheSameRecord) {
    const record older = read_peer(test_data("made_up_old_style_GIL067.AT2"));
    const record nga = read_peer(test_data(real_peer));
    ASSERT_EQ(older.channels.size(), 1U);
    expect_interval(older.channels[0].data[0], 50, 4);
    // Vector equality compares the lengths and then each value exactly, with no tolerance.
    EXPECT_EQ(older.channels[0].data[0].values, nga.channels[0].data[0].values);
}

// The third line of the text alone decides quantity and unit, as the reader never sees the .VT2 or
// .DT2 of the name.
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
        // All seven values must still be found, whichever header line was changed and however it
        // was written.
        EXPECT_EQ(s.values.size(), 7U);
    }
}

// The component is what follows the last comma, and the event runs up to its date. A station may
// thus hold a comma of its own, as "Pacoima, Kagel Canyon" does, and where the date stands in the
// first field, as in the Imperial Valley line, that field alone is the event. The label keeps the
// text as written, so 090 stays 090 while the orientation becomes 90deg.
TEST(PeerRecord, EventStationAndComponent) {
    const struct {
        const char* line;
        const char* event;
        const char* station;
        const char* label;
        const char* orientation;
        // Unset both for a vertical channel and for one whose direction is unknown, such as 361,
        // which is past the full circle, or L; the vertical flag tells the two apart. 0 and 360
        // both stand, each as written.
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
        EXPECT_EQ(ch.label, c.label);
        EXPECT_EQ(ch.orientation, c.orientation);
        // An unset azimuth equals only another unset one, so an unknown direction read as 0
        // degrees would fail here.
        EXPECT_EQ(ch.azimuth_deg, c.azimuth);
        EXPECT_EQ(ch.vertical, c.vertical);
    }
}

// The small record is rebuilt with CR LF line ends and must give the same values as with plain
// ones.
TEST(PeerRecord, CrLfLineEndsAndBlankLinesAfterTheData) {
    std::string crlf;
    for (const std::string_view line : lines_of(small_peer))
        crlf.append(line).append("\r\n");
    // One empty line and one of blanks follow the data. Both are accepted, unlike the words after
    // the data among the refusals below.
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
    // One message serves all the broken count lines below, because it shows both accepted forms
    // instead of naming the one mistake.
    const std::string no_count =
        "no count of values and interval here (\"NPTS=   7999, DT=   .0050 SEC,\" or \"   7999 "
        "  .0050    NPTS, DT\"); mend the fourth line";
    // Each line breaks one thing: a missing count or interval, no comma between them, a zero or
    // negative number, an exponent, another unit, too many decimals, the older form without its
    // closing words or with them reversed, a count too large for 64 bits, and an empty line.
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

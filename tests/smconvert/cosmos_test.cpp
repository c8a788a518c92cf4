// The COSMOS reader, on the real published file and on small made-up ones: every value against
// its field's own text, every header item, and every refusal with its line.
#include "../../smconvert/formats.h"
#include "../../smconvert/scan/time.h"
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

// The real file under test. Many tests cut or patch it by line number, so the numbers in this file
// hold only for this file's layout.
const std::string real_cosmos = "us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.V2c";

// Fixes the reader's second argument to its default value, so that the function takes the text
// alone. That is the shape in which expect_refusals takes it, and it goes straight to the COSMOS
// reader without the choice of a format by content.
record read_cosmos(std::string_view text) {
    return smconvert::cosmos_v01_20.read(text, {});
}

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

} // namespace

TEST(CosmosRecord, EveryValueOfTheRealFileAsItsFieldWritesIt) {
    const std::string text = test_data(real_cosmos);
    const record r = read_cosmos(text);
    // ASSERT and not EXPECT, because the lines below index with [0]: a wrong size has to end the
    // test before it reads past the end of a vector.
    ASSERT_EQ(r.channels.size(), 1U);
    ASSERT_EQ(r.channels[0].data.size(), 1U);
    expect_values_as_written(r.channels[0].data[0].values, written_values(text, 54, 42000, 1, 15));
}

TEST(CosmosRecord, HeaderOfTheRealFile) {
    const record r = read_cosmos(test_data(real_cosmos));
    EXPECT_EQ(r.format, "COSMOS v01.20");
    EXPECT_EQ(r.station_number, "37-000011");
    EXPECT_EQ(r.station_name, "Bremner River, AK, USA");
    // Exact comparison of doubles is meant here: the number read must be the same double that the
    // compiler makes of the same digits, so a reader that rounds on the way fails.
    EXPECT_EQ(r.latitude, 60.9677);
    EXPECT_EQ(r.longitude, -144.6051);
    EXPECT_EQ(r.start_time, "2018/11/30 17:29:39.137 UTC");
    EXPECT_EQ(r.event, "Record of Point MacKenzie Earthquake of Fri Nov 30, 2018 17:29 UTC");
    ASSERT_EQ(r.channels.size(), 1U);
    const channel& c = r.channels[0];
    // 0 stands for a channel number that the header does not state;
    // ChannelNumberWhereTheHeaderStatesIt puts a 2 into value 49 of the same header and gets 2.
    EXPECT_EQ(c.number, 0);
    EXPECT_EQ(c.label, "ChanBNZ");
    // This comes from the last letter of the name and not from the header's orientation code:
    // without a usable name the same header gives "unknown", as the record-id test below shows. A
    // vertical channel has no azimuth, which is an empty optional and not 0, since 0 is a
    // direction.
    EXPECT_EQ(c.orientation, "vertical");
    EXPECT_FALSE(c.azimuth_deg.has_value());
    EXPECT_TRUE(c.vertical);
    EXPECT_EQ(c.data.at(0).peak_value, -6.851512);
    EXPECT_EQ(c.data.at(0).peak_time_s, 76.215);
    EXPECT_EQ(c.source, "");
    ASSERT_EQ(c.data.size(), 1U);
    const series& s = c.data[0];
    EXPECT_EQ(s.what, quantity::acceleration);
    EXPECT_EQ(s.units, "cm/s2");
    // The interval is held as a whole number of decimal steps: 5 with 3 decimals is 0.005 s.
    expect_interval(s, 5, 3);
    EXPECT_EQ(s.first_line, 53U);
    EXPECT_EQ(s.values.size(), 42000U);
}

// read_record gets only the text here, with no file name or ending to go by, so the choice of
// reader rests on what the text holds.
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
        // The announcement's line, which is also the expected first_line; the values start on the
        // line after it. The counts differ, 8 and 6, so a reader that carries the first count over
        // to the second channel fails.
        std::size_t announced_at, count;
    } expected[] = {{"ChanHNE", 1, "90deg", 90.0, false, -1.25, 0.02, 53, 8},
                    {"ChanHNZ", 3, "up", std::nullopt, true, -0.04321, 0.015, 115, 6}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].label);
        const channel& c = r.channels[i];
        EXPECT_EQ(c.label, expected[i].label);
        EXPECT_EQ(c.number, expected[i].number);
        EXPECT_EQ(c.orientation, expected[i].orientation);
        // Compares two optionals: an empty one equals only an empty one, so an azimuth of 0 in
        // place of none would fail.
        EXPECT_EQ(c.azimuth_deg, expected[i].azimuth);
        EXPECT_EQ(c.vertical, expected[i].vertical);
        EXPECT_EQ(c.data.at(0).peak_value, expected[i].peak);
        EXPECT_EQ(c.data.at(0).peak_time_s, expected[i].peak_time);
        ASSERT_EQ(c.data.size(), 1U);
        EXPECT_EQ(c.data[0].first_line, expected[i].announced_at);
        expect_interval(c.data[0], 5, 3);
        expect_values_as_written(
            c.data[0].values,
            written_values(text, expected[i].announced_at + 1, expected[i].count, 1, 15));
    }
}

// How the orientation code and the channel name share the work. A code that states a direction
// wins: 90 on a channel whose name ends in Z is still 90deg. With 0, 2000 or -999 the name decides
// where it can: Z is vertical, N 0deg, E 90deg, 1 and 2 are h1 and h2. A name such as "Chan  1" or
// a bare "BNZ" gives no direction; then 2000 ends as "other" and -999 as "unknown". 360 stays 360
// and is not turned into 0.
TEST(CosmosRecord, Orientation) {
    const struct {
        const char* code; // integer-header value 54, in its eight columns
        const char* name; // as the End-of-data line names the channel
        const char* orientation;
        // Empty where the direction is only a word, such as radial or h1. ChanHNN with code 0 has
        // a real azimuth of 0.0, which must not pass for an empty one.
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
        // Several rows share a code and many share a name, so it takes both to tell which row
        // failed.
        SCOPED_TRACE(std::string(c.code) + " " + c.name);
        const record r = read_cosmos(
            with_field(small_cosmos(c.name), integer_54_line, integer_54_column, c.code));
        const channel& ch = r.channels.at(0);
        // The label follows the End-of-data line even where the record id, still that of BNZ, says
        // otherwise.
        EXPECT_EQ(ch.label, c.name);
        EXPECT_EQ(ch.orientation, c.orientation);
        EXPECT_EQ(ch.azimuth_deg, c.azimuth);
        EXPECT_EQ(ch.vertical, c.vertical);
    }
}

TEST(CosmosRecord, ChannelNumberWhereTheHeaderStatesIt) {
    const record r =
        read_cosmos(with_field(small_cosmos(), integer_49_line, integer_49_column, "       2"));
    EXPECT_EQ(r.channels.at(0).number, 2);
}

// The header gives milliseconds as decimal text; the reader keeps whole units and a count of
// decimals of a second, so no binary rounding enters. 10.000000 ms is 0.01 s, which is 1 with 2
// decimals, the trailing zeros gone; 4.166667 ms is 0.004166667 s, which is 4166667 with 9. The
// last case has no decimal point: under F15.6 the final six digits are then the decimals, so
// 5000000 is 5.000000 ms.
TEST(CosmosRecord, IntervalInMillisecondsToExactSeconds) {
    const struct {
        // Each text is 15 characters, the full width of the field, so nothing of the old value is
        // left beside it.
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

// Two data sets that name the same channel become one channel with two series, in file order; a
// different name makes a channel of its own.
TEST(CosmosRecord, VelocityDataSetJoinsItsChannel) {
    const std::string acceleration = small_cosmos();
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

    // Only the End-of-data line changes; the header still carries the record id of BNZ. So it is
    // the End-of-data name that keeps the two data sets apart.
    const std::string other_channel = with_line(velocity, 56, "End-of-data for ChanHNE velocity");
    EXPECT_EQ(read_cosmos(acceleration + other_channel).channels.size(), 2U);
}

TEST(CosmosRecord, DataSetsWithoutEndOfDataLineNamedByTheirRecordId) {
    // 56 lines leave out just the End-of-data line. The announced count then has to tell where the
    // values stop.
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

    // Neither an End-of-data line nor a record id: the channel line names the channel.
    const record no_id =
        read_cosmos(with_line(first_lines(small_cosmos(), 56), 49, "| RcrdId: (see text)"));
    // The label is then the channel line's text as it stands. The integer header is the same as
    // before, so "unknown" shows that the orientation code alone gives no direction here.
    EXPECT_EQ(no_id.channels.at(0).label, "Sta Chan   ?:Other");
    EXPECT_EQ(no_id.channels.at(0).orientation, "unknown");
}

// The carriage return must stay out of the header texts, the channel name and the 15-column value
// fields.
TEST(CosmosRecord, CrLfLineEnds) {
    const std::string lf = small_cosmos();
    std::string crlf;
    // The views point into the vector that lines_of returns, which the range-for keeps alive until
    // the loop ends; append copies the characters.
    for (const std::string_view line : lines_of(lf))
        crlf.append(line).append("\r\n");
    const record r = read_cosmos(crlf);
    EXPECT_EQ(r.station_name, "Bremner River, AK, USA");
    EXPECT_EQ(r.channels.at(0).label, "ChanBNZ");
    EXPECT_EQ(r.channels.at(0).data.at(0).values,
              (std::vector<double>{3.437285e-04, -3.438810e-02, 1.0}));
}

TEST(CosmosRecord, Refusals) {
    // Built once. The helpers return changed copies, so no case sees the damage of another.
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
             "comment line 7 of the 7 that line 46 announces is the data announcement \"3 "
             "acceleration pts, approx    0 secs, units=cm/sec2(04),Format=(1E15.6)\"; correct "
             "the count of comment lines"},
            {"a comment line without its \"|\", the count right",
             with_line(small, 48, " Sensor: KINEMETRICS EPISENSOR ES-T"), 48,
             "comment line 2 of the 6 that line 46 announces holds \"Sensor: KINEMETRICS "
             "EPISENSOR ES-T\", which does not start with \"|\"; start it with \"|\", as every "
             "comment line starts"},
            {"a comment count too small",
             with_line(small, 46, "   5 Comment line(s) follow, each starting with a \"|\":"), 52,
             "a comment line, \"|<EONSET> event onset(sec)=   0.0000\", after the 5 that line 46 "
             "announces, where the data announcement should be; correct the count of comment "
             "lines"},
            {"no values announced",
             with_line(small, 53, "       0" + announcement_tail + "Format=(1E15.6)"), 53,
             "no values announced; check the count"},
            {"units it does not know",
             with_line(
                 small, 53,
                 "       3 acceleration pts, approx    0 secs, units=inches(01),Format=(1E15.6)"),
             53,
             "\"acceleration\" in units \"inches\" is not a series this program reads: "
             "acceleration in cm/sec2, g or counts, velocity in cm/sec, displacement in cm"},
            {"counts of velocity",
             with_line(small, 53,
                       "       3 velocity pts, approx    0 secs, units=counts(01),Format=(1E15.6)"),
             53,
             "\"velocity\" in units \"counts\" is not a series this program reads: "
             "acceleration in cm/sec2, g or counts, velocity in cm/sec, displacement in cm"},
            {"a quantity it does not know",
             with_line(small, 53,
                       "       3 raw pts, approx    0 secs, units=cm/sec2(04),Format=(1E15.6)"),
             53,
             "\"raw\" in units \"cm/sec2\" is not a series this program reads: acceleration in "
             "cm/sec2, g or counts, velocity in cm/sec, displacement in cm"},
            {"a data format it does not know",
             with_line(small, 53, "       3" + announcement_tail + "Format=(1A15)"), 53,
             "data format \"(1A15)\" is not one this program reads, such as (1E15.6), (8F10.6) or "
             "(10I8)"},
            {"a fraction in a format of whole numbers",
             with_line(small, 53, "       3" + announcement_tail + "Format=(1I15)"), 54,
             "value 1 of the 3 that line 53 announces is not a whole number, as its integer format "
             "has it; the file is damaged: fetch it again from its archive"},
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

// The same refusal as seen by a user: the whole program runs on a file in a folder of its own, and
// the message gains the program's name, the file and the line in front.
TEST(CosmosRecord, AFileOfAnotherVersionIsNamedAsSuch) {
    smconvert_test::folder dir;
    dir.write("OLD.V2c", with_line(small_cosmos(), 1,
                                   "Corrected acceleration    (Format v01.10 with 13 text lines)"));
    const smconvert_test::outcome run = smconvert_test::run_smconvert(dir, {"OLD.V2c"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "smconvert: OLD.V2c: line 1: COSMOS format v01.10; this program reads format "
              "v01.20 only: convert the file to it\n");
    // The input is still the only file in the folder, so a refused file leaves no table behind,
    // not even an empty one.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"OLD.V2c"});
}

namespace {

// Three channels of raw counts in one file, ten values of eight columns to a line.
const std::string real_counts = "cosmos-more/NP1795-n.305.v0c";
// One channel, eight values of ten columns to a line, with header texts laid out differently from
// the real .V2c.
const std::string made_up_v1 = "cosmos-more/Cosmos12TimeSeriesTest.v1";

// The values after each data announcement, found the simple way: the count at the start of the
// line that holds "pts,", then `per_line` fields of `width` columns on the lines after it.
std::vector<std::vector<double>> announced_series(const std::string& text, std::size_t per_line,
                                                  std::size_t width) {
    const std::vector<std::string> lines = lines_of(text);
    std::vector<std::vector<double>> found;
    // i counts from 0, so the announcement is line i + 1 and its values start on line i + 2.
    // Comment lines may mention "pts," as well, and the test for '|' leaves them out. stoul skips
    // the leading blanks and stops after the count; it throws if the line does not start with a
    // number.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(" pts,") != std::string::npos && lines[i].find('|') == std::string::npos)
            found.push_back(written_values(text, i + 2, std::stoul(lines[i]), per_line, width));
    return found;
}

} // namespace

// Checks the values twice, first as the reader returns them and then as the program writes them
// into its table, because the table puts the channels in another order than the file.
TEST(CosmosVariants, EveryCountOfTheVolume0AndItsTable) {
    const std::string text = test_data(real_counts);
    const std::vector<std::vector<double>> written = announced_series(text, 10, 8);
    // Guards the helper itself: if it found too few announcements, written[c] below would read
    // past the end.
    ASSERT_EQ(written.size(), 3U);
    const record r = read_cosmos(text);
    ASSERT_EQ(r.channels.size(), 3U);
    for (std::size_t c = 0; c < 3; ++c) {
        const series& s = r.channels[c].data.at(0);
        EXPECT_EQ(s.units, "counts");
        expect_interval(s, 5, 3);
        expect_values_as_written(s.values, written[c]);
    }
    folder dir;
    dir.write("NP1795.v0c", text);
    const outcome run = run_smconvert(dir, {"NP1795.v0c"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::vector<std::string>> rows = table_in(dir, "NP1795.v0c.csv");
    ASSERT_FALSE(rows.empty());
    // HNE (90 Deg), HNN (360 Deg), HNZ (Up): north first.
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"time_s", "chan1_360deg_accel_counts",
                                        "chan2_90deg_accel_counts", "chan3_up_accel_counts"}));
    // Column 0 is the time. The file has HNE, HNN, HNZ and the table HNN, HNE, HNZ, so the first
    // two indexes are crossed: column 1 takes written[1] and column 2 takes written[0].
    expect_column_at(rows, 1, written[1], 5, 3);
    expect_column_at(rows, 2, written[0], 5, 3);
    expect_column_at(rows, 3, written[2], 5, 3);
    // Counts are written as whole numbers, and the time with the three decimals of the 0.005 s
    // interval.
    EXPECT_EQ(rows[1], (std::vector<std::string>{"0.000", "-1341624", "-982416", "-2378630"}));

    // Raw counts cannot be scaled to g without the instrument's sensitivity, so the run must fail
    // and not write made-up numbers. The channel named is HNN, the first column of the table,
    // though HNE comes first in the file.
    const outcome converted = run_smconvert(dir, {"--units", "g", "-o", "g.csv", "NP1795.v0c"});
    EXPECT_EQ(converted.status, 1);
    EXPECT_EQ(converted.err, "smconvert: NP1795.v0c: the channel \"1795.HNN.NP.--\" holds raw "
                             "counts, which no factor turns into units of acceleration; leave out "
                             "--units\n");
}

TEST(CosmosVariants, HeaderOfTheVolume0) {
    const record r = read_cosmos(test_data(real_counts));
    EXPECT_EQ(r.station_number, "02-001795");
    EXPECT_EQ(r.station_name, "SF FS 25 Bayview");
    EXPECT_EQ(r.network, "NP"); // "RcrdId: NC.73177305.NP.1795.HNE.--"
    EXPECT_EQ(r.station_code, "1795");
    EXPECT_EQ(r.latitude, 37.746639); // real-header values 1 and 2; "Coords: 37.7466 -122.3868"
    EXPECT_EQ(r.longitude, -122.386787);
    // start_time keeps the file's own text; start_utc is the moment read from it, which iso8601
    // writes in one form for every layout of the date.
    EXPECT_EQ(r.start_time, "2019/05/05 06:47:39.932 UTC");
    // Stops the test before the dereference on the next line, which is undefined for an empty
    // optional.
    ASSERT_TRUE(r.start_utc.has_value());
    EXPECT_EQ(smconvert::iso8601(*r.start_utc), "2019-05-05T06:47:39.932Z");
    // The Coords line has four decimals and the real header six. 37.7466 against 37.746639 is the
    // same position rounded, and must not count as a disagreement.
    EXPECT_TRUE(r.warnings.empty());
    const struct {
        const char* label;
        const char* orientation;
        double peak, peak_time;
    } expected[] = {{"1795.HNE.NP.--", "90deg", 985881, 45.29},
                    {"1795.HNN.NP.--", "360deg", 1341667, 74.365},
                    {"1795.HNZ.NP.--", "up", 2378684, 46.31}};
    for (std::size_t c = 0; c < 3; ++c) {
        SCOPED_TRACE(expected[c].label);
        // at() and not [], since no size is asserted first: a missing channel throws and fails the
        // test.
        const channel& ch = r.channels.at(c);
        EXPECT_EQ(ch.label, expected[c].label);
        EXPECT_EQ(ch.orientation, expected[c].orientation);
        EXPECT_FALSE(ch.filter_low_hz.has_value()); // "No filtering!"
        EXPECT_EQ(ch.data.at(0).peak_value, expected[c].peak);
        EXPECT_EQ(ch.data.at(0).peak_time_s, expected[c].peak_time);
    }
}

TEST(CosmosVariants, TheMadeUpVolume1) {
    const std::string text = test_data(made_up_v1);
    const record r = read_cosmos(text);
    ASSERT_EQ(r.channels.size(), 1U);
    const channel& c = r.channels[0];
    // Eight fields of ten columns to a line: 7000 values take 875 lines, 47 to 921.
    expect_values_as_written(c.data.at(0).values, written_values(text, 47, 7000, 8, 10));
    expect_interval(c.data[0], 1, 2); // real-header value 62: 10 ms
    EXPECT_EQ(c.data[0].units, "cm/s2");
    EXPECT_EQ(c.data[0].peak_value, -161.962);
    // On the 0.01 s grid of this record the peak is 2785 steps after the first value.
    EXPECT_EQ(c.data[0].peak_time_s, 27.85);
    // No End-of-data line nor a record id of codes: the channel line names it.
    EXPECT_EQ(c.label, "Sta Cha:  1: 340 deg");
    EXPECT_EQ(c.number, 1);
    EXPECT_EQ(c.orientation, "340deg");
    EXPECT_EQ(c.filter_low_hz, 0.3); // "Record filtered below 0.30  Hz ..., and above 40.0 Hz"
    EXPECT_EQ(c.filter_high_hz, 40.0);
    EXPECT_EQ(r.station_number, "01-23075");
    EXPECT_EQ(r.station_name, "Yucaipa - Bryant & Oak Glen");
    EXPECT_EQ(r.network, "CE"); // "Code:CE-J2236"
    EXPECT_EQ(r.station_code, "J2236");
    EXPECT_EQ(r.latitude, 34.046);
    EXPECT_EQ(r.longitude, -117.035);
    // Here the month comes first and a comma follows the year, yet the start must come out in the
    // same form: 06/16/2005 is 2005-06-16.
    EXPECT_EQ(r.start_time, "06/16/2005, 20:53:04.400 UTC");
    ASSERT_TRUE(r.start_utc.has_value());
    EXPECT_EQ(smconvert::iso8601(*r.start_utc), "2005-06-16T20:53:04.400Z");
    EXPECT_TRUE(r.warnings.empty());
}

// Spellings that the reader must take as equal to the usual ones. The edits pile up on one text,
// and since each replaces one line by one line, the later line numbers still hold.
TEST(CosmosVariants, BlanksAroundEqualsCommentsAfterABlankAndSlashAmpersandEnds) {
    const std::string small = small_cosmos();
    std::string variant =
        with_line(small, 14, " 100 Integer-header values follow on  10 lines, Format = (10I8)");
    variant =
        with_line(variant, 25, " 100 Real-header values follow on  20 lines, Format =(5F15.6)");
    variant = with_line(variant, 47, " | Recorder: QUANTERRA Q330 ");
    // Both "units" and "Format" have blanks around the equals sign, which must not end up in the
    // unit or the format.
    variant = with_line(variant, 53,
                        "       3 acceleration pts, approx    0 secs, units = cm/sec2(04), Format "
                        "= (1E15.6)");
    // This form of the end line gives a channel number but no name such as ChanBNZ, so the label
    // has to come from elsewhere in the header.
    variant = with_line(variant, 57, "/&  ----------  End of data for channel  1  ----------");
    const record r = read_cosmos(variant);
    // The unchanged file serves as the measure, so the test need not repeat the expected numbers.
    const record plain = read_cosmos(small);
    ASSERT_EQ(r.channels.size(), 1U);
    EXPECT_EQ(r.channels[0].label, "ChanBNZ"); // from the record id
    EXPECT_EQ(r.channels[0].data.at(0).values, plain.channels.at(0).data.at(0).values);
    EXPECT_EQ(r.station_name, plain.station_name);
    EXPECT_EQ(r.latitude, plain.latitude);
}

// -999 marks a value as not stated; it must not come out as a latitude of -999.
TEST(CosmosVariants, TextWhereTheRealHeaderStatesNothing) {
    // Real-header values 1 and 2 not stated: the Coords line's.
    const std::string text =
        with_field(with_field(small_cosmos(), 26, 0, "    -999.000000"), 26, 15, "    -999.000000");
    const record r = read_cosmos(text);
    EXPECT_EQ(r.latitude, 60.9677);
    EXPECT_EQ(r.longitude, -144.6051);
    // A value that is not stated cannot disagree with the text line, so falling back to that line
    // gives no warning.
    EXPECT_TRUE(r.warnings.empty());
}

// Where a text line and a numeric header contradict each other the file is still read: the numeric
// header wins, and the warning names the text line and both values.
TEST(CosmosVariants, DisagreementsAreWarnedOf) {
    // Only the sign of the latitude is changed. The longitude still agrees, so exactly one warning
    // is due.
    const record position =
        read_cosmos(with_line(small_cosmos(), 6, "Coords: -60.9677 -144.6051  Site geology:"));
    EXPECT_EQ(position.latitude, 60.9677);
    ASSERT_EQ(position.warnings.size(), 1U);
    EXPECT_EQ(position.warnings[0].line, 6U);
    EXPECT_EQ(position.warnings[0].message,
              "the station's latitude is -60.9677 on this line but 60.9677 in the real header; "
              "the metadata gives the real header's");

    folder dir;
    dir.write("REC.V2", with_line(test_data("made_up_two_channels.V2"), 9,
                                  "Sta Chan   1: 180 deg (Rcrdr Chan  1) Location:"));
    const outcome run = run_smconvert(dir, {"REC.V2"});
    // Warnings do not change the exit status. The second one has no line number, as it is about
    // the table and not a line of the file: the channels have 8 and 6 values, so the shorter
    // column is empty in rows 7 and 8.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "smconvert: REC.V2: line 9: warning: the channel's orientation is \"180 deg\" on "
              "this line but 90 in the integer header (value 54); the table follows the integer "
              "header\n"
              "smconvert: REC.V2: warning: the column chan3_up_accel_cm_s2 ends after 6 points: "
              "its cells in rows 7 to 8 of the table's 8 are empty\n");
    // The column is named after the integer header's 90, not the 180 of the changed line, as the
    // warning says.
    EXPECT_EQ(lines_of(dir.read("REC.V2.csv")).at(0),
              "time_s,chan1_90deg_accel_cm_s2,chan3_up_accel_cm_s2");
}

// The COSMOS reader, on the real published file and on small made-up ones: every value against
// its field's own text, every header item, and every refusal with its line.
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

const std::string real_cosmos = "us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.V2c";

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
    ASSERT_EQ(r.channels.size(), 1U);
    ASSERT_EQ(r.channels[0].data.size(), 1U);
    expect_values_as_written(r.channels[0].data[0].values, written_values(text, 54, 42000, 1, 15));
}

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
    EXPECT_FALSE(c.azimuth_deg.has_value());
    EXPECT_TRUE(c.vertical);
    EXPECT_EQ(c.data.at(0).peak_value, -6.851512);
    EXPECT_EQ(c.data.at(0).peak_time_s, 76.215);
    EXPECT_EQ(c.source, "");
    ASSERT_EQ(c.data.size(), 1U);
    const series& s = c.data[0];
    EXPECT_EQ(s.what, quantity::acceleration);
    EXPECT_EQ(s.units, "cm/s2");
    expect_interval(s, 5, 3);
    EXPECT_EQ(s.first_line, 53U);
    EXPECT_EQ(s.values.size(), 42000U);
}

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

TEST(CosmosRecord, Orientation) {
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
    const record r =
        read_cosmos(with_field(small_cosmos(), integer_49_line, integer_49_column, "       2"));
    EXPECT_EQ(r.channels.at(0).number, 2);
}

TEST(CosmosRecord, IntervalInMillisecondsToExactSeconds) {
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

    const record no_id =
        read_cosmos(with_line(first_lines(small_cosmos(), 56), 49, "| RcrdId: (see text)"));
    EXPECT_EQ(no_id.channels.at(0).label, "");
    EXPECT_EQ(no_id.channels.at(0).orientation, "unknown");
}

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

TEST(CosmosRecord, AFileOfAnotherVersionIsNamedAsSuch) {
    smconvert_test::folder dir;
    dir.write("OLD.V2c", with_line(small_cosmos(), 1,
                                   "Corrected acceleration    (Format v01.10 with 13 text lines)"));
    const smconvert_test::outcome run = smconvert_test::run_smconvert(dir, {"OLD.V2c"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "smconvert: OLD.V2c: line 1: COSMOS format v01.10; this program reads format "
              "v01.20 only: convert the file to it\n");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"OLD.V2c"});
}

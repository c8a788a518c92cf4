// Every CDMG layout smconvert reads, each from a small exact copy of its lines, converted by the
// program as a user runs it: the table's bytes, the order of its columns and its times.
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

using namespace smconvert_test;

// Three channels as CE89146 has them (360 Deg, Up, 90 Deg), two points each, values that tell
// the channels apart.
std::vector<v2_channel> three_channels() {
    v2_channel north, up, east;
    north.number = 1;
    north.words = "360 Deg";
    north.accel = {"  1.000000", "  1.100000"};
    up.number = 2;
    up.words = " Up";
    up.accel = {"  2.000000", "  2.200000"};
    east.number = 3;
    east.words = " 90 Deg";
    east.accel = {"  3.000000", "  3.300000"};
    return {north, up, east};
}

const std::string three_channel_table = "time_s,chan1_360deg_accel_cm_s2,chan3_90deg_accel_cm_s2,"
                                        "chan2_up_accel_cm_s2\n"
                                        "0.000,1,3,2\n"
                                        "0.005,1.1,3.3,2.2\n";

std::vector<v2_channel> without_format_statements() {
    std::vector<v2_channel> channels = three_channels();
    for (v2_channel& c : channels) {
        c.accel_tail = " in cm/sec2.";
        c.veloc_tail = " in cm/sec.";
        c.displ_tail = " in cm.";
    }
    return channels;
}

std::string upper_case(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The older upper-case layout: the units in parentheses, no format statement, eight fields of
// ten columns with three decimals, a channel one point shorter than the others, and DOS
// end-of-file bytes after the last end line.
std::string older_upper_case_file() {
    const char* eol = "\r\n";
    std::string text;
    const struct {
        int number;
        const char* words;
        std::vector<std::string> accel;
    } channels[] = {
        {1, " 90 DEG", {"     1.000", "    -2.500", "     12345"}},
        {2, "UP", {"      .125", "   -10.000"}},
        {3, "360 DEG", {"      .001", "   100.000", "   -99.999"}},
    };
    for (const auto& c : channels) {
        const std::string count = std::to_string(c.accel.size());
        const std::string chan = "CHAN  " + std::to_string(c.number) + ": " + c.words;
        text += "CORRECTED ACCELEROGRAM      83001-S1234-83123.01    " + chan + eol;
        text += "STATION NO. 83001   35.123N, 120.456W" + std::string(eol);
        text += "PARKFIELD - FAULT ZONE 1" + std::string(eol);
        text += chan + eol;
        text += " " + count +
                " POINTS OF ACCEL DATA EQUALLY SPACED AT  .020 SEC.  (UNITS: " + "CM/SEC/SEC)" +
                eol;
        text += data_lines(c.accel, 8, eol);
        text += " " + count +
                " POINTS OF VELOC DATA EQUALLY SPACED AT  .020 SEC.  (UNITS: " + "CM/SEC)" + eol;
        text += data_lines(std::vector<std::string>(c.accel.size(), "      .010"), 8, eol);
        text +=
            " " + count + " POINTS OF DISPL DATA EQUALLY SPACED AT  .020 SEC.  (UNITS: CM)" + eol;
        text += data_lines(std::vector<std::string>(c.accel.size(), "      .020"), 8, eol);
        text += "/&  ----------  END OF DATA FOR CHANNEL  " + std::to_string(c.number) +
                "  ----------" + eol;
    }
    return text + "\x1a\x1a\x1a\x1a";
}

// Volume 1: uncorrected accelerations in g, the interval given as a rate.
std::string volume_1_file(const std::string& rate, const std::string& eol) {
    std::string text;
    const struct {
        int number;
        const char* words;
        const char* data;
    } channels[] = {{1, "360 Deg", "  .000010  .000010 -.000007"},
                    {2, " Up", " -.000007 -.000008 -.000002"},
                    {3, " 90 Deg", "  .000000  .000007 -1.00003"}};
    for (const auto& c : channels) {
        const std::string chan = "Chan  " + std::to_string(c.number) + ": " + c.words;
        text +=
            "Uncorrected Accelerogram Data             Processed: 02/13/12, CGS  146be002" + eol;
        text += "89146-L2500-12044.02                 Start time:  2/13/12, 21:06:45.0 UTC" + eol;
        text += "Station No. 89146   40.941N, 123.633W      Etna  s/n 2500" + eol;
        text += "Willow Creek                              CGS" + eol;
        text += chan + eol;
        text += "     3 Accelerogram points at " + rate +
                " pts/sec in units of g .      Format: (8f9.6)  " + eol;
        text += c.data + eol;
        text += "/&  ----------  End of Data for Channel  " + std::to_string(c.number) +
                "  ----------" + eol;
    }
    return text;
}

struct layout_case {
    const char* name;
    std::string file;
    std::string table;
    std::string err;
};

void PrintTo(const layout_case& c, std::ostream* os) {
    *os << c.name;
}

class Layout : public testing::TestWithParam<layout_case> {};

TEST_P(Layout, ConvertsToItsTable) {
    folder dir;
    dir.write("REC.V2", GetParam().file);
    const outcome run = run_smconvert(dir, {"REC.V2"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, GetParam().err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.read("REC.V2.csv"), GetParam().table);
}

INSTANTIATE_TEST_SUITE_P(
    Cdmg, Layout,
    testing::Values(
        layout_case{"Volume2CrLf", v2_file(three_channels(), "\r\n"), three_channel_table, ""},
        layout_case{"Volume2Lf", v2_file(three_channels(), "\n"), three_channel_table, ""},
        layout_case{"Volume2WithoutFormatStatements", v2_file(without_format_statements()),
                    three_channel_table, ""},
        layout_case{"Volume2UpperCase", upper_case(v2_file(three_channels())), three_channel_table,
                    ""},
        layout_case{"OlderUpperCase", older_upper_case_file(),
                    "time_s,chan3_360deg_accel_cm_s2,chan1_90deg_accel_cm_s2,"
                    "chan2_up_accel_cm_s2\n"
                    "0.00,0.001,1,0.125\n"
                    "0.02,100,-2.5,-10\n"
                    "0.04,-99.999,12.345,\n",
                    "smconvert: REC.V2: warning: the column chan2_up_accel_cm_s2 ends after 2 "
                    "points: its cells in rows 3 to 3 of the table's 3 are empty\n"},
        layout_case{"Volume1", volume_1_file("200", "\r\n"),
                    "time_s,chan1_360deg_accel_g,chan3_90deg_accel_g,chan2_up_accel_g\n"
                    "0.000,0.00001,0,-0.000007\n"
                    "0.005,0.00001,0.000007,-0.000008\n"
                    "0.010,-0.000007,-1.00003,-0.000002\n",
                    ""},
        layout_case{"Volume1At250PointsPerSecondLf", volume_1_file("250", "\n"),
                    "time_s,chan1_360deg_accel_g,chan3_90deg_accel_g,chan2_up_accel_g\n"
                    "0.000,0.00001,0,-0.000007\n"
                    "0.004,0.00001,0.000007,-0.000008\n"
                    "0.008,-0.000007,-1.00003,-0.000002\n",
                    ""}),
    [](const testing::TestParamInfo<layout_case>& info) { return info.param.name; });

// The columns of a record of the given channels (by the words after "Chan  N:").
std::string header_of(const std::vector<std::string>& words) {
    std::vector<v2_channel> channels;
    for (std::size_t i = 0; i < words.size(); ++i) {
        v2_channel c;
        c.number = static_cast<int>(i + 1);
        c.words = words[i];
        channels.push_back(c);
    }
    folder dir;
    dir.write("REC.V2", v2_file(channels));
    const outcome run = run_smconvert(dir, {"REC.V2"});
    EXPECT_EQ(run.status, 0) << run.err;
    return lines_of(dir.read("REC.V2.csv")).at(0);
}

struct order_case {
    const char* name;
    std::vector<std::string> words;
    std::string header;
};

void PrintTo(const order_case& c, std::ostream* os) {
    *os << c.name;
}

class ColumnOrder : public testing::TestWithParam<order_case> {};

TEST_P(ColumnOrder, FollowsTheChannels) {
    EXPECT_EQ(header_of(GetParam().words), GetParam().header);
}

INSTANTIATE_TEST_SUITE_P(
    Channels, ColumnOrder,
    testing::Values(
        order_case{"NorthFirstThenTheOtherThenTheVertical",
                   {"Up", "90 Deg", "360 Deg"},
                   "time_s,chan3_360deg_accel_cm_s2,chan2_90deg_accel_cm_s2,chan1_up_accel_cm_s2"},
        order_case{"NearestNorthOfTwoAzimuths",
                   {"250 Deg", "Down", "340 Deg"},
                   "time_s,chan3_340deg_accel_cm_s2,chan1_250deg_accel_cm_s2,"
                   "chan2_down_accel_cm_s2"},
        order_case{"H1BeforeH2",
                   {"H2", "Up", "H1"},
                   "time_s,chan3_h1_accel_cm_s2,chan1_h2_accel_cm_s2,chan2_up_accel_cm_s2"},
        order_case{"EquallyNearNorthKeepsTheFilesOrder",
                   {"315 Deg", "45 Deg", "Up"},
                   "time_s,chan1_315deg_accel_cm_s2,chan2_45deg_accel_cm_s2,chan3_up_accel_cm_s2"},
        order_case{"EquallyNearNorthAfterTheVerticalKeepsTheFilesOrder",
                   {"Up", "90 Deg", "270 Deg"},
                   "time_s,chan1_up_accel_cm_s2,chan2_90deg_accel_cm_s2,chan3_270deg_accel_cm_s2"},
        order_case{"TwoChannelsInTheFilesOrder",
                   {"Up", "90 Deg"},
                   "time_s,chan1_up_accel_cm_s2,chan2_90deg_accel_cm_s2"},
        order_case{"ABuildingsArrayInTheFilesOrder",
                   {"Up", "90 Deg", "360 Deg", "360 Deg"},
                   "time_s,chan1_up_accel_cm_s2,chan2_90deg_accel_cm_s2,chan3_360deg_accel_cm_s2,"
                   "chan4_360deg_accel_cm_s2"},
        order_case{"UnknownOrientationKeepsTheFilesOrder",
                   {"Up", "90 Deg", "Roof"},
                   "time_s,chan1_up_accel_cm_s2,chan2_90deg_accel_cm_s2,chan3_unknown_accel_cm_s2"},
        order_case{"OneChannel", {"Up"}, "time_s,chan1_up_accel_cm_s2"}),
    [](const testing::TestParamInfo<order_case>& info) { return info.param.name; });

TEST(ChannelLabel, IsFoundAfterAWordThatStartsLikeIt) {
    // The first line names the channel after "Chandler"; the later line that would name it
    // otherwise says another orientation, so that the column tells which line was read.
    std::string file = v2_file({v2_channel{}});
    file.replace(file.find("89146-L2500-12044.02"), 20, "Chandler Heights    ");
    file.replace(file.find("\r\nChan  1: 360 Deg"), 18, "\r\nChan  1:  90 Deg");
    folder dir;
    dir.write("REC.V2", file);
    ASSERT_EQ(run_smconvert(dir, {"REC.V2"}).status, 0);
    EXPECT_EQ(lines_of(dir.read("REC.V2.csv")).at(0), "time_s,chan1_360deg_accel_cm_s2");
}

// Row k's time is k times the interval, with the decimals the interval's value needs.
struct time_case {
    const char* name;
    std::string interval;
    std::vector<std::string> times;
};

void PrintTo(const time_case& c, std::ostream* os) {
    *os << c.name;
}

class Times : public testing::TestWithParam<time_case> {};

TEST_P(Times, AreExact) {
    v2_channel c;
    c.interval = GetParam().interval;
    c.accel = std::vector<std::string>(GetParam().times.size(), "  1.000000");
    c.veloc = c.displ = c.accel;
    folder dir;
    dir.write("REC.V2", v2_file({c}));
    const outcome run = run_smconvert(dir, {"--no-header", "REC.V2"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> times;
    for (const std::string& row : lines_of(dir.read("REC.V2.csv")))
        times.push_back(cells_of(row).at(0));
    EXPECT_EQ(times, GetParam().times);
}

INSTANTIATE_TEST_SUITE_P(
    Intervals, Times,
    testing::Values(
        time_case{"ATrailingZeroAddsNoDecimal",
                  ".0050",
                  {"0.000", "0.005", "0.010", "0.015", "0.020", "0.025", "0.030", "0.035", "0.040",
                   "0.045"}},
        time_case{"NoBinaryFractionEver", "0.035", {"0.000", "0.035", "0.070", "0.105", "0.140"}},
        time_case{"WholeSeconds", "2", {"0", "2", "4"}},
        time_case{"AboveTheOldClamp",
                  "2147483.648",
                  {"0.000", "2147483.648", "4294967.296", "6442450.944"}},
        time_case{"ManyDecimals", ".000000001", {"0.000000000", "0.000000001", "0.000000002"}}),
    [](const testing::TestParamInfo<time_case>& info) { return info.param.name; });

} // namespace

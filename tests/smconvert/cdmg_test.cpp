// Every CDMG layout smconvert reads, each from a small exact copy of its lines, converted by the
// program as a user runs it: the table's bytes, the order of its columns and its times; the
// older volume 1 and the volume 3 of the real files; what the text states where the numeric
// header does not, and the warnings where the two disagree.
#include "../../smconvert/formats.h"
#include "../../smconvert/scan/time.h"
#include "reading.h"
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
    // Only the number, the words and the accelerations are set; the rest keeps v2_channel's
    // defaults, so that a case can change one thing alone. The interval is one of these defaults,
    // .005 s by the times of three_channel_table.
    v2_channel north, up, east;
    north.number = 1;
    north.words = "360 Deg";
    north.accel = {"  1.000000", "  1.100000"};
    up.number = 2;
    // The leading blank is part of the text after the channel's number, as in " 90 Deg" below; the
    // column's name is still chan2_up.
    up.words = " Up";
    up.accel = {"  2.000000", "  2.200000"};
    east.number = 3;
    east.words = " 90 Deg";
    east.accel = {"  3.000000", "  3.300000"};
    return {north, up, east};
}

// The file's order is 360 Deg, Up, 90 Deg. The table puts the azimuth nearest north first, then
// the other azimuth, then the vertical, so its first row reads 1,3,2. A value loses its trailing
// zeros (1.100000 becomes 1.1), while a time keeps the interval's decimals (0.000).
const std::string three_channel_table = "time_s,chan1_360deg_accel_cm_s2,chan3_90deg_accel_cm_s2,"
                                        "chan2_up_accel_cm_s2\n"
                                        "0.000,1,3,2\n"
                                        "0.005,1.1,3.3,2.2\n";

// The tails of all three series now end at the units, so that no announcement is left to take a
// field's width from. The expected table is still three_channel_table.
std::vector<v2_channel> without_format_statements() {
    std::vector<v2_channel> channels = three_channels();
    for (v2_channel& c : channels) {
        c.accel_tail = " in cm/sec2.";
        c.veloc_tail = " in cm/sec.";
        c.displ_tail = " in cm.";
    }
    return channels;
}

// Only letters change, so each line keeps its length and each field its columns.
std::string upper_case(std::string text) {
    // The parameter is an unsigned char because std::toupper is undefined for a negative value
    // other than EOF, which a plain char above 127 can be.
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
    // Each acceleration is ten characters wide, blanks included, since the fields stand side by
    // side on a line. "     12345" has no point: the table is to show 12.345, its last three
    // digits taken as decimals. Channel 2 has two points where the others have three, which gives
    // the empty last cell and the warning.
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
        // The channel's own count goes into all three announcements and sets how many velocities
        // and displacements follow, so that what is announced and what is there agree when a
        // channel is added or changed.
        const std::string count = std::to_string(c.accel.size());
        const std::string chan = "CHAN  " + std::to_string(c.number) + ": " + c.words;
        // The label ends this first line and also stands on a line of its own below; both come
        // from the same string, so they cannot differ.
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
        // The velocities and displacements are constants, as the expected table has acceleration
        // columns only; what counts is that there are as many as announced, or the next
        // announcement would not be where the count puts it.
        text += data_lines(std::vector<std::string>(c.accel.size(), "      .010"), 8, eol);
        text +=
            " " + count + " POINTS OF DISPL DATA EQUALLY SPACED AT  .020 SEC.  (UNITS: CM)" + eol;
        text += data_lines(std::vector<std::string>(c.accel.size(), "      .020"), 8, eol);
        text += "/&  ----------  END OF DATA FOR CHANNEL  " + std::to_string(c.number) +
                "  ----------" + eol;
    }
    // The four bytes follow the last line end, once for the file and not once for each channel.
    // The run has to pass over them in silence: the only warning expected is the one about the
    // short channel.
    return text + "\x1a\x1a\x1a\x1a";
}

// Volume 1: uncorrected accelerations in g, the interval given as a rate.
std::string volume_1_file(const std::string& rate, const std::string& eol) {
    std::string text;
    // Three fields of nine columns each, as the (8f9.6) of the announcement says. " -1.00003" has
    // five decimals, not six: a written point counts before the format's decimals, so the table
    // has -1.00003.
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
        // The interval is one over the rate: 200 gives 0.005 s and 250 gives 0.004 s. The count is
        // fixed at 3 and must match the fields in `data`.
        text += "     3 Accelerogram points at " + rate +
                " pts/sec in units of g .      Format: (8f9.6)  " + eol;
        text += c.data + eol;
        text += "/&  ----------  End of Data for Channel  " + std::to_string(c.number) +
                "  ----------" + eol;
    }
    return text;
}

struct layout_case {
    // This is also the test's name in the suite, so it must be unique and made of letters, digits
    // and underscores only.
    const char* name;
    std::string file;
    std::string table;
    std::string err;
};

// GoogleTest finds this overload by the argument's namespace and prints the name when a case
// fails, in place of the parameter's bytes.
void PrintTo(const layout_case& c, std::ostream* os) {
    *os << c.name;
}

class Layout : public testing::TestWithParam<layout_case> {};

TEST_P(Layout, ConvertsToItsTable) {
    folder dir;
    // Every layout is written under the same name, the volume 1 cases too, so the extension cannot
    // tell the run which layout it has.
    dir.write("REC.V2", GetParam().file);
    const outcome run = run_smconvert(dir, {"REC.V2"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, GetParam().err);
    EXPECT_EQ(run.out, "");
    // The comparison is of the whole file, so a changed line end, decimal or column order fails
    // it.
    EXPECT_EQ(dir.read("REC.V2.csv"), GetParam().table);
}

// The first four cases share one table: line ends, format statements and letter case must not
// change the result. In OlderUpperCase the interval .020 needs two decimals, so the times are
// 0.00, 0.02 and 0.04, and channel 3 (360 DEG) comes before channel 1 (90 DEG).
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
    // Channels are numbered from 1 in the order of `words`, so the N of chanN in an expected
    // header is the place of its words in the case's list.
    for (std::size_t i = 0; i < words.size(); ++i) {
        v2_channel c;
        c.number = static_cast<int>(i + 1);
        c.words = words[i];
        channels.push_back(c);
    }
    folder dir;
    dir.write("REC.V2", v2_file(channels));
    const outcome run = run_smconvert(dir, {"REC.V2"});
    // This is an EXPECT because an ASSERT can only stand in a function that returns void; the test
    // goes on, with the run's message shown.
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

// Only a record of three channels, two azimuths and a vertical, is reordered, and only if one
// azimuth is nearer north. 340 is 20 degrees from north and 250 is 110, so channel 3 leads and
// Down goes last. 90 and 270 are both 90 degrees away: the file's order then stays as a whole,
// with Up still first. One, two or four channels, or an orientation that is not known ("Roof"),
// also leave the order alone.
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
    // Both texts are 20 characters long, so what follows on the line keeps its columns. If v2_file
    // no longer wrote this text, find would give npos and replace would throw, so the test cannot
    // pass without the change.
    file.replace(file.find("89146-L2500-12044.02"), 20, "Chandler Heights    ");
    // The line end in the search text picks the label that starts a line, not the one at the end
    // of the first line. Read from here, the column would be chan1_90deg.
    file.replace(file.find("\r\nChan  1: 360 Deg"), 18, "\r\nChan  1:  90 Deg");
    folder dir;
    dir.write("REC.V2", file);
    ASSERT_EQ(run_smconvert(dir, {"REC.V2"}).status, 0);
    EXPECT_EQ(lines_of(dir.read("REC.V2.csv")).at(0), "time_s,chan1_360deg_accel_cm_s2");
}

// Row k's time is k times the interval, with the decimals the interval's value needs.
struct time_case {
    const char* name;
    // The text goes into the file as it stands, so a case can try forms such as ".0050", "0.035"
    // and "2".
    std::string interval;
    // Their number is also the number of points the file is given.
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
    // All three series get the same length; the values themselves do not matter here.
    c.veloc = c.displ = c.accel;
    folder dir;
    dir.write("REC.V2", v2_file({c}));
    // Without the header each line of the output is a row; otherwise the first "time" would be the
    // column's name.
    const outcome run = run_smconvert(dir, {"--no-header", "REC.V2"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> times;
    for (const std::string& row : lines_of(dir.read("REC.V2.csv")))
        times.push_back(cells_of(row).at(0));
    // The times are compared as text, so 0.01 in place of 0.010 fails.
    EXPECT_EQ(times, GetParam().times);
}

// The decimals are those of the interval's value, not of its text: .0050 needs three, so row 9 is
// 0.045, and 2 needs none. Neither 0.035 nor its multiples are exact in binary, yet row 2 must
// read 0.070. Large products keep their last decimal as well: 3 times 2147483.648 is 6442450.944.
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

const std::string real_raw = "cdmg-older/ce23583r_HESPERIA.RAW";

// The fields after each "POINTS OF ACCEL DATA" announcement, found the simple way: the count at
// the start of its line, then the lines of eight fields of nine columns after it.
std::vector<std::vector<double>> raw_series(const std::string& text) {
    const std::vector<std::string> lines = lines_of(text);
    std::vector<std::vector<double>> found;
    // `i` counts lines from 0, so i + 2 is the line after the announcement counted from 1.
    // std::stoul skips the leading blanks and stops after the digits, which leaves the count; it
    // throws if the line starts with anything else.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find("POINTS OF ACCEL DATA") != std::string::npos)
            found.push_back(written_values(text, i + 2, std::stoul(lines[i]), 8, 9));
    return found;
}

TEST(OlderVolume1, EveryValueOfTheRealFileAndItsTable) {
    const std::string text = test_data(real_raw);
    const std::vector<std::vector<double>> written = raw_series(text);
    // The sizes are asserted, here and for the record below, because the loop and the column
    // checks index three series without looking again.
    ASSERT_EQ(written.size(), 3U);
    const smconvert::record r = smconvert::read_record(text);
    ASSERT_EQ(r.channels.size(), 3U);
    // The record keeps its channels in the file's order, so index c means the same channel on both
    // sides; only the table reorders them.
    for (std::size_t c = 0; c < 3; ++c)
        expect_values_as_written(r.channels[c].data.at(0).values, written[c]);

    folder dir;
    dir.write("HESPERIA.RAW", text);
    const outcome run = run_smconvert(dir, {"HESPERIA.RAW"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::vector<std::string>> rows = table_in(dir, "HESPERIA.RAW.csv");
    ASSERT_FALSE(rows.empty());
    // 90 DEG is nearer north than 180 DEG; UP last.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"time_s", "chan1_90deg_accel_g",
                                                 "chan3_180deg_accel_g", "chan2_up_accel_g"}));
    // Column 0 is the time. The table's order is channels 1, 3, 2, so column 2 is checked against
    // written[2] and column 3 against written[1].
    expect_column_at(rows, 1, written[0], 5, 3);
    expect_column_at(rows, 2, written[2], 5, 3);
    expect_column_at(rows, 3, written[1], 5, 3);
}

TEST(OlderVolume1, HeaderAsTheTextStatesIt) {
    const smconvert::record r = smconvert::read_record(test_data(real_raw));
    EXPECT_EQ(r.format, "CDMG volume 1");
    EXPECT_EQ(r.station_number, "23583");               // "STATION NO. 23583   34.405N, 117.311W"
    EXPECT_EQ(r.station_name, "HESPERIA - 4TH & PALM"); // the next line
    // The real header's values 29 and 30 are .000: the text's position.
    EXPECT_EQ(r.latitude, 34.405);
    // West is negative: 117.311W becomes -117.311.
    EXPECT_EQ(r.longitude, -117.311);
    EXPECT_EQ(r.start_time, "06/28/92, 15:05:37.4 UTC"); // "TRIGGER TIME: 06/28/92, ..."
    // An ASSERT, since the next line dereferences the optional. start_time keeps the text's own
    // form, while start_utc is the parsed time: month, day and two-digit year become 1992-06-28,
    // and the tenth of a second is kept.
    ASSERT_TRUE(r.start_utc.has_value());
    EXPECT_EQ(smconvert::iso8601(*r.start_utc), "1992-06-28T15:05:37.4Z");
    EXPECT_EQ(r.event, "");
    EXPECT_TRUE(r.warnings.empty());
    // Labels keep their inner blanks as written ("CHAN  1:  90 DEG"), while orientations are
    // reduced to the form used in column names. A peak keeps its sign, as channel 3 shows.
    const struct {
        const char* label;
        const char* orientation;
        double peak, peak_time; // "MAX  =   .058 G, AT   9.425 SEC.", real-header values 7 and 8
    } expected[] = {{"CHAN  1:  90 DEG", "90deg", 0.058, 9.425},
                    {"CHAN  2: UP", "up", 0.042, 18.03},
                    {"CHAN  3: 180 DEG", "180deg", -0.091, 9.615}};
    ASSERT_EQ(r.channels.size(), 3U);
    for (std::size_t c = 0; c < 3; ++c) {
        SCOPED_TRACE(expected[c].label);
        const smconvert::channel& ch = r.channels[c];
        EXPECT_EQ(ch.label, expected[c].label);
        EXPECT_EQ(ch.orientation, expected[c].orientation);
        const smconvert::series& s = ch.data.at(0);
        EXPECT_EQ(s.units, "g");
        expect_interval(s, 5, 3);
        // The comparison is exact, with no tolerance: the peak must be the very double that the
        // decimal literal gives.
        EXPECT_EQ(s.peak_value, expected[c].peak);
        EXPECT_EQ(s.peak_time_s, expected[c].peak_time);
    }
}

// The layout of time and value pairs in G/10 that other files of the older volume 1 have (none
// is given) is refused by name, not called damaged.
TEST(OlderVolume1, TimeAndValuePairsAreRefusedByName) {
    folder dir;
    dir.write("PAIRS.RAW", "UNCORRECTED ACCELEROGRAM DATA\r\n"
                           "STATION NO. 23583   34.405N, 117.311W\r\n"
                           "CHAN  1:  90 DEG\r\n"
                           "NO. OF POINTS =  11999  RECORD LENGTH = 59.998 SEC\r\n"
                           "UNITS OF UNCOR ACCEL ARE SEC AND G/10\r\n"
                           "   .000  -.116   .005  -.116\r\n");
    const outcome run = run_smconvert(dir, {"PAIRS.RAW"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "smconvert: PAIRS.RAW: line 5: time and value pairs in G/10 (\"UNITS OF "
                       "UNCOR ACCEL ARE SEC AND G/10\"), a layout of the older volume 1 that "
                       "smconvert does not read; convert the record's volume 2 file\n");
    // The input alone is left: a refused file leaves no table behind, not even an empty one.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"PAIRS.RAW"});
}

TEST(Volume3, IsRefusedAsSpectra) {
    folder dir;
    dir.write("CE89146.V3", test_data("cdmg-older/CE89146.V3"));
    const outcome run = run_smconvert(dir, {"CE89146.V3"});
    EXPECT_EQ(run.status, 1);
    // The message quotes the file's own title and tells the user which volumes to convert instead.
    EXPECT_EQ(run.err, "smconvert: CE89146.V3: line 1: the file holds \"Response and Fourier "
                       "amplitude spectra (78 periods,  .04 -  6.0 sec)\" of 3 channels (a CDMG "
                       "volume 3), no time series; smconvert converts time series: convert the "
                       "record's volume 1 or volume 2 file\n");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"CE89146.V3"});
    // Identifying is separate from converting: the format is named on standard output, after the
    // file's name and a tab, for a file whose conversion is refused.
    EXPECT_EQ(run_smconvert(dir, {"--identify", "CE89146.V3"}).out, "CE89146.V3\tCDMG volume 3\n");
}

// An older file's text: "Station Id." and the name on the next line, "Rcrd of", the trigger
// time in PDT, the position lettered; no real header.
std::string older_with_station_id() {
    std::string text = older_upper_case_file();
    const auto replace_all = [&](const std::string& from, const std::string& to) {
        // Each channel repeats these lines, so every occurrence is replaced. The search goes on
        // after the inserted text, so a replacement that contained `from` would not be replaced
        // again without end.
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    };
    replace_all("STATION NO. 83001   35.123N, 120.456W", "Station Id. WLT   35.908N, 120.458W");
    // The text searched for includes the line end, so the two new lines follow the name as lines
    // of their own. It must match older_upper_case_file exactly: a text that is not found is left
    // alone without a word, and only the checks of the test below would show it.
    replace_all("PARKFIELD - FAULT ZONE 1\r\n",
                "Parkfield - Water Tank\r\nRcrd of Coalinga Earthquake, May 2, 1983\r\n"
                "TRIGGER TIME: 05/02/83, 16:42:48.2 PDT\r\n");
    return text;
}

TEST(TextMetadata, StationIdRcrdOfTriggerTimeAndPosition) {
    const smconvert::record r = smconvert::read_record(older_with_station_id());
    // The station's number is kept as text, since an identifier such as this one has no digits.
    EXPECT_EQ(r.station_number, "WLT");
    EXPECT_EQ(r.station_name, "Parkfield - Water Tank");
    EXPECT_EQ(r.latitude, 35.908);
    EXPECT_EQ(r.longitude, -120.458);
    // The event is what follows "Rcrd of", without those words.
    EXPECT_EQ(r.event, "Coalinga Earthquake, May 2, 1983");
    EXPECT_EQ(r.start_time, "05/02/83, 16:42:48.2 PDT");
    ASSERT_TRUE(r.start_utc.has_value());
    EXPECT_EQ(smconvert::iso8601(*r.start_utc), "1983-05-02T23:42:48.2Z"); // PDT is UTC-7
    // Channel 2 is still a point short here, but that is a warning of the program's run about its
    // table, not one of the record's.
    EXPECT_TRUE(r.warnings.empty());
}

// Where the text and the numeric header disagree, the table is as before and a warning names
// both: the station's position in the real header (values 29 and 30), a channel's orientation in
// the integer header (value 27).
TEST(TextMetadata, DisagreementsAreWarnedOf) {
    const std::string v2 = test_data("CE89146.V2");
    folder dir;
    dir.write("CE89146.V2", v2);
    // The unchanged file is converted first; its table is what each changed copy must give again.
    ASSERT_EQ(run_smconvert(dir, {"CE89146.V2"}).status, 0);
    const std::string table = dir.read("CE89146.V2.csv");
    // Each case changes one line or one field and leaves the rest of the real file as it is. The
    // orientation fields are five characters wide, like those they replace, so the values after
    // them keep their columns.
    const struct {
        const char* shows;
        std::string text;
        std::string err;
    } cases[] = {
        {"a southern latitude in the text",
         with_line(v2, 6,
                   "Station No. 89146   40.941S, 123.633W      Etna  s/n 2500  (3 Chns of  "
                   "3 at Sta)"),
         "smconvert: REC.V2: line 6: warning: the station's latitude is 40.941S on this line but "
         "40.9406 in the real header; the metadata gives the real header's\n"},
        {"an eastern longitude in the text",
         with_line(v2, 6,
                   "Station No. 89146   40.941N, 123.633E      Etna  s/n 2500  (3 Chns of  "
                   "3 at Sta)"),
         "smconvert: REC.V2: line 6: warning: the station's longitude is 123.633E on this line "
         "but -123.6327 in the real header; the metadata gives the real header's\n"},
        {"another azimuth in the integer header", with_field(v2, 27, 50, "   90"),
         "smconvert: REC.V2: line 27: warning: the channel's orientation is 90 in the integer "
         "header (value 27) but \"Chan  1: 360 Deg\" in its label; the table follows the label\n"},
        {"a vertical in the integer header", with_field(v2, 27, 50, "  500"),
         "smconvert: REC.V2: line 27: warning: the channel's orientation is 500 in the integer "
         "header (value 27) but \"Chan  1: 360 Deg\" in its label; the table follows the label\n"},
    };
    // Rounding alone is no disagreement: the text's 40.941N stands beside 40.9406 in the real
    // header, and the longitude case, which leaves the latitude as it was, expects no warning
    // about it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        dir.write("REC.V2", c.text);
        const outcome run = run_smconvert(dir, {"REC.V2"});
        // A disagreement is only warned of: the run still succeeds and writes its table.
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(dir.read("REC.V2.csv"), table);
    }
}

} // namespace

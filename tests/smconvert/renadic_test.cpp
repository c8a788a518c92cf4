// The RENADIC reader, on the real published file and on small files made from it: every time and
// value against its own text (the values in G/10 written in g), the first sample's start in UTC
// before the trigger, the header's peak time counted from the trigger, clocks and positions that
// state nothing, the channels' order, and every refusal with its line.
#include "../../smconvert/formats.h"
#include "../../smconvert/scan/time.h"
#include "reading.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using smconvert::record;
using namespace smconvert_test;

const std::string real_renadic = "renadic/arica0911131.v1";
// Each data line holds five pairs of time and value, hence 26600 / 5 = 5320 lines. The two numbers
// have to change together.
constexpr std::size_t points = 26600, lines_of_data = 5320;
// The end line of each channel's data.
constexpr std::size_t end_lines[] = {5348, 10696, 16044};

// Calls the reader directly, without running the program, and has the one-argument form in which
// expect_refusals takes a reader.
record read_renadic(std::string_view text) {
    return smconvert::renadic.read(text, {});
}

// The fields of channel `n` (from 0) of the real file: times and values in turn.
std::vector<std::string> fields_of_channel(const std::string& text, std::size_t n) {
    return fixed_fields(text, end_lines[n] - lines_of_data, end_lines[n] - 1, 0, 7);
}

// A block of the real file's first channel with its words and ten pairs of its data.
std::string small_block(const std::string& words, std::size_t number) {
    std::string block = first_lines(test_data(real_renadic), 29);
    block = with_line(block, 7, "CHAN  " + std::to_string(number) + ": " + words);
    return with_line(block, 11, "NO. OF POINTS =     10  RECORD LENGTH =  0.050 SEC") +
           "/&  ----------  END OF DATA FOR CHANNEL " + std::to_string(number) + "  ----------\n";
}

// Channels are numbered from 1 in the order given. The default has the three directions in the
// real file's order and makes 90 lines.
std::string small_renadic(const std::vector<std::string>& words = {"NS", "V", "EW"}) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i)
        text += small_block(words[i], i + 1);
    return text;
}

} // namespace

TEST(RenadicRecord, EveryTimeAndValueOfTheRealFileAsItsTextWritesIt) {
    const std::string text = test_data(real_renadic);
    const record r = read_renadic(text);
    ASSERT_EQ(r.channels.size(), 3U);
    for (std::size_t n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const std::vector<std::string> fields = fields_of_channel(text, n);
        // Stops here if the count is off, since the loop below indexes the times up to the last
        // point.
        ASSERT_EQ(fields.size(), 2 * points);
        const smconvert::series& s = r.channels[n].data.at(0);
        expect_values_as_written(s.values, values_of(every_other(fields, 1), platform_tenth));
        // The file's times are k times 0.005 s: the ordinary table's.
        const std::vector<std::string> times = every_other(fields, 0);
        for (std::size_t k = 0; k < points; ++k)
            ASSERT_EQ(trimmed(times[k]), time_cell(k, 5, 3)) << k;
        // Equal spacing is held as a step alone, 5 units of the third decimal, and the list of
        // times stays empty. Uneven times do the opposite: a step of 0 and a full list.
        EXPECT_TRUE(s.times.empty());
        EXPECT_EQ(s.step.units, 5U);
        EXPECT_EQ(s.step.decimals, 3);
    }
}

TEST(RenadicRecord, HeaderOfTheRealFile) {
    const record r = read_renadic(test_data(real_renadic));
    EXPECT_EQ(r.format, "RENADIC");
    EXPECT_EQ(r.station_name, "ARICA");
    EXPECT_EQ(r.latitude, -18.483);
    EXPECT_EQ(r.longitude, -70.314);
    EXPECT_EQ(r.start_time, "11/13/2009 3:05:27 (GMT)");
    ASSERT_TRUE(r.start_utc);
    EXPECT_EQ(smconvert::iso8601(*r.start_utc), "2009-11-13T03:05:27Z");
    EXPECT_EQ(r.event, "11/13/2009 3:05:27 GMT");
    ASSERT_TRUE(r.quake.origin_utc);
    EXPECT_EQ(smconvert::iso8601(*r.quake.origin_utc), "2009-11-13T03:05:27Z");
    const struct {
        const char* label;
        const char* orientation;
        // Empty for the vertical, which has no direction; 0.0 is a real azimuth, north, and must
        // not be confused with it.
        std::optional<double> azimuth;
        double peak, peak_time;
    } channels[] = {{"CHAN  1: NS", "0deg", 0.0, 0.052, 64.7},
                    {"CHAN  2: V", "vertical", std::nullopt, -0.029, 63.85},
                    {"CHAN  3: EW", "90deg", 90.0, -0.057, 64.375}};
    ASSERT_EQ(r.channels.size(), 3U);
    for (std::size_t n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const smconvert::channel& ch = r.channels[n];
        EXPECT_EQ(ch.number, static_cast<int>(n + 1));
        EXPECT_EQ(ch.label, channels[n].label);
        EXPECT_EQ(ch.orientation, channels[n].orientation);
        EXPECT_EQ(ch.azimuth_deg, channels[n].azimuth);
        const smconvert::series& s = ch.data.at(0);
        EXPECT_EQ(s.units, "g");
        // The line that announces the points, 17 before the first data line: 5348 - 5320 - 17 = 11
        // for the first channel.
        EXPECT_EQ(s.first_line, end_lines[n] - lines_of_data - 17);
        // The trigger (3:06:17.600) is 50.6 s after the first sample: the header's peak time
        // counts from it, and the data's peak stands 50.6 s later.
        EXPECT_EQ(s.peak_value, channels[n].peak);
        EXPECT_EQ(s.peak_time_s, channels[n].peak_time);
    }
    EXPECT_TRUE(r.warnings.empty());
}

// A clock counts only with a plausible date and GMT: 1980, "(local)" and no zone at all each leave
// the start empty. A position is empty only when both coordinates are zero; a zero latitude with
// 70.314W is a place on the equator and is kept.
TEST(RenadicRecord, ClocksAndPositionsThatStateNothing) {
    const struct {
        std::size_t line;
        const char* text;
        bool start, position;
    } cases[] = {
        {3, "1/1/1980 0:00:12 (GMT)", false, true},
        {3, "11/13/2009 3:05:27 (local)", false, true},
        {3, "11/13/2009 3:05:27", false, true},
        {5, "STATION NO.          0.000N    0.000E  ETNA      S/N  815", true, false},
        {5, "STATION NO.          0.000N   70.314W  ETNA      S/N  815", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const record r = read_renadic(with_line(small_renadic(), c.line, c.text));
        EXPECT_EQ(r.start_utc.has_value(), c.start);
        EXPECT_EQ(r.latitude.has_value(), c.position);
        EXPECT_EQ(r.longitude.has_value(), c.position);
        // Peak times go with the start: the header counts them from the trigger, and without a
        // start the time from first sample to trigger is unknown.
        for (const smconvert::channel& ch : r.channels)
            EXPECT_EQ(ch.data[0].peak_time_s.has_value(), c.start);
    }
}

TEST(RenadicRecord, TimesNotEquallySpacedAreEachValuesOwn) {
    const std::string text = with_field(small_renadic({"NS"}), 28, 28, "  0.011");
    const record r = read_renadic(text);
    const smconvert::series& s = r.channels.at(0).data.at(0);
    EXPECT_EQ(s.step.units, 0U);
    EXPECT_EQ(s.times,
              (std::vector<double>{0, 0.005, 0.011, 0.015, 0.02, 0.025, 0.03, 0.035, 0.04, 0.045}));
    EXPECT_EQ(s.values, (std::vector<double>{0, 0, 0, 0, 0, 0.0001, 0, 0, -0.0001, 0}));
}

TEST(RenadicRecord, Refusals) {
    const std::string small = small_renadic();
    expect_refusals(
        read_renadic,
        {
            {"units not G/10", with_line(small, 12, "UNITS OF UNCOR ACCEL ARE SEC AND CM/SEC/SEC"),
             12,
             "units \"UNITS OF UNCOR ACCEL ARE SEC AND CM/SEC/SEC\" that smconvert does not know "
             "here; it reads these files in G/10"},
            {"no count", with_line(small, 11, "NO. OF POINTS =  RECORD LENGTH =  0.050 SEC"), 11,
             "no count of points after \"NO. OF POINTS =\"; the file is damaged: fetch it again "
             "from its archive"},
            {"no station line", with_line(small, 5, "ARICA"), 1,
             "the channel's header, from this line, has no line \"STATION NO.  18.483S   "
             "70.314W\"; the file is damaged: fetch it again from its archive"},
            {"more data than the count", with_line(small, 30, lines_of(small)[28]), 30,
             "more data lines than the 10 points that line 11 announces; the file is damaged: "
             "fetch it again from its archive"},
            {"text after an end line", small + "CORRECTED ACCELEROGRAM\n", 91,
             "text after the end line of a channel's data, where a channel's block or the end of "
             "the file should be; the file is damaged: fetch it again from its archive"},
            {"a count beyond the file",
             with_line(small, 11, "NO. OF POINTS =  26600  RECORD LENGTH =133.000 SEC"), 11,
             "the rest of the file is too short for the 53200 values that line 11 announces; "
             "correct the count or take a complete copy"},
            {"no integer header", first_lines(small, 13), 14,
             "the file ends before the integer header of the block that starts on line 1; take a "
             "complete copy of the record"},
        });
}

TEST(RenadicRun, TheTableHoldsEveryValueAtItsTimeNorthEastVertical) {
    folder dir;
    const std::string text = test_data(real_renadic);
    dir.write("arica0911131.v1", text);
    const outcome run = run_smconvert(dir, {"arica0911131.v1"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The columns are not in the file's order: the east channel, third in the file, comes before
    // the vertical, so the fields are taken from channels 0, 2 and 1.
    expect_table(table_in(dir, "arica0911131.v1.csv"),
                 {"time_s", "chan1_0deg_accel_g", "chan3_90deg_accel_g", "chan2_vertical_accel_g"},
                 {values_of(every_other(fields_of_channel(text, 0), 1), platform_tenth),
                  values_of(every_other(fields_of_channel(text, 2), 1), platform_tenth),
                  values_of(every_other(fields_of_channel(text, 1), 1), platform_tenth)},
                 5, 3);
}

// Longitudinal and transverse say nothing of north or east, so there is no direction to sort by
// and the vertical stays in the middle.
TEST(RenadicRun, LongitudinalAndTransverseKeepTheFilesOrder) {
    folder dir;
    dir.write("lvt.v1", small_renadic({"L", "V", "T"}));
    const outcome run = run_smconvert(dir, {"lvt.v1"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines_of(dir.read("lvt.v1.csv")).at(0),
              "time_s,chan1_longitudinal_accel_g,chan2_vertical_accel_g,"
              "chan3_transverse_accel_g");
}

// The network's name, or its university's, a few lines down tells a RENADIC file from a CDMG
// volume 1, which starts as one does.
TEST(RenadicRecord, KnownByTheNetworksNameAndNeverAsCdmg) {
    const struct {
        const char* line;
        bool renadic;
    } cases[] = {
        {"UNIVERSIDAD DE CHILE - RENADIC", true},
        {"RENADIC", true},
        {"Universidad de Chile", true},
        {"CALIFORNIA STRONG MOTION", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string text = with_line(small_renadic(), 8, c.line);
        const std::string_view head = smconvert::head_of(text);
        EXPECT_EQ(smconvert::renadic.claims(head), c.renadic);
        EXPECT_EQ(smconvert::cdmg_volume_1.claims(head), !c.renadic);
    }
}

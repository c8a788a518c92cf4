// The BHRC reader, on the real published file and on small files made from it: every value
// against its own text (in G/10, written in g), the interval as the duration over the points,
// the station, its position and the azimuths of L and T, no start, and every refusal with its
// line.
#include "../../smconvert/formats.h"
#include "reading.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using smconvert::record;
using namespace smconvert_test;

const std::string real_bhrc = "bhrc/5520-1.V1";
// Ten values fill a line, so 15616 points take 1562 lines, the last holding six.
constexpr std::size_t points = 15616, header_lines = 27, lines_of_data = 1562;
// Each block takes 27 header lines, 1562 data lines and one end line, 1590 in all; hence the
// starts 1, 1591 and 3181, counted from 1.
constexpr std::size_t block_starts[] = {1, 1591, 3181};

record read_bhrc(std::string_view text) {
    return smconvert::bhrc.read(text, {});
}

std::vector<double> values_of_channel(const std::string& text, std::size_t n) {
    const std::size_t first = block_starts[n] + header_lines;
    return values_of(fixed_fields(text, first, first + lines_of_data - 1, 0, 13), platform_tenth);
}

// The real file's blocks, each with its header and fifteen of its values.
std::string small_bhrc() {
    const std::string text = test_data(real_bhrc);
    const std::vector<std::string> lines = lines_of(text);
    std::string small;
    for (const std::size_t start : block_starts) {
        for (std::size_t n = start; n < start + header_lines + 2; ++n) {
            std::string line = lines[n - 1];
            // The count and the duration have to change together: 0.075 s over 15 points keeps the
            // real file's interval of 0.005 s.
            if (n == start + 10) line = "NO. OF POINTS =     15      DURATION =   0.075\r";
            // Leaves five of the second line's ten values, which with the ten of the first make
            // the announced 15.
            if (n == start + header_lines + 1) line = line.substr(0, 5 * 13) + "\r";
            small += line + "\n";
        }
        // The end line has to be added here, since the real one stands far below the lines copied.
        small += "/&\r\n";
    }
    return small;
}

} // namespace

TEST(BhrcRecord, EveryValueOfTheRealFileAsItsTextWritesIt) {
    const std::string text = test_data(real_bhrc);
    const record r = read_bhrc(text);
    ASSERT_EQ(r.channels.size(), 3U);
    for (std::size_t n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const std::vector<double> written = values_of_channel(text, n);
        // Checks the test's own cutting of the text first: a wrong block start or line count would
        // show here rather than as a puzzling difference in values.
        ASSERT_EQ(written.size(), points);
        expect_values_as_written(r.channels[n].data.at(0).values, written);
    }
}

// The header gives a time for the earthquake but none for the record, so the start stays empty and
// the time is found only in the event's text.
TEST(BhrcRecord, HeaderOfTheRealFile) {
    const record r = read_bhrc(test_data(real_bhrc));
    EXPECT_EQ(r.format, "BHRC");
    EXPECT_EQ(r.station_name, "Ahar");
    EXPECT_EQ(r.latitude, 38.474);
    EXPECT_EQ(r.longitude, 47.059);
    EXPECT_EQ(r.elevation_m, 1360.0);
    EXPECT_EQ(r.start_time, "");
    EXPECT_FALSE(r.start_utc);
    EXPECT_EQ(r.event, "2012/08/11   12:23:16");
    EXPECT_EQ(r.quake.latitude, 38.520);
    EXPECT_EQ(r.quake.longitude, 46.860);
    EXPECT_EQ(r.quake.depth_km, 12.0);
    // In file order, where the vertical comes second. L and T are at right angles across north:
    // 352 + 90 - 360 = 82.
    const struct {
        const char* label;
        const char* orientation;
        std::optional<double> azimuth;
        bool vertical;
    } channels[] = {{"L1", "352deg", 352.0, false},
                    {"V2", "vertical", std::nullopt, true},
                    {"T3", "82deg", 82.0, false}};
    ASSERT_EQ(r.channels.size(), 3U);
    for (std::size_t n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const smconvert::channel& ch = r.channels[n];
        EXPECT_EQ(ch.number, static_cast<int>(n + 1));
        EXPECT_EQ(ch.label, channels[n].label);
        EXPECT_EQ(ch.orientation, channels[n].orientation);
        EXPECT_EQ(ch.azimuth_deg, channels[n].azimuth);
        EXPECT_EQ(ch.vertical, channels[n].vertical);
        const smconvert::series& s = ch.data.at(0);
        EXPECT_EQ(s.units, "g");
        // 78.080 s over 15616 points.
        EXPECT_EQ(s.step.units, 5U);
        EXPECT_EQ(s.step.decimals, 3);
        EXPECT_EQ(s.first_line, block_starts[n] + 10);
    }
}

// The interval is a division, and its result is given with no more decimals than it needs: 0.3 s
// over 15 points is 2 units at 2 decimals, not 20 at 3. The durations also come without a point
// and without a zero before it.
TEST(BhrcRecord, IntervalOfTheDurationOverThePoints) {
    const struct {
        const char* line;
        std::uint64_t units;
        int decimals;
    } cases[] = {
        {"NO. OF POINTS =     15      DURATION =   0.075", 5, 3},
        {"NO. OF POINTS =     15      DURATION =   0.3", 2, 2},
        {"NO. OF POINTS =     15      DURATION =  15", 1, 0},
        {"NO. OF POINTS =     15      DURATION =   .06", 4, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string text = small_bhrc();
        // The same line in each of the three blocks, 30 lines apart, since every channel takes its
        // interval from its own header.
        for (const std::size_t start : {11, 11 + 30, 11 + 60})
            text = with_line(text, start, c.line);
        const record r = read_bhrc(text);
        for (const smconvert::channel& ch : r.channels) {
            EXPECT_EQ(ch.data.at(0).step.units, c.units);
            EXPECT_EQ(ch.data.at(0).step.decimals, c.decimals);
        }
    }
}

// The changes are made in the first block or right after it, so the lines reported can be counted
// from the top.
TEST(BhrcRecord, Refusals) {
    const std::string small = small_bhrc();
    expect_refusals(
        read_bhrc,
        {
            {"an interval without an exact decimal",
             with_line(small, 11, "NO. OF POINTS =     15      DURATION =   0.070"), 11,
             "a duration of 0.070 s over 15 points gives no exact decimal interval; smconvert "
             "writes exact times only"},
            {"no duration", with_line(small, 11, "NO. OF POINTS =     15"), 11,
             "no duration after \"DURATION =\", from which the interval follows; the file is "
             "damaged: fetch it again from its archive"},
            {"units not G/10", with_line(small, 12, "UNITS ARE SECONDS AND CM/S/S"), 12,
             "units \"UNITS ARE SECONDS AND CM/S/S\" that smconvert does not know here; it reads "
             "these files in G/10"},
            {"no component", with_line(small, 7, "COMP"), 1,
             "the channel's header, from this line, has no line \"COMP L1\"; the file is "
             "damaged: fetch it again from its archive"},
            {"a component without its words", with_line(small, 7, "COMP   "), 7,
             "no component as \"COMP L1\", its letter and number; the file is damaged: fetch it "
             "again from its archive"},
            {"a component without its number", with_line(small, 7, "COMP L"), 7,
             "no component as \"COMP L1\", its letter and number; the file is damaged: fetch it "
             "again from its archive"},
            {"more data than the count", with_line(small, 30, lines_of(small)[28]), 30,
             "more data lines than the 15 points that line 11 announces; the file is damaged: "
             "fetch it again from its archive"},
            {"text between the blocks", with_line(small, 31, "* VOL2DS FILE:  5520/01"), 31,
             "text after the end line of a channel's data, where a channel's block (\"* VOL1DS "
             "FILE:\") or the end of the file should be; the file is damaged: fetch it again "
             "from its archive"},
            {"a value in the unused columns", with_field(small, 29, 65, "  .100000E-01"), 29,
             "a value in column 68, after the last of the 15 announced points; the file is "
             "damaged: fetch it again from its archive"},
        });
}

// The table's order is not the file's: the vertical, second in the file, goes last, after the two
// horizontal channels. The column names keep the file's channel numbers, so they read 1, 3, 2.
TEST(BhrcRun, TheTableHoldsEveryValueAtItsTimeLongitudinalTransverseVertical) {
    folder dir;
    const std::string text = test_data(real_bhrc);
    dir.write("5520-1.V1", text);
    const outcome run = run_smconvert(dir, {"5520-1.V1"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The values are passed in the same order as the names, 0, 2, 1; the closing 5 and 3 are the
    // step of 0.005 s.
    expect_table(
        table_in(dir, "5520-1.V1.csv"),
        {"time_s", "chan1_352deg_accel_g", "chan3_82deg_accel_g", "chan2_vertical_accel_g"},
        {values_of_channel(text, 0), values_of_channel(text, 2), values_of_channel(text, 1)}, 5, 3);
    const std::string metadata = dir.read("5520-1.V1.json");
    // A missing start is written as null, so that a program reading the metadata finds the key in
    // any case.
    EXPECT_NE(metadata.find("\"start_time\": null"), std::string::npos);
    EXPECT_NE(metadata.find("\"interval_s\": 0.005"), std::string::npos);
}

// The Taiwan CWA reader, on the real published file and on small copies of it: every value and
// time against its own text, the header's station, codes, position and start in UTC (GMT+08),
// times that are not k times one interval, a length the rows disagree with, and every refusal
// with its line.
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

// Path of the published record under tests/data. It serves whole in the real-file tests and cut to
// its first 25 lines in the others.
const std::string real_taiwan = "cwb/1-EAS.dat";
constexpr std::size_t header_lines = 22, rows = 6000;

// Calls the reader directly, with its second argument empty, so no program is started. Several
// tests pass a temporary text and look at the record afterwards, so they rely on the record
// holding nothing that points into that text.
record read_taiwan(std::string_view text) {
    return smconvert::taiwan_cwa.read(text, {});
}

std::string small_taiwan() {
    return first_lines(test_data(real_taiwan), header_lines + 3);
}

} // namespace

TEST(TaiwanRecord, EveryValueOfTheRealFileAsItsTextWritesIt) {
    const std::string text = test_data(real_taiwan);
    const record r = read_taiwan(text);
    // Cells row by row, four to a row: the time, then U, N and E. The expected values come from
    // the text's fixed columns and not from the reader under test.
    const std::vector<std::string> fields =
        fixed_fields(text, header_lines + 1, header_lines + rows, 0, 10);
    ASSERT_EQ(fields.size(), 4 * rows);
    ASSERT_EQ(r.channels.size(), 3U);
    // Channels keep the file's order. Column 0 is the time, so channel j is column j + 1.
    for (std::size_t j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        expect_values_as_written(r.channels[j].data.at(0).values,
                                 values_of(column_of_rows(fields, 4, j + 1)));
    }
    // The file's times are k times 0.02 s: the ordinary table's.
    const std::vector<std::string> times = column_of_rows(fields, 4, 0);
    // Compares text, not numbers. The file writes three decimals, so the step is given as 20
    // thousandths: row 1 is "0.020". The reader's own step for the same times is 2 hundredths.
    for (std::size_t k = 0; k < rows; ++k)
        ASSERT_EQ(trimmed(times[k]), time_cell(k, 20, 3)) << k;
    EXPECT_TRUE(r.warnings.empty());
}

TEST(TaiwanRecord, HeaderOfTheRealFile) {
    const record r = read_taiwan(test_data(real_taiwan));
    EXPECT_EQ(r.format, "Taiwan CWA");
    EXPECT_EQ(r.station_code, "EAS");
    EXPECT_EQ(r.station_name, "Anshuo");
    EXPECT_EQ(r.latitude, 22.381);
    EXPECT_EQ(r.longitude, 120.857);
    // The start is kept twice: here as the header writes it in local time, and below in UTC, eight
    // hours earlier (23:50:29 becomes 15:50:29).
    EXPECT_EQ(r.start_time, "2018/02/06-23:50:29.000");
    ASSERT_TRUE(r.start_utc);
    EXPECT_EQ(smconvert::iso8601(*r.start_utc), "2018-02-06T15:50:29.000Z");
    ASSERT_TRUE(r.quake.origin_utc);
    EXPECT_EQ(smconvert::iso8601(*r.quake.origin_utc), "2018-02-06T15:50:42Z");
    EXPECT_EQ(r.quake.latitude, 24.14);
    EXPECT_EQ(r.quake.longitude, 121.69);
    EXPECT_EQ(r.quake.depth_km, 10.0);
    EXPECT_EQ(r.quake.magnitude, 6.0);
    // Expected channels in the file's order, not the table's. The vertical has a direction in
    // words and no azimuth.
    const struct {
        const char* label;
        const char* orientation;
        std::optional<double> azimuth;
    } channels[] = {{"U(+)", "up", std::nullopt}, {"N(+)", "0deg", 0.0}, {"E(+)", "90deg", 90.0}};
    ASSERT_EQ(r.channels.size(), 3U);
    for (std::size_t j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(r.channels[j].label, channels[j].label);
        EXPECT_EQ(r.channels[j].orientation, channels[j].orientation);
        EXPECT_EQ(r.channels[j].azimuth_deg, channels[j].azimuth);
        const smconvert::series& s = r.channels[j].data.at(0);
        EXPECT_EQ(s.units, "cm/s2");
        // The step is units times ten to the minus decimals: 2 and 2 make 0.02 s. With a step that
        // describes every row, the list of times stays empty.
        EXPECT_EQ(s.step.units, 2U);
        EXPECT_EQ(s.step.decimals, 2);
        EXPECT_TRUE(s.times.empty());
    }
}

TEST(TaiwanRecord, StartInTheZoneItsKeyNames) {
    // The offset is subtracted, which can change the day or the year: 07:59:59 on 1 January at
    // GMT+8 is 23:59:59 on 31 December. The fraction of a second is written only where the header
    // gives one.
    const struct {
        const char* line;
        const char* utc;
    } cases[] = {
        {"#StartTime(GMT+08): 2018/02/07-05:10:00.500", "2018-02-06T21:10:00.500Z"},
        {"#StartTime(GMT+8): 2018/01/01-07:59:59.000", "2017-12-31T23:59:59.000Z"},
        {"#StartTime(UTC): 2018/02/06-23:50:29.000", "2018-02-06T23:50:29.000Z"},
        {"#StartTime(GMT+05:30): 2018/02/06-23:50:29", "2018-02-06T18:20:29Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const record r = read_taiwan(with_line(small_taiwan(), 14, c.line));
        ASSERT_TRUE(r.start_utc);
        EXPECT_EQ(smconvert::iso8601(*r.start_utc), c.utc);
    }
    // A zone that is not a UTC offset, no zone at all, or a date without a time of day gives no
    // UTC start. The record is still read.
    for (const char* line :
         {"#StartTime(local): 2018/02/06-23:50:29.000", "#StartTime: 2018/02/06-23:50:29.000",
          "#StartTime(GMT+08): 2018/02/06"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(read_taiwan(with_line(small_taiwan(), 14, line)).start_utc);
    }
}

TEST(TaiwanRecord, TimesNotEquallySpacedAreEachValuesOwn) {
    std::string text = with_line(small_taiwan(), 25, "     0.045     0.000     1.000    -0.239");
    const record r = read_taiwan(text);
    // Each channel then carries the full list of times, and step units of 0 mark that no single
    // interval holds.
    for (const smconvert::channel& ch : r.channels) {
        EXPECT_EQ(ch.data.at(0).times, (std::vector<double>{0, 0.02, 0.045}));
        EXPECT_EQ(ch.data.at(0).step.units, 0U);
    }
    EXPECT_EQ(r.channels[2].data[0].values, (std::vector<double>{0, 0, -0.239}));
}

TEST(TaiwanRecord, RowsTheDataHoldAgainstTheLengthTimesTheRate) {
    // The copy holds 3 rows under a header that implies 6000. The rows win, and the disagreement
    // is a warning on the length's line, not a refusal.
    const record r = read_taiwan(small_taiwan());
    ASSERT_EQ(r.warnings.size(), 1U);
    EXPECT_EQ(r.warnings[0].line, 15U);
    EXPECT_EQ(r.warnings[0].message,
              "the header implies 6000 points (RecordLength times SampleRate), the data hold 3 "
              "rows: the 3 rows are converted");
    // At 50 samples a second, 0.06 s makes exactly 3 points, so the warning goes away.
    EXPECT_TRUE(
        read_taiwan(with_line(small_taiwan(), 15, "#RecordLength(sec): 0.06")).warnings.empty());
}

TEST(TaiwanRecord, Refusals) {
    const std::string small = small_taiwan();
    expect_refusals(
        read_taiwan,
        {
            {"no units", without_lines(small, 17, 17), 0,
             "the header has no line \"#AmplitudeUnit: gal\"; take a complete copy of the record"},
            {"units it does not know", with_line(small, 17, "#AmplitudeUnit:  counts"), 17,
             "units \"counts\" that smconvert does not know for accelerations; convert a file in "
             "gal or g"},
            {"no time first", with_line(small, 21, "#DataSequence: U(+); N(+); E(+)"), 21,
             "the data sequence \"U(+); N(+); E(+)\" does not start with the time; convert a "
             "file of time and values"},
            {"a layout of other fields", with_line(small, 22, "#Data: 3F10.3"), 22,
             "the data layout \"3F10.3\" is not 4 fields of one width, the time and each "
             "component; the file is damaged: fetch it again from its archive"},
            {"no rows", first_lines(small, 22), 22,
             "no rows of values after the header; the file is cut: fetch it again from its "
             "archive"},
            {"a short row", with_line(small, 24, "     0.020     0.000     0.000"), 24,
             "the line holds 30 columns, too few for its 4 fields of 10; the file is cut or "
             "damaged: fetch it again from its archive"},
        });
}

TEST(TaiwanRun, TheTableHoldsEveryValueAtItsTimeNorthEastUp) {
    folder dir;
    const std::string text = test_data(real_taiwan);
    dir.write("1-EAS.dat", text);
    const outcome run = run_smconvert(dir, {"1-EAS.dat"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Same cells as in the reader's test: column 0 is the time, 1 is U, 2 is N and 3 is E.
    const std::vector<std::string> fields =
        fixed_fields(text, header_lines + 1, header_lines + rows, 0, 10);
    // The table puts north and east before up, but each heading keeps the channel's number in the
    // file, so U is last and still chan1. The closing 2, 2 is the 0.02 s step.
    expect_table(
        table_in(dir, "1-EAS.dat.csv"),
        {"time_s", "chan2_0deg_accel_cm_s2", "chan3_90deg_accel_cm_s2", "chan1_up_accel_cm_s2"},
        {values_of(column_of_rows(fields, 4, 2)), values_of(column_of_rows(fields, 4, 3)),
         values_of(column_of_rows(fields, 4, 1))},
        2, 2);
}

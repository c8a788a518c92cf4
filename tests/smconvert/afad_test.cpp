// The AFAD reader, on the real published file and on small copies of it: every value against its
// own text, the header's station, codes, position and start in UTC, the Turkish letters in
// UTF-8, a count the rows disagree with, and every refusal with its line.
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

const std::string real_afad = "nsmn/20170720223109_0921.txt";
constexpr std::size_t header_lines = 18, rows = 28683;

// Fixes the options to their defaults, leaving a function of the text alone, the form that
// expect_refusals takes.
record read_afad(std::string_view text) {
    return smconvert::afad.read(text, {});
}

// The real file's header and its first three rows.
std::string small_afad() {
    return first_lines(test_data(real_afad), header_lines + 3);
}

} // namespace

// The expected numbers are taken from the file's text by the test helpers, not by the reader, so a
// fault in the reader's own splitting cannot hide itself.
TEST(AfadRecord, EveryValueOfTheRealFileAsItsTextWritesIt) {
    const std::string text = test_data(real_afad);
    const record r = read_afad(text);
    // One flat list, row after row with three fields each, from which column j is picked below.
    const std::vector<std::string> fields =
        blank_separated_fields(text, header_lines + 1, header_lines + rows);
    ASSERT_EQ(r.channels.size(), 3U);
    for (std::size_t j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        expect_values_as_written(r.channels[j].data.at(0).values,
                                 values_of(column_of_rows(fields, 3, j)));
    }
    EXPECT_TRUE(r.warnings.empty());
}

// Positions and magnitudes are compared exactly: the reader has to give the very double that the
// decimal text stands for.
TEST(AfadRecord, HeaderOfTheRealFile) {
    const record r = read_afad(test_data(real_afad));
    EXPECT_EQ(r.format, "AFAD");
    // The code is text, not a number: its leading zero has to survive.
    EXPECT_EQ(r.station_code, "0921");
    EXPECT_EQ(r.station_name, "AYD\u0131N GERMENCIK DEVLET HASTANESI");
    EXPECT_EQ(r.latitude, 37.87470);
    EXPECT_EQ(r.longitude, 27.59223);
    EXPECT_EQ(r.elevation_m, 66.0);
    // The start is kept twice, as a text for display and as a parsed time. The recording starts 11
    // s before the origin time checked below, which is expected here and no mix-up of the two.
    EXPECT_EQ(r.start_time, "20/07/2017 22:30:58.000000 (GMT)");
    // Stops the test when no time was parsed, since the next line dereferences the optional.
    ASSERT_TRUE(r.start_utc);
    EXPECT_EQ(smconvert::iso8601(*r.start_utc), "2017-07-20T22:30:58.000000Z");
    ASSERT_TRUE(r.quake.origin_utc);
    EXPECT_EQ(smconvert::iso8601(*r.quake.origin_utc), "2017-07-20T22:31:09Z");
    EXPECT_EQ(r.quake.latitude, 36.91980);
    EXPECT_EQ(r.quake.longitude, 27.44350);
    EXPECT_EQ(r.quake.depth_km, 19.44);
    EXPECT_EQ(r.quake.magnitude, 6.5);
    // One row per column in file order. The vertical channel has no azimuth at all, which differs
    // from the 0.0 of the north channel.
    const struct {
        const char* label;
        const char* orientation;
        std::optional<double> azimuth;
        bool vertical;
        double peak;
    } channels[] = {{"N-S", "0deg", 0.0, false, 13.200332},
                    {"E-W", "90deg", 90.0, false, 12.163827},
                    {"U-D", "up", std::nullopt, true, 9.840572}};
    ASSERT_EQ(r.channels.size(), 3U);
    for (std::size_t j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        const smconvert::channel& ch = r.channels[j];
        // Channels are numbered from 1, so index 0 is channel 1.
        EXPECT_EQ(ch.number, static_cast<int>(j + 1));
        EXPECT_EQ(ch.label, channels[j].label);
        EXPECT_EQ(ch.orientation, channels[j].orientation);
        EXPECT_EQ(ch.azimuth_deg, channels[j].azimuth);
        EXPECT_EQ(ch.vertical, channels[j].vertical);
        const smconvert::series& s = ch.data.at(0);
        EXPECT_EQ(s.units, "cm/s2");
        // The step is a whole number of units at a decimal place: 1 unit at 2 decimals is 0.01 s.
        // Whole numbers keep the times exact, with no rounding that builds up over the rows.
        EXPECT_EQ(s.step.units, 1U);
        EXPECT_EQ(s.step.decimals, 2);
        // Evenly spaced values carry no list of times; the step alone gives them.
        EXPECT_TRUE(s.times.empty());
        EXPECT_EQ(s.peak_value, channels[j].peak);
    }
}

// The name is given in the bytes of ISO 8859-9. The first six stand for other letters in Latin-1
// (D0 is a G with breve here, an eth there), so a reader that took the text for Latin-1 would fail
// on them; the last three are the same in both.
TEST(AfadRecord, TurkishLettersOfTheNameInUtf8) {
    const std::string name = "PLACE                   : \xD0\xDD\xDE \xF0\xFD\xFE \xC7\xD6\xDC";
    const record r = read_afad(with_line(small_afad(), 2, name));
    EXPECT_EQ(r.station_name, "\u011E\u0130\u015E \u011F\u0131\u015F \u00C7\u00D6\u00DC");
}

TEST(AfadRecord, RowsTheDataHoldAgainstTheStatedCount) {
    const record r = read_afad(small_afad());
    ASSERT_EQ(r.warnings.size(), 1U);
    EXPECT_EQ(r.warnings[0].line, 13U);
    EXPECT_EQ(r.warnings[0].message, "the header states 28683 points (NUMBER OF DATA), the data "
                                     "hold 3 rows: the 3 rows are converted");
    EXPECT_EQ(r.channels.at(0).data.at(0).values,
              (std::vector<double>{0.000909, 0.000893, 0.000919}));
    // With the count set to 3 the same rows give no warning, which shows that the disagreement
    // alone caused it.
    const record counted = read_afad(with_line(small_afad(), 13, "NUMBER OF DATA          : 3"));
    EXPECT_TRUE(counted.warnings.empty());
}

// Each case spoils one thing in an otherwise readable text and gives the expected line and
// message.
TEST(AfadRecord, Refusals) {
    const std::string small = small_afad();
    // The line is where the reader can point. Without the names' line it is 20, the last line left
    // of 21 after the search has failed; without the interval it is 0, as no line is at fault. A
    // last row without its line end is refused although its three fields look whole, because a
    // number cut short still reads as a number.
    expect_refusals(
        read_afad,
        {
            {"no line of the columns' names", without_lines(small, 18, 18), 20,
             "no line naming the columns \"N-S  E-W  U-D\" after the header; the file "
             "is cut or damaged: fetch it again from its archive"},
            {"no interval", without_lines(small, 14, 14), 0,
             "the header has no line \"SAMPLING INTERVAL (sec) : ...\"; take a "
             "complete copy of the record"},
            {"an interval of zero", with_line(small, 14, "SAMPLING INTERVAL (sec) : 0.00"), 14,
             "the sampling interval \"0.00\" is no positive number of seconds; the "
             "file is damaged: fetch it again from its archive"},
            {"no rows", first_lines(small, 18), 18,
             "no rows of values after the line naming the columns; the file is cut: "
             "fetch it again from its archive"},
            {"a row short of a value", with_line(small, 20, "    0.000893     -0.000179"), 20,
             "the line holds 2 values, not one for each of the 3 columns; the file "
             "is cut or damaged: fetch it again from its archive"},
            {"a field that is no number",
             with_line(small, 21, "    0.000919     -0.0001x9    -0.000099"), 21,
             "the field \"-0.0001x9\" is not a number; the file is damaged: fetch it "
             "again from its archive"},
            {"a last row without its line end", small.substr(0, small.size() - 1), 21,
             "the file ends inside its data, without a line end; the file is cut: "
             "fetch it again from its archive"},
        });
}

// Runs the whole program, so that column names, order and times are checked along with the reader.
TEST(AfadRun, TheTableHoldsEveryValueAtItsTimeNorthEastUp) {
    folder dir;
    const std::string text = test_data(real_afad);
    dir.write("record.txt", text);
    const outcome run = run_smconvert(dir, {"record.txt"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> fields =
        blank_separated_fields(text, header_lines + 1, header_lines + rows);
    // The file's columns already stand north, east, up, so they go into the table unchanged. The
    // closing 1 and 2 are the step, 0.01 s.
    expect_table(
        table_in(dir, "record.txt.csv"),
        {"time_s", "chan1_0deg_accel_cm_s2", "chan2_90deg_accel_cm_s2", "chan3_up_accel_cm_s2"},
        {values_of(column_of_rows(fields, 3, 0)), values_of(column_of_rows(fields, 3, 1)),
         values_of(column_of_rows(fields, 3, 2))},
        1, 2);
    // The metadata holds the dotless i as plain UTF-8, not as a JSON escape.
    EXPECT_NE(
        dir.read("record.txt.json").find("\"name\": \"AYD\u0131N GERMENCIK DEVLET HASTANESI\""),
        std::string::npos);
}

// A warning leaves the exit status at 0 and the table is still written.
TEST(AfadRun, AStatedCountTheRowsDisagreeWithIsAWarning) {
    folder dir;
    dir.write("small.txt", small_afad());
    const outcome run = run_smconvert(dir, {"small.txt"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "smconvert: small.txt: line 13: warning: the header states 28683 points "
                       "(NUMBER OF DATA), the data hold 3 rows: the 3 rows are converted\n");
    // Times are written with the step's two decimals and values with the digits of the source
    // text, so the whole table can be compared as text.
    EXPECT_EQ(dir.read("small.txt.csv"), "time_s,chan1_0deg_accel_cm_s2,chan2_90deg_accel_cm_s2,"
                                         "chan3_up_accel_cm_s2\n"
                                         "0.00,0.000909,-0.000191,-0.000092\n"
                                         "0.01,0.000893,-0.000179,-0.000083\n"
                                         "0.02,0.000919,-0.000199,-0.000099\n");
}

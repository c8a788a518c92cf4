// The USC reader, on the real published file and on small files made from it: a table of time
// and value pairs, checked column by column against the file's times and values (in G/10,
// written in g); the station in degrees, minutes and seconds, its longitude lettered N; no
// start; and every refusal with its line.
#include "../../smconvert/formats.h"
#include "reading.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using smconvert::record;
using namespace smconvert_test;

// Path of the published record under tests/data, a single channel of time and value pairs.
const std::string real_usc = "usc/017m30lw.s0a";
constexpr std::size_t pairs = 8095, first_data_line = 28, last_data_line = 1646;

// Calls the reader directly, with its second argument empty, and starts no program.
record read_usc(std::string_view text) {
    return smconvert::usc.read(text, {});
}

// Skips one column, then takes fields of seven: columns 2-8 are the first time, 9-15 its value,
// and so on. Times and values alternate in the result. The line numbers are the real file's, so
// this does not suit the small copies.
std::vector<std::string> fields_of(const std::string& text) {
    return fixed_fields(text, first_data_line, last_data_line, 1, 7);
}

// The real file's header announcing ten pairs, and its first ten.
std::string small_usc() {
    // The header and the first line of data, which holds five of the ten pairs.
    const std::string text = first_lines(test_data(real_usc), first_data_line);
    return with_line(text, 11, "NO. OF POINTS =     10      DURATION =    .042 SEC") +
           lines_of(test_data(real_usc))[first_data_line] + "\n";
}

} // namespace

TEST(UscRecord, EveryTimeAndValueOfTheRealFileAsItsTextWritesIt) {
    const std::string text = test_data(real_usc);
    const record r = read_usc(text);
    const std::vector<std::string> fields = fields_of(text);
    // Two fields to a pair. The lists split from them below are compared whole with the reader's.
    ASSERT_EQ(fields.size(), 2 * pairs);
    ASSERT_EQ(r.channels.size(), 1U);
    const smconvert::series& s = r.channels[0].data.at(0);
    // Even fields are times and odd ones values. The file's values are in tenths of g, so each
    // expected value is a tenth of the number written.
    expect_values_as_written(s.times, values_of(every_other(fields, 0)));
    expect_values_as_written(s.values, values_of(every_other(fields, 1), platform_tenth));
    // Units of 0 mark times that no single interval describes, which is why the series carries its
    // own list.
    EXPECT_EQ(s.step.units, 0U);
}

TEST(UscRecord, HeaderOfTheRealFile) {
    const record r = read_usc(test_data(real_usc));
    EXPECT_EQ(r.format, "USC");
    EXPECT_EQ(r.station_number, "0016");
    EXPECT_EQ(r.station_name, "700 N, FARING RD., LOS ANGELES, CA");
    // 34 05 22N, 118 26 05 (west).
    EXPECT_EQ(r.latitude, (34 * 3600 + 5 * 60 + 22) / 3600.0);
    // The comparison is exact, so the angle is summed in whole seconds and divided once; adding
    // separately rounded fractions could differ in the last bit. The result is about -118.4347,
    // negative for west although the file letters it N.
    EXPECT_EQ(r.longitude, -(118 * 3600 + 26 * 60 + 5) / 3600.0);
    EXPECT_EQ(r.quake.latitude, (34 * 3600 + 12 * 60 + 48) / 3600.0);
    EXPECT_EQ(r.quake.longitude, -(118 * 3600 + 32 * 60 + 13) / 3600.0);
    EXPECT_EQ(r.event, "NORTHRIDGE EARTHQUAKE   JAN 17, 1994 -1230 GMT");
    // The event's text names a date and an hour, but the record takes no start from it: both forms
    // stay empty.
    EXPECT_EQ(r.start_time, "");
    EXPECT_FALSE(r.start_utc);
    ASSERT_EQ(r.channels.size(), 1U);
    EXPECT_EQ(r.channels[0].label, "N90E");
    EXPECT_EQ(r.channels[0].orientation, "90deg");
    EXPECT_EQ(r.channels[0].azimuth_deg, 90.0);
    EXPECT_EQ(r.channels[0].data.at(0).units, "g");
    EXPECT_EQ(r.channels[0].data.at(0).first_line, 11U);
    ASSERT_EQ(r.warnings.size(), 1U);
    EXPECT_EQ(r.warnings[0].line, 5U);
    EXPECT_EQ(r.warnings[0].message,
              "the station's longitude \"118 26 05N\" is lettered N, not W or E; it is taken as "
              "west, where the network's stations stand");
}

TEST(UscRecord, StationLongitudeLetteredWestOrEast) {
    // W and E are both taken at their word, one negative and one positive, and neither raises the
    // warning that the letter N does.
    const struct {
        const char* line;
        double longitude;
    } cases[] = {
        {"STATION USC# 0016   34 05 22N, 118 26 05W", -(118 * 3600 + 26 * 60 + 5) / 3600.0},
        {"STATION USC# 0016   34 05 22N, 118 26 05E", (118 * 3600 + 26 * 60 + 5) / 3600.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const record r = read_usc(with_line(small_usc(), 5, c.line));
        EXPECT_EQ(r.longitude, c.longitude);
        EXPECT_TRUE(r.warnings.empty());
    }
}

TEST(UscRecord, EquallySpacedPairsMakeTheOrdinaryTable) {
    // Keeps one line of data and replaces it with three pairs at 0, 0.005 and 0.010 s, so the line
    // is only partly filled.
    std::string text = with_line(first_lines(small_usc(), first_data_line), first_data_line,
                                 "    .000  -.005   .005  -.018   .010  -.005");
    // The count has to drop to 3 as well, because a count that asks for more values than the file
    // holds is refused.
    text = with_line(text, 11, "NO. OF POINTS =      3      DURATION =    .015 SEC");
    // The record is kept: a reference into a temporary one would outlive it.
    const smconvert::record r = read_usc(text);
    const smconvert::series& s = r.channels.at(0).data.at(0);
    // Even spacing turns the pairs into a plain step of 5 thousandths of a second, and the list of
    // times is left empty.
    EXPECT_TRUE(s.times.empty());
    EXPECT_EQ(s.step.units, 5U);
    EXPECT_EQ(s.step.decimals, 3);
    // Tenths of g again: -.018 in the file is -0.0018 g.
    EXPECT_EQ(s.values, (std::vector<double>{-0.0005, -0.0018, -0.0005}));
}

TEST(UscRecord, Refusals) {
    const std::string small = small_usc();
    expect_refusals(
        read_usc,
        {
            {"units not G/10", with_line(small, 12, "UNITS ARE SEC AND CM/SEC/SEC"), 12,
             "units \"UNITS ARE SEC AND CM/SEC/SEC\" that smconvert does not know here; it reads "
             "these files in G/10"},
            {"text after the pairs", small + "  1.000   .001\n", 30,
             "text after the 10 time and value pairs that the header announces; the file is "
             "damaged: fetch it again from its archive"},
            {"a count beyond the file",
             with_line(small, 11, "NO. OF POINTS =   8095      DURATION =  34.716 SEC"), 11,
             "the rest of the file is too short for the 16190 values that line 11 announces; "
             "correct the count or take a complete copy"},
            {"no station", with_line(small, 5, "STATION"), 1,
             "the channel's header, from this line, has no line \"STATION USC# 0016   34 05 22N, "
             "...\"; the file is damaged: fetch it again from its archive"},
            {"a field that is no number", with_field(small, 28, 8, "  -.0x5"), 28,
             "the field \"  -.0x5\" (columns 9-15) is not a number; the file is damaged: fetch it "
             "again from its archive"},
        });
}

TEST(UscRun, ATableOfPairsColumnByColumnAgainstTheFilesTimesAndValues) {
    folder dir;
    const std::string text = test_data(real_usc);
    dir.write("017m30lw.s0a", text);
    const outcome run = run_smconvert(dir, {"017m30lw.s0a"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The letter N on the longitude is reported, yet the status above is 0 and the table is
    // complete.
    EXPECT_EQ(run.err, "smconvert: 017m30lw.s0a: line 5: warning: the station's longitude "
                       "\"118 26 05N\" is lettered N, not W or E; it is taken as west, where the "
                       "network's stations stand\n");
    const std::vector<std::vector<std::string>> rows = table_in(dir, "017m30lw.s0a.csv");
    // One heading row and 8095 pairs. The assertion comes before the loop, which indexes up to
    // rows[pairs].
    ASSERT_EQ(rows.size(), pairs + 1);
    // The time column carries the channel's number, unlike the plain time_s of tables whose rows
    // share one step.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"chan1_time_s", "chan1_90deg_accel_g"}));
    const std::vector<std::string> fields = fields_of(text);
    const std::vector<double> times = values_of(every_other(fields, 0));
    const std::vector<double> values = values_of(every_other(fields, 1), platform_tenth);
    // Row k + 1 holds pair k, since row 0 is the heading. Cells are compared as text, and the
    // first difference ends the test.
    for (std::size_t k = 0; k < pairs; ++k) {
        ASSERT_EQ(rows[k + 1].size(), 2U) << "row " << k + 1;
        ASSERT_EQ(rows[k + 1][0], table_cell(times[k])) << "row " << k + 1;
        ASSERT_EQ(rows[k + 1][1], table_cell(values[k])) << "row " << k + 1;
    }
    // With uneven times and no start, the metadata writes null for both and does not leave the
    // keys out.
    const std::string metadata = dir.read("017m30lw.s0a.json");
    EXPECT_NE(metadata.find("\"interval_s\": null"), std::string::npos);
    EXPECT_NE(metadata.find("\"start_time\": null"), std::string::npos);
}

// The columns after the text count its characters: a station's line there is no station's.
TEST(UscRecord, NoStationPastTheTextsColumns) {
    // The 72 blanks push the whole station text beyond column 72. Unlike a line that reads just
    // "STATION", which is refused, this one leaves the number and position empty and all ten pairs
    // are still read.
    const record r =
        read_usc(with_line(small_usc(), 5, std::string(72, ' ') + "STATION USC# 0016  34 05 22N"));
    EXPECT_EQ(r.station_number, "");
    EXPECT_FALSE(r.latitude);
    EXPECT_EQ(r.channels.at(0).data.at(0).values.size(), 10U);
}

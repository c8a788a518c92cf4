// The GeoNet reader, on the real V1A and V2A of one record and on small copies of them: every
// value against its field's own text, the table as a user gets it, the station, the start and the
// peaks as the text states them, and every refusal with its line.
#include "../../smconvert/formats.h"
#include "../../smconvert/scan/time.h"
#include "reading.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace {

using smconvert::channel;
using smconvert::quantity;
using smconvert::record;
using smconvert::series;
using namespace smconvert_test;

// Both paths go to test_data as they stand. The two files hold the same record, so the tests below
// expect one station, one earthquake and the same three channels from both.
const std::string real_v1a = "geonet/20161113_110259_WTMC_20.V1A";
const std::string real_v2a = "geonet/20161113_110259_WTMC_20.V2A";

// The two flags ask for velocity and displacement, in that order; acceleration needs no flag, as
// the test that passes {false, true} shows. The single text argument also lets expect_refusals
// take this function as its reader.
record read_geonet(std::string_view text) {
    return smconvert::read_record(text, {true, true});
}

// The data of each block as the file lays them out, found the simple way: a block starts at its
// "... accelerogram ... GNS Science" line, states its count on its tenth line ("Number of points
// 8192"), and its data start 26 lines on, each of its `per_block` series on the lines of ten
// fields of eight columns that its count takes.
std::vector<std::vector<double>> series_in(const std::string& text, std::size_t per_block) {
    // This is a second, independent reading of the layout, so that a mistake in the reader is not
    // repeated in the values it is checked against. The result is flat and in file order: series q
    // of block c stands at c * per_block + q.
    const std::vector<std::string> lines = lines_of(text);
    std::vector<std::vector<double>> found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The search is case-sensitive, and the lower-case word matches both "Uncorrected
        // accelerogram" and "Corrected accelerogram", so one loop serves both volumes.
        if (lines[i].find("accelerogram") == std::string::npos) continue;
        const std::string& points_line = lines.at(i + 9);
        // The substring starts at the line's first digit and stoul stops at the first character
        // that is no digit, so "Number of points  3    Duration 0.04 sec" gives 3 and the duration
        // plays no part.
        const std::size_t count =
            std::stoul(points_line.substr(points_line.find_first_of("0123456789")));
        std::size_t first = i + 27; // counted from 1
        for (std::size_t s = 0; s < per_block; ++s) {
            found.push_back(written_values(text, first, count, 10, 8));
            first += (count + 9) / 10;
        }
    }
    return found;
}

// The header lines of each block of the real V2A (blocks at lines 1, 2487 and 4973) with a count
// of three points, then three values of each series.
std::string small_v2a() {
    // The headers come from the real file so that the small copy keeps its station, components and
    // wording. The block starts below are tied to that file's length and must change if the file
    // does.
    const std::vector<std::string> lines = lines_of(test_data(real_v2a));
    std::string out;
    for (const std::size_t start : {1, 2487, 4973}) {
        for (std::size_t i = 0; i < 26; ++i) {
            std::string line = lines.at(start - 1 + i);
            // The count stands twice in a block, in words here and in the integer header below.
            // The reader refuses a block where the two differ, so both are changed to 3.
            if (i == 9) line = "Number of points  3    Duration 0.04 sec";
            // This is the last of the integer header's four lines, with values 31 to 40. Value 32
            // is the 250 pre-event points, and values 34 to 36 are the points of acceleration,
            // velocity and displacement. The 250 may stay although the block has just 3 points.
            if (i == 19)
                line = "   65536     250     250       3       3       3       0       0       2   "
                       "19715";
            out += line + "\n";
        }
        out += "     0.2    -0.1     0.2\n"
               "    -18.     5.3      0.\n"
               "     0.0    -0.1   234.9\n";
    }
    return out;
}

// The shared end of many refusal messages. As it is a plain character pointer, the cases below
// wrap the text before it in std::string so that + can join the two.
constexpr const char* DAMAGED = "the file is damaged: fetch it again from its archive";

} // namespace

TEST(GeoNetRecord, EveryValueOfTheRealFilesAsTheirFieldsWriteThem) {
    const struct {
        std::string file;
        std::size_t per_block;
    } files[] = {{real_v1a, 1}, {real_v2a, 3}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const std::string text = test_data(f.file);
        const record r = read_geonet(text);
        const std::vector<std::vector<double>> written = series_in(text, f.per_block);
        ASSERT_EQ(r.channels.size(), 3U);
        // The loops below index without a bounds check, so these sizes are asserted first: 3
        // series for the V1A and 9 for the V2A.
        ASSERT_EQ(written.size(), 3 * f.per_block);
        for (std::size_t c = 0; c < 3; ++c) {
            ASSERT_EQ(r.channels[c].data.size(), f.per_block);
            for (std::size_t q = 0; q < f.per_block; ++q)
                expect_values_as_written(r.channels[c].data[q].values,
                                         written[c * f.per_block + q]);
        }
    }
}

TEST(GeoNetRecord, TheTablesOfTheRealFiles) {
    const struct {
        std::string file;
        std::vector<std::string> options;
        std::size_t per_block;
        // The interval is units steps of the last of decimals places: 5 with 3 is 0.005 s, and 2
        // with 2 is 0.02 s. The record of the V2A holds the same interval as 20 with 3, so the
        // table's times drop the closing zero.
        std::uint64_t units;
        int decimals;
        std::string header;
    } cases[] = {
        {real_v1a,
         {},
         1,
         5,
         3,
         "time_s,chan1_332deg_accel_mm_s2,chan2_242deg_accel_mm_s2,chan3_up_accel_mm_s2"},
        {real_v2a,
         {"--velocity", "--displacement"},
         3,
         2,
         2,
         "time_s,chan1_332deg_accel_mm_s2,chan2_242deg_accel_mm_s2,chan3_up_accel_mm_s2,"
         "chan1_332deg_veloc_mm_s,chan2_242deg_veloc_mm_s,chan3_up_veloc_mm_s,"
         "chan1_332deg_displ_mm,chan2_242deg_displ_mm,chan3_up_displ_mm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The folder is declared inside the loop, so each case gets its own, and the REC.V.csv
        // that is read back can't be the one from the case before.
        folder dir;
        const std::string text = test_data(c.file);
        dir.write("REC.V", text);
        std::vector<std::string> args = c.options;
        args.push_back("REC.V");
        const outcome run = run_smconvert(dir, args);
        ASSERT_EQ(run.status, 0) << run.err;
        // A clean run must also be silent: a warning on the error stream fails the test even when
        // the status is 0.
        EXPECT_EQ(run.err, "");
        const std::vector<std::vector<std::string>> rows = table_in(dir, "REC.V.csv");
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(lines_of(dir.read("REC.V.csv")).at(0), c.header);
        // The columns are the quantities in turn, each of the three channels in the file's order.
        const std::vector<std::vector<double>> written = series_in(text, c.per_block);
        // The file goes channel by channel and the table quantity by quantity, so the two indexes
        // differ. Column 0 is the time. Channel 1's velocity (q 1, ch 0) is column 4 but
        // written[1]; channel 2's acceleration (q 0, ch 1) is column 2 but written[3].
        for (std::size_t q = 0; q < c.per_block; ++q)
            for (std::size_t ch = 0; ch < 3; ++ch)
                expect_column_at(rows, 1 + q * 3 + ch, written[ch * c.per_block + q], c.units,
                                 c.decimals);
    }
}

TEST(GeoNetRecord, StationStartAndChannelsAsTheTextStatesThem) {
    const record v1 = read_geonet(test_data(real_v1a));
    const record v2 = read_geonet(test_data(real_v2a));
    EXPECT_EQ(v1.format, "GeoNet V1A");
    EXPECT_EQ(v2.format, "GeoNet V2A");
    for (const record* r : {&v1, &v2}) {
        // "Site WTMC      42 37 10S  173 03 13E", then "Te Mara Farm Waiau".
        EXPECT_EQ(r->station_code, "WTMC");
        EXPECT_EQ(r->station_name, "Te Mara Farm Waiau");
        EXPECT_EQ(r->station_number, "");
        // Asserted before the values are dereferenced. South is negative and east positive, so 42
        // 37 10S becomes about -42.6194 degrees.
        ASSERT_TRUE(r->latitude && r->longitude);
        EXPECT_NEAR(*r->latitude, -(42 + 37 / 60.0 + 10 / 3600.0), 1e-12);
        EXPECT_NEAR(*r->longitude, 173 + 3 / 60.0 + 13 / 3600.0, 1e-12);
        // "Epicentre  42 41 33S 173 01 19E  Bearing S18W  Dist    9km  Depth   15km Mw 7.82".
        ASSERT_TRUE(r->quake.latitude && r->quake.longitude);
        EXPECT_NEAR(*r->quake.latitude, -(42 + 41 / 60.0 + 33 / 3600.0), 1e-12);
        EXPECT_NEAR(*r->quake.longitude, 173 + 1 / 60.0 + 19 / 3600.0, 1e-12);
        EXPECT_EQ(r->quake.depth_km, 15.0);
        EXPECT_EQ(r->quake.magnitude, 7.82);
        EXPECT_FALSE(r->quake.origin_utc.has_value());
        ASSERT_EQ(r->channels.size(), 3U);
        // The azimuth follows from the compass label, clockwise from north: N28W is 360 - 28 = 332
        // and S62W is 180 + 62 = 242. "Up" has no azimuth, so the optional stays empty and
        // vertical is set instead.
        const struct {
            const char* label;
            const char* orientation;
            std::optional<double> azimuth;
            bool vertical;
        } expected[] = {{"N28W", "332deg", 332.0, false},
                        {"S62W", "242deg", 242.0, false},
                        {"Up", "up", std::nullopt, true}};
        for (std::size_t c = 0; c < 3; ++c) {
            SCOPED_TRACE(expected[c].label);
            const channel& ch = r->channels[c];
            EXPECT_EQ(ch.label, expected[c].label);
            // The number stays 0 for all three channels, while the table's header still says chan1
            // to chan3, so those numbers follow the channels' order.
            EXPECT_EQ(ch.number, 0);
            EXPECT_EQ(ch.orientation, expected[c].orientation);
            EXPECT_EQ(ch.azimuth_deg, expected[c].azimuth);
            EXPECT_EQ(ch.vertical, expected[c].vertical);
        }
    }
    // The integer header's 2016 11 13 11 2 560 is 11:02:56.0 UT; the V1A's data start then, the
    // V2A's 250 pre-event points at 0.020 s (5 s) before.
    ASSERT_TRUE(v1.start_utc && v2.start_utc);
    EXPECT_EQ(smconvert::iso8601(*v1.start_utc), "2016-11-13T11:02:56.0Z");
    EXPECT_EQ(smconvert::iso8601(*v2.start_utc), "2016-11-13T11:02:51.0Z");
    EXPECT_EQ(v1.start_time, "2016 November 13         11:02:56 UT");
    // The V2A's start is worked out by going back 5 s from the stated time, so no text in the file
    // gives it and start_time stays empty.
    EXPECT_EQ(v2.start_time, "");
    for (const series& s : v1.channels[0].data) {
        // The file writes the unit as "mm/s/s"; the record holds it as "mm/s2", the form from
        // which the table's header makes "mm_s2".
        EXPECT_EQ(s.units, "mm/s2");
        expect_interval(s, 5, 3);
    }
    // The order of the series within a channel: acceleration, velocity, displacement.
    const char* units[] = {"mm/s2", "mm/s", "mm"};
    for (std::size_t q = 0; q < 3; ++q) {
        EXPECT_EQ(v2.channels[2].data.at(q).units, units[q]);
        expect_interval(v2.channels[2].data[q], 20, 3);
    }
}

TEST(GeoNetRecord, PeakTimesCountFromTheFirstSample) {
    const record v1 = read_geonet(test_data(real_v1a));
    const record v2 = read_geonet(test_data(real_v2a));
    // "Acceleration:  Peak -11026.2 mm/s/s at  44.87 s": the V1A's data start at the header's
    // time, so the peak stands at 44.87 s, value 8975.
    const series& raw = v1.channels[0].data.at(0);
    // The peak is taken from the text and not from the samples: the text says -11026.2, while the
    // sample at that time is written as -11026. Its index is 44.87 / 0.005 = 8974.
    EXPECT_EQ(raw.peak_value, -11026.2);
    EXPECT_EQ(raw.peak_time_s, 44.87);
    EXPECT_EQ(raw.values.at(8974), -11026.0); // "  -11026": five digits, no point
    // "Acceleration:  peak  -9733.1 mm/s/s at  44.88 sec", "Velocity:      peak -1016.55 mm/s
    // at  46.58 sec", "Displacement:  peak  234.852 mm     at  46.36 sec": 5 s later from the
    // V2A's first sample; its acceleration's value 2495 (at 49.88 s) is the peak.
    const series* s = v2.channels[0].data.data();
    // Time 49.88 s is 44.88 + 5, and 49.88 / 0.02 gives index 2494. The times are compared
    // exactly, so the shifted time must be the very double that the literal gives; a sum that is
    // off in its last bit fails.
    EXPECT_EQ(s[0].peak_value, -9733.1);
    EXPECT_EQ(s[0].peak_time_s, 49.88);
    EXPECT_EQ(s[0].values.at(2494), -9733.1);
    EXPECT_EQ(s[1].peak_value, -1016.55);
    EXPECT_EQ(s[1].peak_time_s, 51.58);
    EXPECT_EQ(s[2].peak_value, 234.852);
    EXPECT_EQ(s[2].peak_time_s, 51.36);
    EXPECT_EQ(v1.channels[0].data.size(), 1U); // "Velocity record unevaluated"
}

TEST(GeoNetRecord, OnlyTheQuantitiesAskedForAreRead) {
    const record r = smconvert::read_record(small_v2a(), {false, true});
    ASSERT_EQ(r.channels.size(), 3U);
    // Velocity is not asked for, so displacement moves up to index 1. Its values must still come
    // from the block's third data line, which shows that the velocity line was passed over and not
    // read in its place.
    ASSERT_EQ(r.channels[0].data.size(), 2U);
    EXPECT_EQ(r.channels[0].data[0].values, (std::vector<double>{0.2, -0.1, 0.2}));
    EXPECT_EQ(r.channels[0].data[1].what, quantity::displacement);
    EXPECT_EQ(r.channels[0].data[1].values, (std::vector<double>{0.0, -0.1, 234.9}));
}

TEST(GeoNetRecord, CrLfLineEndsAndBlankLinesBetweenBlocks) {
    std::string crlf;
    std::size_t number = 0;
    for (const std::string& line : lines_of(small_v2a())) {
        if (++number == 30) crlf += "\r\n";
        crlf += line + "\r\n";
    }
    const record r = read_geonet(crlf);
    ASSERT_EQ(r.channels.size(), 3U);
    EXPECT_EQ(r.station_code, "WTMC");
    EXPECT_EQ(r.channels[2].data.at(1).values, (std::vector<double>{-18.0, 5.3, 0.0}));
}

// The formats are compared by address: format_of returns a pointer to one of the shared format
// objects. Just the first line changes between the cases, while the rest of the text stays a
// V2A's.
TEST(GeoNetRecord, ClaimedByItsFirstLineOnly) {
    const std::string v2 = small_v2a();
    EXPECT_EQ(smconvert::format_of(v2), &smconvert::geonet_v2a);
    EXPECT_EQ(smconvert::format_of(
                  with_line(v2, 1, "Uncorrected accelerogram 20161113_110256_WTMC_20 GNS Science")),
              &smconvert::geonet_v1a);
    // Without GNS Science on its first line the file starts as a CDMG file does.
    EXPECT_EQ(smconvert::format_of(with_line(v2, 1, "Corrected accelerogram 20161113_110256")),
              &smconvert::cdmg_volume_2);
}

TEST(GeoNetRecord, Refusals) {
    const std::string small = small_v2a();
    // The same blocks as a V1A's: its first line, and its readings' units and interval.
    std::string v1 = small;
    // The block starts of the small file, each 29 lines after the last. The line at start + 10 is
    // the block's eleventh, which states the interval and, in a V1A, the units. The three data
    // lines and the counts of 3 stay as they were.
    for (const std::size_t start : {1, 30, 59}) {
        v1 = with_line(v1, start, "Uncorrected accelerogram 20161113_110256_WTMC_20 GNS Science");
        v1 = with_line(v1, start + 10,
                       "Raw readings in units of 1.00 mm/s/s  at intervals of 0.005 s");
    }
    expect_refusals(
        read_geonet,
        {
            {"text after the last block", small + "  end of file\n", 88,
             std::string("text after the data of a channel, where the next channel's block or the "
                         "end of the file should be; ") +
                 DAMAGED},
            {"a count that the text does not say",
             with_line(small, 10, "Number of points  4    Duration 0.06 sec"), 10,
             std::string("the line does not say the 3 points of integer-header value 34 as "
                         "\"Number of points  3\"; ") +
                 DAMAGED},
            {"no interval", with_line(small, 11, "Instrument corrected data"), 11,
             std::string("the line does not state the interval (\"at intervals of 0.005 s\" or "
                         "\"at 0.020 sec intervals\"); ") +
                 DAMAGED},
            {"an interval of zero",
             with_line(small, 11, "Instrument corrected data at 0.000 sec intervals"), 11,
             std::string("the interval between points is zero; ") + DAMAGED},
            {"another interval in another block",
             with_line(small, 40, "Instrument corrected data at 0.010 sec intervals"), 40,
             "the interval 0.01 s differs from the 0.02 s of line 11; a table holds one interval: "
             "split the file by channel and convert each part"},
            {"an integer-header value that is no number", with_field(small, 17, 8, "      1x"), 17,
             std::string("integer-header value 2, \"1x\", is not a whole number; ") + DAMAGED},
            {"a count beyond the file",
             with_line(with_line(small, 10, "Number of points  3000    Duration 59.98 sec"), 20,
                       "   65536     250     250    3000       3       3       0       0       2 "
                       "  19715"),
             20,
             "the rest of the file is too short for the 3000 values that line 20 announces; "
             "correct the count or take a complete copy"},
            {"no acceleration",
             with_line(small, 20,
                       "   65536     250     250       0       3       3       0       0       2   "
                       "19715"),
             20, std::string("integer-header value 34, the number of points, is 0; ") + DAMAGED},
            {"negative pre-event points",
             with_line(small, 20,
                       "   65536      -1     250       3       3       3       0       0       2   "
                       "19715"),
             20, std::string("integer-header value 32, the pre-event points, is -1; ") + DAMAGED},
            {"no site line", with_line(small, 2, "Station WTMC"), 2,
             std::string("the channel's block has no \"Site WTMC      42 37 10S  173 03 13E\" "
                         "line here; ") +
                 DAMAGED},
            {"no component line", with_line(small, 42, "Longitudinal Accelerometer Axis"), 42,
             std::string("the channel's block has no \"Component N28W\" line here; ") + DAMAGED},
            {"a V1A block in a V2A",
             with_line(small, 30, "Uncorrected accelerogram 20161113_110256_WTMC_20 GNS Science"),
             30, std::string("a block of another volume than the file's first; ") + DAMAGED},
            {"a field that is no number", with_line(small, 27, "     0.2    -0.x     0.2"), 27,
             std::string("the field \"    -0.x\" (columns 9-16) is not a number; ") + DAMAGED},
            {"a file cut in a block's header", first_lines(small, 20), 21,
             "the file ends before the block's real header; take a complete copy of the record"},
            {"raw readings in units other than 1.00 mm/s/s",
             with_line(v1, 11, "Raw readings in units of 0.01 mm/s/s  at intervals of 0.005 s"), 11,
             "readings in units of 0.01 mm/s/s: smconvert writes a file's values as they are, and "
             "reads GeoNet files in units of 1.00 mm/s/s"},
            {"raw readings in counts",
             with_line(v1, 11, "Raw readings in units of 1.00 counts  at intervals of 0.005 s"), 11,
             "readings in units of 1.00 counts: smconvert writes a file's values as they are, and "
             "reads GeoNet files in units of 1.00 mm/s/s"},
        });
    const record r = read_geonet(v1);
    EXPECT_EQ(r.format, "GeoNet V1A");
    expect_interval(r.channels.at(0).data.at(0), 5, 3);
}

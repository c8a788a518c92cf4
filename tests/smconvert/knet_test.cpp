// The K-NET and KiK-net reader, on the real files and on small made-up ones: every cell of a
// record of three files against the counts and the scale factor that the files' own text writes,
// in cm/s2 and in counts, each at its exact time; the start in UTC; the metadata; the warning of
// a count that the header implies otherwise; every refusal with its line.
#include "../../smconvert/formats.h"
#include "../../smconvert/scan/time.h"
#include "exact_quotient.h"
#include "reading.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace smconvert_test;
using nlohmann::json;
using smconvert::record;
using smconvert::wide_unsigned;

// Most refusals below end in one of these two sentences. The tests compare messages as whole text,
// so a new wording in the reader must be repeated here. CUT is for data that stop too early,
// DAMAGED for text that is present but wrong.
const std::string DAMAGED = "the file is damaged: fetch it again from its archive";
const std::string CUT = "the file is cut: fetch it again from its archive";

// Fixes the reader's second argument to an empty value, so that the function takes the text alone
// and can be handed to expect_refusals.
record read_knet(std::string_view text) {
    return smconvert::knet.read(text, {});
}

record read_kiknet(std::string_view text) {
    return smconvert::kiknet.read(text, {});
}

// A file's scale factor and counts as its own text writes them, read here and not by the reader.
struct written_counts {
    // Two unsigned integers rather than their quotient: the checks compare exact ratios, and a
    // factor already rounded to a double would spoil them.
    std::uint32_t numerator = 0, denominator = 0;
    std::vector<std::int32_t> counts;
    // The sum is kept as magnitude and sign because is_nearest is given unsigned whole numbers.
    wide_unsigned sum_magnitude = 0;
    bool sum_negative = false;
};

written_counts counts_as_written(const std::string& text) {
    const std::vector<std::string> lines = lines_of(text);
    written_counts w;
    // A blank in the format matches any run of blanks, so the header's padding does not matter.
    // The result 2 means that both numbers were read.
    EXPECT_EQ(
        std::sscanf(lines.at(13).c_str(), "Scale Factor %u(gal)/%u", &w.numerator, &w.denominator),
        2);
    // 64 bits are needed: 10200 counts of up to 2147483648 in magnitude can add up to about
    // 2.2e13, far beyond 32 bits.
    long long sum = 0;
    for (std::size_t i = 17; i < lines.size(); ++i) {
        std::istringstream fields(lines[i]);
        // The loop ends when no further number can be read, so the blank at a line's end adds no
        // count.
        for (long long count; fields >> count;) {
            w.counts.push_back(static_cast<std::int32_t>(count));
            sum += count;
        }
    }
    w.sum_negative = sum < 0;
    w.sum_magnitude = static_cast<wide_unsigned>(sum < 0 ? -sum : sum);
    return w;
}

// Widens before it changes the sign: the lowest 32-bit count, -2147483648, has no positive
// counterpart in 32 bits.
wide_unsigned magnitude(std::int32_t count) {
    return static_cast<wide_unsigned>(count < 0 ? -static_cast<std::int64_t>(count) : count);
}

// The cell is the shortest text of the double nearest to count × numerator / denominator.
bool is_scaled_count(const std::string& cell, std::int32_t count, const written_counts& w) {
    // Three checks together: the text is the shortest for its double, the sign is the count's, and
    // the double is the nearest to the exact ratio. A count of 13186 with the factor 3920/6182761
    // is 51689120/6182761, about 8.36. The product stays a whole number, below 2^63 for a 32-bit
    // count and numerator, so nothing is rounded before the comparison.
    double value = 0;
    std::sscanf(cell.c_str(), "%lf", &value);
    return cell == shortest_fixed(value) && (count < 0) == (value < 0) &&
           is_nearest(magnitude(count) * w.numerator, w.denominator, std::fabs(value));
}

// Row k's time: k / rate, with as many decimals as the interval has.
std::string time_of_row(std::size_t k, std::size_t rate) {
    // Whole-number arithmetic keeps the expected time exact. Row 203 is "2.03" at 100 Hz; at 200
    // Hz it is 203 × 5 = 1015 thousandths, "1.015". A rate other than 100 is taken as 200, so a
    // record of a third rate needs a branch of its own.
    char text[32];
    if (rate == 100)
        std::snprintf(text, sizeof text, "%zu.%02zu", k / 100, k % 100);
    else
        std::snprintf(text, sizeof text, "%zu.%03zu", k * 5 / 1000, k * 5 % 1000);
    return text;
}

struct real_record {
    std::string folder, north, east, vertical; // the files' names
    // Points per second, 100 or 200, as time_of_row knows no others.
    std::size_t rate;
    // The whole first line of the table, compared as text.
    std::string columns; // in cm/s2
};

// The column numbers differ in origin: a K-NET file names its direction by letters and its columns
// are numbered 1 to 3 by place, while a KiK-net file's Dir. is itself a number, here 4 to 6, and
// the column keeps it.
const real_record real_records[] = {
    {"knet", "AOM0011801241951.NS", "AOM0011801241951.EW", "AOM0011801241951.UD", 100,
     "time_s,chan1_0deg_accel_cm_s2,chan2_90deg_accel_cm_s2,chan3_up_accel_cm_s2"},
    {"kiknet", "AICH040010061330.NS2", "AICH040010061330.EW2", "AICH040010061330.UD2", 200,
     "time_s,chan4_0deg_accel_cm_s2,chan5_90deg_accel_cm_s2,chan6_up_accel_cm_s2"},
};

// The record's three files in a folder, given vertical first: the table puts north first.
outcome run_on_record(const folder& dir, const real_record& r,
                      std::vector<std::string> options = {}) {
    // The copies keep their own names, since the metadata name the file of each channel and a test
    // compares them.
    for (const std::string& name : {r.north, r.east, r.vertical})
        dir.write(name, test_data(r.folder + "/" + name));
    // The caller's options stay in front and the files come last. The table goes to table.csv and
    // its metadata to table.json beside it, the two names that the tests read back.
    options.insert(options.end(), {"-o", "table.csv", r.vertical, r.north, r.east});
    return run_smconvert(dir, options);
}

// A K-NET file of 11 counts at 100 Hz whose header states 0.11 s: the real header otherwise.
std::string small_knet() {
    // 0.11 s at 100 Hz gives exactly the 11 counts below, so the file is read without a warning
    // and a test that changes one line sees the effect of that line alone.
    const std::string header = with_line(first_lines(test_data("knet/AOM0011801241951.NS"), 17), 12,
                                         "Duration Time(s)  0.11");
    return header + "   13186    13190    13196    13187    13185    13194    13191    13185 \n" +
           "   13190    13194   -13187 \n";
}

} // namespace

TEST(KnetRecord, EveryCellOfThreeFilesIsTheScaledCountAtItsExactTime) {
    for (const real_record& r : real_records) {
        SCOPED_TRACE(r.folder);
        folder dir;
        const outcome run = run_on_record(dir, r);
        ASSERT_EQ(run.status, 0) << run.err;
        // Nothing on the error stream means no warning either, so the counts agree with the files'
        // Duration Time(s).
        EXPECT_EQ(run.err, "");
        const std::vector<std::vector<std::string>> rows = table_in(dir, "table.csv");
        EXPECT_EQ(lines_of(dir.read("table.csv")).at(0), r.columns);
        // North, east, vertical, the order of the table and not of the command line. Each column
        // carries its own file's factor, as the three files need not share one.
        const written_counts columns[] = {
            counts_as_written(test_data(r.folder + "/" + r.north)),
            counts_as_written(test_data(r.folder + "/" + r.east)),
            counts_as_written(test_data(r.folder + "/" + r.vertical))};
        // One row more than the counts, for the heading. Only north is measured here; a shorter
        // east or vertical file would make at(k) throw below.
        ASSERT_EQ(rows.size(), columns[0].counts.size() + 1);
        // Written as k + 1 < size because size - 1 would wrap round to a huge number for an empty
        // table. The ASSERTs in the loop stop at the first wrong cell instead of reporting
        // thousands.
        for (std::size_t k = 0; k + 1 < rows.size(); ++k) {
            const std::vector<std::string>& cells = rows[k + 1];
            ASSERT_EQ(cells.size(), 4u) << "row " << k + 1;
            ASSERT_EQ(cells[0], time_of_row(k, r.rate)) << "row " << k + 1;
            for (std::size_t c = 0; c < 3; ++c)
                ASSERT_TRUE(is_scaled_count(cells[c + 1], columns[c].counts.at(k), columns[c]))
                    << "row " << k + 1 << ", column " << c + 1 << ": " << cells[c + 1];
        }
    }
}

TEST(KnetRecord, CountsWritesEveryCountAsTheFileWritesIt) {
    for (const real_record& r : real_records) {
        SCOPED_TRACE(r.folder);
        folder dir;
        const outcome run = run_on_record(dir, r, {"--counts"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        std::string columns = r.columns;
        // Turns "chan1_0deg_accel_cm_s2" into "chan1_0deg_accel_counts", and so on for the other
        // columns. The new text does not contain the old one, so the search comes to an end.
        for (std::size_t at; (at = columns.find("cm_s2")) != std::string::npos;)
            columns.replace(at, 5, "counts");
        const std::vector<std::vector<std::string>> rows = table_in(dir, "table.csv");
        EXPECT_EQ(lines_of(dir.read("table.csv")).at(0), columns);
        const written_counts written[] = {
            counts_as_written(test_data(r.folder + "/" + r.north)),
            counts_as_written(test_data(r.folder + "/" + r.east)),
            counts_as_written(test_data(r.folder + "/" + r.vertical))};
        ASSERT_EQ(rows.size(), written[0].counts.size() + 1);
        // The cells are compared as text, so a count written as "13186.0" would fail although its
        // value is right.
        for (std::size_t k = 0; k + 1 < rows.size(); ++k)
            for (std::size_t c = 0; c < 3; ++c)
                ASSERT_EQ(rows[k + 1].at(c + 1), std::to_string(written[c].counts.at(k)))
                    << "row " << k + 1;
    }
}

TEST(KnetRecord, HeaderOfTheRealFiles) {
    const record r = read_knet(test_data("knet/AOM0011801241951.NS"));
    EXPECT_EQ(r.format, "K-NET");
    EXPECT_EQ(r.station_code, "AOM001");
    EXPECT_EQ(r.network, "");
    EXPECT_EQ(r.site, "");
    EXPECT_EQ(r.latitude, 41.5267);
    EXPECT_EQ(r.longitude, 140.9244);
    EXPECT_EQ(r.elevation_m, 39);
    EXPECT_EQ(r.start_time, "2018/01/24 19:51:43");
    // An ASSERT, as the next line dereferences the optional; the same holds for the origin time
    // and the scale below.
    ASSERT_TRUE(r.start_utc);
    // 19:51:43 in Japan is 10:51:43 UTC, and 15 s less gives 10:51:28. The origin time below loses
    // the 9 hours but not the 15 s, which belong to the recorder.
    EXPECT_EQ(smconvert::iso8601(*r.start_utc), "2018-01-24T10:51:28Z");
    ASSERT_TRUE(r.quake.origin_utc);
    EXPECT_EQ(smconvert::iso8601(*r.quake.origin_utc), "2018-01-24T10:51:00Z");
    EXPECT_EQ(r.quake.latitude, 41.0);
    EXPECT_EQ(r.quake.longitude, 142.5);
    EXPECT_EQ(r.quake.depth_km, 30);
    EXPECT_EQ(r.quake.magnitude, 6.2);
    EXPECT_TRUE(r.warnings.empty());
    ASSERT_EQ(r.channels.size(), 1u);
    const smconvert::channel& ch = r.channels[0];
    EXPECT_EQ(ch.label, "N-S");
    // K-NET's Dir. is a name and gives no number, hence 0; the KiK-net file below has Dir. 6 and
    // gives 6.
    EXPECT_EQ(ch.number, 0);
    EXPECT_EQ(ch.orientation, "0deg");
    EXPECT_EQ(ch.azimuth_deg, 0);
    ASSERT_EQ(ch.data.size(), 1u);
    const smconvert::series& s = ch.data[0];
    EXPECT_EQ(s.units, "cm/s2");
    // The step is units over a power of ten: 1 with 2 decimals is 0.01 s for 100 Hz. The KiK-net
    // record below has 5 with 3 decimals, 0.005 s for 200 Hz.
    EXPECT_EQ(s.step.units, 1u);
    EXPECT_EQ(s.step.decimals, 2);
    // The header's Max. Acc. as written. The header gives no time for it, so the peak's time stays
    // empty.
    EXPECT_EQ(s.peak_value, 4.954);
    EXPECT_FALSE(s.peak_time_s);
    ASSERT_TRUE(s.scale);
    EXPECT_EQ(s.scale->numerator, 3920u);
    EXPECT_EQ(s.scale->denominator, 6182761u);

    const record up = read_kiknet(test_data("kiknet/AICH040010061330.UD2"));
    EXPECT_EQ(up.format, "KiK-net");
    EXPECT_EQ(up.station_code, "AICH04");
    // Dir. 4 to 6 are the surface sensor and Dir. 1 stands for the borehole in a later test; a
    // K-NET record has an empty site.
    EXPECT_EQ(up.site, "surface");
    EXPECT_EQ(smconvert::iso8601(*up.start_utc), "2000-10-06T04:31:09Z");
    EXPECT_EQ(up.channels.at(0).label, "6");
    EXPECT_EQ(up.channels.at(0).number, 6);
    EXPECT_TRUE(up.channels.at(0).vertical);
    EXPECT_EQ(up.channels.at(0).data.at(0).step.units, 5u);
    EXPECT_EQ(up.channels.at(0).data.at(0).step.decimals, 3);
}

TEST(KnetMetadata, TheStationsCodeCoordinatesStartAndTheCountsFactorAndMean) {
    const real_record& r = real_records[0];
    // Both ways of running must agree on station, times and scale factor, while units, peak and
    // mean change with --counts.
    for (const bool counts : {false, true}) {
        SCOPED_TRACE(counts ? "--counts" : "cm/s2");
        folder dir;
        ASSERT_EQ(run_on_record(dir, r,
                                counts ? std::vector<std::string>{"--counts"}
                                       : std::vector<std::string>{})
                      .status,
                  0);
        const json m = json::parse(dir.read("table.json"));
        // The object is compared whole, so a missing or an additional key fails as well. The file
        // gives a code but neither a number nor a name, and these are null rather than left out.
        EXPECT_EQ(m["station"], json::parse(R"({"number": null, "name": null,
            "latitude": 41.5267, "longitude": 140.9244, "elevation_m": 39, "code": "AOM001",
            "network": ""})"));
        EXPECT_EQ(m["start_time"], "2018/01/24 19:51:43");
        EXPECT_EQ(m["start_time_utc"], "2018-01-24T10:51:28Z");
        // The Origin Time in Japan's time, and the hypocentre.
        EXPECT_EQ(m["earthquake"], json::parse(R"({"origin_time_utc": "2018-01-24T10:51:00Z",
            "latitude": 41.0, "longitude": 142.5, "depth_km": 30, "magnitude": 6.2})"));
        EXPECT_EQ(m["files"][0]["format"], "K-NET");
        const json& north = m["channels"][0];
        EXPECT_EQ(north["file"], r.north);
        // The file names no SEED codes but the station's: the channel's are its band, an
        // accelerometer and its direction.
        EXPECT_EQ(north["location"], "");
        EXPECT_EQ(north["channel_code"], "HNN");
        EXPECT_EQ(north["units"], counts ? "counts" : "cm/s2");
        // The factor and its units are the same under --counts, so that whoever has a table of
        // counts can still turn it into cm/s2.
        EXPECT_EQ(north["scale_factor"],
                  json::parse(R"({"numerator": 3920, "denominator": 6182761, "units": "cm/s2"})"));
        // The file's Max. Acc. is in gal, and beside it the mean that the data keep.
        EXPECT_EQ(north["peak"]["value"], counts ? json(nullptr) : json(4.954));
        const written_counts w = counts_as_written(test_data("knet/" + r.north));
        const double mean = north["mean"].get<double>();
        // is_nearest compares magnitudes, and the mean is passed to it without fabs, so the sum
        // must not be negative.
        EXPECT_FALSE(w.sum_negative);
        const std::size_t n = w.counts.size();
        // The mean is checked as one exact ratio: sum / n in counts, sum × numerator / (n ×
        // denominator) in cm/s2. n is widened first, as 10200 × 6182761 is 63064162200, more than
        // 32 bits hold.
        EXPECT_TRUE(counts ? is_nearest(w.sum_magnitude, n, mean)
                           : is_nearest(w.sum_magnitude * w.numerator,
                                        wide_unsigned{n} * w.denominator, mean))
            << mean;
        // The vertical file is last here although it was given first on the command line.
        EXPECT_EQ(m["channels"][2]["file"], r.vertical);
    }
}

TEST(KnetRecord, BoreholeAndSurfaceAndTwoStationsAreSeparateRecords) {
    const std::string surface = test_data("kiknet/AICH040010061330.NS2");
    // Each case changes one header line of a surface file, so the reason in brackets must name
    // just that difference. Both are written under the same name, b.NS1, so the name cannot be
    // what tells them apart.
    const struct {
        const char* shows;
        std::string changed;
        std::string why;
    } cases[] = {
        {"the borehole's file beside the surface's", with_line(surface, 13, "Dir.              1"),
         "site \"borehole\", not \"surface\""},
        {"another station", with_line(surface, 6, "Station Code      AICH05"),
         "station \"AICH05\", not \"AICH04\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        folder dir;
        dir.write("a.EW2", test_data("kiknet/AICH040010061330.EW2"));
        dir.write("b.NS1", c.changed);
        const outcome run = run_smconvert(dir, {"-o", "t.csv", "a.EW2", "b.NS1"});
        EXPECT_EQ(run.err, "smconvert: b.NS1: the file is of another record than a.EW2 (" + c.why +
                               "); convert the files into separate tables, or give --force to "
                               "put them into one\n");
        EXPECT_EQ(run.status, 1);
        // The same pair again by its keys, which must differ where the conversion refuses to join
        // the files.
        const outcome keys = run_smconvert(dir, {"--record-key", "a.EW2", "b.NS1"});
        const std::vector<std::string> lines = lines_of(keys.out);
        ASSERT_EQ(lines.size(), 2u);
        // The key begins with a dot because the network before it is empty.
        EXPECT_EQ(lines[0], "a.EW2\t1\t.AICH04 surface 2000-10-06T04:31:09Z");
        // Compared from the first tab on, since the file names in front differ in any case.
        EXPECT_NE(lines[1].substr(lines[1].find('\t')), lines[0].substr(lines[0].find('\t')));
    }
}

// Japan's time less 9 h and the logger's 15 s, across a day, a year and a leap day.
TEST(KnetStart, RecordTimeInUtc) {
    // First case: 00:00:10 on 1 January less 9 h is 15:00:10 on 31 December, less 15 s is
    // 14:59:55. The second steps back from 1 March to 29 February in a leap year, and the third
    // lands exactly on midnight. The origin times lose 9 h alone.
    const struct {
        std::string record_time, origin_time, start_utc, origin_utc;
    } cases[] = {
        {"2018/01/01 00:00:10", "2018/01/01 08:59:59", "2017-12-31T14:59:55Z",
         "2017-12-31T23:59:59Z"},
        {"2016/03/01 00:00:05", "2016/03/01 09:00:00", "2016-02-29T14:59:50Z",
         "2016-03-01T00:00:00Z"},
        {"2018/01/24 09:00:15", "2018/01/24 09:00:00", "2018-01-24T00:00:00Z",
         "2018-01-24T00:00:00Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record_time);
        const std::string text =
            with_line(with_line(small_knet(), 10, "Record Time       " + c.record_time), 1,
                      "Origin Time       " + c.origin_time);
        const record r = read_knet(text);
        // The local time is kept as the file writes it, beside the one in UTC.
        EXPECT_EQ(r.start_time, c.record_time);
        EXPECT_EQ(smconvert::iso8601(*r.start_utc), c.start_utc);
        EXPECT_EQ(smconvert::iso8601(*r.quake.origin_utc), c.origin_utc);
    }
}

TEST(KnetCounts, ACountThatTheDurationImpliesOtherwiseIsWarnedOf) {
    const std::string real = test_data("knet/AOM0011801241951.NS");
    // In the second case 1282 lines less 17 of header are 1265 full lines of 8, so 10120 counts; a
    // cut at a line's end leaves well-formed text, and the duration is what reveals it. In the
    // third, 0.115 s at 100 Hz is 11.5, which no number of counts can match.
    const struct {
        const char* shows;
        std::string text;
        std::size_t rows;
        std::string warning;
    } cases[] = {
        {"a Duration Time(s) of another count", with_line(real, 12, "Duration Time(s)  103"), 10200,
         "Duration Time(s) 103 at 100Hz gives 10300 values, but the data hold 10200; all 10200 are "
         "converted"},
        {"a file cut at a line's end", first_lines(real, 1282), 10120,
         "Duration Time(s) 102 at 100Hz gives 10200 values, but the data hold 10120; all 10120 are "
         "converted"},
        {"a duration that gives no whole count",
         with_line(small_knet(), 12, "Duration Time(s)  0.115"), 11,
         "Duration Time(s) 0.115 at 100Hz gives 11.5 values, but the data hold 11; all 11 are "
         "converted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        folder dir;
        dir.write("A.NS", c.text);
        const outcome run = run_smconvert(dir, {"A.NS"});
        EXPECT_EQ(run.err, "smconvert: A.NS: line 12: warning: " + c.warning + "\n");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(lines_of(dir.read("A.NS.csv")).size(), c.rows + 1);
    }
    // The unchanged small file as the counterpart: 0.11 s gives 11 counts and no warning.
    EXPECT_TRUE(read_knet(small_knet()).warnings.empty());
}

TEST(KnetRefusals, EachWithItsLine) {
    // The cases start from this valid text and damage it in one place, so the expected line is
    // where that damage shows. Lines count from 1: the header is 1 to 17, the counts are 18 and
    // 19.
    const std::string text = small_knet();
    expect_refusals(
        read_knet,
        {
            {"a file cut inside its data", text.substr(0, text.size() - 1), 19,
             "the file ends inside its data, without a line end; " + CUT},
            {"the Scale Factor line missing", without_lines(text, 14, 14), 14,
             "\"Max. Acc. (gal)   4.954\" where the header's Scale Factor line should be; " +
                 DAMAGED},
            {"the Duration Time(s) line missing", without_lines(text, 12, 12), 12,
             "\"Dir.              N-S\" where the header's Duration Time(s) line should be; " +
                 DAMAGED},
            {"a file that ends in its header", first_lines(text, 10), 11,
             "the file ends before its Sampling Freq(Hz) line; take a complete copy of the "
             "record"},
            {"a scale factor of zero", with_line(text, 14, "Scale Factor      0(gal)/6182761"), 14,
             "the Scale Factor \"0(gal)/6182761\" is zero or divides by zero; " + DAMAGED},
            {"a scale factor that divides by zero",
             with_line(text, 14, "Scale Factor      3920(gal)/0"), 14,
             "the Scale Factor \"3920(gal)/0\" is zero or divides by zero; " + DAMAGED},
            {"a scale factor without its units",
             with_line(text, 14, "Scale Factor      3920/6182761"), 14,
             "the Scale Factor \"3920/6182761\" is not a factor such as \"3920(gal)/6182761\"; " +
                 DAMAGED},
            {"a scale factor beyond 32 bits",
             with_line(text, 14, "Scale Factor      3920(gal)/4294967296"), 14,
             "the Scale Factor \"3920(gal)/4294967296\" is not a factor such as "
             "\"3920(gal)/6182761\"; " +
                 DAMAGED},
            {"an unknown Dir.", with_line(text, 13, "Dir.              N-E"), 13,
             "the Dir. \"N-E\" is not a direction of K-NET (N-S, E-W or U-D); " + DAMAGED},
            {"a rate without an exact interval", with_line(text, 11, "Sampling Freq(Hz) 3Hz"), 11,
             "a rate of 3 points per second gives no exact decimal interval; smconvert writes "
             "exact times only, and needs a rate such as 100, 200 or 250"},
            {"a rate of zero", with_line(text, 11, "Sampling Freq(Hz) 0Hz"), 11,
             "the Sampling Freq(Hz) \"0Hz\" is not a rate such as \"100Hz\"; " + DAMAGED},
            {"a rate without Hz", with_line(text, 11, "Sampling Freq(Hz) 100"), 11,
             "the Sampling Freq(Hz) \"100\" is not a rate such as \"100Hz\"; " + DAMAGED},
            {"a Record Time that is no date",
             with_line(text, 10, "Record Time       2018/13/24 19:51:43"), 10,
             "the Record Time \"2018/13/24 19:51:43\" is not a date and time such as "
             "\"2018/01/24 19:51:43\"; " +
                 DAMAGED},
            {"a coordinate that is no number", with_line(text, 7, "Station Lat.      41.5x"), 7,
             "the Station Lat. \"41.5x\" is not a number; " + DAMAGED},
            {"a negative duration", with_line(text, 12, "Duration Time(s)  -1"), 12,
             "the Duration Time(s) \"-1\" is not a number of seconds; " + DAMAGED},
            {"a count that is no number", with_field(text, 18, 3, "131x6"), 18,
             "\"131x6\" is not a count of the recorder; " + DAMAGED},
            {"a count beyond 32 bits", with_line(text, 19, "4294967296"), 19,
             "\"4294967296\" is not a count of the recorder; " + DAMAGED},
            {"a count one beyond the largest", with_line(text, 19, "  2147483648"), 19,
             "\"2147483648\" is not a count of the recorder; " + DAMAGED},
            {"a sign alone", with_line(text, 19, "   -"), 19,
             "\"-\" is not a count of the recorder; " + DAMAGED},
            {"two signs", with_line(text, 19, "   +-13186"), 19,
             "\"+-13186\" is not a count of the recorder; " + DAMAGED},
            {"nine counts on a line", with_line(text, 18, std::string(lines_of(text)[17]) + " 1"),
             18, "more than eight counts on the line; " + DAMAGED},
            {"counts after a short line", with_line(text, 18, "   13186    13190"), 19,
             "counts after line 18, which holds fewer than eight; " + DAMAGED},
            {"counts after a blank line", with_line(text, 18, ""), 19,
             "counts after line 18, which holds fewer than eight; " + DAMAGED},
            {"no counts", first_lines(text, 17), 18, "no counts after the 17 header lines; " + CUT},
        });
    // The K-NET text serves here as well, since the two networks share the header and differ in
    // Dir.; 7 is the first number past the range.
    expect_refusals(read_kiknet,
                    {{"an unknown Dir. of KiK-net", with_line(text, 13, "Dir.              7"), 13,
                      "the Dir. \"7\" is not a direction of KiK-net (1 to 6); " + DAMAGED}});
}

// The Dir. tells the two networks apart; a file of the same keys written "Key: value" is of
// neither, and is refused with the names of the formats the program reads.
TEST(KnetDetection, TheDirTellsTheNetworkAndALookalikeIsNoneOfThem) {
    // Joins the names of all formats that claim the text, so that two claimants show as two names
    // and none as an empty string.
    const auto claimant = [](const std::string& text) -> std::string {
        std::string names;
        for (const smconvert::format* f : smconvert::formats())
            if (f->claims(smconvert::head_of(text))) names += std::string(f->name) + ";";
        return names;
    };
    const std::string text = small_knet();
    EXPECT_EQ(claimant(text), "K-NET;");
    EXPECT_EQ(claimant(with_line(text, 13, "Dir.              4")), "KiK-net;");
    // Detection is wider than reading: 9 is no valid direction, yet the file is claimed, and so is
    // one without its Dir. line below. Such a file can then be refused by its reader, with the
    // line at fault, and not as an unknown format.
    EXPECT_EQ(claimant(with_line(text, 13, "Dir.              9")), "KiK-net;");
    EXPECT_EQ(claimant(without_lines(text, 13, 13)), "K-NET;");
    std::string lookalike;
    // Values start at index 18, so the key is what stands before it without its padding: "Duration
    // Time(s)  0.11" becomes "Duration Time(s): 0.11". A header line shorter than 18 characters
    // would make substr throw.
    for (const std::string& line : lines_of(first_lines(text, 17)))
        lookalike += line.substr(0, line.find_last_not_of(' ', 17) + 1) + ": " +
                     trimmed(line.substr(18)) + "\n";
    // Makes sure that the rewriting worked; a garbled text would be claimed by no format either,
    // and the next check would prove nothing.
    ASSERT_TRUE(lookalike.starts_with("Origin Time: 2018/01/24 19:51:00\n")) << lookalike;
    EXPECT_EQ(claimant(lookalike + "1 2 3\n"), "");
    folder dir;
    dir.write("A.NS", lookalike);
    EXPECT_EQ(run_smconvert(dir, {"A.NS"}).err, "smconvert: A.NS: " + none_of_the_formats + "\n");
}

TEST(KnetOptions, CountsTakeNoUnitsAndOnlyFilesOfCounts) {
    folder dir;
    dir.write("A.NS", small_knet());
    const outcome units = run_smconvert(dir, {"--counts", "--units", "g", "A.NS"});
    EXPECT_EQ(units.err, "smconvert: --counts writes the counts themselves, in no --units; give "
                         "one of them\nUsage: smconvert [OPTIONS] FILE [FILE...]\nTry 'smconvert "
                         "--help'.\n");
    // Options that contradict each other are an error of usage, status 2; a file that does not
    // suit the options gives status 1 below.
    EXPECT_EQ(units.status, 2);
    dir.write("B.V2", v2_file({v2_channel{}}));
    // A.NS alone would do, but one file without counts refuses the whole table.
    const outcome other = run_smconvert(dir, {"--counts", "-o", "t.csv", "A.NS", "B.V2"});
    EXPECT_EQ(other.err, "smconvert: B.V2: the file holds no counts (its acceleration is in "
                         "cm/s2); leave out --counts\n");
    EXPECT_EQ(other.status, 1);
    // Just the two inputs are left, so neither refused run has written a table or metadata.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"A.NS", "B.V2"}));
    ASSERT_EQ(run_smconvert(dir, {"--counts", "A.NS"}).status, 0);
    // The whole table as text: 11 rows from 0.00 to 0.10 with two decimals throughout, the
    // negative count last, and a line end after it.
    EXPECT_EQ(dir.read("A.NS.csv"), "time_s,chan1_0deg_accel_counts\n0.00,13186\n0.01,13190\n"
                                    "0.02,13196\n0.03,13187\n0.04,13185\n0.05,13194\n0.06,13191\n"
                                    "0.07,13185\n0.08,13190\n0.09,13194\n0.10,-13187\n");
}

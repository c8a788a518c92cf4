// The ESM reader, on the real files and on small made-up ones: every value against its line's
// own text, the three files of a record in one table north, east, up at exact times, the SEED
// codes, the start in UTC and the filter band in the metadata, the warning of a count that the
// data do not hold, and every refusal with its line.
#include "../../smconvert/formats.h"
#include "../../smconvert/scan/time.h"
#include "reading.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace smconvert_test;
using nlohmann::json;
using smconvert::record;

// Refusals end in advice by their cause: this one where a header line is missing or a line does
// not read as it must, CUT where the text stops before or inside its values. Refusals of a data
// type or of units carry neither, because such a file may be whole; they say what to convert
// instead.
const std::string DAMAGED = "the file is damaged: fetch it again from its archive";
const std::string CUT = "the file is cut: fetch it again from its archive";

const std::string east = "HI.ARS1..HNE.D.20190728.160908.C.ACC.ASC";
const std::string north = "HI.ARS1..HNN.D.20190728.160908.C.ACC.ASC";
const std::string up = "HI.ARS1..HNZ.D.20190728.160908.C.ACC.ASC";
constexpr std::size_t header_lines = 64;

// The reader gets the text alone and no file name, so the codes and the orientation that the tests
// expect must come from the header.
record read_esm(std::string_view text) {
    return smconvert::esm.read(text, {});
}

// The values as the file writes them, one a line after the header, each line's text converted by
// the C library.
std::vector<double> esm_values(const std::string& text) {
    const std::vector<std::string> lines = lines_of(text);
    std::vector<double> values;
    for (std::size_t i = header_lines; i < lines.size(); ++i) {
        char* end = nullptr;
        values.push_back(std::strtod(lines[i].c_str(), &end));
        // strtod stops at the first character it cannot use, so anything left on the line after
        // the number, such as a second value or a stray letter, fails here instead of quietly
        // giving a wrong expected value.
        EXPECT_EQ(*end, '\0') << lines[i];
    }
    return values;
}

// The real header with NDATA 3, and three values.
std::string small_esm() {
    return with_line(first_lines(test_data("esm/" + east), header_lines), 30, "NDATA: 3") +
           "0.000000\n-0.000001\n12.5e-3\n";
}

} // namespace

TEST(EsmRecord, EveryValueOfTheRealFilesAsItsLineWritesIt) {
    for (const std::string& name : {east, north, up}) {
        SCOPED_TRACE(name);
        const std::string text = test_data("esm/" + name);
        const record r = read_esm(text);
        // These two sizes are asserted, not just expected, because the lines below index the
        // channel and its series.
        ASSERT_EQ(r.channels.size(), 1u);
        ASSERT_EQ(r.channels[0].data.size(), 1u);
        expect_values_as_written(r.channels[0].data[0].values, esm_values(text));
        // The expected values are taken from the same text as the record's, so their number is
        // also held against a constant.
        EXPECT_EQ(r.channels[0].data[0].values.size(), 19128u);
        EXPECT_TRUE(r.warnings.empty());
    }
}

TEST(EsmRecord, ThreeFilesMakeOneTableNorthEastUpAtExactTimes) {
    folder dir;
    for (const std::string& name : {east, north, up})
        dir.write(name, test_data("esm/" + name));
    // The order on the command line, east, up, north, differs from the order wanted in the table,
    // so the test fails if the columns merely follow the arguments.
    const outcome run = run_smconvert(dir, {"-o", "table.csv", east, up, north});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::vector<std::string>> rows = table_in(dir, "table.csv");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"time_s", "chan1_0deg_accel_cm_s2",
                                        "chan2_90deg_accel_cm_s2", "chan3_up_accel_cm_s2"}));
    // Column 0 is the time, so the channels start at 1. Each column is compared with the file of
    // its own direction, which would show values that were placed under another channel's heading.
    expect_column(rows, 1, esm_values(test_data("esm/" + north)));
    expect_column(rows, 2, esm_values(test_data("esm/" + east)));
    expect_column(rows, 3, esm_values(test_data("esm/" + up)));
}

TEST(EsmRecord, HeaderOfTheRealFile) {
    const record r = read_esm(test_data("esm/" + east));
    EXPECT_EQ(r.format, "ESM");
    EXPECT_EQ(r.network, "HI");
    EXPECT_EQ(r.station_code, "ARS1");
    EXPECT_EQ(r.station_name, "Town Hall,Argos,Argolis,Peloponnese");
    // Coordinates and the other decimals are compared for equality, without a tolerance: the
    // literal and the header's text are the same decimal number, and the reader must give the same
    // double for it.
    EXPECT_EQ(r.latitude, 37.6349);
    EXPECT_EQ(r.longitude, 22.7293);
    EXPECT_EQ(r.elevation_m, 34);
    // The start is kept twice: as the header's own text, and below as a time in UTC whose fraction
    // keeps its three digits, .870 and not .87.
    EXPECT_EQ(r.start_time, "20190728_160919.870");
    ASSERT_TRUE(r.start_utc);
    EXPECT_EQ(smconvert::iso8601(*r.start_utc), "2019-07-28T16:09:19.870Z");
    EXPECT_EQ(r.event, "EMSC-20190728_0000106");
    ASSERT_TRUE(r.quake.origin_utc);
    EXPECT_EQ(smconvert::iso8601(*r.quake.origin_utc), "2019-07-28T16:09:08Z");
    EXPECT_EQ(r.quake.latitude, 38.1);
    EXPECT_EQ(r.quake.longitude, 23.54);
    EXPECT_EQ(r.quake.depth_km, 9.0);
    EXPECT_EQ(r.quake.magnitude, 4.6); // MAGNITUDE_W states none
    const smconvert::channel& ch = r.channels.at(0);
    EXPECT_EQ(ch.label, "HNE");
    EXPECT_EQ(ch.channel_code, "HNE");
    EXPECT_EQ(ch.location, "");
    EXPECT_EQ(ch.orientation, "90deg");
    EXPECT_EQ(ch.azimuth_deg, 90);
    EXPECT_EQ(ch.filter_low_hz, 0.1);
    EXPECT_EQ(ch.filter_high_hz, 30.0);
    const smconvert::series& s = ch.data.at(0);
    EXPECT_EQ(s.what, smconvert::quantity::acceleration);
    EXPECT_EQ(s.units, "cm/s2");
    // The interval is a whole number of decimal units, so that no rounding adds up over the rows:
    // 5000 with 6 decimals is 5000 / 10^6 = 0.005 s. The reader does not shorten it to 5 with 3
    // decimals.
    EXPECT_EQ(s.step.units, 5000u);
    EXPECT_EQ(s.step.decimals, 6);
    EXPECT_EQ(s.peak_value, 0.300022);
    EXPECT_EQ(s.peak_time_s, 20.67);
    EXPECT_FALSE(s.scale);
    EXPECT_FALSE(s.mean);
    EXPECT_TRUE(read_esm(test_data("esm/" + up)).channels.at(0).vertical);
}

TEST(EsmMetadata, TheSeedCodesCoordinatesStartAndFilterBand) {
    folder dir;
    for (const std::string& name : {east, north, up})
        dir.write(name, test_data("esm/" + name));
    // The files come in yet another order, with north last, and north must still be the first
    // channel in the metadata.
    ASSERT_EQ(run_smconvert(dir, {"-o", "table.csv", up, east, north}).status, 0);
    const json m = json::parse(dir.read("table.json"));
    // Whole objects are compared, so a key that is added, dropped or renamed fails the test as a
    // wrong value does. Numbers compare by value, so 30 here also matches a written 30.0.
    EXPECT_EQ(m["station"], json::parse(R"({"number": null,
        "name": "Town Hall,Argos,Argolis,Peloponnese", "latitude": 37.6349, "longitude": 22.7293,
        "elevation_m": 34, "code": "ARS1", "network": "HI"})"));
    EXPECT_EQ(m["event"], "EMSC-20190728_0000106");
    EXPECT_EQ(m["start_time"], "20190728_160919.870");
    EXPECT_EQ(m["start_time_utc"], "2019-07-28T16:09:19.870Z");
    EXPECT_EQ(m["earthquake"], json::parse(R"({"origin_time_utc": "2019-07-28T16:09:08Z",
        "latitude": 38.1, "longitude": 23.54, "depth_km": 9.0, "magnitude": 4.6})"));
    EXPECT_EQ(m["interval_s"], 0.005);
    EXPECT_EQ(m["rows"], 19128);
    ASSERT_EQ(m["channels"].size(), 3u);
    // The peak is north's own, 0.359017 and not east's 0.300022, which shows that each channel
    // keeps the header of its file after the join. The start stands once for the whole record,
    // above, and is null in the channel.
    EXPECT_EQ(m["channels"][0], json::parse(R"({
        "column": "chan1_0deg_accel_cm_s2", "file": "HI.ARS1..HNN.D.20190728.160908.C.ACC.ASC",
        "label": "HNN", "number": null, "location": "", "channel_code": "HNN",
        "orientation": "0deg", "azimuth_deg": 0, "quantity": "acceleration", "units": "cm/s2",
        "conversion": null, "interval_s": 0.005, "points": 19128, "peak": {"value": 0.359017, "time_s": 22.655},
        "mean": null, "scale_factor": null, "filter_band_hz": [0.1, 30], "start_time_utc": null,
        "instrument": {"period_s": null, "damping": null, "sensitivity": null,
                       "sensitivity_units": null}})"));
    EXPECT_EQ(m["channels"][1]["channel_code"], "HNE");
    EXPECT_EQ(m["channels"][2]["channel_code"], "HNZ");
    EXPECT_EQ(m["channels"][2]["orientation"], "up");
}

// The velocity of a channel, in its own file, joins the channel's acceleration.
TEST(EsmRecord, AVelocityFileBesideItsAcceleration) {
    folder dir;
    dir.write("A.ACC.ASC", small_esm());
    // Both lines have to change together: a velocity that still has cm/s^2 as its units is
    // refused. Since the lines are replaced and not added, the order of the two calls does not
    // matter.
    dir.write("A.VEL.ASC",
              with_line(with_line(small_esm(), 50, "DATA_TYPE: VELOCITY"), 33, "UNITS: cm/s"));
    const outcome run = run_smconvert(dir, {"--velocity", "-o", "t.csv", "A.ACC.ASC", "A.VEL.ASC"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Both columns are chan1, since the two files name the same channel. The times have three
    // decimals although the reader holds the interval as 5000 with 6, and -0.000001 is written out
    // without an exponent.
    EXPECT_EQ(dir.read("t.csv"), "time_s,chan1_90deg_accel_cm_s2,chan1_90deg_veloc_cm_s\n"
                                 "0.000,0,0\n"
                                 "0.005,-0.000001,-0.000001\n"
                                 "0.010,0.0125,0.0125\n");
    const json m = json::parse(dir.read("t.json"));
    // The velocity's header is copied from an acceleration file, whose peak is no peak of the
    // velocity. The result is null, and not 0.0125, the largest value in the data: no peak is
    // computed in its place.
    EXPECT_EQ(m["channels"][1]["peak"], json::parse(R"({"value": null, "time_s": null})"));
}

TEST(EsmCounts, AnNdataThatTheDataDoNotHoldIsWarnedOf) {
    const std::string real = test_data("esm/" + east);
    // A file cut exactly at a line's end still consists of whole lines, so only NDATA can tell
    // that values are gone; it is converted with a warning. A cut inside a line is refused.
    const struct {
        const char* shows;
        std::string text;
        std::size_t rows;
        std::string warning;
    } cases[] = {
        {"an NDATA of one more", with_line(real, 30, "NDATA: 19129"), 19128,
         "NDATA states 19129 values, but the data hold 19128; all 19128 are converted"},
        {"a file cut at a line's end", first_lines(real, header_lines + 19000), 19000,
         "NDATA states 19128 values, but the data hold 19000; all 19000 are converted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        folder dir;
        dir.write("A.ASC", c.text);
        const outcome run = run_smconvert(dir, {"A.ASC"});
        EXPECT_EQ(run.err, "smconvert: A.ASC: line 30: warning: " + c.warning + "\n");
        EXPECT_EQ(run.status, 0);
        // The table has one line more than it has rows, for its heading.
        EXPECT_EQ(lines_of(dir.read("A.ASC.csv")).size(), c.rows + 1);
    }
    EXPECT_TRUE(read_esm(small_esm()).warnings.empty());
}

TEST(EsmRefusals, EachWithItsLine) {
    const std::string text = small_esm();
    expect_refusals(
        read_esm,
        {
            {"a file cut inside its data", text.substr(0, text.size() - 1), 67,
             "the file ends inside its data, without a line end; " + CUT},
            {"the NDATA line missing", without_lines(text, 30, 30), 63,
             "the header ends without its NDATA line; " + DAMAGED},
            {"the STREAM line missing", without_lines(text, 32, 32), 63,
             "the header ends without its STREAM line; " + DAMAGED},
            {"an NDATA that is no count", with_line(text, 30, "NDATA: 3.5"), 30,
             "the NDATA \"3.5\" is not a count of values; " + DAMAGED},
            {"an interval of zero", with_line(text, 29, "SAMPLING_INTERVAL_S: 0.000000"), 29,
             "the SAMPLING_INTERVAL_S \"0.000000\" is not an interval in seconds such as "
             "0.005000; " +
                 DAMAGED},
            {"spectra", with_line(text, 50, "DATA_TYPE: ACCELERATION RESPONSE SPECTRUM"), 50,
             "the DATA_TYPE \"ACCELERATION RESPONSE SPECTRUM\" is no time series that smconvert "
             "reads; convert a file of ACCELERATION, VELOCITY or DISPLACEMENT"},
            {"units it does not know", with_line(text, 33, "UNITS: m/s^2"), 33,
             "the UNITS \"m/s^2\" are not units that smconvert reads for acceleration; convert a "
             "file in cm/s^2, cm/s or cm"},
            {"units of another quantity", with_line(text, 50, "DATA_TYPE: VELOCITY"), 33,
             "the UNITS \"cm/s^2\" are not units that smconvert reads for velocity; convert a "
             "file in cm/s^2, cm/s or cm"},
            {"a start that is no time",
             with_line(text, 27, "DATE_TIME_FIRST_SAMPLE_YYYYMMDD_HHMMSS: 20190728_250919.870"), 27,
             "the DATE_TIME_FIRST_SAMPLE_YYYYMMDD_HHMMSS \"20190728_250919.870\" is not a time "
             "such as 20190728_160919.870; " +
                 DAMAGED},
            {"an event time that is no time", with_line(text, 4, "EVENT_TIME_HHMMSS: 16:09"), 4,
             "the EVENT_TIME_HHMMSS \"16:09\" is not a time of the event's date such as 160908; " +
                 DAMAGED},
            {"a coordinate that is no number",
             with_line(text, 17, "STATION_LATITUDE_DEGREE: north"), 17,
             "the STATION_LATITUDE_DEGREE \"north\" is not a number; " + DAMAGED},
            {"a header that ends early", with_line(text, 40, "0.300022"), 39,
             "the header ends without its DATA_TYPE line; " + DAMAGED},
            {"a line that is neither", with_line(text, 40, "PGA 0.300022"), 40,
             "\"PGA 0.300022\" is neither a header line (KEY: value) nor a value; " + DAMAGED},
            {"a value that is no number", with_line(text, 66, "-0.00x"), 66,
             "\"-0.00x\" is not a value; " + DAMAGED},
            {"two values on a line", with_line(text, 66, "-0.000001 1"), 66,
             "\"-0.000001 1\" is not a value; " + DAMAGED},
            {"values after a blank line", with_line(text, 66, ""), 67,
             "values after the blank line 66; " + DAMAGED},
            {"no values", first_lines(text, header_lines), 65,
             "no values after the header; " + CUT},
        });
}

TEST(EsmTime, CompactDateAndTime) {
    // The accepted forms may have spaces around them and a fraction, whose digits are kept as
    // written. The day is checked against the calendar: 29 February passes in 2016 and fails in
    // 2019. Hour 24, a missing underscore or missing seconds, a point without digits and a
    // fraction of ten digits all give no time.
    const struct {
        std::string text;
        std::optional<std::string> utc;
    } cases[] = {
        {"20190728_160919.870", "2019-07-28T16:09:19.870Z"},
        {"20190728_160919", "2019-07-28T16:09:19Z"},
        {" 20160229_235959.5 ", "2016-02-29T23:59:59.5Z"},
        {"20190229_000000", std::nullopt},
        {"20190728_240000", std::nullopt},
        {"20190728160919", std::nullopt},
        {"2019728_160919", std::nullopt},
        {"20190728_1609", std::nullopt},
        {"20190728_160919.", std::nullopt},
        {"20190728_160919.8x", std::nullopt},
        {"20190728_160919.1234567890", std::nullopt},
        {"2019/07/28_160919", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto t = smconvert::compact_date_time(c.text);
        // iso8601 is called only where there is a time; otherwise an empty optional is compared,
        // so one line checks both kinds of case.
        EXPECT_EQ(t ? std::optional(smconvert::iso8601(*t)) : std::nullopt, c.utc);
    }
}

// ESM's first two lines tell its files; a file that starts with the same key and goes on in
// another way is none of the formats.
TEST(EsmDetection, ALookalikeIsNoneOfTheFormats) {
    const auto claimed = [](const std::string& text) {
        return smconvert::format_of(smconvert::head_of(text));
    };
    // format_of gives the address of a format's own object, or null for none, so identity is what
    // is compared.
    EXPECT_EQ(claimed(small_esm()), &smconvert::esm);
    const std::string lookalike = "EVENT_NAME: GREECE\nSTATION: ARS1\n0.000000\n";
    EXPECT_EQ(claimed(lookalike), nullptr);
    // Here the second line is right and the first lacks its colon; in the lookalike it is the
    // other way round. Neither line is enough by itself.
    EXPECT_EQ(claimed("EVENT_NAME GREECE\nEVENT_ID: EMSC-20190728_0000106\n"), nullptr);
    folder dir;
    dir.write("A.ASC", lookalike);
    const outcome run = run_smconvert(dir, {"A.ASC"});
    // The message names no line, unlike the refusals of the reader, because the file is turned
    // away before any format's reader has taken it.
    EXPECT_EQ(run.err, "smconvert: A.ASC: " + none_of_the_formats + "\n");
    EXPECT_EQ(run.status, 1);
}

// The SMC reader, on the two real files (equally spaced values; time and value pairs) and on small
// copies of them: every value against its field's own text, the table as a user gets it, the
// header as the file states it, and every refusal with its line.
#include "../../smconvert/formats.h"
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

const std::string real_smc = "smc/0111b.smc";
const std::string real_pairs = "smc/891018_1.cra-1.0210a.smc";

// A plain function of one argument, which expect_refusals takes as the reader to run on each
// damaged copy.
record read_smc(std::string_view text) {
    return smconvert::read_record(text);
}

// Lines 12-17 hold the 48 integers, eight fields of ten columns to a line; lines 18-27 the 50
// reals, five of fifteen; 28-35 the comments; the data from line 36.
constexpr std::size_t vertical_angle_line = 13, vertical_angle_column = 40;
constexpr std::size_t azimuth_line = 13, azimuth_column = 50;
constexpr std::size_t comments_line = 13, comments_column = 70;
constexpr std::size_t numbers_line = 14, numbers_column = 0;
constexpr std::size_t rate_line = 18, rate_column = 15;
constexpr std::size_t epicentre_longitude_line = 18, epicentre_longitude_column = 45;
constexpr std::size_t longitude_line = 20, longitude_column = 15;

// The real file's 35 header lines counting 16 numbers, and its first 16 values.
std::string small_smc() {
    const std::string text = test_data(real_smc);
    // Two data lines of eight values after the 35 header lines make 16. The count has to change
    // along with the cut, or the copy would be refused as too short for it; the new text keeps the
    // field's ten columns, so the fields after it do not shift.
    return with_field(first_lines(text, 37), numbers_line, numbers_column, "        16");
}

// The real pairs file's header counting 8 numbers (four pairs), and its first four pairs.
std::string small_pairs() {
    const std::string text = test_data(real_pairs);
    // One data line is kept, 35 + 1 = 36. The count is of numbers and not of pairs, so four pairs
    // are 8.
    return with_field(first_lines(text, 36), numbers_line, numbers_column, "         8");
}

constexpr const char* DAMAGED = "the file is damaged: fetch it again from its archive";

} // namespace

TEST(SmcRecord, EveryValueOfTheRealFilesAsTheirFieldsWriteThem) {
    const std::string values_text = test_data(real_smc);
    const record values = read_smc(values_text);
    ASSERT_EQ(values.channels.size(), 1U);
    ASSERT_EQ(values.channels[0].data.size(), 1U);
    expect_values_as_written(values.channels[0].data[0].values,
                             written_values(values_text, 36, 6002, 8, 10));

    // Integer 17 counts 66898 numbers, time and value in turn.
    const std::string pairs_text = test_data(real_pairs);
    const std::vector<double> numbers = written_values(pairs_text, 36, 66898, 8, 10);
    std::vector<double> times, written;
    // Even positions are times and odd ones values. The loop reads i + 1 without a check, which
    // holds because 66898 is even.
    for (std::size_t i = 0; i < numbers.size(); i += 2) {
        times.push_back(numbers[i]);
        written.push_back(numbers[i + 1]);
    }
    const record pairs = read_smc(pairs_text);
    ASSERT_EQ(pairs.channels.size(), 1U);
    const series& s = pairs.channels[0].data.at(0);
    expect_values_as_written(s.values, written);
    expect_values_as_written(s.times, times);
    // Times that do not keep one step stay with the series, and its interval is then 0.
    expect_interval(s, 0, 0);
}

TEST(SmcRecord, TheTablesOfTheRealFiles) {
    folder dir;
    const std::string values_text = test_data(real_smc);
    dir.write("0111b.smc", values_text);
    const outcome values = run_smconvert(dir, {"0111b.smc"});
    ASSERT_EQ(values.status, 0) << values.err;
    EXPECT_EQ(values.err, "");
    const std::vector<std::vector<std::string>> rows = table_in(dir, "0111b.smc.csv");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"time_s", "chan1_up_accel_cm_s2"}));
    // 5 with 3 decimals is a step of 0.005 s, one sample at 200 a second.
    expect_column_at(rows, 1, written_values(values_text, 36, 6002, 8, 10), 5, 3);

    // Times of their own, each before its value; the line after the counted numbers is named.
    const std::string pairs_text = test_data(real_pairs);
    dir.write("pairs.smc", pairs_text);
    const outcome pairs = run_smconvert(dir, {"pairs.smc"});
    ASSERT_EQ(pairs.status, 0) << pairs.err;
    EXPECT_EQ(pairs.err, "smconvert: pairs.smc: line 8399: warning: a line after the 66898 "
                         "numbers that integer-header value 17 counts: not data, left out\n");
    const std::vector<std::vector<std::string>> cells = table_in(dir, "pairs.smc.csv");
    ASSERT_EQ(cells.size(), 33449U + 1);
    EXPECT_EQ(cells[0], (std::vector<std::string>{"chan1_time_s", "chan1_45deg_accel_cm_s2"}));
    const std::vector<double> numbers = written_values(pairs_text, 36, 66898, 8, 10);
    // Row 0 is the heading, so pair k stands in row k + 1, made from numbers 2k and 2k + 1.
    // ASSERT_EQ stops at the first wrong row, where one shift could otherwise report thousands.
    for (std::size_t k = 0; k + 1 < cells.size(); ++k)
        ASSERT_EQ(cells[k + 1],
                  (std::vector<std::string>{cell_of(numbers[2 * k]), cell_of(numbers[2 * k + 1])}))
            << "row " << k + 1;
    EXPECT_EQ(cells[1], (std::vector<std::string>{"0", "-0.64596"}));
    EXPECT_EQ(cells[2], (std::vector<std::string>{"0.0058032", "-2.9897"}));
}

TEST(SmcRecord, HeaderOfTheRealFiles) {
    const record r = read_smc(test_data(real_smc));
    EXPECT_EQ(r.format, "SMC");
    EXPECT_EQ(r.station_code, "SAF0B");                          // line 3
    EXPECT_EQ(r.station_name, "San Francisco, 1295 Shafter, F"); // line 6
    EXPECT_EQ(r.station_number, "");
    EXPECT_EQ(r.event, "1989  10  18    0004 Loma Prieta, CA"); // line 4
    EXPECT_EQ(r.latitude, 37.728);                              // reals 11 and 12
    EXPECT_EQ(r.longitude, -122.385);
    EXPECT_EQ(r.quake.latitude, 37.037); // reals 3 to 6; "Moment Mag=      7.1" on line 5
    EXPECT_EQ(r.quake.longitude, -121.883);
    EXPECT_EQ(r.quake.depth_km, 18.0);
    EXPECT_EQ(r.quake.magnitude, 7.1);
    EXPECT_FALSE(r.quake.origin_utc.has_value()); // stated to the minute only
    // The integers' 1989, day 291, 0 h 4 min are the earthquake's: no start.
    EXPECT_EQ(r.start_time, "");
    EXPECT_FALSE(r.start_utc.has_value());
    EXPECT_TRUE(r.warnings.empty());
    const channel& c = r.channels.at(0);
    EXPECT_EQ(c.label, "up"); // "component=   up"; integer 13 is 0
    EXPECT_EQ(c.orientation, "up");
    EXPECT_TRUE(c.vertical);
    const series& s = c.data.at(0);
    EXPECT_EQ(s.what, quantity::acceleration);
    EXPECT_EQ(s.units, "cm/s2");
    expect_interval(s, 5, 3); // real 2: 200 samples a second
    EXPECT_EQ(s.first_line, 14U);

    const record p = read_smc(test_data(real_pairs));
    EXPECT_EQ(p.station_code, "SOB0D");
    EXPECT_EQ(p.station_name, "San Francisco, 575 Market, 42n");
    EXPECT_EQ(p.latitude, 37.79);
    EXPECT_EQ(p.longitude, -122.4);
    const channel& h = p.channels.at(0);
    EXPECT_EQ(h.label, "45"); // integer 13 is 90, integer 14 45
    EXPECT_EQ(h.orientation, "45deg");
    EXPECT_EQ(h.azimuth_deg, 45.0);
    EXPECT_FALSE(h.vertical);
    ASSERT_EQ(p.warnings.size(), 1U);
    EXPECT_EQ(p.warnings[0].line, 8399U);
}

TEST(SmcRecord, PairsAtOneIntervalMakeTheOrdinaryTable) {
    const std::string regular = with_line(
        small_pairs(), 36,
        " 0.0000E+0-6.4596E-1 5.0000E-3-2.9897E+0 1.0000E-2 1.4908E-2 1.5000E-2-8.1732E+0");
    const record r = read_smc(regular);
    const series& s = r.channels.at(0).data.at(0);
    EXPECT_TRUE(s.times.empty());
    expect_interval(s, 5, 3);
    EXPECT_EQ(s.values, (std::vector<double>{-0.64596, -2.9897, 0.014908, -8.1732}));
    folder dir;
    dir.write("REC.smc", regular);
    ASSERT_EQ(run_smconvert(dir, {"REC.smc"}).status, 0);
    EXPECT_EQ(dir.read("REC.smc.csv"), "time_s,chan1_45deg_accel_cm_s2\n"
                                       "0.000,-0.64596\n"
                                       "0.005,-2.9897\n"
                                       "0.010,0.014908\n"
                                       "0.015,-8.1732\n");
}

// A negative number such as -6.4596E-1 fills all ten columns and touches the field before it, so
// fields have to be cut by column and not at blanks.
TEST(SmcRecord, RunTogetherFieldsAndCrLf) {
    const record r = read_smc(small_smc());
    EXPECT_EQ(
        r.channels.at(0).data.at(0).values,
        (std::vector<double>{-12.518, 1.5642, -8.8063, -6.9736, -4.1889, -3.8276, -4.0772, -5.0277,
                             -3.5951, -2.3104, -0.58588, 1.3291, 3.5932, 5.1498, 5.9236, 6.5785}));
    std::string crlf;
    // lines_of drops the line ends, so each line gets exactly one "\r\n"; the carriage return must
    // not disturb the last field of a data line.
    for (const std::string& line : lines_of(small_smc()))
        crlf += line + "\r\n";
    EXPECT_EQ(read_smc(crlf).channels.at(0).data.at(0).values, r.channels.at(0).data.at(0).values);
}

// Integer 13, the angle from the vertical, and 14, the horizontal's azimuth; where neither
// says, the words after "component=".
TEST(SmcRecord, Orientation) {
    // -32768 marks an integer as not stated. Stated integers go before the words: angle 90 with
    // azimuth 45 gives 45deg although the line says "up". An azimuth alone makes the component
    // horizontal, and 360 stays 360 and does not become 0. In the last case 90 rules out the
    // vertical but nothing gives a direction, so the result is "unknown" with no azimuth.
    const struct {
        const char* angle;
        const char* azimuth;
        const char* component;
        const char* orientation;
        std::optional<double> azimuth_deg;
        bool vertical;
    } cases[] = {
        {"         0", "    -32768", "   up", "up", std::nullopt, true},
        {"       180", "    -32768", "   up", "down", std::nullopt, true},
        {"        90", "        45", "   up", "45deg", 45.0, false},
        {"    -32768", "       360", "   up", "360deg", 360.0, false},
        {"    -32768", "    -32768", "   up", "up", std::nullopt, true},
        {"    -32768", "    -32768", "  270", "270deg", 270.0, false},
        {"        90", "    -32768", " roof", "unknown", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.angle) + c.azimuth + c.component);
        std::string text =
            with_field(small_smc(), vertical_angle_line, vertical_angle_column, c.angle);
        text = with_field(text, azimuth_line, azimuth_column, c.azimuth);
        text = with_line(text, 6,
                         std::string("station = San Francisco, 1295 Shafter, F component=") +
                             c.component);
        const channel ch = read_smc(text).channels.at(0);
        EXPECT_EQ(ch.orientation, c.orientation);
        EXPECT_EQ(ch.azimuth_deg, c.azimuth_deg);
        EXPECT_EQ(ch.vertical, c.vertical);
    }
}

// Some files write a west longitude as positive: across the globe from a western epicentre, and
// near it as west, it is taken as west, and a warning says so.
TEST(SmcRecord, APositiveLongitudeNearAWesternEpicentreIsWest) {
    // The station moves to +122.385 while the epicentre stays at -121.883: 115.732 degrees apart
    // the short way round, but only 0.502 with the sign turned.
    const std::string east =
        with_field(small_smc(), longitude_line, longitude_column, "  0.1223850E+03");
    const record r = read_smc(east);
    EXPECT_EQ(r.longitude, -122.385);
    ASSERT_EQ(r.warnings.size(), 1U);
    EXPECT_EQ(r.warnings[0].line, 20U);
    EXPECT_EQ(r.warnings[0].message,
              "the station's longitude, real-header value 12, is 122.385, across the globe from "
              "the epicentre's -121.883 (value 4), and near it as west: taken as -122.385");

    // Here the two are 0.502 degrees apart as written, so a station that is truly in the east
    // keeps its sign and draws no warning.
    const record both_east = read_smc(
        with_field(east, epicentre_longitude_line, epicentre_longitude_column, "  0.1218830E+03"));
    EXPECT_EQ(both_east.longitude, 122.385);
    EXPECT_TRUE(both_east.warnings.empty());
    // 1.7E+38 is no longitude, so there is no epicentre to judge the sign by, and the station's
    // value stays as written.
    const record no_epicentre = read_smc(
        with_field(east, epicentre_longitude_line, epicentre_longitude_column, "  0.1700000E+39"));
    EXPECT_EQ(no_epicentre.longitude, 122.385);
    EXPECT_TRUE(no_epicentre.warnings.empty());
}

// format_of answers with the address of the format that claims the text, or nullptr when none
// does, so the checks compare pointers.
TEST(SmcRecord, ClaimedByItsFirstLineAndItsIntegers) {
    EXPECT_EQ(smconvert::format_of(small_smc()), &smconvert::smc);
    // A velocity file is claimed too, which is what lets the reader refuse it by its kind in the
    // refusals below.
    EXPECT_EQ(smconvert::format_of(with_line(small_smc(), 1, "3 VELOCITY")), &smconvert::smc);
    EXPECT_EQ(smconvert::format_of(with_line(small_smc(), 1, "2 CORRECTED RECORD")), nullptr);
    EXPECT_EQ(smconvert::format_of(with_line(small_smc(), 12, "    -32768      1989       291")),
              nullptr);
    EXPECT_EQ(smconvert::format_of(first_lines(small_smc(), 11)), nullptr);
}

TEST(SmcRecord, Refusals) {
    const std::string small = small_smc();
    const std::string pairs = small_pairs();
    expect_refusals(
        read_smc,
        {
            {"a velocity file", with_line(small, 1, "3 VELOCITY"), 1,
             "an SMC file of velocity (\"3 VELOCITY\"), not an accelerogram; smconvert reads SMC "
             "accelerograms: convert the record's accelerogram file"},
            {"a displacement file", with_line(small, 1, "4 DISPLACEMENT"), 1,
             "an SMC file of displacement (\"4 DISPLACEMENT\"), not an accelerogram; smconvert "
             "reads SMC accelerograms: convert the record's accelerogram file"},
            {"an integer that is no number", with_field(small, 15, 20, "     1675x"), 15,
             std::string("integer-header value 27, \"1675x\", is not a whole number; ") + DAMAGED},
            {"a real that is no number", with_field(small, 19, 0, "  0.71000O0E+01"), 19,
             std::string("real-header value 6, \"0.71000O0E+01\", is not a number; ") + DAMAGED},
            {"a short integer line", with_line(small, 16, "    -32768         1"), 16,
             "the line ends before column 30, in its 48 integers; the file is cut or damaged: "
             "fetch it again from its archive"},
            {"a comment line without its \"|\"",
             with_line(small, 30, "R. Porcella, M. Salsman, and J. Switzer"), 30,
             std::string("comment line 3 of the 8 that integer-header value 16 counts holds \"R. "
                         "Porcella, M. Salsman, and J. Switzer\", which does not start with "
                         "\"|\"; ") +
                 DAMAGED},
            {"no count of comment lines",
             with_field(small, comments_line, comments_column, "    -32768"), 13,
             std::string("integer-header value 16, the number of comment lines, is not stated; ") +
                 DAMAGED},
            {"no count of numbers", with_field(small, numbers_line, numbers_column, "    -32768"),
             14,
             std::string("integer-header value 17, the number of data, is missing; ") + DAMAGED},
            {"a count beyond the file",
             with_field(small, numbers_line, numbers_column, "        99"), 14,
             "the rest of the file is too short for the 99 values that line 14 announces; "
             "correct the count or take a complete copy"},
            {"a rate with no exact interval",
             with_field(small, rate_line, rate_column, "  0.3000000E+01"), 18,
             "a rate of 3 samples per second (real-header value 2) gives no exact decimal "
             "interval; smconvert writes exact times only, and needs a rate such as 100, 200 or "
             "250"},
            {"a rate of a fraction", with_field(small, rate_line, rate_column, "  0.2005000E+03"),
             18,
             "a rate of 200.5 samples per second (real-header value 2) gives no exact decimal "
             "interval; smconvert writes exact times only, and needs a rate such as 100, 200 or "
             "250"},
            {"pairs of an odd count", with_field(pairs, numbers_line, numbers_column, "         7"),
             14,
             std::string("integer-header value 17 counts 7 numbers, but time and value pairs (the "
                         "rate is missing) come in twos; ") +
                 DAMAGED},
            {"a file cut in its header", first_lines(small, 20), 21,
             "the file ends before its 50 reals; take a complete copy of the record"},
        });
}

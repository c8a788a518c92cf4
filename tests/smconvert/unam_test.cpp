// The UNAM reader, on the real published file and on small copies of it: every value against its
// own text, the header's station, codes, position and start in UTC (the time of day on the
// event's date), a stated count the rows disagree with (17500 announced, 17502 held), and every
// refusal with its line.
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

// Path of the published record under tests/data. Its header is long, so the small copies below
// replace single lines of it by number.
const std::string real_unam = "unam/ACAC1709.191";
constexpr std::size_t header_lines = 109, rows = 35600;
// The header line with the number of points for each channel, which is also the line the count
// warnings name.
constexpr std::size_t count_line = 72;

// Calls the reader directly, with its second argument empty, and starts no program.
record read_unam(std::string_view text) {
    return smconvert::unam.read(text, {});
}

// The real file's header, stating `count` points a channel, and its first `held` rows.
std::string small_unam(const std::string& count, std::size_t held) {
    // The stated count and the rows held are set apart from each other, so a test can make them
    // agree ("3", 3) or not ("17500", 17502). The count is written three times, once for each
    // channel.
    return with_line(first_lines(test_data(real_unam), header_lines + held), count_line,
                     "NUM. TOTAL DE MUESTRAS, C1-C6          : /" + count + "/" + count + "/" +
                         count);
}

} // namespace

TEST(UnamRecord, EveryValueOfTheRealFileAsItsTextWritesIt) {
    const std::string text = test_data(real_unam);
    const record r = read_unam(text);
    // Three cells to a row, each ten columns wide, taken from the text without the reader under
    // test.
    const std::vector<std::string> fields =
        fixed_fields(text, header_lines + 1, header_lines + rows, 0, 10);
    ASSERT_EQ(r.channels.size(), 3U);
    // There is no time column to skip, so channel j is column j, unlike a layout that begins each
    // row with the time.
    for (std::size_t j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        expect_values_as_written(r.channels[j].data.at(0).values,
                                 values_of(column_of_rows(fields, 3, j)));
    }
    // The real header's count agrees with its 35600 rows; a difference would show here as a
    // warning.
    EXPECT_TRUE(r.warnings.empty());
}

TEST(UnamRecord, HeaderOfTheRealFile) {
    const record r = read_unam(test_data(real_unam));
    EXPECT_EQ(r.format, "UNAM");
    EXPECT_EQ(r.station_code, "ACAC");
    EXPECT_EQ(r.station_name, "ACAPULCO CENTRO CULTURAL");
    EXPECT_EQ(r.latitude, 16.84851);
    EXPECT_EQ(r.longitude, -99.85157);
    EXPECT_EQ(r.elevation_m, 13.0);
    // The assertion stops the test before an empty start is dereferenced. The recording begins 22
    // s before the origin time checked below.
    ASSERT_TRUE(r.start_utc);
    EXPECT_EQ(smconvert::iso8601(*r.start_utc), "2017-09-19T18:14:18Z");
    ASSERT_TRUE(r.quake.origin_utc);
    EXPECT_EQ(smconvert::iso8601(*r.quake.origin_utc), "2017-09-19T18:14:40Z");
    EXPECT_EQ(r.quake.latitude, 18.3353);
    EXPECT_EQ(r.quake.longitude, -98.6763);
    EXPECT_EQ(r.quake.depth_km, 38.5);
    EXPECT_EQ(r.quake.magnitude, 7.1);
    // Expected channels in the file's order, vertical first and without an azimuth. The peak keeps
    // its sign: the east channel's is negative.
    const struct {
        const char* label;
        const char* orientation;
        std::optional<double> azimuth;
        double peak;
    } channels[] = {{"V", "vertical", std::nullopt, 25.6114},
                    {"N00E", "0deg", 0.0, 58.7394},
                    {"N90E", "90deg", 90.0, -42.3377}};
    ASSERT_EQ(r.channels.size(), 3U);
    for (std::size_t j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(r.channels[j].label, channels[j].label);
        EXPECT_EQ(r.channels[j].orientation, channels[j].orientation);
        EXPECT_EQ(r.channels[j].azimuth_deg, channels[j].azimuth);
        const smconvert::series& s = r.channels[j].data.at(0);
        EXPECT_EQ(s.units, "cm/s2");
        // Units 5 with 3 decimals is a step of 0.005 s.
        EXPECT_EQ(s.step.units, 5U);
        EXPECT_EQ(s.step.decimals, 3);
        EXPECT_EQ(s.peak_value, channels[j].peak);
    }
}

// The first sample's time of day is on the event's date, or on the day next to it where the two
// lie across midnight.
TEST(UnamRecord, StartOnTheEventsDate) {
    // The event's date stays 19 September throughout. An origin at 00:00:10 with a first sample at
    // 23:59:40 means 30 s earlier, on the 18th; 23:59:50 with 00:00:20 means 30 s later, on the
    // 20th. In the last case the two are 11:59:59 apart, just under half a day, and the date does
    // not move.
    const struct {
        const char* origin;
        const char* first;
        const char* utc;
    } cases[] = {
        {"18:14:40", "18:14:18", "2017-09-19T18:14:18Z"},
        {"00:00:10", "23:59:40", "2017-09-18T23:59:40Z"},
        {"23:59:50", "00:00:20", "2017-09-20T00:00:20Z"},
        {"12:00:00", "23:59:59", "2017-09-19T23:59:59Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // Count and rows agree, so the two times replaced below are what sets the cases apart.
        std::string text = small_unam("3", 3);
        text = with_line(text, 58,
                         std::string("HORA EPICENTRO (GMT)                   : ") + c.origin);
        text =
            with_line(text, 68, std::string("HORA DE LA PRIMERA MUESTRA (GMT)       : ") + c.first);
        const record r = read_unam(text);
        ASSERT_TRUE(r.start_utc);
        EXPECT_EQ(smconvert::iso8601(*r.start_utc), c.utc);
    }
}

TEST(UnamRecord, RowsTheDataHoldAgainstTheStatedCount) {
    // Two rows more than stated: the surplus is converted too and not cut off at the stated count.
    const record r = read_unam(small_unam("17500", 17502));
    ASSERT_EQ(r.warnings.size(), 1U);
    EXPECT_EQ(r.warnings[0].line, count_line);
    EXPECT_EQ(r.warnings[0].message,
              "the header states 17500 points a channel (NUM. TOTAL DE MUESTRAS), the data hold "
              "17502 rows: the 17502 rows are converted");
    EXPECT_EQ(r.channels.at(0).data.at(0).values.size(), 17502U);
    // Where the channels' counts differ there is no single number to state, so the message quotes
    // the list as the header writes it. It warns even though two of the three match the rows.
    const record mixed = read_unam(with_line(small_unam("3", 3), count_line,
                                             "NUM. TOTAL DE MUESTRAS, C1-C6          : /3/3/2"));
    ASSERT_EQ(mixed.warnings.size(), 1U);
    EXPECT_EQ(mixed.warnings[0].message,
              "the header states the points /3/3/2 (NUM. TOTAL DE MUESTRAS), the data hold 3 "
              "rows: the 3 rows are converted");
    // The control case: with three stated and three held, the small copy itself raises no warning.
    EXPECT_TRUE(read_unam(small_unam("3", 3)).warnings.empty());
}

TEST(UnamRecord, Refusals) {
    // A copy that reads without a warning, so each refusal below comes from the one change made to
    // it.
    const std::string small = small_unam("3", 3);
    expect_refusals(
        read_unam,
        {
            {"no orientations", with_line(small, 37, "ORIENTACION C1-C6 (rumbo;orientacion)  : "),
             37,
             "no channel's orientation as \"/V/N00E/N90E\"; the file is damaged: fetch it again "
             "from its archive"},
            {"intervals that differ",
             with_line(small, 47, "INTERVALO DE MUESTREO, C1-C6 (s)       : /0.005/0.01/0.005"), 47,
             "the channels' intervals /0.005/0.01/0.005 differ; a table holds one interval: "
             "convert another copy of the record"},
            {"an interval short",
             with_line(small, 47, "INTERVALO DE MUESTREO, C1-C6 (s)       : /0.005/0.005"), 47,
             "the line states no interval for each of the 3 channels; the file is damaged: fetch "
             "it again from its archive"},
            {"units it does not know",
             with_line(small, 78, "UNIDADES DE LOS DATOS                  : cuentas"), 78,
             "units \"cuentas\" that smconvert does not know for accelerations; convert a file in "
             "Gal or g"},
            {"a layout of two fields",
             with_line(small, 80, "FORMATO DATOS (FORTRAN,10 campos/dato) : 2F10.4"), 80,
             "the data layout \"2F10.4\" is not 3 fields of one width, one a channel; the file is "
             "damaged: fetch it again from its archive"},
            {"no data title", first_lines(small, 100), 100,
             "no line \"DATOS DE ACELERACION:\" before the data; the file is cut or damaged: "
             "fetch it again from its archive"},
            {"no second ruler", first_lines(small, 108), 105,
             "the columns' heading under this line does not end in its second ruler "
             "\"---------+...\"; the file is cut or damaged: fetch it again from its archive"},
            {"no rows", first_lines(small, 109), 109,
             "no rows of values after the columns' heading; the file is cut: fetch it again from "
             "its archive"},
        });
}

// Runs the built program on the whole file and checks the table it leaves beside the input.
TEST(UnamRun, TheTableHoldsEveryValueAtItsTimeNorthEastVertical) {
    folder dir;
    const std::string text = test_data(real_unam);
    dir.write("ACAC1709.191", text);
    const outcome run = run_smconvert(dir, {"ACAC1709.191"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> fields =
        fixed_fields(text, header_lines + 1, header_lines + rows, 0, 10);
    // North and east come first and the vertical last, so the file's columns are taken as 1, 2, 0
    // while the headings keep the numbers chan2, chan3 and chan1. The closing 5, 3 is the 0.005 s
    // step, from which the times are expected.
    expect_table(table_in(dir, "ACAC1709.191.csv"),
                 {"time_s", "chan2_0deg_accel_cm_s2", "chan3_90deg_accel_cm_s2",
                  "chan1_vertical_accel_cm_s2"},
                 {values_of(column_of_rows(fields, 3, 1)), values_of(column_of_rows(fields, 3, 2)),
                  values_of(column_of_rows(fields, 3, 0))},
                 5, 3);
}

TEST(UnamRun, AStatedCountTheRowsDisagreeWithIsAWarning) {
    folder dir;
    dir.write("short.191", small_unam("17500", 17502));
    const outcome run = run_smconvert(dir, {"short.191"});
    // A warning does not fail the run: the status is 0, the table is written, and the message goes
    // to the error stream with the file's name and line in front.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "smconvert: short.191: line 72: warning: the header states 17500 points a "
                       "channel (NUM. TOTAL DE MUESTRAS), the data hold 17502 rows: the 17502 "
                       "rows are converted\n");
    // One heading line and 17502 rows.
    EXPECT_EQ(lines_of(dir.read("short.191.csv")).size(), 17503U);
}

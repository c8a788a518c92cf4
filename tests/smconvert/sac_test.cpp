// The SAC output read back by the test's own reader of SAC's header (sac_reader.h): every field
// the program sets, at its word, and the samples as single precision of the table's values.
#include "reading.h"
#include "sac_reader.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

namespace {

using namespace smconvert_test;

// Runs the converter on records put in a fresh folder and reads the SAC files it writes back with
// read_sac, so header words and samples are checked as stored bytes. Where samples are set against
// the table, one run writes both: column_as_floats narrows the CSV column, and expect_data_summary
// compares it with the samples and the header's minimum, maximum and mean. Floats are compared
// exactly, so the expected values must go through the same single-precision rounding.
const std::string cosmos_file = "us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.V2c";

// Column `column` of the table, each cell as the float nearest its double.
std::vector<float> column_as_floats(const std::vector<std::vector<std::string>>& rows,
                                    std::size_t column) {
    std::vector<float> values;
    // Row 0 is passed over, and a row too short or blank in this column ends it, so a channel
    // shorter than its neighbours gives just its own values.
    for (std::size_t k = 1; k < rows.size() && column < rows[k].size() && !rows[k][column].empty();
         ++k) {
        // Read as a double and then narrowed: this can differ in the last bit from reading the
        // text straight into a float.
        double v = 0;
        std::from_chars(rows[k][column].data(), rows[k][column].data() + rows[k][column].size(), v);
        values.push_back(static_cast<float>(v));
    }
    return values;
}

// The data's minimum, maximum and mean, as the header states them.
void expect_data_summary(const sac_file& s, const std::vector<float>& table) {
    ASSERT_EQ(s.samples, table);
    EXPECT_EQ(s.f(sac::DEPMIN), *std::min_element(table.begin(), table.end()));
    EXPECT_EQ(s.f(sac::DEPMAX), *std::max_element(table.begin(), table.end()));
    // Summed in double and narrowed once at the end; a float sum over thousands of samples would
    // gather rounding errors and miss the exact comparison.
    double sum = 0;
    for (const float v : table)
        sum += v;
    EXPECT_EQ(s.f(sac::DEPMEN), static_cast<float>(sum / static_cast<double>(table.size())));
}

void expect_evenly_spaced_time_series(const sac_file& s, std::int32_t points) {
    EXPECT_EQ(s.i(sac::NVHDR), 6);
    EXPECT_EQ(s.i(sac::NPTS), points);
    EXPECT_EQ(s.i(sac::IFTYPE), sac::ITIME);
    EXPECT_EQ(s.i(sac::IZTYPE), sac::IB);
    EXPECT_EQ(s.i(sac::LEVEN), 1);
    EXPECT_EQ(s.f(sac::DELTA), 0.005F);
}

// nz holds the year, day of the year, hour, minute, second and millisecond in the header's order;
// b is what remains of the start, in seconds.
void expect_start(const sac_file& s, std::vector<std::int32_t> nz, float b) {
    EXPECT_EQ((std::vector<std::int32_t>{s.i(sac::NZYEAR), s.i(sac::NZJDAY), s.i(sac::NZHOUR),
                                         s.i(sac::NZMIN), s.i(sac::NZSEC), s.i(sac::NZMSEC)}),
              nz);
    EXPECT_EQ(s.f(sac::B), b);
}

TEST(Sac, OfAVolume2FileOneFileAChannelWithEveryHeaderField) {
    folder dir;
    dir.write("CE89146.V2", test_data("CE89146.V2"));
    ASSERT_EQ(run_smconvert(dir, {"--to", "sac", "--to", "csv", "CE89146.V2"}).status, 0);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"CE89146.V2", "CE89146.V2.chan1.sac",
                                                     "CE89146.V2.chan2.sac", "CE89146.V2.chan3.sac",
                                                     "CE89146.V2.csv", "CE89146.V2.json"}));
    const auto rows = table_in(dir, "CE89146.V2.csv");
    struct expected {
        std::string code;
        float azimuth, inclination;
    };
    const std::vector<expected> channels = {{"HNN", 360, 90}, {"HNE", 90, 90}, {"HNZ", 0, 0}};
    // n is both the number in the file name and the channel's column in the table; the list of
    // expected values counts from 0.
    for (std::size_t n = 1; n <= 3; ++n) {
        const expected& e = channels[n - 1];
        SCOPED_TRACE(e.code);
        const sac_file s = read_sac(dir.read("CE89146.V2.chan" + std::to_string(n) + ".sac"));
        expect_evenly_spaced_time_series(s, 12000);
        expect_start(s, {2012, 44, 21, 6, 45, 0}, 0);
        // The time of the last sample, not the length of the record: (12000 - 1) * 0.005 = 59.995.
        EXPECT_EQ(s.f(sac::E), 59.995F);
        EXPECT_EQ(s.i(sac::IDEP), sac::IACC);
        expect_data_summary(s, column_as_floats(rows, n));
        EXPECT_EQ(s.k(sac::KSTNM), "89146");
        // Text fields with no value hold the undefined number written out as text.
        EXPECT_EQ(s.k(sac::KNETWK), "-12345");
        EXPECT_EQ(s.k(sac::KHOLE), "-12345");
        EXPECT_EQ(s.k(sac::KCMPNM), e.code);
        EXPECT_EQ(s.k(sac::KUSER0), "cm/s2");
        EXPECT_EQ(s.f(sac::STLA), 40.9406F);
        EXPECT_EQ(s.f(sac::STLO), -123.6327F);
        EXPECT_EQ(s.f(sac::CMPAZ), e.azimuth);
        EXPECT_EQ(s.f(sac::CMPINC), e.inclination);
        for (const std::size_t undefined : {sac::STEL, sac::EVLA, sac::EVLO, sac::EVDP, sac::MAG})
            EXPECT_EQ(s.f(undefined), sac::UNDEFINED) << "word " << undefined;
    }
}

TEST(Sac, OfACosmosFileHasTheEventTheElevationAndTheMilliseconds) {
    folder dir;
    dir.write(cosmos_file, test_data(cosmos_file));
    // The name after -o serves the SAC file too, with .csv replaced by .chan1.sac. The units apply
    // to the samples as well as the table, so the two can still be compared.
    ASSERT_EQ(run_smconvert(
                  dir, {"--to", "sac", "--to", "csv", "--units", "g", "-o", "bmr.csv", cosmos_file})
                  .status,
              0);
    const sac_file s = read_sac(dir.read("bmr.chan1.sac"));
    expect_evenly_spaced_time_series(s, 42000);
    expect_start(s, {2018, 334, 17, 29, 39, 137}, 0);
    expect_data_summary(s, column_as_floats(table_in(dir, "bmr.csv"), 1));
    EXPECT_EQ(s.k(sac::KSTNM), "BMR");
    EXPECT_EQ(s.k(sac::KNETWK), "AK");
    EXPECT_EQ(s.k(sac::KCMPNM), "BNZ");
    EXPECT_EQ(s.k(sac::KUSER0), "g");
    EXPECT_EQ(s.f(sac::STEL), 842.0F);
    EXPECT_EQ(s.f(sac::EVLA), 61.3464F);
    EXPECT_EQ(s.f(sac::EVLO), -149.9552F);
    EXPECT_EQ(s.f(sac::EVDP), 46.7F);
    EXPECT_EQ(s.f(sac::MAG), 7.0F);
    // A vertical whose sense the file does not state.
    EXPECT_EQ(s.f(sac::CMPAZ), sac::UNDEFINED);
    // Up would be 0 and down 180, so without a sense neither can be written.
    EXPECT_EQ(s.f(sac::CMPINC), sac::UNDEFINED);
}

TEST(Sac, TheStartBelowAMillisecondIsB) {
    folder dir;
    dir.write("GIL.AT2", test_data("RSN763_LOMAP_GIL067.AT2"));
    ASSERT_EQ(run_smconvert(dir, {"--to", "sac", "--station", "GIL", "--location", "10", "--start",
                                  "1989-10-18T00:04:15.123456Z", "GIL.AT2"})
                  .status,
              0);
    const sac_file s = read_sac(dir.read("GIL.AT2.chan1.sac"));
    // The integers stop at milliseconds: of 15.123456 s, 15 and 123 go into them and the last 456
    // microseconds into B. Day 291 is 18 October.
    expect_start(s, {1989, 291, 0, 4, 15, 123}, 0.000456F);
    // Starts from B as the header holds it, widened from float, and narrows after the sum, so that
    // the rounding is the same as in the stored word.
    EXPECT_EQ(s.f(sac::E), static_cast<float>(static_cast<double>(0.000456F) + 7998 * 0.005));
    EXPECT_EQ(s.k(sac::KHOLE), "10");
    EXPECT_EQ(s.k(sac::KCMPNM), "HN1");
    EXPECT_EQ(s.k(sac::KUSER0), "g");
    EXPECT_EQ(s.f(sac::CMPAZ), 67.0F);
    EXPECT_EQ(s.f(sac::CMPINC), 90.0F);
}

TEST(Sac, AVelocityFileAndADownwardChannel) {
    folder dir;
    dir.write("GIL.VT2", test_data("made_up_GIL067.VT2"));
    ASSERT_EQ(run_smconvert(dir, {"--to", "sac", "--velocity", "--station", "GIL", "--start",
                                  "1989-10-18T00:04:15Z", "GIL.VT2"})
                  .status,
              0);
    const sac_file velocity = read_sac(dir.read("GIL.VT2.chan1.sac"));
    EXPECT_EQ(velocity.i(sac::IDEP), sac::IVEL);
    EXPECT_EQ(velocity.k(sac::KUSER0), "cm/s");
    v2_channel down;
    down.words = " Down";
    dir.write("DOWN.V2", v2_file({down}));
    ASSERT_EQ(run_smconvert(dir, {"--to", "sac", "DOWN.V2"}).status, 0);
    const sac_file s = read_sac(dir.read("DOWN.V2.chan1.sac"));
    // The code is the same for an upward and a downward channel; the inclination of 180 carries
    // the sense.
    EXPECT_EQ(s.k(sac::KCMPNM), "HNZ");
    EXPECT_EQ(s.f(sac::CMPAZ), 0.0F);
    EXPECT_EQ(s.f(sac::CMPINC), 180.0F);
    EXPECT_EQ(s.samples, (std::vector<float>{-0.00001F, 0.00054F}));
}

} // namespace

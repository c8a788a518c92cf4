// The PEER output: its E15.7 field, its four header lines, and every value read back by the
// program's own PEER reader as its E15.7 rounding of the record's value in g.
#include "../../smconvert/formats.h"
#include "../../smconvert/outputs/at2.h"
#include "reading.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace smconvert_test;

const std::string cosmos_file = "us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.V2c";
const std::string peer_file = "RSN763_LOMAP_GIL067.AT2";

// The value rounded to seven significant digits, as its E15.7 field holds it.
double seven_digits(double value) {
    // One digit before the point and six after make seven, as many as E15.7 holds after its point.
    // So -123.45678 becomes -123.4568, the same number as the field -.1234568E+03. The longest
    // text, with sign and three-digit exponent, is far below 32 characters.
    char text[32];
    std::snprintf(text, sizeof text, "%.6e", value);
    return std::strtod(text, nullptr);
}

// Fortran puts the point before the first digit, so the exponent is one higher than in C's %e, and
// no zero is written before the point. Each field is 15 characters wide.
TEST(PeerField, IsE15_7AsFortranWritesIt) {
    struct field_case {
        double value;
        const char* field;
    };
    // The edges are in the rounding and the exponent. 0.99999996 rounds up to 1 and has to carry
    // into the exponent, giving .1000000E+01. An exponent of three digits pushes out the E:
    // 1.2345678e-101 is written .1234568-100, while 1.234567e-100 still fits as E-99.
    // 9.9999999e120 meets both at once.
    const std::vector<field_case> cases = {
        {-8.075668e-4, "  -.8075668E-03"},  {8.075668e-4, "   .8075668E-03"},
        {0.0, "   .0000000E+00"},           {1.0, "   .1000000E+01"},
        {0.99999996, "   .1000000E+01"},    {-123.45678, "  -.1234568E+03"},
        {1.234567e-100, "   .1234567E-99"}, {1.2345678e-101, "   .1234568-100"},
        {9.9999999e120, "   .1000000+122"},
    };
    for (const field_case& c : cases)
        EXPECT_EQ(smconvert::e15_7(c.value), c.field) << c.value;
}

// The data are converted from cm/s2 to g and back through the text, so the values can agree only
// to the seven digits of a field.
TEST(PeerOutput, OfACosmosFileReadsBackAsTheSameRecordInG) {
    folder dir;
    dir.write(cosmos_file, test_data(cosmos_file));
    ASSERT_EQ(run_smconvert(dir, {"--to", "at2", "-o", "bmr.csv", cosmos_file}).status, 0);
    // The name given to -o supplies only the stem: bmr.csv leads to bmr.chan1.AT2 and bmr.json,
    // and no table is written.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"bmr.chan1.AT2", "bmr.json", cosmos_file}));
    const std::string text = dir.read("bmr.chan1.AT2");
    EXPECT_EQ(lines_of(text).at(0), "PEER NGA STRONG MOTION DATABASE RECORD");
    EXPECT_EQ(lines_of(text).at(1), "Record of Point MacKenzie Earthquake of Fri Nov 30 2018 17:29 "
                                    "UTC, 11/30/2018, Bremner River AK USA, VERTICAL");
    EXPECT_EQ(lines_of(text).at(2), "ACCELERATION TIME SERIES IN UNITS OF G");
    EXPECT_EQ(lines_of(text).at(3), "NPTS=  42000, DT=   .0050 SEC,                              "
                                    "               ");
    const smconvert::record back = smconvert::peer_nga.read(text, {});
    const smconvert::record original = smconvert::read_record(test_data(cosmos_file));
    ASSERT_EQ(back.channels.size(), 1U);
    const smconvert::series& s = back.channels[0].data.at(0);
    EXPECT_EQ(s.units, "g");
    // The step is read from .0050, whose four decimals are kept: 50 units at 4 decimals, which is
    // 0.005 s.
    EXPECT_EQ(s.step.units, 50U);
    EXPECT_EQ(s.step.decimals, 4);
    EXPECT_EQ(back.channels[0].orientation, "vertical");
    const std::vector<double>& in_cm_s2 = original.channels[0].data[0].values;
    // Has to stop the test on a difference, as the loop indexes both lists by the same k.
    ASSERT_EQ(s.values.size(), in_cm_s2.size());
    // 980.665 cm/s2 is one standard g. The comparison is exact because both sides are the double
    // nearest to the same seven digits.
    for (std::size_t k = 0; k < in_cm_s2.size(); ++k)
        ASSERT_EQ(s.values[k], seven_digits(in_cm_s2[k] / 980.665)) << "value " << k + 1;
}

// A file of the database written out again has to match it character for character, data lines
// included.
TEST(PeerOutput, OfAPeerFileHasTheDatabasesOwnDataLines) {
    folder dir;
    dir.write(peer_file, test_data(peer_file));
    ASSERT_EQ(run_smconvert(dir, {"--to", "at2", "-o", "gil.csv", peer_file}).status, 0);
    const std::vector<std::string> ours = lines_of(dir.read("gil.chan1.AT2"));
    const std::vector<std::string> theirs = lines_of(test_data(peer_file));
    ASSERT_EQ(ours.size(), theirs.size());
    EXPECT_EQ(ours[1], "Loma Prieta 10/18/1989, Gilroy - Gavilan Coll., 67");
    for (std::size_t n = 0; n < ours.size(); ++n) {
        // Only the second line, the title, is put together anew; it was checked on its own above.
        if (n == 1) continue;
        ASSERT_EQ(ours[n], theirs[n]) << "line " << n + 1;
    }
}

// Acceleration, velocity and displacement of three channels make nine files. The m/s2 is asked for
// on purpose, to show below that it does not reach them.
TEST(PeerOutput, VelocityAndDisplacementGoIntoTheirOwnFiles) {
    folder dir;
    dir.write("CE89146.V2", test_data("CE89146.V2"));
    ASSERT_EQ(run_smconvert(dir, {"--to", "at2", "--velocity", "--displacement", "--units", "m/s2",
                                  "CE89146.V2"})
                  .status,
              0);
    for (const std::string n : {"1", "2", "3"})
        for (const std::string suffix : {".AT2", ".VT2", ".DT2"})
            EXPECT_TRUE(dir.exists("CE89146.V2.chan" + n + suffix)) << n << suffix;
    const std::vector<std::string> velocity = lines_of(dir.read("CE89146.V2.chan3.VT2"));
    EXPECT_EQ(velocity.at(1), "Mon Feb 13 2012 13:06:45.0 PST, 02/13/2012, Willow Creek, UP");
    EXPECT_EQ(velocity.at(2), "VELOCITY TIME SERIES IN UNITS OF CM/S");
    EXPECT_EQ(lines_of(dir.read("CE89146.V2.chan2.DT2")).at(2),
              "DISPLACEMENT TIME SERIES IN UNITS OF CM");
    // In g whatever --units asks of the table.
    const smconvert::record back = smconvert::peer_nga.read(dir.read("CE89146.V2.chan1.AT2"), {});
    // One value deep in the series is enough to tell the unit: in m/s2 it would be off by a factor
    // of nearly ten.
    const smconvert::record original = smconvert::read_record(test_data("CE89146.V2"));
    EXPECT_EQ(back.channels[0].data[0].values.at(6000),
              seven_digits(original.channels[0].data[0].values.at(6000) / 980.665));
    // A north azimuth given as 360 stays 360 and is not turned into 0.
    EXPECT_EQ(back.channels[0].orientation, "360deg");
}

} // namespace

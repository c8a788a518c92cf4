// The warnings are never lost: each is in the metadata as the error stream has it, and a run
// whose error stream is closed or fails says so by its status, 3, with every output written.
#include "support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace smconvert_test;

// Channels 2 and 3 one point shorter than channel 1: a warning each.
std::string two_short_channels() {
    v2_channel north, up, east;
    north.accel = {"  1.000000", "  2.000000"};
    up.number = 2;
    up.words = " Up";
    up.accel = {"  -.500000"};
    east.number = 3;
    east.words = " 90 Deg";
    east.accel = {"  3.000000"};
    return v2_file({north, up, east});
}

const std::string warnings =
    "smconvert: REC.V2: warning: the column chan3_90deg_accel_cm_s2 ends after 1 points: its "
    "cells in rows 2 to 2 of the table's 2 are empty\n"
    "smconvert: REC.V2: warning: the column chan2_up_accel_cm_s2 ends after 1 points: its cells "
    "in rows 2 to 2 of the table's 2 are empty\n";

const std::string metadata_warnings =
    "  \"warnings\": [\n"
    "    \"smconvert: REC.V2: warning: the column chan3_90deg_accel_cm_s2 ends after 1 points: "
    "its cells in rows 2 to 2 of the table's 2 are empty\",\n"
    "    \"smconvert: REC.V2: warning: the column chan2_up_accel_cm_s2 ends after 1 points: its "
    "cells in rows 2 to 2 of the table's 2 are empty\"\n"
    "  ]\n"
    "}\n";

const std::string table = "time_s,chan1_360deg_accel_cm_s2,chan3_90deg_accel_cm_s2,"
                          "chan2_up_accel_cm_s2\n"
                          "0.000,1,3,-0.5\n"
                          "0.005,2,,\n";

TEST(Warnings, AreInTheMetadataAsTheErrorStreamHasThem) {
    folder dir;
    dir.write("REC.V2", two_short_channels());
    const outcome run = run_smconvert(dir, {"REC.V2"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, warnings);
    EXPECT_TRUE(dir.read("REC.V2.json").ends_with(metadata_warnings)) << dir.read("REC.V2.json");
}

TEST(Warnings, NoneIsAnEmptyList) {
    folder dir;
    dir.write("REC.V2", v2_file({v2_channel{}}));
    ASSERT_EQ(run_smconvert(dir, {"REC.V2"}).status, 0);
    EXPECT_TRUE(dir.read("REC.V2.json").ends_with("  \"warnings\": []\n}\n"));
}

struct failing_stream {
    const char* name;
    error_stream err;
};

void PrintTo(const failing_stream& c, std::ostream* os) {
    *os << c.name;
}

class FailingErrorStream : public testing::TestWithParam<failing_stream> {};

// Status 3, never 0 and never a SIGPIPE that ends the run unseen; every output in place, the
// warnings in the metadata and the report.
TEST_P(FailingErrorStream, EndsTheRunWithStatus3AndEveryOutputWritten) {
    folder dir;
    dir.write("REC.V2", two_short_channels());
    dir.write("REC.V2.csv", "old table\n");
    const outcome run = run_smconvert(dir, {"--report", "REC.txt", "REC.V2"}, {{}, GetParam().err});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(dir.names(),
              (std::vector<std::string>{"REC.V2", "REC.V2.csv", "REC.V2.json", "REC.txt"}));
    EXPECT_EQ(dir.read("REC.V2.csv"), table);
    EXPECT_TRUE(dir.read("REC.V2.json").ends_with(metadata_warnings));
    EXPECT_EQ(dir.read("REC.txt"), warnings);
}

// Without a warning nothing is lost: status 0. A refusal keeps its own status.
TEST_P(FailingErrorStream, LosesNothingWithoutWarnings) {
    folder dir;
    dir.write("REC.V2", v2_file({v2_channel{}}));
    dir.write("BAD.V2", "not a record\n");
    EXPECT_EQ(run_smconvert(dir, {"REC.V2"}, {{}, GetParam().err}).status, 0);
    EXPECT_TRUE(dir.exists("REC.V2.csv"));
    EXPECT_EQ(run_smconvert(dir, {"BAD.V2"}, {{}, GetParam().err}).status, 1);
    EXPECT_EQ(run_smconvert(dir, {"--units"}, {{}, GetParam().err}).status, 2);
    EXPECT_FALSE(dir.exists("BAD.csv"));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, FailingErrorStream,
    testing::Values(failing_stream{"Closed", error_stream::closed},
                    failing_stream{"OnAFullDevice", error_stream::full_device},
                    failing_stream{"APipeWhoseReaderHasGone", error_stream::broken_pipe}),
    [](const testing::TestParamInfo<failing_stream>& info) { return info.param.name; });

// A closed error stream is held by /dev/null, so that no file the run opens takes its number and
// receives the lines meant for it.
TEST(ClosedErrorStream, IsNoFileOfTheRun) {
    folder dir;
    dir.write("REC.V2", two_short_channels());
    dir.write("BAD.V2", "not a record\n");
    EXPECT_EQ(run_smconvert(dir, {"-o", "BAD.csv", "REC.V2", "BAD.V2"}, {{}, error_stream::closed})
                  .status,
              1);
    EXPECT_EQ(dir.read("REC.V2"), two_short_channels());
    EXPECT_EQ(dir.read("BAD.V2"), "not a record\n");
    EXPECT_EQ(run_smconvert(dir, {"REC.V2"}, {{}, error_stream::closed}).status, 3);
    EXPECT_EQ(dir.read("REC.V2.csv"), table);
}

TEST(FailingErrorStream, OneFailingWriteOfAWarningIsStatus3) {
    if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
    folder dir;
    dir.write("REC.V2", two_short_channels());
    const outcome run = run_smconvert(
        dir, {"REC.V2"},
        {{"strace", "-qq", "-o", "/dev/null", "-e", "inject=write:error=EIO:when=1"}});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.read("REC.V2.csv"), table);
    EXPECT_TRUE(dir.read("REC.V2.json").ends_with(metadata_warnings));
}

TEST(FailingErrorStream, IsStatus3InTheHelpText) {
    folder dir;
    const outcome run = run_smconvert(dir, {"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("3 written, but the error stream failed:\nthe warnings are in the "
                           "metadata."),
              std::string::npos)
        << run.out;
}

} // namespace

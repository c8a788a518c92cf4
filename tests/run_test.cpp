// The whole run, seen from outside the process.
#include "support.h"

#include <gtest/gtest.h>

TEST(WholeRun, ConvertsThreeComponents) {
    TempDir dir;
    write_components(dir, component(3, "A"), component(3, "B"), component(3, "C"));
    const Outcome run = run_converter(dir, "out.csv\n");
    // The text on the error stream does not make the run fail: the status is still 0. Both streams
    // are compared whole, so one extra line breaks the test.
    EXPECT_EQ(run.exit_code(), 0) << run.err;
    EXPECT_EQ(run.err, three_records_left_out);
    EXPECT_EQ(run.out,
              transcript({"A header record 6", "B header record 6", "C header record 6"},
                         {"A header record 31", "B header record 31", "C header record 31"},
                         {{3, 25, 16}, {3, 25, 16}, {3, 25, 16}}));
}

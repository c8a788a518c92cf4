// The faults of the old way to convert a published file, each of which smconvert must not repeat,
// and what a failing write or an interrupt leaves: an existing table and its metadata either
// unchanged or replaced together, never a temporary left behind.
#include "support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace smconvert_test;

TEST(Faults, ANameWithALineFeedIsConvertedLikeAnyOther) {
    folder dir;
    const std::string file = v2_file({v2_channel{}});
    dir.write("plain.V2", file);
    dir.write("two\nlines.V2", file);
    ASSERT_EQ(run_smconvert(dir, {"plain.V2"}).status, 0);
    const outcome run = run_smconvert(dir, {"two\nlines.V2"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.read("two\nlines.V2.csv"), dir.read("plain.V2.csv"));
    EXPECT_EQ(dir.read("two\nlines.V2.csv"), "time_s,chan1_360deg_accel_cm_s2\n"
                                             "0.000,-0.00001\n"
                                             "0.005,0.00054\n");
}

// CE89146.V2 without its end line, its last data line cut after `keep` characters.
std::string cut_record(std::size_t keep) {
    std::string text = test_data("CE89146.V2");
    text.erase(text.rfind("/&"));
    text.erase(text.size() - 2); // the CR LF of the last data line
    const std::size_t last_line = text.rfind('\n') + 1;
    return text.substr(0, last_line + keep);
}

TEST(Faults, AFileCutInsideItsLastFieldIsRefused) {
    folder dir;
    // "  .0000338" cut to "  .00003".
    dir.write("CUT.V2", cut_record(78));
    const outcome run = run_smconvert(dir, {"CUT.V2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "smconvert: CUT.V2: line 13646: the file ends inside its data, without a line "
              "end; the file is cut: fetch it again from its archive\n");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"CUT.V2"});
}

TEST(Faults, ALastLineCutShortIsRefusedEvenWithItsLineEnd) {
    folder dir;
    dir.write("CUT.V2", cut_record(78) + "\r\n");
    const outcome run = run_smconvert(dir, {"CUT.V2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "smconvert: CUT.V2: line 13646: the line holds 78 columns, too few for its 8 "
              "fields of 10; the file is cut or damaged: fetch it again from its "
              "archive\n");
}

TEST(Faults, AHugeIntervalKeepsEveryTimeExact) {
    v2_channel c;
    c.interval = "3000000.125";
    c.accel = {"  1.000000", "  2.000000", "  3.000000"};
    c.veloc = c.displ = c.accel;
    folder dir;
    dir.write("SLOW.V2", v2_file({c}));
    ASSERT_EQ(run_smconvert(dir, {"--no-header", "SLOW.V2"}).status, 0);
    EXPECT_EQ(dir.read("SLOW.V2.csv"), "0.000,1\n3000000.125,2\n6000000.250,3\n");
}

// A record whose table replaces an old one, run under strace with one system call altered.
class AlteredRun : public testing::Test {
  protected:
    void SetUp() override {
        if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
        dir.write("REC.V2", v2_file({v2_channel{}}));
        dir.write("REC.V2.csv", old_table);
        dir.write("REC.V2.json", old_metadata);
    }
    outcome run_with(const std::string& injection) {
        return run_smconvert(dir, {"REC.V2"},
                             {{"strace", "-qq", "-o", "/dev/null", "-e", injection}});
    }
    // Which call of `name` is the first whose line in a trace holds `needle`, as strace's `when`
    // counts them, found in a run of the same record in a folder of its own (the sanitizers'
    // runtime makes calls of its own, so the count is not fixed).
    std::string occurrence(const std::string& name, const std::string& needle) const {
        const folder clean;
        clean.write("REC.V2", dir.read("REC.V2"));
        const std::string trace = clean / "trace";
        run_smconvert(clean, {"REC.V2"}, {{"strace", "-qq", "-o", trace, "-e", "trace=" + name}});
        int calls = 0;
        for (const std::string& line : lines_of(read_file(trace))) {
            if (line.rfind(name + "(", 0) != 0) continue;
            ++calls;
            if (line.find(needle) != std::string::npos) return std::to_string(calls);
        }
        ADD_FAILURE() << "no " << name << " with " << needle;
        return "0";
    }
    void expect_old_outputs() const {
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"REC.V2", "REC.V2.csv", "REC.V2.json"}));
        EXPECT_EQ(dir.read("REC.V2.csv"), old_table);
        EXPECT_EQ(dir.read("REC.V2.json"), old_metadata);
    }
    folder dir;
    const std::string old_table = "time_s,old\n0.000,1\n";
    const std::string old_metadata = "{\"old\": true}\n";
};

TEST_F(AlteredRun, AFullDiskIsAFailureWithTheSystemsMessage) {
    const outcome metadata =
        run_with("inject=write:error=ENOSPC:when=" + occurrence("write", "\"{"));
    EXPECT_EQ(metadata.status, 1);
    EXPECT_EQ(metadata.err, "smconvert: REC.V2.json: cannot write it: No space left on device\n");
    expect_old_outputs();
    const outcome table =
        run_with("inject=write:error=ENOSPC:when=" + occurrence("write", "\"time_s,"));
    EXPECT_EQ(table.status, 1);
    EXPECT_EQ(table.err, "smconvert: REC.V2.csv: cannot write it: No space left on device\n");
    expect_old_outputs();
}

TEST_F(AlteredRun, AFolderThatRefusesTheTemporaryIsAFailure) {
    const outcome run =
        run_with("inject=openat:error=EACCES:when=" + occurrence("openat", ".REC.V2.json."));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "smconvert: REC.V2.json: cannot create it: Permission denied\n");
    expect_old_outputs();
}

struct interrupt_case {
    const char* signal;
    int status;
};

void PrintTo(const interrupt_case& c, std::ostream* os) {
    *os << c.signal;
}

class Interrupt : public AlteredRun, public testing::WithParamInterface<interrupt_case> {};

TEST_P(Interrupt, WhileTheTableIsWrittenLeavesTheOldOutputs) {
    const outcome run = run_with(std::string("inject=write:signal=") + GetParam().signal +
                                 ":when=" + occurrence("write", "\"time_s,"));
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_EQ(run.err, "");
    expect_old_outputs();
}

TEST_P(Interrupt, WhileTheOutputsArePutInPlaceWaitsUntilAllAre) {
    const outcome run = run_with(std::string("inject=rename,renameat,renameat2:signal=") +
                                 GetParam().signal + ":when=1");
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"REC.V2", "REC.V2.csv", "REC.V2.json"}));
    EXPECT_EQ(dir.read("REC.V2.csv"), "time_s,chan1_360deg_accel_cm_s2\n"
                                      "0.000,-0.00001\n"
                                      "0.005,0.00054\n");
    EXPECT_NE(dir.read("REC.V2.json"), old_metadata);
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupt,
                         testing::Values(interrupt_case{"INT", 130}, interrupt_case{"TERM", 143},
                                         interrupt_case{"HUP", 129}),
                         [](const testing::TestParamInfo<interrupt_case>& info) {
                             return std::string(info.param.signal);
                         });

} // namespace

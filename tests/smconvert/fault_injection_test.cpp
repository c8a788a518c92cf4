// Whole runs of smconvert over old outputs in which one system call fails, made to fail by
// strace's fault injection: every occurrence of every file system call of a run, each in a run of
// its own. Each run is judged by what the manual promises: the outputs all as they were (after a
// refusal or failure: status 1 and one line that says why) or all new (status 0, or 3 where the
// failing call was the error stream's), the record unchanged, no temporary left.
#include "support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace smconvert_test;

// The file system calls of a run, by the names the system gives them here.
const std::set<std::string> file_calls = {
    "openat", "open",  "read",       "write",  "close",    "newfstatat", "fstat",
    "statx",  "lseek", "mmap",       "munmap", "fsync",    "fdatasync",  "flock",
    "dup",    "fcntl", "getdents64", "linkat", "renameat", "renameat2",  "unlinkat"};

// The files under a folder (by their paths in it) and their bytes.
using snapshot = std::map<std::string, std::string>;

snapshot snapshot_of(const folder& dir) {
    snapshot files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(dir.path()).string()] =
                read_file(entry.path().string());
    return files;
}

// The line of the nth call of `name` in a trace; empty where there is none.
std::string nth_call(const std::vector<std::string>& trace, const std::string& name, int n) {
    for (const std::string& line : trace)
        if (line.rfind(name + "(", 0) == 0 && --n == 0) return line;
    return "";
}

struct scenario {
    const char* what;
    std::vector<v2_channel> channels;
    std::vector<std::string> args;
    std::vector<std::string> old_outputs;
    std::vector<std::string> folders; // made before the run
};

// Channel 1 and a channel one point shorter: a warning.
std::vector<v2_channel> with_a_warning() {
    v2_channel up;
    up.number = 2;
    up.words = " Up";
    up.accel = {"  -.500000"};
    return {v2_channel{}, up};
}

void PrintTo(const scenario& s, std::ostream* os) {
    *os << s.what;
}

class FaultInjection : public testing::TestWithParam<scenario> {
  protected:
    void SetUp() override {
        if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
#ifdef SMCONVERT_SANITIZED
        GTEST_SKIP() << "the sanitizers' runtime makes file system calls of its own";
#endif
    }
    // A folder with the record and its old outputs, each old output's bytes naming it.
    void fill(const folder& dir) const {
        for (const std::string& name : GetParam().folders)
            std::filesystem::create_directory(dir.path() / name);
        dir.write("REC.V2", v2_file(GetParam().channels));
        for (const std::string& name : GetParam().old_outputs)
            dir.write(name, "the old " + name + "\n");
    }
};

TEST_P(FaultInjection, EveryFileCallFailingOnceLeavesTheOutputsAllOldOrAllNew) {
    const folder clean;
    fill(clean);
    const snapshot before = snapshot_of(clean);
    const std::vector<std::string> trace = trace_of(clean, GetParam().args, "%file,%desc");
    const outcome clean_run = run_smconvert(clean, GetParam().args);
    ASSERT_EQ(clean_run.status, 0) << clean_run.err;
    const snapshot after = snapshot_of(clean);
    ASSERT_NE(after, before);

    std::map<std::string, int> count;
    for (const std::string& line : trace) {
        const std::string name = line.substr(0, line.find('('));
        if (file_calls.count(name)) ++count[name];
    }
    ASSERT_GT(count.size(), 10u);
    for (const auto& [name, n] : count) {
        for (int when = 1; when <= n; ++when) {
            SCOPED_TRACE(name + " failing at its call " + std::to_string(when));
            const bool of_error_stream = nth_call(trace, name, when).rfind("write(2,", 0) == 0;
            const folder dir;
            fill(dir);
            const outcome run =
                run_smconvert(dir, GetParam().args,
                              {{"strace", "-qq", "-o", "/dev/null", "-e", "trace=" + name, "-e",
                                "inject=" + name + ":error=EIO:when=" + std::to_string(when)}});
            snapshot left = snapshot_of(dir);
            if (run.status == 0 || run.status == 3) {
                EXPECT_EQ(run.status, of_error_stream ? 3 : 0) << run.err;
                // The one failure that leaves all new and a file beside them: an old copy that
                // would not go, which the run names and the next one removes.
                if (run.err.find("cannot remove the old copy") != std::string::npos)
                    std::erase_if(left,
                                  [](const auto& file) { return file.first.ends_with(".old"); });
                else
                    EXPECT_EQ(run.err, of_error_stream ? "" : clean_run.err);
                EXPECT_EQ(left, after) << "not all new";
            } else {
                // One line that says why, after the warnings where they were written.
                EXPECT_EQ(run.status, 1) << run.err;
                const std::string why =
                    run.err.substr(run.err.rfind(clean_run.err, 0) == 0 ? clean_run.err.size() : 0);
                EXPECT_TRUE(why.starts_with("smconvert: ") && why.ends_with("\n") &&
                            why.find('\n') + 1 == why.size())
                    << run.err;
                EXPECT_EQ(left, before) << "not all old";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FaultInjection,
    testing::Values(
        scenario{
            "OverAnOldTableAndMetadata", {v2_channel{}}, {"REC.V2"}, {"REC.csv", "REC.json"}, {}},
        scenario{"WithAReportOverOldOnes",
                 with_a_warning(),
                 {"--report", "REC.txt", "REC.V2"},
                 {"REC.csv", "REC.json", "REC.txt"},
                 {}},
        scenario{"WithAnOldReportToRemove",
                 {v2_channel{}},
                 {"--report", "REC.txt", "REC.V2"},
                 {"REC.csv", "REC.json", "REC.txt"},
                 {}},
        // StationXML needs the station's coordinates, which the small record does not state.
        scenario{"OfManyOutputsOverOldOnes",
                 {v2_channel{}},
                 {"--to", "csv", "--to", "mseed", "--to", "sac", "--to", "at2", "REC.V2"},
                 {"REC.csv", "REC.json", "REC.mseed", "REC.chan1.sac", "REC.chan1.AT2"},
                 {}},
        scenario{"IntoTwoFolders",
                 with_a_warning(),
                 {"-o", "out/T.csv", "--report", "REC.txt", "REC.V2"},
                 {"out/T.csv", "REC.txt"},
                 {"out"}}),
    [](const testing::TestParamInfo<scenario>& info) { return info.param.what; });

} // namespace

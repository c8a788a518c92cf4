// The outputs of a run as one unit, seen from outside as a user meets them: after a failing
// step, an interrupt or a second run on the same names, the table, its metadata and the report
// are all as they were or all new; what a killed run leaves is told apart and cleaned up by the
// next run; an output name that is no regular file is never replaced.
#include "../../smconvert/sha256.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace smconvert_test;

const std::string new_table = "time_s,chan1_360deg_accel_cm_s2\n"
                              "0.000,-0.00001\n"
                              "0.005,0.00054\n";

// The table's SHA-256 as the metadata beside it states it (its member "table").
std::string stated_digest(const std::string& metadata) {
    const std::string key = "\"sha256\": \"";
    const std::size_t table = metadata.find("\"table\": {");
    const std::size_t at = table == std::string::npos ? table : metadata.find(key, table);
    return at == std::string::npos ? "" : metadata.substr(at + key.size(), 64);
}

// A record converted over old outputs of its name.
class OldOutputs : public testing::Test {
  protected:
    void SetUp() override {
        dir.write("REC.V2", v2_file({v2_channel{}}));
        dir.write("REC.V2.csv", old_table);
        dir.write("REC.V2.json", old_metadata);
        const folder clean;
        clean.write("REC.V2", dir.read("REC.V2"));
        EXPECT_EQ(run_smconvert(clean, {"REC.V2"}).status, 0);
        new_metadata = clean.read("REC.V2.json");
    }
    bool traceable() const { return strace_works(); }
    // The run under strace, each of `injections` one -e argument.
    outcome run_with(const std::vector<std::string>& injections,
                     const std::vector<std::string>& args = {"REC.V2"}) const {
        run_options options{{"strace", "-qq", "-o", "/dev/null"}};
        for (const std::string& injection : injections) {
            options.wrapper.push_back("-e");
            options.wrapper.push_back(injection);
        }
        return run_smconvert(dir, args, options);
    }
    void expect_old_outputs() const {
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"REC.V2", "REC.V2.csv", "REC.V2.json"}));
        EXPECT_EQ(dir.read("REC.V2.csv"), old_table);
        EXPECT_EQ(dir.read("REC.V2.json"), old_metadata);
    }
    void expect_new_outputs() const {
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"REC.V2", "REC.V2.csv", "REC.V2.json"}));
        EXPECT_EQ(dir.read("REC.V2.csv"), new_table);
        EXPECT_EQ(dir.read("REC.V2.json"), new_metadata);
    }
    folder dir;
    const std::string old_table = "time_s,old\n0.000,1\n";
    const std::string old_metadata = "{\"old\": true}\n";
    std::string new_metadata;
};

TEST_F(OldOutputs, TheMetadataNamesItsTable) {
    ASSERT_EQ(run_smconvert(dir, {"REC.V2"}).status, 0);
    expect_new_outputs();
    EXPECT_NE(new_metadata.find("\"table\": {\n    \"bytes\": 61,\n    \"sha256\": \""),
              std::string::npos)
        << new_metadata;
    EXPECT_EQ(stated_digest(new_metadata), smconvert::sha256_hex(new_table));
}

struct failing_step {
    const char* name;
    std::vector<std::string> injections;
    int status;
    std::string err;
};

void PrintTo(const failing_step& c, std::ostream* os) {
    *os << c.name;
}

class FailingStep : public OldOutputs, public testing::WithParamInterface<failing_step> {};

TEST_P(FailingStep, LeavesEveryOutputOldOrEveryOneNew) {
    if (!traceable()) GTEST_SKIP() << "strace cannot trace here";
    const outcome run = run_with(GetParam().injections);
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_EQ(run.err, GetParam().err);
    if (GetParam().status == 0)
        expect_new_outputs();
    else
        expect_old_outputs();
}

// The calls of a run over old outputs, in order: the metadata's temporary written and synced,
// then the table's; the folder locked; each old output kept by a second link (linkat), each new
// one renamed into place (renameat), the folder synced, the kept links removed (unlinkat).
INSTANTIATE_TEST_SUITE_P(
    OverOldOutputs, FailingStep,
    testing::Values(
        failing_step{"TheTablesRename",
                     {"inject=renameat:error=EIO:when=2"},
                     1,
                     "smconvert: REC.V2.csv: cannot put it in place: Input/output error\n"},
        failing_step{"TheMetadatasRename",
                     {"inject=renameat:error=EXDEV:when=1"},
                     1,
                     "smconvert: REC.V2.json: cannot put it in place: Invalid cross-device link\n"},
        failing_step{"TheOldTablesKeeping",
                     {"inject=linkat:error=ENOSPC:when=2"},
                     1,
                     "smconvert: REC.V2.csv: cannot put it in place: No space left on device\n"},
        failing_step{"TheTablesSync",
                     {"inject=fsync:error=EIO:when=2"},
                     1,
                     "smconvert: REC.V2.csv: cannot write it: Input/output error\n"},
        failing_step{"TheFoldersSync",
                     {"inject=fsync:error=EIO:when=3"},
                     1,
                     "smconvert: REC.V2.json: cannot put it in place: Input/output error\n"},
        failing_step{"TheFoldersLock",
                     {"inject=flock:error=EIO"},
                     1,
                     "smconvert: REC.V2.json: cannot put it in place: Input/output error\n"},
        // A file system without hard links: the old outputs are moved aside instead, two renames
        // before the new ones'.
        failing_step{"NoLinksTheOldOnesMovedAside", {"inject=linkat:error=EPERM"}, 0, ""},
        failing_step{"NoLinksThenTheTablesRename",
                     {"inject=linkat:error=EPERM", "inject=renameat:error=EIO:when=4"},
                     1,
                     "smconvert: REC.V2.csv: cannot put it in place: Input/output error\n"},
        // NFS takes no lock on a folder; the outputs are put in place all the same.
        failing_step{"AFolderWithoutLocks", {"inject=flock:error=ENOLCK"}, 0, ""}),
    [](const testing::TestParamInfo<failing_step>& info) { return info.param.name; });

TEST_F(OldOutputs, AFailingCloseOfATemporaryIsAFailure) {
    if (!traceable()) GTEST_SKIP() << "strace cannot trace here";
    for (const std::string output : {"REC.V2.json", "REC.V2.csv"}) {
        SCOPED_TRACE(output);
        // The close of the descriptor that the temporary's openat returned.
        std::string descriptor;
        const int when = occurrence_in(
            trace_of(dir, {"REC.V2"}, "openat,close"), "close", [&](const std::string& line) {
                if (line.rfind("openat(", 0) == 0 && line.find("\"." + output) != std::string::npos)
                    descriptor = line.substr(line.rfind(' ') + 1);
                return !descriptor.empty() && line.rfind("close(" + descriptor + ")", 0) == 0;
            });
        ASSERT_GT(when, 0);
        const outcome run = run_with({"inject=close:error=EIO:when=" + std::to_string(when)});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "smconvert: " + output + ": cannot write it: Input/output error\n");
        expect_old_outputs();
    }
}

// A report name so long that its temporary's name does not fit, or the name itself does not:
// refused before any output is replaced, whether the report is written or an old one removed.
TEST(LongNames, OfTheReportLeaveTheOldOutputs) {
    v2_channel up;
    up.number = 2;
    up.words = " Up";
    up.accel = {"  -.500000"}; // one point short: a warning for the report
    const struct {
        std::size_t length;
        std::vector<v2_channel> channels;
        std::string doing;
    } cases[] = {
        {250, {v2_channel{}, up}, "cannot create it"},
        {260, {v2_channel{}, up}, "cannot create it"},
        {260, {v2_channel{}}, "cannot remove it"},
    };
    for (const auto& c : cases) {
        const std::string report(c.length, 'r');
        SCOPED_TRACE(c.length);
        SCOPED_TRACE(c.doing);
        folder dir;
        dir.write("REC.V2", v2_file(c.channels));
        dir.write("REC.V2.csv", "old table\n");
        dir.write("REC.V2.json", "old metadata\n");
        const outcome run = run_smconvert(dir, {"--report", report, "REC.V2"});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(
            run.err.ends_with("smconvert: " + report + ": " + c.doing + ": File name too long\n"))
            << run.err;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"REC.V2", "REC.V2.csv", "REC.V2.json"}));
        EXPECT_EQ(dir.read("REC.V2.csv"), "old table\n");
        EXPECT_EQ(dir.read("REC.V2.json"), "old metadata\n");
    }
}

// The names of the files in `dir` that are temporaries (".NAME.PID.tmp"), the kept old
// outputs (".NAME.PID.old") among them.
std::vector<std::string> temporaries_in(const folder& dir) {
    std::vector<std::string> found;
    for (const std::string& name : dir.names())
        if (name.starts_with('.')) found.push_back(name);
    return found;
}

// Waits, up to `limit`, until `ready` holds; false if it never does.
bool wait_until(const std::function<bool()>& ready, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

constexpr std::chrono::seconds PATIENCE{30};

// Two runs on one name: the first pauses for a second after it put its metadata in place; the
// second, started then, waits for the folder's lock, so that it neither slips its outputs
// between the first run's nor leaves the first run's table beside its own metadata.
TEST_F(OldOutputs, TwoRunsOnOneNameFinishOneAfterTheOther) {
    if (!traceable()) GTEST_SKIP() << "strace cannot trace here";
    outcome first;
    std::thread slow([&] { first = run_with({"inject=renameat:delay_exit=1000000:when=1"}); });
    const bool paused =
        wait_until([&] { return dir.read("REC.V2.json") != old_metadata; }, PATIENCE);
    const outcome second = run_smconvert(dir, {"--units", "g", "REC.V2"});
    slow.join();
    ASSERT_TRUE(paused);
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"REC.V2", "REC.V2.csv", "REC.V2.json"}));
    EXPECT_EQ(lines_of(dir.read("REC.V2.csv")).at(0), "time_s,chan1_360deg_accel_g");
    EXPECT_EQ(stated_digest(dir.read("REC.V2.json")),
              smconvert::sha256_hex(dir.read("REC.V2.csv")));
}

// Two runs whose outputs share two folders, each naming them in the other order: the first holds
// its first folder's lock for a second while the second starts. Both finish.
TEST(Folders, AreLockedInAnOrderOfTheirOwnSoThatTwoRunsNeverWaitForEachOther) {
    if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
    folder dir;
    dir.write("REC.V2", v2_file({v2_channel{}}));
    std::filesystem::create_directory(dir.path() / "a");
    std::filesystem::create_directory(dir.path() / "b");
    outcome first;
    std::thread slow([&] {
        first = run_smconvert(
            dir, {"-o", "a/T.csv", "--report", "b/R.txt", "REC.V2"},
            {{"strace", "-qq", "-o", "/dev/null", "-e", "inject=flock:delay_exit=1000000:when=1"},
             error_stream::captured,
             60});
    });
    const bool started = wait_until(
        [&] {
            for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "a"))
                if (entry.path().extension() == ".tmp") return true;
            return false;
        },
        PATIENCE);
    const outcome second = run_smconvert(dir, {"-o", "b/T.csv", "--report", "a/R.txt", "REC.V2"},
                                         {{}, error_stream::captured, 60});
    slow.join();
    ASSERT_TRUE(started);
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(read_file(dir / "a/T.csv"), new_table);
    EXPECT_EQ(read_file(dir / "b/T.csv"), new_table);
}

// A KILL between the renames leaves new metadata beside the old table, which the metadata's
// digest tells; the next run removes what the killed one left and puts a whole set in place.
TEST_F(OldOutputs, WhatAKillLeavesIsToldByTheDigestAndCleanedByTheNextRun) {
    if (!traceable()) GTEST_SKIP() << "strace cannot trace here";
    const outcome killed = run_with({"inject=renameat:signal=KILL:when=2"});
    EXPECT_EQ(killed.status, 128 + SIGKILL);
    EXPECT_EQ(dir.read("REC.V2.csv"), old_table);
    EXPECT_EQ(dir.read("REC.V2.json"), new_metadata);
    EXPECT_NE(stated_digest(dir.read("REC.V2.json")),
              smconvert::sha256_hex(dir.read("REC.V2.csv")));
    EXPECT_EQ(temporaries_in(dir).size(), 3u); // the table's temporary, the two kept old ones
    const outcome next = run_smconvert(dir, {"REC.V2"});
    EXPECT_EQ(next.status, 0);
    expect_new_outputs();
}

// The number of a process that cannot exist: the system's limit of process numbers.
std::string dead_process() {
    std::ifstream in("/proc/sys/kernel/pid_max");
    std::string limit;
    in >> limit;
    return limit.empty() ? "2147483647" : limit;
}

TEST_F(OldOutputs, StaleTemporariesOfDeadRunsGoAndNothingElse) {
    const std::string dead = dead_process();
    const std::string live = std::to_string(::getpid());
    const folder elsewhere;
    elsewhere.write("target", "not to be touched\n");
    const std::vector<std::string> stale = {".REC.V2.csv." + dead + ".tmp",
                                            ".REC.V2.json." + dead + ".old"};
    for (const std::string& name : stale)
        dir.write(name, "left by a killed run\n");
    const std::vector<std::string> kept = {".REC.V2.csv." + live + ".tmp",  // a live run's
                                           ".OTHER.csv." + dead + ".tmp",   // another output's
                                           ".REC.V2.csv." + dead + "x.tmp", // no process number
                                           ".REC.V2.json.0" + dead +
                                               ".tmp"}; // not as a run names it
    for (const std::string& name : kept)
        dir.write(name, "not this run's to remove\n");
    const std::string link = ".REC.V2.json." + dead + ".tmp";
    std::filesystem::create_symlink(elsewhere / "target", dir.path() / link);
    ASSERT_EQ(run_smconvert(dir, {"REC.V2"}).status, 0);
    std::vector<std::string> left = kept;
    left.push_back(link);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(temporaries_in(dir), left);
    EXPECT_EQ(elsewhere.read("target"), "not to be touched\n");
    EXPECT_EQ(dir.read("REC.V2.csv"), new_table);
}

// Left by an earlier process of the same number (a container's, after a restart): replaced.
TEST_F(OldOutputs, StaleTemporariesOfTheSameProcessNumberAreReplaced) {
    const outcome run = run_smconvert(dir, {"REC.V2"},
                                      {{"sh", "-c",
                                        "for f in .REC.V2.csv.$$.tmp .REC.V2.json.$$.tmp "
                                        ".REC.V2.csv.$$.old; do echo stale >$f; done; "
                                        "exec \"$0\" \"$@\""}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    expect_new_outputs();
}

TEST_F(OldOutputs, AnOutputThatIsNoRegularFileIsNeverReplaced) {
    const struct {
        const char* name;
        std::function<void(const folder&)> make;
    } cases[] = {
        {"REC.V2.csv", [](const folder& d) { ::mkfifo((d / "REC.V2.csv").c_str(), 0666); }},
        {"REC.V2.json",
         [](const folder& d) {
             std::filesystem::create_symlink("/dev/null", d.path() / "REC.V2.json");
         }},
        {"REC.V2.csv",
         [](const folder& d) { std::filesystem::create_directory(d.path() / "REC.V2.csv"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder here;
        here.write("REC.V2", dir.read("REC.V2"));
        here.write("REC.V2.csv", old_table);
        here.write("REC.V2.json", old_metadata);
        std::filesystem::remove(here.path() / c.name);
        c.make(here);
        const outcome run = run_smconvert(here, {"REC.V2"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, std::string("smconvert: ") + c.name +
                               ": is not a regular file; choose another name\n");
        EXPECT_EQ(here.names(), (std::vector<std::string>{"REC.V2", "REC.V2.csv", "REC.V2.json"}));
    }
}

// The report and the table spelled apart, but one file: refused before anything is written.
TEST_F(OldOutputs, TwoOutputsOfOneFileAreRefused) {
    const outcome run = run_smconvert(dir, {"--report", "./REC.V2.csv", "REC.V2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "smconvert: REC.V2.csv: is the same file as ./REC.V2.csv; give each output a "
              "name of its own\n");
    expect_old_outputs();
}

// Signals ignored when the run starts (nohup, a background job) stay ignored: the run goes on.
TEST_F(OldOutputs, SignalsIgnoredAtTheStartAreNotCaught) {
    if (!traceable()) GTEST_SKIP() << "strace cannot trace here";
    const int table_write =
        occurrence_in(trace_of(dir, {"REC.V2"}, "write"), "write", [](const std::string& line) {
            return line.find("\"time_s,") != std::string::npos;
        });
    ASSERT_GT(table_write, 0);
    for (const std::string signal : {"INT", "TERM", "HUP"}) {
        SCOPED_TRACE(signal);
        const outcome run = run_smconvert(
            dir, {"REC.V2"},
            {{"sh", "-c", "trap '' INT TERM HUP; exec \"$0\" \"$@\"", "strace", "-qq", "-o",
              "/dev/null", "-e",
              "inject=write:signal=" + signal + ":when=" + std::to_string(table_write)}});
        EXPECT_EQ(run.status, 0);
        expect_new_outputs();
    }
}

// The temporaries and the folder are synced to disk where old outputs are replaced; new outputs
// in an empty folder, as a batch makes them, are not.
TEST_F(OldOutputs, AreSyncedToDiskWhereTheyReplaceOldOnes) {
    if (!traceable()) GTEST_SKIP() << "strace cannot trace here";
    const auto syncs = [](const folder& d) {
        int count = 0;
        for (const std::string& line : trace_of(d, {"REC.V2"}, "fsync,fdatasync"))
            count += line.rfind("fsync(", 0) == 0 || line.rfind("fdatasync(", 0) == 0;
        return count;
    };
    EXPECT_EQ(syncs(dir), 3); // the two temporaries, the folder
    folder fresh;
    fresh.write("REC.V2", dir.read("REC.V2"));
    EXPECT_EQ(syncs(fresh), 0);
}

// A table of many blocks over old outputs: 30,000 points, about 600 KB of table.
class LargeTable : public testing::Test {
  protected:
    void SetUp() override {
        if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
        v2_channel ch;
        ch.accel.clear();
        for (int i = 0; i < 30000; ++i)
            ch.accel.push_back(i % 2 ? "  -.000010" : "   .012345");
        ch.veloc = ch.displ = {};
        dir.write("REC.V2", v2_file({ch}));
        dir.write("REC.V2.csv", "the old table\n");
        dir.write("REC.V2.json", "the old metadata\n");
    }
    folder dir;
};

// The bytes written of each write to the table's temporary, in order.
std::vector<std::size_t> table_writes(const std::vector<std::string>& trace) {
    std::string descriptor;
    std::vector<std::size_t> sizes;
    for (const std::string& line : trace) {
        if (line.rfind("openat(", 0) == 0 && line.find("\".REC.V2.csv.") != std::string::npos)
            descriptor = line.substr(line.rfind(' ') + 1);
        else if (!descriptor.empty() && line.rfind("write(" + descriptor + ",", 0) == 0)
            sizes.push_back(std::stoul(line.substr(line.rfind(' ') + 1)));
    }
    return sizes;
}

TEST_F(LargeTable, IsWrittenInBlocksOfAtLeast64KiBAsItIsMade) {
    const std::vector<std::size_t> writes = table_writes(trace_of(dir, {"REC.V2"}, "openat,write"));
    ASSERT_GT(writes.size(), 2u);
    for (std::size_t i = 0; i + 1 < writes.size(); ++i)
        EXPECT_GE(writes[i], std::size_t{1} << 16) << "write " << i + 1;
    ASSERT_EQ(run_smconvert(dir, {"REC.V2"}).status, 0);
    const std::string table = dir.read("REC.V2.csv");
    std::size_t total = 0;
    for (const std::size_t n : writes)
        total += n;
    EXPECT_EQ(total, table.size());
    EXPECT_EQ(stated_digest(dir.read("REC.V2.json")), smconvert::sha256_hex(table));
    EXPECT_NE(dir.read("REC.V2.json").find("\"bytes\": " + std::to_string(table.size())),
              std::string::npos);
}

// A failing write of any block (the first, one between, the last) fails the run with every
// output old and no temporary left.
TEST_F(LargeTable, AFailingWriteOfABlockLeavesEveryOutputOld) {
    const std::size_t blocks = table_writes(trace_of(dir, {"REC.V2"}, "openat,write")).size();
    ASSERT_GT(blocks, 2u);
    for (const std::size_t when : {std::size_t{1}, blocks / 2 + 1, blocks}) {
        SCOPED_TRACE("the write of block " + std::to_string(when));
        // The table is written first, so that the metadata can name its bytes.
        const outcome run =
            run_smconvert(dir, {"REC.V2"},
                          {{"strace", "-qq", "-o", "/dev/null", "-e", "trace=write", "-e",
                            "inject=write:error=ENOSPC:when=" + std::to_string(when)}});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "smconvert: REC.V2.csv: cannot write it: No space left on device\n");
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"REC.V2", "REC.V2.csv", "REC.V2.json"}));
        EXPECT_EQ(dir.read("REC.V2.csv"), "the old table\n");
        EXPECT_EQ(dir.read("REC.V2.json"), "the old metadata\n");
    }
}

} // namespace

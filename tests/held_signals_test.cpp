// Whole runs of a build of the converter whose allocator and stream calls are watched (see
// unheld_calls.cpp): from the installing of the signal handlers to the exit, no such call is made
// while a signal could interrupt it, whose handler writes out and closes the streams. Each run is
// also made by the converter itself, and both must end alike.
#include "support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Scenario {
    const char* what;
    std::function<void(const TempDir&)> prepare;
    std::string input;
    RunOptions options;
};

// What a run left: how it ended, and its table.
struct Ending {
    Outcome run;
    std::optional<std::string> table;
};

Ending run_in_fresh_folder(const Scenario& s, const std::string& program) {
    TempDir dir;
    s.prepare(dir);
    RunOptions options = s.options;
    options.program = program;
    options.time_limit = 60;
    Ending ending;
    ending.run = run_converter(dir, s.input, options);
    if (dir.exists("table.csv")) ending.table = dir.read("table.csv");
    return ending;
}

// The calls recorded, one line each, as counts by name.
std::string counted(const std::string& log) {
    std::map<std::string, int> count;
    std::istringstream in(log);
    for (std::string call; std::getline(in, call);)
        ++count[call];
    std::string s;
    for (const auto& [call, n] : count)
        s += call + " x" + std::to_string(n) + "\n";
    return s;
}

void copy_sample_record(const TempDir& dir) {
    for (const char* name : {"KPTv-N000.txt", "KPTv-N270.txt", "KPTv-UP.txt"})
        fs::copy_file(fs::path(EXAMPLES_DIR) / name, dir.path() / name);
}

void write_full_record(const TempDir& dir) {
    const std::string command = std::string(MAKE_FULL_RECORD_BIN) + " " + dir.path().string();
    ASSERT_EQ(std::system(command.c_str()), 0);
}

void write_small_record(const TempDir& dir) {
    write_components(dir, component(3, "A") + "\n", component(3, "B") + "\n",
                     component(3, "C") + "\n");
}

TEST(SignalsHeld, AroundEveryAllocatorAndStreamCallOfAWholeRun) {
    RunOptions interrupted;
    interrupted.send_signal = SIGINT;
    RunOptions on_terminal;
    on_terminal.terminal = true;
    const Scenario scenarios[] = {
        {"the sample record", copy_sample_record, "table.csv\n", {}},
        {"a full-capacity record", write_full_record, "table.csv\n", {}},
        {"the sample record, the console on a terminal", copy_sample_record, "table.csv\n",
         on_terminal},
        {"a component with a bad field",
         [](const TempDir& dir) {
             write_small_record(dir);
             dir.write("KPTv-N270.txt", header_records(32, "B") + "  1.0x    \n");
         },
         "table.csv\n",
         {}},
        {"a missing component",
         [](const TempDir& dir) {
             write_small_record(dir);
             fs::remove(dir.path() / "KPTv-UP.txt");
         },
         "table.csv\n",
         {}},
        {"samples left out, over an old and longer table",
         [](const TempDir& dir) {
             write_components(dir, component(3, "A"), component(3, "B"), component(3, "C"));
             dir.write("table.csv", std::string(5000, 'o') + "\n");
         },
         "table.csv\n",
         {}},
        {"a component's name for the table", write_small_record, "KPTv-UP.txt\n", {}},
        {"an interrupt at the prompt for the table's name", write_small_record, "", interrupted},
    };
    const TempDir log_dir;
    const std::string log = (log_dir.path() / "calls").string();
    setenv("CDMG2CSV_UNHELD_CALLS", log.c_str(), 1);
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.what);
        fs::remove(log);
        const Ending watched = run_in_fresh_folder(s, CDMG2CSV_WATCHED_BIN);
        EXPECT_EQ(counted(log_dir.read("calls")), "") << "calls made while signals were not held";
        const Ending plain = run_in_fresh_folder(s, "");
        EXPECT_EQ(watched.run.status, plain.run.status);
        EXPECT_EQ(watched.run.out, plain.run.out);
        EXPECT_EQ(watched.run.err, plain.run.err);
        EXPECT_EQ(watched.table, plain.table);
    }
    unsetenv("CDMG2CSV_UNHELD_CALLS");
}

} // namespace

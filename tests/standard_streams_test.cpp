// The three standard streams as the process finds them: closed, or a console that cannot take
// the transcript.
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string names[] = {"KPTv-N000.txt", "KPTv-N270.txt", "KPTv-UP.txt"};

std::string with_final_record(const std::string& tag) {
    return component(3, tag) + "\n";
}

// A component whose first data field holds a letter.
std::string with_bad_field(const std::string& tag) {
    return header_records(32, tag) + "  1.0x    \n";
}

void write_record(const TempDir& dir) {
    write_components(dir, with_final_record("A"), with_final_record("B"), with_final_record("C"));
}

// The table of a run of the record with nothing in its way.
std::string undisturbed_table() {
    TempDir dir;
    write_record(dir);
    EXPECT_EQ(run_converter(dir, "out.csv\n").exit_code(), 0);
    return dir.read("out.csv");
}

std::string descriptors(const std::vector<int>& closed) {
    std::string s = "closed:";
    for (int fd : closed) {
        s += ' ';
        s += std::to_string(fd);
    }
    return s;
}

} // namespace

// A closed standard descriptor would be taken by the first file opened, and the console or the
// report would be written into a component. Every component stays as it was, and the report
// reaches the error stream when that is open.
TEST(ClosedStandardStreams, NoComponentIsEverWritten) {
    const std::string bad_field_report = "fmt: read unexpected character\n"
                                         "apparent state: unit 11 named KPTv-N000.txt\n"
                                         "last format: (8E10.4)\n"
                                         "lately reading sequential formatted external IO\n";
    for (const std::vector<int>& closed :
         std::vector<std::vector<int>>{{0}, {1}, {2}, {0, 1}, {1, 2}, {0, 2}, {0, 1, 2}}) {
        SCOPED_TRACE(descriptors(closed));
        TempDir dir;
        const std::string components[] = {with_bad_field("A"), with_final_record("B"),
                                          with_final_record("C")};
        write_components(dir, components[0], components[1], components[2]);
        RunOptions options;
        options.closed = closed;
        const Outcome run = run_converter(dir, "out.csv\n", options);
        EXPECT_EQ(run.signal(), SIGABRT);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(dir.read(names[c]), components[c]) << names[c];
        const bool err_open = std::find(closed.begin(), closed.end(), 2) == closed.end();
        EXPECT_EQ(run.err, err_open ? bad_field_report : "");
        EXPECT_FALSE(dir.exists("out.csv"));
    }
}

// Without a console the run still converts: its transcript goes nowhere.
TEST(ClosedStandardStreams, RunWithoutConsoleOutputWritesItsTable) {
    TempDir dir;
    write_record(dir);
    RunOptions options;
    options.closed = {1};
    const Outcome run = run_converter(dir, "out.csv\n", options);
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.read("out.csv"), undisturbed_table());
    EXPECT_EQ(dir.read("KPTv-N000.txt"), with_final_record("A"));
}

// A transcript that the console did not take is a failure, reported once the run is done: the
// table is complete and stays. A file on a full disk, or a terminal that was closed (hung up).
TEST(ConsoleOutput, ThatCannotBeWrittenFailsTheRun) {
    const struct {
        const char* what;
        std::string console_file;
        bool hung_up_terminal;
        int number;
    } cases[] = {
        {"a full disk", "/dev/full", false, ENOSPC},
        {"a terminal that hung up", "", true, EIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_record(dir);
        RunOptions options;
        options.console_file = c.console_file;
        options.terminal = options.hung_up = c.hung_up_terminal;
        const Outcome run = run_converter(dir, "out.csv\n", options);
        EXPECT_EQ(run.signal(), SIGABRT);
        EXPECT_EQ(run.err, std::string("write: ") + std::strerror(c.number) +
                               "\n"
                               "apparent state: unit 6 (unnamed)\n"
                               "lately writing sequential formatted external IO\n");
        EXPECT_EQ(dir.read("out.csv"), undisturbed_table());
    }
}

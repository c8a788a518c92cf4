// The console transcript and the end of a run, seen from outside the process.
#include "support.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace {

const std::string& opening = opening_lines;

std::vector<std::size_t> line_lengths(const std::string& text) {
    std::vector<std::size_t> lengths;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lengths.push_back(line.size());
    return lengths;
}

// With no component file the run shows its opening lines, then the open of the first file
// fails: the report names it, and the process aborts. The console output, redirected to a
// file, is complete, and nothing else is created.
TEST(Transcript, EmptyFolderShowsTheOpeningThenTheOpenFailure) {
    TempDir dir;
    const Outcome run = run_converter(dir, "out.csv\n");
    EXPECT_EQ(run.out, opening);
    EXPECT_EQ(run.err, "open: " + std::string(std::strerror(ENOENT)) +
                           "\n"
                           "apparent state: unit 11 named KPTv-N000.txt\n"
                           "last format: list io\n"
                           "lately writing sequential formatted external IO\n");
    EXPECT_EQ(run.signal(), SIGABRT);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Transcript, CompleteRunExitsWithZeroAndWritesNothingToTheErrorStream) {
    TempDir dir;
    // Each file ends its data with an empty record, so that every sample reaches the table.
    write_components(dir, component(1000, "A") + "\n", component(1000, "B") + "\n",
                     component(1000, "C") + "\n");
    const Outcome run = run_converter(dir, "out.csv\n");
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              transcript({"A header record 6", "B header record 6", "C header record 6"},
                         {"A header record 31", "B header record 31", "C header record 31"},
                         {{1001, 8009, 8000}, {1001, 8009, 8000}, {1001, 8009, 8000}}));
    EXPECT_EQ(line_lengths(run.out),
              (std::vector<std::size_t>{49, 0,  36, 36, 36, 29, 81, 81, 16, 9,
                                        81, 81, 16, 9,  81, 81, 16, 9,  0,  49}));
}

// Only a first argument of --help, -h or --version is an option; the rest are ignored.
TEST(Transcript, ArgumentsAreIgnored) {
    const std::vector<std::vector<std::string>> argument_lists = {
        {}, {"out.csv"}, {"-x", "--verbose", "--help", "-h"}, {"KPTv-N000.txt", "x", ""}};
    std::vector<Outcome> runs;
    std::vector<std::string> tables;
    for (const auto& args : argument_lists) {
        TempDir dir;
        write_components(dir, component(5, "A"), component(6, "B"), component(7, "C"));
        RunOptions options;
        options.args = args;
        runs.push_back(run_converter(dir, "table.csv\n", options));
        tables.push_back(dir.read("table.csv"));
    }
    for (std::size_t k = 0; k < runs.size(); ++k) {
        EXPECT_EQ(runs[k].exit_code(), 0) << k;
        EXPECT_EQ(runs[k].out, runs[0].out) << k;
        EXPECT_EQ(runs[k].err, runs[0].err) << k;
        EXPECT_EQ(tables[k], tables[0]) << k;
    }
    EXPECT_FALSE(tables[0].empty());
}

} // namespace

// The options answer on the console and open nothing: in an empty folder they succeed.
TEST(Options, HelpAndVersionOpenNothing) {
    const std::string usage =
        "Usage: cdmg2csv [--help | --version]\n"
        "Converts one three-component CDMG-type strong-motion acceleration record into one CSV\n"
        "table. Reads KPTv-N000.txt, KPTv-N270.txt and KPTv-UP.txt in the current folder, asks\n"
        "for the name of the output file (one console line, at most 80 characters), and writes\n"
        "one row per sample: the time at 0.005 s and the three accelerations, three decimals\n"
        "each. Every other argument is ignored.\n"
        "Manual: man cdmg2csv (man -l man/cdmg2csv.1 in the source tree). Many records at once\n"
        "and plots: tools/convert-records and tools/plot-table in the source tree.\n";
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--help"}, usage},
        {{"-h", "out.csv"}, usage},
        {{"--version"}, "cdmg2csv 1.0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        TempDir dir;
        RunOptions options;
        options.args = c.args;
        const Outcome run = run_converter(dir, "out.csv\n", options);
        EXPECT_EQ(run.exit_code(), 0);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  0);
    }
}

// A fatal report says what failed: the abnormal end leaves no core file, whatever the limit.
TEST(Options, FatalReportLeavesNoCoreFile) {
    TempDir dir;
    RunOptions options;
    options.core_files = true;
    const Outcome run = run_converter(dir, "out.csv\n", options);
    EXPECT_EQ(run.signal(), SIGABRT);
    EXPECT_FALSE(run.core_dumped());
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), std::string("open: ") + std::strerror(ENOENT));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              0);
}

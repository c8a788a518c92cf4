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
                         {1001, 1001, 1001}));
    EXPECT_EQ(line_lengths(run.out),
              (std::vector<std::size_t>{49, 0,  36, 36, 36, 29, 81, 81, 16, 9,
                                        81, 81, 16, 9,  81, 81, 16, 9,  0,  49}));
}

TEST(Transcript, ArgumentsAreIgnored) {
    const std::vector<std::vector<std::string>> argument_lists = {
        {}, {"out.csv"}, {"-h", "--version"}, {"KPTv-N000.txt", "x", ""}};
    std::vector<Outcome> runs;
    std::vector<std::string> tables;
    for (const auto& args : argument_lists) {
        TempDir dir;
        write_components(dir, component(5, "A"), component(6, "B"), component(7, "C"));
        runs.push_back(run_converter(dir, "table.csv\n", RunOptions{args}));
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

// The lines on the error stream that name the samples the table leaves out or lacks, and their
// place among the console lines when both streams go to one file.
#include "support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string zeros = data_record(std::vector<double>(8, 0.0));
const std::string output_prompt = "\n Enter Output Acceleration File Name (CSV format)\n";

// A data record cut by the end of the file after `fields` fields of 5.0.
std::string cut_record(int fields) {
    std::string s;
    for (int k = 0; k < fields; ++k)
        s += "    5.0000";
    return s;
}

std::string transcript_of(const std::vector<PassCounts>& counted) {
    return transcript({"A header record 6", "B header record 6", "C header record 6"},
                      {"A header record 31", "B header record 31", "C header record 31"}, counted);
}

} // namespace

TEST(UnconvertedSamples, OneLineForEachComponentInOrder) {
    const struct {
        const char* shape;
        std::string n000, n270, up;
        std::vector<PassCounts> counted;
        std::string err;
    } cases[] = {
        {"each file ends with an empty record",
         component(3, "A") + "\n",
         component(3, "B") + "\n",
         component(3, "C") + "\n",
         {{4, 33, 24}, {4, 33, 24}, {4, 33, 24}},
         ""},
        {"each file ends with a record of zeros",
         component(3, "A") + zeros,
         component(3, "B") + zeros,
         component(3, "C") + zeros,
         {{4, 33, 24}, {4, 33, 24}, {4, 33, 24}},
         ""},
        {"zeros past the rows, a short file",
         component(3, "A") + zeros,
         component(1, "B"),
         component(3, "C") + zeros,
         {{4, 33, 24}, {1, 9, 0}, {4, 33, 24}},
         "KPTv-N270.txt: no samples for rows 9 to 24; they show 0.000\n"},
        {"no final empty record",
         component(3, "A"),
         component(3, "B"),
         component(3, "C"),
         {{3, 25, 16}, {3, 25, 16}, {3, 25, 16}},
         "KPTv-N000.txt: 8 samples after row 16 are not converted\n"
         "KPTv-N270.txt: 8 samples after row 16 are not converted\n"
         "KPTv-UP.txt: 8 samples after row 16 are not converted\n"},
        {"counts of one",
         component(2, "A") + cut_record(1),
         component(1, "B") + cut_record(7),
         component(3, "C"),
         {{2, 17, 8}, {1, 9, 0}, {3, 25, 16}},
         "KPTv-N000.txt: 1 sample after row 16 is not converted\n"
         "KPTv-N270.txt: no sample for row 16; it shows 0.000\n"
         "KPTv-UP.txt: 8 samples after row 16 are not converted\n"},
        {"a cut record counts up to its last field",
         component(2, "A") + zeros + cut_record(3),
         component(2, "B") + "\n" + cut_record(8),
         component(3, "C") + zeros,
         {{3, 25, 16}, {3, 25, 16}, {4, 33, 24}},
         "KPTv-N000.txt: 3 samples after row 24 are not converted\n"
         "KPTv-N270.txt: 8 samples after row 24 are not converted\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        TempDir dir;
        write_components(dir, c.n000, c.n270, c.up);
        const Outcome run = run_converter(dir, "out.csv\n");
        EXPECT_EQ(run.exit_code(), 0);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, transcript_of(c.counted));
    }
}

// The final empty record that ends a component reads as eight zeros, which are no samples: on a
// record of 500 data records, a component one or two records shorter lacks samples for the last
// rows, and a third file of the empty record alone leaves every sample of the others out.
TEST(UnconvertedSamples, FinalEmptyRecordIsNoSamples) {
    const std::string full = component(500, "C") + "\n";
    const struct {
        const char* shape;
        std::string n000, up;
        std::vector<PassCounts> counted;
        std::string err;
    } cases[] = {
        {"one data record shorter",
         component(499, "A") + "\n",
         full,
         {{500, 4001, 3992}, {501, 4009, 4000}, {501, 4009, 4000}},
         "KPTv-N000.txt: no samples for rows 3993 to 4000; they show 0.000\n"},
        {"two data records shorter",
         component(498, "A") + "\n",
         full,
         {{499, 3993, 3984}, {501, 4009, 4000}, {501, 4009, 4000}},
         "KPTv-N000.txt: no samples for rows 3985 to 4000; they show 0.000\n"},
        {"the same length",
         component(500, "A") + "\n",
         full,
         {{501, 4009, 4000}, {501, 4009, 4000}, {501, 4009, 4000}},
         ""},
        {"a third file of the empty record only",
         component(500, "A") + "\n",
         header_records(32, "C") + "\n",
         {{501, 4009, 4000}, {501, 4009, 4000}, {1, 9, 0}},
         "KPTv-N000.txt: 4000 samples after row 0 are not converted\n"
         "KPTv-N270.txt: 4000 samples after row 0 are not converted\n"
         "out.csv: the table has no rows; nothing was written\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        TempDir dir;
        write_components(dir, c.n000, component(500, "B") + "\n", c.up);
        const Outcome run = run_converter(dir, "out.csv\n");
        EXPECT_EQ(run.exit_code(), 0);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, transcript_of(c.counted));
    }
}

// No rows: a sample of the third file at position 1 and the first file's eight are left out,
// and after the close the error stream says that nothing was written.
TEST(UnconvertedSamples, TableWithoutRows) {
    TempDir dir;
    write_components(dir, component(1, "A"), header_records(32, "B"),
                     header_records(32, "C") + cut_record(1));
    dir.write("out.csv", "an earlier table\n");
    const Outcome run = run_converter(dir, "out.csv   \n");
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_EQ(run.err, "KPTv-N000.txt: 8 samples after row 0 are not converted\n"
                       "KPTv-UP.txt: 1 sample after row 0 is not converted\n"
                       "out.csv: the table has no rows; nothing was written\n");
    EXPECT_EQ(run.out, transcript_of({{1, 9, 0}, {0, 1, -8}, {0, 1, -8}}));
    EXPECT_EQ(dir.read("out.csv"), "an earlier table\n");
}

// With both streams in one file every line stands where it happened: the lines on the samples
// between the last pass and the output prompt, a report or the no-rows line after the prompt.
TEST(CombinedLog, EachLineWhereItHappened) {
    const std::string& lost = three_records_left_out;
    const std::string passes = [] {
        const std::string all = transcript_of({{3, 25, 16}, {3, 25, 16}, {3, 25, 16}});
        return all.substr(0, all.size() - output_prompt.size());
    }();
    const struct {
        const char* what;
        std::string up;
        std::string input;
        std::string log;
        int signal;
    } cases[] = {
        {"a complete run", component(3, "C"), "out.csv\n", passes + lost + output_prompt, 0},
        {"a refused output name", component(3, "C"), "KPTv-UP.txt\n",
         passes + lost + output_prompt +
             "open: would overwrite a component file\n"
             "apparent state: unit 11 named KPTv-UP.txt\n"
             "lately reading sequential formatted external IO\n",
         SIGABRT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_components(dir, component(3, "A"), component(3, "B"), c.up);
        RunOptions options;
        options.combined = true;
        const Outcome run = run_converter(dir, c.input, options);
        EXPECT_EQ(run.signal(), c.signal);
        EXPECT_EQ(run.out, c.log);
    }
    TempDir dir;
    write_components(dir, component(3, "A") + "\n", component(3, "B") + "\n", component(1, "C"));
    RunOptions options;
    options.combined = true;
    const Outcome run = run_converter(dir, "out.csv\n", options);
    EXPECT_EQ(run.exit_code(), 0);
    const std::string all = transcript_of({{4, 33, 24}, {4, 33, 24}, {1, 9, 0}});
    EXPECT_EQ(run.out, all.substr(0, all.size() - output_prompt.size()) +
                           "KPTv-N000.txt: 24 samples after row 0 are not converted\n"
                           "KPTv-N270.txt: 24 samples after row 0 are not converted\n"
                           "KPTv-UP.txt: 8 samples after row 0 are not converted\n" +
                           output_prompt + "out.csv: the table has no rows; nothing was written\n");
}

// The console so far is written out before a fatal report and before a signal's line, so that a
// log of both streams shows the report or the line after the last console line.
TEST(CombinedLog, ReportAndSignalLineFollowTheConsoleSoFar) {
    const std::string whole = transcript_of({{4, 33, 24}, {4, 33, 24}, {4, 33, 24}});
    const std::string first_pass = whole.substr(0, whole.find(" B header record 6"));
    const struct {
        const char* what;
        bool second_file;
        int signal;
        std::string log;
    } cases[] = {
        {"a missing component", false, 0,
         first_pass + "open: " + std::strerror(ENOENT) +
             "\n"
             "apparent state: unit 11 named KPTv-N270.txt\n"
             "last format: list io\n"
             "lately writing sequential formatted external IO\n"},
        {"an interrupt at the prompt", true, SIGINT, whole + "Interrupt\n"},
        {"a termination at the prompt", true, SIGTERM, whole + "Killed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("KPTv-N000.txt", component(3, "A") + "\n");
        if (c.second_file) dir.write("KPTv-N270.txt", component(3, "B") + "\n");
        dir.write("KPTv-UP.txt", component(3, "C") + "\n");
        RunOptions options;
        options.combined = true;
        options.send_signal = c.signal;
        const Outcome run = run_converter(dir, "", options);
        EXPECT_EQ(run.out, c.log);
    }
}

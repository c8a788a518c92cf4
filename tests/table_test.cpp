// The acceleration table as the user gets it: the console transcript, the output file byte for
// byte, and the failures that stop the run while the table is being stored.
#include "convert/convert.h"
#include "layer.h"
#include "support.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const component_names[] = {"KPTv-N000.txt", "KPTv-N270.txt", "KPTv-UP.txt"};
const char* const tags[] = {"A", "B", "C"};

// Thousandths of sample s (from 0) of component c, of both signs and below 10000 in magnitude,
// where single precision is fine enough for the value read back to keep its three decimals.
long sample(int c, long s) {
    return (s * 2654435761L + c * 40503L) % 19999999 - 9999999;
}

// A value in thousandths as the fixed-point field of width w shows it.
std::string fixed(long thousandths, int w) {
    char text[32];
    const long m = thousandths < 0 ? -thousandths : thousandths;
    std::snprintf(text, sizeof text, "%s%ld.%03ld", thousandths < 0 ? "-" : "", m / 1000, m % 1000);
    const std::string s = text;
    const auto width = static_cast<std::size_t>(w);
    return s.size() > width ? std::string(width, '*') : std::string(width - s.size(), ' ') + s;
}

using Records = std::array<int, 3>;

// Three component files of the given numbers of data records, each file ending without an empty
// record, and what a run on them says before the table: the counts of each pass, and the lines on
// the samples that the table leaves out or lacks; and the rows of the table.
struct Shape {
    Records records;
    std::vector<PassCounts> counts;
    std::string lost;
    int rows;
};

const Shape two_each{{2, 2, 2},
                     {{2, 17, 8}, {2, 17, 8}, {2, 17, 8}},
                     "KPTv-N000.txt: 8 samples after row 8 are not converted\n"
                     "KPTv-N270.txt: 8 samples after row 8 are not converted\n"
                     "KPTv-UP.txt: 8 samples after row 8 are not converted\n",
                     8};
const Shape three_each{
    {3, 3, 3}, {{3, 25, 16}, {3, 25, 16}, {3, 25, 16}}, three_records_left_out, 16};

std::string component_file(int c, int records) {
    std::string s = header_records(32, tags[c]);
    for (int k = 0; k < records; ++k) {
        std::vector<double> values;
        for (int j = 0; j < 8; ++j)
            values.push_back(sample(c, 8 * k + j) / 1000.0);
        s += data_record(values);
    }
    return s;
}

// The rows of the table, each column from its own component, 0.0 past the samples its file held.
std::string expected_table(const Shape& shape) {
    std::string table;
    for (long i = 1; i <= shape.rows; ++i) {
        table += fixed((i - 1) * 5, 7);
        for (int c = 0; c < 3; ++c) {
            table += ',';
            table += fixed(i - 1 < 8 * shape.records[c] ? sample(c, i - 1) : 0, 10);
        }
        table += "\n";
    }
    return table;
}

class OutputTable : public ::testing::Test {
  protected:
    void write_records(const Shape& shape) { write_records_in(dir, shape); }
    static void write_records_in(const TempDir& folder, const Shape& shape) {
        write_components(folder, component_file(0, shape.records[0]),
                         component_file(1, shape.records[1]), component_file(2, shape.records[2]));
    }

    static std::string console(const Shape& shape) {
        std::vector<std::string> record6, record31;
        for (const char* tag : tags) {
            record6.push_back(std::string(tag) + " header record 6");
            record31.push_back(std::string(tag) + " header record 31");
        }
        return transcript(record6, record31, shape.counts);
    }

    // The fatal report on the error stream after the lines on the samples left out; the
    // transcript is complete and the process aborts.
    static void expect_fatal(const Outcome& run, const Shape& shape, const std::string& report) {
        EXPECT_EQ(run.signal(), SIGABRT);
        EXPECT_EQ(run.out, console(shape));
        EXPECT_EQ(run.err, shape.lost + report);
    }

    // Component files and an existing output file "out.csv" that may only be read.
    void write_read_only_output(const Shape& shape, const std::string& before) {
        write_records(shape);
        dir.write("out.csv", before);
        ASSERT_EQ(chmod((dir.path() / "out.csv").c_str(), 0444), 0);
    }

    TempDir dir;
};

TEST_F(OutputTable, HoldsOneRowPerSampleOfTheThirdComponent) {
    const Shape shape{{5, 4, 6},
                      {{5, 41, 32}, {4, 33, 24}, {6, 49, 40}},
                      "KPTv-N270.txt: no samples for rows 33 to 40; they show 0.000\n"
                      "KPTv-UP.txt: 8 samples after row 40 are not converted\n",
                      40};
    write_records(shape);
    const Outcome run = run_converter(dir, "table.csv\n");
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_EQ(run.err, shape.lost);
    EXPECT_EQ(run.out, console(shape));
    const std::string table = dir.read("table.csv");
    EXPECT_EQ(table, expected_table(shape));
    EXPECT_EQ(table.size(), 40u * 41);
}

// A third file with no data record, or one, leaves no row to write, which the error stream says.
TEST_F(OutputTable, WithoutRowsIsCreatedEmptyOrKeepsWhatTheFileHeld) {
    const std::string no_rows = "out.csv: the table has no rows; nothing was written\n";
    const std::string first_two_lost = "KPTv-N000.txt: 24 samples after row 0 are not converted\n"
                                       "KPTv-N270.txt: 16 samples after row 0 are not converted\n";
    const Shape no_data{{3, 2, 0}, {{3, 25, 16}, {2, 17, 8}, {0, 1, -8}}, first_two_lost, 0};
    const Shape one_record{{3, 2, 1},
                           {{3, 25, 16}, {2, 17, 8}, {1, 9, 0}},
                           first_two_lost +
                               "KPTv-UP.txt: 8 samples after row 0 are not converted\n",
                           0};
    const struct {
        const Shape& shape;
        std::optional<std::string> before;
    } cases[] = {
        {no_data, std::nullopt},
        {one_record, std::nullopt},
        {no_data, std::string("earlier table\r\nkept byte for byte\n\x01")},
        {one_record, std::string("earlier table\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.shape.records[2]) + " data records in the third file");
        TempDir fresh;
        write_records_in(fresh, c.shape);
        if (c.before) fresh.write("out.csv", *c.before);
        const Outcome run = run_converter(fresh, "out.csv\n");
        EXPECT_EQ(run.exit_code(), 0);
        EXPECT_EQ(run.err, c.shape.lost + no_rows);
        EXPECT_EQ(run.out, console(c.shape));
        ASSERT_TRUE(fresh.exists("out.csv"));
        EXPECT_EQ(fresh.read("out.csv"), c.before.value_or(""));
    }
}

TEST_F(OutputTable, ReplacesALongerFileByExactlyTheNewRows) {
    write_records(three_each);
    std::string before;
    for (int i = 0; i < 200; ++i)
        before += "an older and much longer table row, line " + std::to_string(i) + "\n";
    dir.write("out.csv", before);
    const Outcome run = run_converter(dir, "out.csv\n");
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_EQ(dir.read("out.csv"), expected_table(three_each));
}

// A name that reaches a component file in any way is refused before anything is opened: the
// run ends through the fatal report, and every component stays as it was.
TEST_F(OutputTable, NeverOverwritesAComponentFile) {
    const Shape shape{{3, 4, 2},
                      {{3, 25, 16}, {4, 33, 24}, {2, 17, 8}},
                      "KPTv-N000.txt: 16 samples after row 8 are not converted\n"
                      "KPTv-N270.txt: 24 samples after row 8 are not converted\n"
                      "KPTv-UP.txt: 8 samples after row 8 are not converted\n",
                      8};
    write_records(shape);
    ASSERT_EQ(symlink("KPTv-N270.txt", (dir.path() / "link.csv").c_str()), 0);
    const std::string components[] = {component_file(0, 3), component_file(1, 4),
                                      component_file(2, 2)};
    for (const char* name : {"KPTv-N000.txt", "KPTv-N270.txt", "KPTv-UP.txt", "./KPTv-UP.txt",
                             "link.csv", "KPTv-UP.txt   "}) {
        SCOPED_TRACE(name);
        const Outcome run = run_converter(dir, std::string(name) + "\n");
        std::string trimmed = name;
        trimmed.erase(trimmed.find_last_not_of(' ') + 1);
        expect_fatal(run, shape,
                     "open: would overwrite a component file\n"
                     "apparent state: unit 11 named " +
                         trimmed +
                         "\n"
                         "lately reading sequential formatted external IO\n");
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(dir.read(component_names[c]), components[c]);
    }
}

// Answering the three prompts as a new user would: the first console line is the output name.
TEST_F(OutputTable, AnsweringThePromptsRefusesAndKeepsTheComponents) {
    write_records(two_each);
    const Outcome run = run_converter(dir, "KPTv-N000.txt\nKPTv-N270.txt\nKPTv-UP.txt\nout.csv\n");
    expect_fatal(run, two_each,
                 "open: would overwrite a component file\n"
                 "apparent state: unit 11 named KPTv-N000.txt\n"
                 "lately reading sequential formatted external IO\n");
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(dir.read(component_names[c]), component_file(c, 2));
    EXPECT_FALSE(dir.exists("out.csv"));
}

// The name is the first 80 characters of the console line less its trailing blanks.
TEST_F(OutputTable, IsNamedByTheFirstEightyCharactersLessTrailingBlanks) {
    const std::string eighty = std::string(76, 'n') + ".csv";
    const struct {
        std::string line;
        std::string name;
    } cases[] = {
        {eighty, eighty},
        {eighty + "    ", eighty},
        {"   leading blanks.csv", "   leading blanks.csv"},
        {"embedded  blanks in it.csv", "embedded  blanks in it.csv"},
        {"trailing.csv      ", "trailing.csv"},
    };
    for (const auto& c : cases) {
        TempDir fresh;
        write_records_in(fresh, two_each);
        const Outcome run = run_converter(fresh, c.line + "\n");
        EXPECT_EQ(run.exit_code(), 0) << c.line;
        ASSERT_TRUE(fresh.exists(c.name)) << c.line;
        EXPECT_EQ(fresh.read(c.name), expected_table(two_each)) << c.line;
    }
}

TEST_F(OutputTable, CannotBeOpenedUnderABlankName) {
    for (const std::string& line : {std::string(""), std::string(6, ' '), std::string(120, ' ')}) {
        write_records(two_each);
        const Outcome run = run_converter(dir, line + "\n");
        expect_fatal(run, two_each,
                     "open: null file name\n"
                     "apparent state: unit 11 named \n"
                     "lately reading sequential formatted external IO\n");
    }
}

// Cut to its first 80 characters, a longer name would be another file's name, and two runs would
// write one table over the other: such a line is refused before anything is opened.
TEST_F(OutputTable, LongerThanEightyCharactersIsRefused) {
    const std::string eighty = std::string(76, 'n') + ".csv";
    const struct {
        std::string line;
        std::string name;
    } cases[] = {
        {eighty + "-2.csv\n", eighty},
        {eighty + "x", eighty},
        {eighty + "     x  \n", eighty},
        {eighty + "\rx\n", eighty},
        {std::string(80, ' ') + "past.csv\n", ""},
        {"KPTv-UP.txt" + std::string(69, ' ') + "more\n", "KPTv-UP.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TempDir fresh;
        write_records_in(fresh, two_each);
        fresh.write(eighty, "an earlier table\n");
        const Outcome run = run_converter(fresh, c.line);
        EXPECT_EQ(run.signal(), SIGABRT);
        EXPECT_EQ(run.out, console(two_each));
        EXPECT_EQ(run.err, two_each.lost +
                               "open: output name longer than 80 characters\n"
                               "apparent state: unit 11 named " +
                               c.name +
                               "\n"
                               "lately reading sequential formatted external IO\n");
        EXPECT_EQ(fresh.read(eighty), "an earlier table\n");
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(fresh.read(component_names[k]), component_file(k, 2));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fresh.path()),
                                std::filesystem::directory_iterator()),
                  4);
    }
}

TEST_F(OutputTable, CannotBeCreatedInAFolderThatDoesNotExist) {
    write_records(two_each);
    const Outcome run = run_converter(dir, "no-such-folder/out.csv   \n");
    expect_fatal(run, two_each,
                 std::string("open: ") + std::strerror(ENOENT) +
                     "\n"
                     "apparent state: unit 11 named no-such-folder/out.csv\n"
                     "lately reading sequential formatted external IO\n");
}

// Root ignores permission bits, so a run as root drops to "nobody" in a child of its own and
// runs the converter from there; the outcome comes back through a pipe.
std::optional<Outcome> run_unprivileged(const TempDir& dir, const std::string& input) {
    if (geteuid() != 0) return run_converter(dir, input);
    constexpr uid_t nobody = 65534;
    if (chmod(dir.path().c_str(), 0777) != 0) return std::nullopt;
    int back[2];
    if (pipe(back) != 0) return std::nullopt;
    const pid_t pid = fork();
    if (pid == 0) {
        close(back[0]);
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0 ||
            access(dir.path().c_str(), R_OK | W_OK | X_OK) != 0)
            _exit(77);
        const Outcome run = run_converter(dir, input);
        std::string message = std::to_string(run.status) + "\n" + std::to_string(run.out.size()) +
                              "\n" + run.out + run.err;
        for (std::size_t done = 0; done < message.size();) {
            const ssize_t n = write(back[1], message.data() + done, message.size() - done);
            if (n <= 0) _exit(1);
            done += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(back[1]);
    std::string message;
    char block[4096];
    for (ssize_t n; (n = read(back[0], block, sizeof block)) > 0;)
        message.append(block, static_cast<std::size_t>(n));
    close(back[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    Outcome run;
    std::size_t end_status = message.find('\n');
    std::size_t end_size = message.find('\n', end_status + 1);
    run.status = std::stoi(message.substr(0, end_status));
    const std::size_t out_size =
        std::stoul(message.substr(end_status + 1, end_size - end_status - 1));
    run.out = message.substr(end_size + 1, out_size);
    run.err = message.substr(end_size + 1 + out_size);
    return run;
}

TEST_F(OutputTable, ThatMayOnlyBeReadStopsTheFirstRowAndStaysAsItWas) {
    const std::string before = "a table that must not change\n";
    write_read_only_output(two_each, before);
    const std::optional<Outcome> run = run_unprivileged(dir, "out.csv\n");
    if (!run) GTEST_SKIP() << "cannot run the converter as an unprivileged user here";
    expect_fatal(*run, two_each,
                 "write start: can't write file\n"
                 "apparent state: unit 11 named out.csv\n"
                 "last format: (F7.3,3(\x02,\x02,F10.3))\n"
                 "lately writing sequential formatted external IO\n");
    EXPECT_EQ(dir.read("out.csv"), before);
}

TEST_F(OutputTable, ThatMayOnlyBeReadIsNoFailureWithoutRows) {
    const Shape shape{{2, 2, 1},
                      {{2, 17, 8}, {2, 17, 8}, {1, 9, 0}},
                      "KPTv-N000.txt: 16 samples after row 0 are not converted\n"
                      "KPTv-N270.txt: 16 samples after row 0 are not converted\n"
                      "KPTv-UP.txt: 8 samples after row 0 are not converted\n",
                      0};
    const std::string before = "a table that must not change\n";
    write_read_only_output(shape, before);
    const std::optional<Outcome> run = run_unprivileged(dir, "out.csv\n");
    if (!run) GTEST_SKIP() << "cannot run the converter as an unprivileged user here";
    EXPECT_EQ(run->exit_code(), 0);
    EXPECT_EQ(run->err, shape.lost + "out.csv: the table has no rows; nothing was written\n");
    EXPECT_EQ(run->out, console(shape));
    EXPECT_EQ(dir.read("out.csv"), before);
}

// A table that could not be stored never ends as a successful run: a few rows fail when the
// file is written out at the close, many rows fail at the record that overflows the stream.
TEST_F(OutputTable, ThatCannotBeStoredEndsTheRunAbnormally) {
    const std::string no_space = std::strerror(ENOSPC);
    const struct {
        Shape shape;
        std::string report;
    } cases[] = {
        {{{2, 2, 3},
          {{2, 17, 8}, {2, 17, 8}, {3, 25, 16}},
          "KPTv-UP.txt: 8 samples after row 16 are not converted\n",
          16},
         "close: " + no_space +
             "\n"
             "apparent state: unit 11 named /dev/full\n"
             "lately writing sequential formatted external IO\n"},
        {{{2, 2, 251},
          {{2, 17, 8}, {2, 17, 8}, {251, 2009, 2000}},
          "KPTv-N000.txt: no samples for rows 17 to 2000; they show 0.000\n"
          "KPTv-N270.txt: no samples for rows 17 to 2000; they show 0.000\n"
          "KPTv-UP.txt: 8 samples after row 2000 are not converted\n",
          2000},
         "write: " + no_space +
             "\n"
             "apparent state: unit 11 named /dev/full\n"
             "last format: (F7.3,3(\x02,\x02,F10.3))\n"
             "lately writing sequential formatted external IO\n"},
    };
    for (const auto& c : cases) {
        write_records(c.shape);
        const Outcome run = run_converter(dir, "/dev/full\n");
        expect_fatal(run, c.shape, c.report);
    }
}

// The time of row i is (i - 1) × 0.005 to three decimals for every row the arrays can hold.
class TimeColumn : public LayerTest {};

TEST_F(TimeColumn, IsExactForEveryRowUpToTheCapacity) {
    TempDir dir;
    static float x[CAPACITY], y[CAPACITY], z[CAPACITY];
    char name[NAME_LEN];
    const std::string path = (dir.path() / "time.csv").string();
    ASSERT_LE(path.size(), sizeof name);
    std::memset(name, ' ', sizeof name);
    std::memcpy(name, path.data(), path.size());
    write_table(name, CAPACITY, 0.005f, x, y, z);

    const std::string table = dir.read("time.csv");
    ASSERT_EQ(table.size(), 41u * CAPACITY);
    const std::string zeros = ",     0.000,     0.000,     0.000\n";
    int wrong = 0;
    for (long i = 1; i <= CAPACITY; ++i) {
        const std::string row = table.substr(static_cast<std::size_t>(41 * (i - 1)), 41);
        if (row != fixed((i - 1) * 5, 7) + zeros && ++wrong <= 5)
            ADD_FAILURE() << "row " << i << ": " << row;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(table.substr(table.size() - 41), "164.995" + zeros);
}

} // namespace

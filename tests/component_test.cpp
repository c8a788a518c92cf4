// The component passes, seen from outside: the counts they print, the header records they
// echo, the files that end too early or hold a bad field, and the capacity of a component.
#include "support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string& console_start = opening_lines;

std::string echoed(std::string record) {
    record.resize(80, ' ');
    return " " + record + "\n";
}

std::string report(const std::string& message, const std::string& layout) {
    return message + "\napparent state: unit 11 named KPTv-N000.txt\nlast format: " + layout +
           "\nlately reading sequential formatted external IO\n";
}

// Runs the converter with `first` as the first component and two small files after it.
Outcome run_with_first(const std::string& first) {
    TempDir dir;
    write_components(dir, first, component(2, "B"), component(2, "C"));
    return run_converter(dir, "out.csv\n");
}

// The transcript of a complete run whose first component's pass gave `first`; the two files
// after it count two data records each.
std::string transcript_with_first(const PassCounts& first) {
    return transcript({"A header record 6", "B header record 6", "C header record 6"},
                      {"A header record 31", "B header record 31", "C header record 31"},
                      {first, {2, 17, 8}, {2, 17, 8}});
}

// The two files after the first hold two complete data records: the table's 8 rows leave out
// the samples of the second.
const std::string others_lost = "KPTv-N270.txt: 8 samples after row 8 are not converted\n"
                                "KPTv-UP.txt: 8 samples after row 8 are not converted\n";

std::string without_last_line_end(std::string s) {
    s.pop_back();
    return s;
}

} // namespace

TEST(ComponentPass, CountsOfDataRecords) {
    const std::string none = "KPTv-N000.txt: no samples for rows 1 to 8; they show 0.000\n";
    const struct {
        const char* shape;
        std::string file;
        PassCounts counted;
        std::string err; // the first file's line
    } cases[] = {
        {"five records and a final line end",
         component(5, "A"),
         {5, 41, 32},
         "KPTv-N000.txt: 32 samples after row 8 are not converted\n"},
        {"no final line end",
         without_last_line_end(component(5, "A")),
         {4, 33, 24},
         "KPTv-N000.txt: 32 samples after row 8 are not converted\n"},
        {"short last record with its line end",
         component(4, "A") + "    1.0000    2.0000\n",
         {5, 41, 32},
         "KPTv-N000.txt: 32 samples after row 8 are not converted\n"},
        {"short last record without line end",
         component(4, "A") + "    1.0000    2.0000",
         {4, 33, 24},
         "KPTv-N000.txt: 26 samples after row 8 are not converted\n"},
        // The zeros of the final empty record are no samples.
        {"an empty line after the data",
         component(5, "A") + "\n",
         {6, 49, 40},
         "KPTv-N000.txt: 32 samples after row 8 are not converted\n"},
        {"31 records", header_records(31, "A"), {0, 1, -8}, none},
        {"32 records", header_records(32, "A"), {0, 1, -8}, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        const Outcome run = run_with_first(c.file);
        EXPECT_EQ(run.exit_code(), 0) << run.err;
        EXPECT_EQ(run.err, c.err + others_lost);
        EXPECT_EQ(run.out, transcript_with_first(c.counted));
    }
}

TEST(ComponentPass, EchoesRecordsSixAndThirtyOneAsEightyCharacters) {
    const std::string hundred(100, 'h');
    const struct {
        std::string record6;
        std::string record31;
    } cases[] = {
        {"short", hundred},
        {"tab\there\tkept", std::string(80, 'e')},
        {"crlf line end\r", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record6);
        // The skipped records hold what no field could read.
        std::string file;
        for (int r = 1; r <= 32; ++r) {
            const std::string skipped[] = {"/", "1.0,2.0", "12.5A", "", "\t"};
            file += r == 6 ? c.record6 : r == 31 ? c.record31 : skipped[r % 5];
            file += "\n";
        }
        file += component(3, "A").substr(header_records(32, "A").size());
        const Outcome run = run_with_first(file);
        EXPECT_EQ(run.exit_code(), 0) << run.err;
        std::string six = c.record6;
        if (!six.empty() && six.back() == '\r') six.pop_back();
        EXPECT_EQ(run.out,
                  transcript({six, "B header record 6", "C header record 6"},
                             {c.record31.substr(0, 80), "B header record 31", "C header record 31"},
                             {{3, 25, 16}, {2, 17, 8}, {2, 17, 8}}));
    }
}

// A first component of L header records, each with its line end: every L below 31 ends the run
// with the end-of-file report of the statement that first meets the end.
TEST(ComponentPass, FileEndingInsideItsHeader) {
    const struct {
        int from, to;
        const char* context;
        const char* layout;
    } failing[] = {
        {0, 3, "read start", "list io"},  {4, 4, "read start", "(a80)"},   {5, 5, "fmt", "(a80)"},
        {6, 28, "read start", "list io"}, {29, 29, "read start", "(a80)"}, {30, 30, "fmt", "(a80)"},
    };
    for (const auto& f : failing) {
        for (int records = f.from; records <= f.to; ++records) {
            SCOPED_TRACE(std::to_string(records) + " records");
            const Outcome run = run_with_first(header_records(records, "A"));
            EXPECT_EQ(run.signal(), SIGABRT);
            EXPECT_EQ(run.err, report(std::string(f.context) + ": end of file", f.layout));
            EXPECT_EQ(run.out, console_start + (records >= 6 ? echoed("A header record 6") : ""));
        }
    }
    const Outcome run = run_with_first(header_records(31, "A"));
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_EQ(run.err,
              "KPTv-N000.txt: no samples for rows 1 to 8; they show 0.000\n" + others_lost);
    EXPECT_EQ(run.out, transcript_with_first({0, 1, -8}));
}

TEST(ComponentPass, FieldThatIsNotANumberIsFatal) {
    const std::string cases[] = {
        component(3, "A") + "    1.0000  12.5A\n",
        // A further header after the data.
        component(3, "A") + "A header record 1\n",
    };
    for (const std::string& file : cases) {
        const Outcome run = run_with_first(file);
        EXPECT_EQ(run.signal(), SIGABRT);
        EXPECT_EQ(run.err, report("fmt: read unexpected character", "(8E10.4)"));
        EXPECT_EQ(run.out,
                  console_start + echoed("A header record 6") + echoed("A header record 31"));
    }
}

// 33000 samples fit; samples beyond them are not kept, and losing one that is not zero is said
// once on the error stream.
TEST(ComponentPass, Capacity) {
    const std::string lost = "KPTv-N000.txt: more than 33000 samples; the rest are not converted\n";
    // The table has 8 rows; the first file's samples from row 9 to its 33000th are left out.
    const std::string left_out =
        "KPTv-N000.txt: 32992 samples after row 8 are not converted\n" + others_lost;
    const std::string zeros = data_record(std::vector<double>(8, 0.0));
    const struct {
        const char* shape;
        std::string file;
        PassCounts counted;
        std::string err;
    } cases[] = {
        {"4125 records and an empty line",
         component(4125, "A") + "\n",
         {4126, 33009, 33000},
         left_out},
        {"4126 records", component(4126, "A"), {4126, 33009, 33000}, lost + left_out},
        {"4128 records", component(4128, "A"), {4128, 33025, 33000}, lost + left_out},
        {"4125 records and two of zeros",
         component(4125, "A") + zeros + zeros,
         {4127, 33017, 33000},
         left_out},
        {"4125 records and a negative sample beyond",
         component(4125, "A") + data_record({-1.5, 0, 0, 0, 0, 0, 0, 0}),
         {4126, 33009, 33000},
         lost + left_out},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        const Outcome run = run_with_first(c.file);
        EXPECT_EQ(run.exit_code(), 0);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, transcript_with_first(c.counted));
    }
}

TEST(ComponentPass, BadFieldBeyondTheCapacityIsStillFatal) {
    const Outcome run = run_with_first(component(4126, "A") + "12.5A\n");
    EXPECT_EQ(run.signal(), SIGABRT);
    EXPECT_EQ(run.err, report("fmt: read unexpected character", "(8E10.4)"));
}

// A folder in place of a component opens, but its first record cannot be read.
TEST(ComponentPass, FolderInPlaceOfTheFileIsAReadFailure) {
    TempDir dir;
    write_components(dir, "", component(2, "B"), component(2, "C"));
    std::filesystem::remove(dir.path() / "KPTv-N000.txt");
    std::filesystem::create_directory(dir.path() / "KPTv-N000.txt");
    const Outcome run = run_converter(dir, "out.csv\n");
    EXPECT_EQ(run.signal(), SIGABRT);
    EXPECT_EQ(run.err, report("read: " + std::string(std::strerror(EISDIR)), "list io"));
    EXPECT_EQ(run.out, console_start);
    EXPECT_FALSE(dir.exists("out.csv"));
}

namespace {

// Another process that writes `content` into the named pipe at `path` and closes it; it gives
// up after ten seconds should nobody open the pipe.
pid_t feed_pipe(const std::filesystem::path& path, const std::string& content) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    alarm(10);
    const int fd = open(path.c_str(), O_WRONLY);
    for (std::size_t done = 0; fd >= 0 && done < content.size();) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n <= 0) _exit(1);
        done += static_cast<std::size_t>(n);
    }
    _exit(fd >= 0 && close(fd) == 0 ? 0 : 1);
}

} // namespace

// A named pipe is only read, so the run sees its end when the writer closes it, and the run is
// the same as over the plain file. A run that hangs is ended after ten seconds.
TEST(ComponentPass, NamedPipeFedByAnotherProcess) {
    const char* const names[] = {"KPTv-N000.txt", "KPTv-N270.txt", "KPTv-UP.txt"};
    const std::string files[] = {component(500, "A") + "\n", component(4, "B"),
                                 component(600, "C")};
    TempDir plain;
    write_components(plain, files[0], files[1], files[2]);
    const Outcome expected = run_converter(plain, "out.csv\n");
    ASSERT_EQ(expected.exit_code(), 0);
    for (int piped = 0; piped < 3; ++piped) {
        SCOPED_TRACE(names[piped]);
        TempDir dir;
        write_components(dir, files[0], files[1], files[2]);
        const std::filesystem::path pipe = dir.path() / names[piped];
        std::filesystem::remove(pipe);
        ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
        const pid_t writer = feed_pipe(pipe, files[piped]);
        RunOptions options;
        options.time_limit = 10;
        const Outcome run = run_converter(dir, "out.csv\n", options);
        int written = 0;
        waitpid(writer, &written, 0);
        EXPECT_EQ(written, 0);
        EXPECT_EQ(run.exit_code(), 0);
        EXPECT_EQ(run.out, expected.out);
        EXPECT_EQ(run.err, expected.err);
        EXPECT_EQ(dir.read("out.csv"), plain.read("out.csv"));
    }
}

// The console up to the output prompt, for three files of 1000 data records each.
TEST(ConsoleTranscript, LinesOneToTwenty) {
    TempDir dir;
    write_components(dir, component(1000, "North"), component(1000, "East"), component(1000, "Up"));
    const Outcome run = run_converter(dir, "out.csv\n");
    ASSERT_EQ(run.exit_code(), 0) << run.err;
    EXPECT_EQ(run.err, "KPTv-N000.txt: 8 samples after row 7992 are not converted\n"
                       "KPTv-N270.txt: 8 samples after row 7992 are not converted\n"
                       "KPTv-UP.txt: 8 samples after row 7992 are not converted\n");
    const struct {
        std::string line;
        std::size_t length;
    } lines[] = {
        {" Program for Reading CDMG-TYpe Strong Motion Data", 49},
        {"", 0},
        {" Enter 1st File Name of 3 Components", 36},
        {" Enter 2nd File Name of 3 Components", 36},
        {" Enter 3rd File Name of 3 Components", 36},
        {"  assumed dt =  0.00499999989", 29},
        {" North header record 6" + std::string(59, ' '), 81},
        {" North header record 31" + std::string(58, ' '), 81},
        {" i,in= 1000 8001", 16},
        {" nt= 7992", 9},
        {" East header record 6" + std::string(60, ' '), 81},
        {" East header record 31" + std::string(59, ' '), 81},
        {" i,in= 1000 8001", 16},
        {" nt= 7992", 9},
        {" Up header record 6" + std::string(62, ' '), 81},
        {" Up header record 31" + std::string(61, ' '), 81},
        {" i,in= 1000 8001", 16},
        {" nt= 7992", 9},
        {"", 0},
        {" Enter Output Acceleration File Name (CSV format)", 49},
    };
    std::string expected;
    for (const auto& l : lines) {
        EXPECT_EQ(l.line.size(), l.length) << l.line;
        expected += l.line + "\n";
    }
    EXPECT_EQ(run.out, expected);
}

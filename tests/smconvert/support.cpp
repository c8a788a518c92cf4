/*
 * Runs the converter as a child process inside a scratch folder, hands back its exit status and
 * streams, and builds or takes apart the text that goes in and comes out. A test writes its input
 * into a folder, calls run_smconvert, and reads the results while the folder object lives, because
 * its destructor deletes everything. trace_of sends a run down the same path with strace in front,
 * and occurrence_in searches the lines it returns. time_cell and shortest_form work out the text
 * of expected cells.
 */
#include "support.h"

#include "../../smconvert/join.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace smconvert_test {

using smconvert::join;

folder::folder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "smconvert-test-XXXXXX").string();
    // mkdtemp overwrites the six X's in the string itself, so pattern holds the real path only
    // after the call. Each folder gets a name of its own, and tests that run side by side do not
    // meet.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

folder::~folder() {
    std::error_code ignored;
    // The overload with an error code reports a failed removal there and does not throw, which a
    // destructor must not do.
    std::filesystem::remove_all(path_, ignored);
}

void folder::write(const std::string& name, const std::string& content) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out << content;
}

std::string folder::read(const std::string& name) const {
    return read_file((path_ / name).string());
}

bool folder::exists(const std::string& name) const {
    return std::filesystem::exists(path_ / name);
}

std::vector<std::string> folder::names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no set order; sorting lets a test compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_file(const std::string& path) {
    // A file that cannot be opened reads as "", the same as an empty one; exists() tells them
    // apart. Binary mode keeps every byte, line ends included.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string time_cell(std::size_t k, std::uint64_t units, int decimals) {
    char text[48];
    const auto d = static_cast<std::size_t>(decimals);
    // The time is counted in whole steps of the last decimal, so no rounding enters: k = 3, units
    // = 5, decimals = 3 give t = 15 and scale = 1000, hence "0.015". The remainder is padded with
    // zeros to the full number of decimals. scale fits 64 bits up to 19 decimals.
    const std::uint64_t t = k * units;
    std::uint64_t scale = 1;
    for (std::size_t i = 0; i < d; ++i)
        scale *= 10;
    const int n = d == 0
                      ? std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(t))
                      : std::snprintf(text, sizeof text, "%llu.%0*llu",
                                      static_cast<unsigned long long>(t / scale), decimals,
                                      static_cast<unsigned long long>(t % scale));
    return std::string(text, static_cast<std::size_t>(n));
}

std::string trimmed(std::string_view field) {
    const std::size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos) return "";
    return std::string(field.substr(first, field.find_last_not_of(' ') - first + 1));
}

std::string test_data_path(const std::string& name) {
    return join({SMCONVERT_TEST_DATA, "/", name});
}

std::string test_data(const std::string& name) {
    return read_file(test_data_path(name));
}

bool strace_works() {
    // Tracing can be forbidden even where strace is installed, so a real run is tried. The static
    // keeps the answer, and the command runs once per process.
    static const bool works = std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0;
    return works;
}

namespace {

// Writes the text into the pipe and closes it; a reader that ends without reading it all
// ends the writing, without a signal.
void feed(const int (&pipe_ends)[2], std::string_view text) {
    ::close(pipe_ends[0]);
    // With SIGPIPE ignored, a write to a pipe that nobody reads returns an error and does not kill
    // the test process. That error can only arise because this process closed its own copy of the
    // read end first. The old handling is put back at the end.
    struct sigaction ignore {};
    struct sigaction old {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &old);
    while (!text.empty()) {
        const ssize_t n = ::write(pipe_ends[1], text.data(), text.size());
        // A write may take only part of the text, and the loop goes on with the rest; a failed
        // write ends it quietly.
        if (n <= 0) break;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(pipe_ends[1]);
    ::sigaction(SIGPIPE, &old, nullptr);
}

// Waits for the process; where a limit is given and passes, kills its group first.
void wait_at_most(pid_t pid, int limit_s, int& status) {
    if (limit_s == 0) {
        ::waitpid(pid, &status, 0);
        return;
    }
    constexpr int POLLS_A_SECOND = 100;
    // The limit is counted in polls 10 ms apart: 2 s are 200 polls. WNOHANG makes waitpid return 0
    // while the process still runs.
    for (int polls = 0; polls < limit_s * POLLS_A_SECOND; ++polls) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return;
        ::usleep(1000000 / POLLS_A_SECOND);
    }
    // ADD_FAILURE marks the test as failed but lets the code go on, so the group is still killed
    // and the process collected. The negative pid means the whole group, which exists because the
    // child calls setpgid.
    ADD_FAILURE() << "the run did not end within " << limit_s << " s";
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

} // namespace

outcome run_smconvert(const folder& dir, const std::vector<std::string>& args,
                      const run_options& options) {
    // The streams go to files outside the folder, so that the folder holds only what the run
    // left there.
    char out_name[] = "/tmp/smconvert-out-XXXXXX";
    char err_name[] = "/tmp/smconvert-err-XXXXXX";
    const int out = ::mkstemp(out_name);
    const int err = ::mkstemp(err_name);
    std::vector<std::string> command = options.wrapper;
    command.push_back(SMCONVERT_BIN);
    command.insert(command.end(), args.begin(), args.end());
    // argv points into the strings of command, so command must not change from here on. execvp
    // needs the null pointer at the end.
    std::vector<char*> argv;
    for (std::string& arg : command)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // -1 marks a pipe that was not made, and the later steps test for it. With empty input there
    // is none, and the child keeps the test's own standard input.
    int input[2] = {-1, -1};
    if (!options.input.empty() && ::pipe(input) != 0) throw std::runtime_error("pipe failed");
    int pipe_ends[2] = {-1, -1};
    if (options.err == error_stream::broken_pipe) {
        // The read end is closed before the fork, so neither process holds it and the child's
        // writes to its error stream find no reader.
        if (::pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
        ::close(pipe_ends[0]);
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A group of its own, so that a time limit ends a wrapper and the program together.
        ::setpgid(0, 0);
        // The child must also close its copy of the write end, or it would never see the end of
        // its own input.
        if (input[0] >= 0) {
            ::dup2(input[0], 0);
            ::close(input[0]);
            ::close(input[1]);
        }
        ::dup2(out, 1);
        switch (options.err) {
        case error_stream::captured: ::dup2(err, 2); break;
        case error_stream::closed: ::close(2); break;
        case error_stream::full_device: ::dup2(::open("/dev/full", O_WRONLY), 2); break;
        case error_stream::broken_pipe: ::dup2(pipe_ends[1], 2); break;
        }
        if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
        // The sanitizers' leak check cannot run in a traced process, and would end it with an
        // error of its own.
        if (!options.wrapper.empty()) ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    if (pipe_ends[1] >= 0) ::close(pipe_ends[1]);
    if (input[0] >= 0) feed(input, options.input);
    int status = 0;
    wait_at_most(pid, options.time_limit_s, status);
    ::close(out);
    ::close(err);
    outcome result;
    // A run ended by a signal is given as a shell gives it: SIGKILL, signal 9, becomes 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = read_file(out_name);
    result.err = read_file(err_name);
    ::unlink(out_name);
    ::unlink(err_name);
    return result;
}

std::vector<std::string> trace_of(const folder& dir, const std::vector<std::string>& args,
                                  const std::string& calls) {
    // The run works on a copy, so dir stays as the test left it, and the trace goes to a second
    // folder, where it cannot appear among the run's files. If strace does not start, no trace is
    // written and the result is empty.
    const folder copy;
    std::filesystem::copy(dir.path(), copy.path(), std::filesystem::copy_options::recursive);
    const folder traces;
    const std::string trace = traces / "trace";
    run_smconvert(copy, args, {{"strace", "-qq", "-o", trace, "-e", "trace=" + calls}});
    return lines_of(read_file(trace));
}

int occurrence_in(const std::vector<std::string>& trace, const std::string& name,
                  const std::function<bool(const std::string& line)>& wanted) {
    int calls = 0;
    for (const std::string& line : trace) {
        const bool of_name = line.rfind(name + "(", 0) == 0;
        calls += of_name;
        // The answer counts calls of that name from 1, and 0 means none was wanted. wanted comes
        // first in the condition, so it sees each line up to the answer, other calls included, and
        // may keep state between them.
        if (wanted(line) && of_name) return calls;
    }
    return 0;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> cells_of(const std::string& row) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = row.find(',', start);
        // On the last cell comma is npos and substr stops at the end of the row. Quotes have no
        // special meaning here, and an empty row gives one empty cell.
        cells.push_back(row.substr(start, comma - start));
        if (comma == std::string::npos) return cells;
        start = comma + 1;
    }
}

std::string shortest_form(std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    bool minus = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        minus = text[0] == '-';
        text.erase(0, 1);
    }
    // Trailing zeros go only after a decimal point, so "100" keeps its own. " -0.500" becomes 0.5,
    // then .5, and ends as -0.5; "-0.00" is used up entirely and gives "0" without the sign. The
    // text must be a plain decimal without an exponent.
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    text.erase(0, text.find_first_not_of('0'));
    if (text.empty()) return "0";
    return join({minus ? "-" : "", text[0] == '.' ? "0" : "", text});
}

std::string data_lines(const std::vector<std::string>& fields, std::size_t per_line,
                       const std::string& eol) {
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        text += fields[i];
        // The second condition ends a last line that is not full; when the last line is full, the
        // two fall together and add one line end.
        if ((i + 1) % per_line == 0 || i + 1 == fields.size()) text += eol;
    }
    return text;
}

namespace {

std::string padded(std::string line, std::size_t width) {
    if (line.size() < width) line.append(width - line.size(), ' ');
    return line;
}

std::string announcement(std::size_t count, const char* what, const std::string& interval,
                         const std::string& tail) {
    char head[96];
    std::snprintf(head, sizeof head, "%6zu points of %s data equally spaced at  %s sec,", count,
                  what, interval.c_str());
    return join({head, tail});
}

} // namespace

std::string v2_file(const std::vector<v2_channel>& channels, const std::string& eol) {
    std::string text;
    for (const v2_channel& c : channels) {
        char chan[64];
        std::snprintf(chan, sizeof chan, "Chan %2d: %s", c.number, c.words.c_str());
        // The nine text lines that open each channel. Only the channel's number, its words and the
        // count of accel values vary; padded fills the lines that hold them to 80 columns but
        // never shortens one.
        const std::vector<std::string> header = {
            padded(join({"Corrected accelerogram   89146-L2500-12044.02       ", padded(chan, 21),
                         "from"}),
                   80),
            "Uncorrected Accelerogram Data             Processed: 02/13/12, CGS  146be002    ",
            "Record of Mon Feb 13, 2012 13:06:45.0 PST             (Avol1 v9.2,12/11 CSMIP)  ",
            "89146-L2500-12044.02                 Start time:  2/13/12, 21:06:45.0 UTC (GPS) ",
            "Station No. 89146   40.941N, 123.633W      Etna  s/n 2500  (3 Chns of  3 at Sta)",
            "Willow Creek                              CGS                                   ",
            padded(chan, 80),
            "Accelerogram bandpass filtered with 3 dB pts at   .30 and 40.00 cyc/sec         ",
            padded(join({" ", std::to_string(c.accel.size()),
                         " points of instrument- and baseline-corrected accel, veloc and displ "
                         "data"}),
                   80),
        };
        for (const std::string& line : header)
            text.append(line).append(eol);
        // Each block announces the size of its own vector, so accel, veloc and displ may differ in
        // length and every count still matches its data. The tail lets a test choose how the line
        // ends.
        text.append(announcement(c.accel.size(), "accel", c.interval, c.accel_tail)).append(eol);
        text.append(data_lines(c.accel, 8, eol));
        text.append(announcement(c.veloc.size(), "veloc", c.interval, c.veloc_tail)).append(eol);
        text.append(data_lines(c.veloc, 8, eol));
        text.append(announcement(c.displ.size(), "displ", c.interval, c.displ_tail)).append(eol);
        text.append(data_lines(c.displ, 8, eol));
        text.append(join({"/&  ----------  End of data for channel ", std::to_string(c.number),
                          "  ----------", eol}));
    }
    return text;
}

} // namespace smconvert_test

/*
 * Starts the converter as a child process in a temporary folder, feeds its console input through a
 * pipe and gathers its output and wait status into an Outcome. RunningConverter forks and
 * redirects in its constructor, then lets a test type, watch and signal; finish() closes the
 * input, reaps the child and only then reads what it wrote. run_converter() strings these steps
 * together for a single run. The remaining functions build input records and the console text
 * expected in return, so their field widths must match what the converter reads and prints.
 */
#include "support.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;

TempDir::TempDir() {
    // Seeded once per process. A forked child repeats its parent's random numbers, so the process
    // id in the name keeps their folders apart.
    static std::mt19937_64 random{std::random_device{}()};
    path_ = fs::temp_directory_path() /
            ("cdmg2csv-test-" + std::to_string(getpid()) + "-" + std::to_string(random()));
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Without write and search permission on the folder its entries cannot be unlinked, so a test
    // may take them away and still be cleaned up. The error_code overloads keep the destructor
    // from throwing.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& content) const {
    std::ofstream(path_ / name, std::ios::binary) << content;
}

// A file that cannot be opened reads as an empty string; use exists() to tell it from an empty
// file.
std::string TempDir::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempDir::exists(const std::string& name) const {
    return fs::exists(path_ / name);
}

bool Outcome::exited() const {
    return WIFEXITED(status);
}
// -1 lies outside the exit codes 0 to 255, so a process ended by a signal never passes for an
// exit.
int Outcome::exit_code() const {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
bool Outcome::core_dumped() const {
    return WIFSIGNALED(status) && WCOREDUMP(status);
}
int Outcome::signal() const {
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A pseudo-terminal that passes the bytes written to it unchanged (no CR added before a line
// feed): its own side, which the test reads, and in `other` the side that the run writes to.
int open_terminal(int* other) {
    const int own = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (own < 0 || grantpt(own) != 0 || unlockpt(own) != 0) return -1;
    *other = open(ptsname(own), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    tcgetattr(*other, &settings);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(*other, TCSANOW, &settings);
    return own;
}

// What the run wrote to the terminal, once every writer has closed it.
std::string drain(int terminal) {
    std::string s;
    char block[4096];
    // Once no writer is left, Linux reports EIO here rather than end of file, so a negative result
    // ends the loop too.
    for (ssize_t n; (n = read(terminal, block, sizeof block)) > 0;)
        s.append(block, static_cast<std::size_t>(n));
    return s;
}

} // namespace

RunningConverter::RunningConverter(const TempDir& dir, const RunOptions& options)
    : out_(dir.path() / ".stdout"), err_(dir.path() / ".stderr") {
    // Not inherited by the converters started later: each sees the end of its own input only.
    int to_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0) return;
    int terminal = -1;
    if (options.terminal) {
        terminal_ = open_terminal(&terminal);
        if (options.hung_up) {
            // With terminal_ back at -1, finish() reads the capture file instead of this closed
            // descriptor.
            close(terminal_);
            terminal_ = -1;
        }
    }
    pid_ = fork();
    if (pid_ == 0) {
        // _exit skips the exit handlers and stdio buffers copied from the test process, which
        // would otherwise run or be flushed twice.
        if (chdir(dir.path().c_str()) != 0) _exit(127);
        dup2(to_child[0], 0);
        close(to_child[0]);
        close(to_child[1]);
        const int o = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // A terminal takes precedence over console_file, and that over the capture file. A
        // relative console_file lands in the test folder, because chdir came first.
        const int c = options.terminal ? terminal
                      : options.console_file.empty()
                          ? o
                          : open(options.console_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(c, 1);
        // Sharing the open file behind `o` means sharing its offset, so the two streams follow
        // each other in write order instead of overwriting one another.
        dup2(options.combined ? o : e, 2);
        // Set in the child because fork clears pending alarms, while exec keeps them.
        if (options.time_limit) alarm(options.time_limit);
        close(o);
        close(e);
        if (c != o) close(c);
        // Comes after the redirections: an earlier close would free a low number for open() to
        // hand out again.
        for (int fd : options.closed)
            close(fd);
        if (options.core_files) {
            const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
            setrlimit(RLIMIT_CORE, &unlimited);
        }
        // An ignored signal stays ignored across exec, so the default is restored explicitly in
        // case the test process itself ignores SIGINT.
        std::signal(SIGINT, options.ignore_sigint ? SIG_IGN : SIG_DFL);
        // The wrapper's words come first: wrapper {"strace", "-f"} and args {"x"} give strace -f,
        // the converter, x. pid_ is then the process that began as the wrapper.
        std::vector<char*> argv;
        for (const std::string& w : options.wrapper)
            argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(
            const_cast<char*>(options.program.empty() ? CDMG2CSV_BIN : options.program.c_str()));
        for (const std::string& a : options.args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(to_child[0]);
    // While the test held this side open, drain() would wait for more output instead of reaching
    // the end.
    if (terminal >= 0) close(terminal);
    console_ = to_child[1];
    // Typing to a converter that has already ended then fails with EPIPE instead of killing the
    // test process. The setting is process-wide.
    std::signal(SIGPIPE, SIG_IGN);
}

// The kill precedes finish(), whose wait could otherwise last forever. After an explicit finish()
// pid_ is -1 and nothing is signalled.
RunningConverter::~RunningConverter() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        finish();
    }
}

// The kernel's line holds the call number, then its arguments in hexadecimal: "0 0x0 ..." is a
// read from descriptor 0 on x86-64. A process that is not blocked shows "running", which fails to
// parse as a number and yields false.
bool RunningConverter::blocked_in(long number, long first) const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/syscall");
    long n = 0;
    std::string argument;
    return in >> n >> argument && n == number &&
           (first == -1 || std::stol(argument, nullptr, 16) == first);
}

// Polls 500 times at 10 ms and returns either way, without reporting whether the condition was
// met.
void RunningConverter::wait_until(const std::function<bool()>& blocked) const {
    for (int tries = 0; tries < 500 && !blocked(); ++tries)
        usleep(10000);
}

void RunningConverter::wait_for_syscall(long number, long first) const {
    wait_until([&] { return blocked_in(number, first); });
}

// The console read is where a user's signal reaches the process: at the prompt for the output
// name, where it waits for its input.
void RunningConverter::wait_for_console_read() const {
    wait_until(
        [&] { return blocked_in(SYS_poll) || blocked_in(SYS_ppoll) || blocked_in(SYS_read, 0); });
}

void RunningConverter::type(const std::string& input) const {
    if (!input.empty()) {
        [[maybe_unused]] auto written = ::write(console_, input.data(), input.size());
    }
}

bool RunningConverter::ended_within(int ms) {
    for (int waited = 0;; waited += 10) {
        // A child can be reaped only once, so ended_ and status_ keep the result for finish().
        // With ms = 25 the checks fall at 0, 10, 20 and 30; with 0 there is a single check.
        if (!ended_) ended_ = waitpid(pid_, &status_, WNOHANG) == pid_;
        if (ended_ || waited >= ms) return ended_;
        usleep(10000);
    }
}

Outcome RunningConverter::finish() {
    Outcome run;
    // End of input releases a converter still waiting at a prompt, so this must precede the wait.
    if (console_ >= 0) close(console_);
    console_ = -1;
    if (pid_ <= 0) return run;
    if (!ended_) waitpid(pid_, &status_, 0);
    run.status = status_;
    pid_ = -1;
    run.out = terminal_ >= 0 ? drain(terminal_) : slurp(out_);
    if (terminal_ >= 0) close(terminal_);
    terminal_ = -1;
    run.err = slurp(err_);
    // Tests may count the folder's entries, so the capture files must not remain.
    fs::remove(out_);
    fs::remove(err_);
    return run;
}

Outcome run_converter(const TempDir& dir, const std::string& input, const RunOptions& options) {
    RunningConverter running(dir, options);
    running.type(input);
    if (options.send_signal) {
        // The converter waits for its console input while the pipe stays open.
        running.wait_for_console_read();
        kill(running.pid(), options.send_signal);
        if (options.second_signal) {
            // Time for the first signal to be handled: two pending signals of the same number
            // would merge into one. The child is not reaped before finish(), so its pid remains
            // valid.
            usleep(300000);
            kill(running.pid(), options.second_signal);
        }
    }
    return running.finish();
}

std::string blank_padded(const std::string& text) {
    std::string field = text;
    // Longer text is cut to 80 characters.
    field.resize(80, ' ');
    return field;
}

std::string literally(const std::string& text) {
    std::string re;
    for (char c : text) {
        if (std::strchr(".[]{}()*+?^$|\\", c)) re += '\\';
        re += c;
    }
    return re;
}

std::string exactly(const std::string& text) {
    std::string re = "^";
    re += literally(text);
    re += '$';
    return re;
}

std::string header_records(int count, const std::string& tag) {
    std::string s;
    for (int r = 1; r <= count; ++r) {
        char line[96];
        std::snprintf(line, sizeof line, "%s header record %d", tag.c_str(), r);
        s += line;
        s += '\n';
    }
    return s;
}

// Eight values fill 80 columns. A field holds -9999.9990 exactly; a wider number would push the
// later fields out of their columns.
std::string data_record(const std::vector<double>& values) {
    std::string s;
    for (double v : values) {
        char field[32];
        std::snprintf(field, sizeof field, "%10.4f", v);
        s += field;
    }
    return s + '\n';
}

// Samples count up in hundredths and repeat after 1000: record k = 2, position j = 3 is sample 19,
// or 0.19 at scale 1. No empty record closes the file.
std::string component(int data_records, const std::string& tag, double scale) {
    std::string s = header_records(32, tag);
    for (int k = 0; k < data_records; ++k) {
        std::vector<double> values;
        for (int j = 0; j < 8; ++j)
            values.push_back(scale * ((8 * k + j) % 1000) / 100.0);
        s += data_record(values);
    }
    return s;
}

void write_components(const TempDir& dir, const std::string& n000, const std::string& n270,
                      const std::string& up) {
    dir.write("KPTv-N000.txt", n000);
    dir.write("KPTv-N270.txt", n270);
    dir.write("KPTv-UP.txt", up);
}

// Each vector needs at least three entries, one per component. Counts {2, 17, 8} print as " i,in=
// 2 17" and " nt= 8", below the two echoed header records.
std::string transcript(const std::vector<std::string>& record6,
                       const std::vector<std::string>& record31,
                       const std::vector<PassCounts>& counts) {
    std::string s = opening_lines;
    for (std::size_t c = 0; c < 3; ++c) {
        const PassCounts& n = counts[c];
        for (const std::string* echoed : {&record6[c], &record31[c]}) {
            s += ' ';
            s += blank_padded(*echoed);
            s += '\n';
        }
        s += " i,in= " + std::to_string(n.i) + " " + std::to_string(n.in) + "\n";
        s += " nt= " + std::to_string(n.nt) + "\n";
    }
    s += "\n Enter Output Acceleration File Name (CSV format)\n";
    return s;
}

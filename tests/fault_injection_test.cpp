// Whole runs in which one system call fails, made to fail by strace's fault injection. Each is
// judged by what the README promises: the same success as without the fault, or a report whose
// first line names an operation, every component unchanged, and the output file either as it
// was or a prefix of the new table, with no old byte after it.
#include "support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string names[] = {"KPTv-N000.txt", "KPTv-N270.txt", "KPTv-UP.txt"};

// The file system calls of a run, by the names the system gives them here.
const std::set<std::string> file_calls = {
    "open",      "openat",     "read",    "write",      "lseek", "ftruncate", "close",
    "fstat",     "stat",       "lstat",   "newfstatat", "statx", "flock",     "access",
    "faccessat", "faccessat2", "pread64", "pwrite64",   "readv", "writev"};

bool strace_works() {
    static const bool works = std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0;
    return works;
}

// One call of a trace: its name and the whole line.
struct Call {
    std::string name;
    std::string line;
};

// What a call returned, as the trace shows it after " = ".
std::string result_of(const Call& call) {
    const auto at = call.line.rfind(" = ");
    if (at == std::string::npos) return "";
    const std::string rest = call.line.substr(at + 3);
    return rest.substr(0, rest.find(' '));
}

std::vector<Call> read_trace(const std::string& text) {
    std::vector<Call> calls;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const auto paren = line.find('(');
        if (paren == std::string::npos || line.compare(0, 3, "+++") == 0) continue;
        calls.push_back({line.substr(0, paren), line});
    }
    return calls;
}

// A record of three components, each ending with the final empty record, so that a clean run
// says nothing on the error stream.
struct Record {
    std::string files[3] = {component(3, "A") + "\n", component(3, "B") + "\n",
                            component(3, "C") + "\n"};

    void write_to(const TempDir& dir) const { write_components(dir, files[0], files[1], files[2]); }
};

// What a run under strace left: how it ended, the trace, and the output file.
struct TracedRun {
    Outcome run;
    std::vector<Call> calls;
    std::optional<std::string> output;
};

class FaultInjection : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!strace_works()) GTEST_SKIP() << "strace is missing or may not trace here";
    }

    // A run in a fresh folder with the record, the output file `before` (none when absent) and
    // the console line `input`, under strace with `filter` (-e arguments).
    TracedRun run(const std::string& input, const std::optional<std::string>& before,
                  const std::vector<std::string>& filter) const {
        TempDir dir;
        record.write_to(dir);
        if (before) dir.write(output_name(input), *before);
        TempDir trace_dir;
        const std::string trace = (trace_dir.path() / "trace").string();
        RunOptions options;
        options.wrapper = {"strace", "-qq", "-o", trace};
        for (const std::string& f : filter) {
            options.wrapper.push_back("-e");
            options.wrapper.push_back(f);
        }
        options.time_limit = 20;
        options.terminal = on_terminal;
        TracedRun traced;
        traced.run = run_converter(dir, input, options);
        traced.calls = read_trace(trace_dir.read("trace"));
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(dir.read(names[c]), record.files[c]) << names[c] << " was changed";
        if (dir.exists(output_name(input))) traced.output = dir.read(output_name(input));
        return traced;
    }

    // The occurrence of a call in a clean run: its name, and its count among the calls of that
    // name up to it, as strace's `when` counts.
    std::pair<std::string, int> occurrence(const std::string& input,
                                           const std::optional<std::string>& before,
                                           const std::string& trace_filter,
                                           const std::function<bool(const Call&)>& wanted) const {
        const TracedRun clean = run(input, before, {"trace=" + trace_filter});
        std::map<std::string, int> seen;
        for (const Call& call : clean.calls) {
            ++seen[call.name];
            if (wanted(call)) return {call.name, seen[call.name]};
        }
        ADD_FAILURE() << "no such call in the clean run";
        return {"", 0};
    }

    // The run with that occurrence failing with the error `error` (by its name).
    TracedRun failing(const std::string& input, const std::optional<std::string>& before,
                      const std::pair<std::string, int>& call,
                      const std::string& error = "EIO") const {
        return run(input, before,
                   {"trace=" + call.first, "inject=" + call.first + ":error=" + error +
                                               ":when=" + std::to_string(call.second)});
    }

    static std::string output_name(const std::string& input) {
        return input.substr(0, input.find('\n'));
    }

    Record record;
    bool on_terminal = false; // the console output is a terminal
};

std::string io_error() {
    return std::strerror(EIO);
}

const std::string row_layout = "last format: (F7.3,3(\x02,\x02,F10.3))\n";

// An old output file longer than the new table, so that every cut has something to cut; and
// longer than a stream buffer, so that the C library moves in it by system calls alone.
const std::string long_old_file = std::string(246003, 'o') + "\n";

} // namespace

// ---- The faults found, each at the call where it happened ----------------------------------

// The cut at the first row seeks to the old file's end and back. A failed seek back left the
// position at the old end, and the table was written after a block of zero bytes with status 0;
// a failed seek to the end, taken for an end at the position, left the old content after the
// table until the cut at the close.
TEST_F(FaultInjection, FailedSeekAtTheFirstRowFailsTheSwitchToWriting) {
    const struct {
        const char* what;
        std::function<bool(const Call&, bool after_cut)> seek;
        std::string left;
    } cases[] = {
        // The C library finds the end from the file's size and seeks there from the start.
        {"the seek to the old file's end",
         [](const Call& c, bool after_cut) {
             return !after_cut && c.line.find("SEEK_SET") != std::string::npos;
         },
         long_old_file},
        {"the seek back after the cut",
         [](const Call& c, bool after_cut) { return after_cut && c.name == "lseek"; }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool after_cut = false;
        const auto call =
            occurrence("out.csv\n", long_old_file, "lseek,ftruncate", [&](const Call& s) {
                if (s.name == "ftruncate") after_cut = true;
                return c.seek(s, after_cut);
            });
        const TracedRun traced = failing("out.csv\n", long_old_file, call);
        EXPECT_EQ(traced.run.signal(), SIGABRT);
        EXPECT_EQ(traced.run.err, "write start: can't write file\n"
                                  "apparent state: unit 11 named out.csv\n" +
                                      row_layout +
                                      "lately writing sequential formatted external IO\n");
        EXPECT_EQ(traced.output, c.left);
    }
}

// A failed tell before the cut at close was taken for a stream without positions.
TEST_F(FaultInjection, FailedTellAtTheCloseFailsTheCut) {
    bool after_write = false;
    const auto call = occurrence("out.csv\n", long_old_file, "lseek,write", [&](const Call& c) {
        if (c.name == "write" && c.line.compare(0, 8, "write(1,") != 0) after_write = true;
        return after_write && c.name == "lseek";
    });
    const TracedRun traced = failing("out.csv\n", long_old_file, call);
    EXPECT_EQ(traced.run.signal(), SIGABRT);
    EXPECT_EQ(traced.run.err, "endfile: truncation failed in endfile\n"
                              "apparent state: unit 11 named out.csv\n"
                              "lately writing sequential formatted external IO\n");
}

// Without a component's identity the guard against overwriting it was off: the table replaced
// KPTv-UP.txt with status 0.
TEST_F(FaultInjection, ComponentWhoseIdentityCannotBeReadIsNotOpened) {
    bool opened = false;
    const auto call = occurrence(
        "KPTv-UP.txt\n", std::nullopt, "openat,open,fstat,newfstatat,statx", [&](const Call& c) {
            if (c.line.find("\"KPTv-UP.txt\", O_RDONLY") != std::string::npos) opened = true;
            return opened && c.name != "openat" && c.name != "open";
        });
    const TracedRun traced = failing("KPTv-UP.txt\n", std::nullopt, call);
    EXPECT_EQ(traced.run.signal(), SIGABRT);
    EXPECT_EQ(traced.run.err, "open: " + io_error() +
                                  "\n"
                                  "apparent state: unit 11 named KPTv-UP.txt\n"
                                  "last format: list io\n"
                                  "lately writing sequential formatted external IO\n");
}

// A look-up of the output name that failed was read as "not a component"; now the open fails
// before anything is opened or made, for a component's name and for a new name alike.
TEST_F(FaultInjection, OutputNameWhoseIdentityCannotBeCheckedIsNotOpened) {
    for (const std::string name : {"KPTv-UP.txt", "new.csv"}) {
        SCOPED_TRACE(name);
        const auto call =
            occurrence(name + "\n", std::nullopt, "stat,newfstatat,statx", [&](const Call& c) {
                return c.line.find("\"" + name + "\"") != std::string::npos;
            });
        const TracedRun traced = failing(name + "\n", std::nullopt, call);
        EXPECT_EQ(traced.run.signal(), SIGABRT);
        EXPECT_EQ(traced.run.err, "open: " + io_error() + "\napparent state: unit 11 named " +
                                      name + "\nlately reading sequential formatted external IO\n");
        if (name == "new.csv") {
            EXPECT_EQ(traced.output, std::nullopt);
        }
    }
}

// The output name was checked against the components by a look-up of the name, and the file then
// opened by the name: a look-up that said "no such file" for a component (or a folder changed
// between the two by another process) let the table overwrite the component with status 0. The
// file actually opened is compared with the components before anything is cut or written.
TEST_F(FaultInjection, OutputNameThatTheLookUpMissesIsStillRefusedAsAComponent) {
    for (const std::string name : {"KPTv-UP.txt", "./KPTv-N000.txt"}) {
        SCOPED_TRACE(name);
        const auto call =
            occurrence(name + "\n", std::nullopt, "stat,newfstatat,statx", [&](const Call& c) {
                return c.line.find("\"" + name + "\"") != std::string::npos;
            });
        const TracedRun traced = failing(name + "\n", std::nullopt, call, "ENOENT");
        EXPECT_EQ(traced.run.signal(), SIGABRT);
        EXPECT_EQ(traced.run.err, "open: would overwrite a component file\n"
                                  "apparent state: unit 11 named " +
                                      name + "\nlately reading sequential formatted external IO\n");
    }
}

// A console that failed to take the transcript passed as success.
TEST_F(FaultInjection, ConsoleWriteErrorFailsTheRunAfterTheTable) {
    const TracedRun clean = run("out.csv\n", std::nullopt, {"trace=none"});
    const auto call = occurrence("out.csv\n", std::nullopt, "write", [](const Call& c) {
        return c.line.compare(0, 8, "write(1,") == 0;
    });
    const TracedRun traced = failing("out.csv\n", std::nullopt, call);
    EXPECT_EQ(traced.run.signal(), SIGABRT);
    EXPECT_EQ(traced.run.err, "write: " + io_error() +
                                  "\n"
                                  "apparent state: unit 6 (unnamed)\n"
                                  "lately writing sequential formatted external IO\n");
    EXPECT_EQ(traced.output, clean.output);
}

// A console on a terminal is written out line by line, and a line whose write failed left only
// the stream's error mark: the run lost it and ended with status 0. Now the first failure is
// reported with its own error number once the table is complete, whatever the console's
// buffering: a terminal's lines, or a file's block written out before a warning line.
TEST_F(FaultInjection, ConsoleWriteErrorOnATerminalOrBeforeAWarningFailsTheRun) {
    const struct {
        const char* what;
        bool terminal;
        bool warnings; // the record's components lack their final empty record
        int write;     // the console's write that fails, from 1
        const char* error;
        int number;
    } cases[] = {
        {"a terminal, its 1st line", true, false, 1, "EIO", EIO},
        {"a terminal, its 2nd line", true, false, 2, "EIO", EIO},
        {"a terminal, its 3rd line", true, false, 3, "ENOSPC", ENOSPC},
        {"a terminal, its 6th line", true, false, 6, "EIO", EIO},
        {"a terminal, a line before the warnings", true, true, 12, "EIO", EIO},
        {"a file, written out before the first warning", false, true, 1, "ENOSPC", ENOSPC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        on_terminal = c.terminal;
        for (int k = 0; k < 3; ++k)
            record.files[k] =
                component(3, std::string(1, static_cast<char>('A' + k))) + (c.warnings ? "" : "\n");
        const TracedRun clean = run("out.csv\n", std::nullopt, {"trace=none"});
        int console_writes = 0;
        const auto call = occurrence("out.csv\n", std::nullopt, "write", [&](const Call& w) {
            return w.line.compare(0, 8, "write(1,") == 0 && ++console_writes == c.write;
        });
        const TracedRun traced = failing("out.csv\n", std::nullopt, call, c.error);
        EXPECT_EQ(traced.run.signal(), SIGABRT);
        EXPECT_EQ(traced.run.err, (c.warnings ? three_records_left_out : "") +
                                      "write: " + std::strerror(c.number) +
                                      "\n"
                                      "apparent state: unit 6 (unnamed)\n"
                                      "lately writing sequential formatted external IO\n");
        EXPECT_EQ(traced.output, clean.output);
        if (c.terminal) {
            // Every line but the one whose write failed.
            std::string shown = clean.run.out;
            std::size_t at = 0;
            for (int line = 1; line < c.write; ++line)
                at = shown.find('\n', at) + 1;
            shown.erase(at, shown.find('\n', at) + 1 - at);
            EXPECT_EQ(traced.run.out, shown);
        }
    }
}

// The system's error numbers from 100 up, where the layer's own messages are numbered, are
// reported with the system's message: on a row's write (a table longer than a stream buffer)
// and on the write at the close (a table that the buffer holds whole). The close itself may fail
// too, on a file system that reports the full disk only then (NFS, a quota).
TEST_F(FaultInjection, SystemErrorNumbersFromOneHundredKeepTheirMessages) {
    const std::string short_record[] = {component(3, "A") + "\n", component(3, "B") + "\n",
                                        component(3, "C") + "\n"};
    const std::string long_record[] = {component(300, "A") + "\n", component(300, "B") + "\n",
                                       component(300, "C") + "\n"};
    const struct {
        const std::string* files;
        const char* error;
        int number;
        std::string context_and_layout;
        std::string failing; // the system call on the table's descriptor that fails
    } cases[] = {
        {long_record, "EDQUOT", EDQUOT, "write", "write"},
        {long_record, "ENETDOWN", ENETDOWN, "write", "write"},
        {short_record, "EDQUOT", EDQUOT, "close", "write"},
        {short_record, "ENETDOWN", ENETDOWN, "close", "write"},
        {short_record, "ENOSPC", ENOSPC, "close", "close"},
        {short_record, "EDQUOT", EDQUOT, "close", "close"},
    };
    static_assert(ENETDOWN == 100, "the boundary of the layer's own numbers");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.error) + " on " + c.failing);
        for (int k = 0; k < 3; ++k)
            record.files[k] = c.files[k];
        std::string table_call = "none";
        const auto call =
            occurrence("out.csv\n", std::nullopt, "openat,open," + c.failing, [&](const Call& w) {
                if (w.line.find("\"out.csv\", O_RDWR") != std::string::npos ||
                    w.line.find("\"out.csv\", O_WRONLY") != std::string::npos)
                    table_call =
                        c.failing + "(" + result_of(w) + (c.failing == "close" ? ")" : ",");
                return w.line.rfind(table_call, 0) == 0;
            });
        const TracedRun traced = failing("out.csv\n", std::nullopt, call, c.error);
        EXPECT_EQ(traced.run.signal(), SIGABRT);
        const std::string context = c.context_and_layout;
        EXPECT_EQ(traced.run.err, context + ": " + std::strerror(c.number) +
                                      "\napparent state: unit 11 named out.csv\n" +
                                      (context == "write" ? row_layout : "") +
                                      "lately writing sequential formatted external IO\n");
    }
}

// ---- Every file system call of a run, each occurrence failing once --------------------------

namespace {

// The operations that a report's first line may name.
const std::regex report_first_line(
    "^(open|read start|read|fmt|write start|write|close|endfile|no space): [^\n]+\n");

const std::string& nth_call(const std::vector<Call>& calls, const std::string& name, int n) {
    for (const Call& call : calls)
        if (call.name == name && --n == 0) return call.line;
    static const std::string none;
    return none;
}

struct Scenario {
    const char* what;
    std::string input;
    std::optional<std::string> before;
};

} // namespace

// Every occurrence of every file system call of a run on a small record, in three scenarios: a
// new output file, an old one longer than the table, and the name of a component. A run makes
// about 50 such calls; each fails once with EIO in a run of its own.
TEST_F(FaultInjection, EveryFileSystemCallFailingOnceKeepsThePromises) {
#ifdef CDMG2CSV_SANITIZED
    GTEST_SKIP() << "the sanitizers' runtime makes file system calls of its own";
#endif
    const Scenario scenarios[] = {
        {"a new output file", "out.csv\n", std::nullopt},
        {"an old output file longer than the table", "out.csv\n", long_old_file},
        {"the name of a component", "KPTv-UP.txt\n", std::nullopt},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.what);
        const TracedRun clean = run(s.input, s.before, {"trace=%file,%desc"});
        std::map<std::string, int> count;
        for (const Call& call : clean.calls)
            if (file_calls.count(call.name)) ++count[call.name];
        ASSERT_GT(count.size(), 5u);
        for (const auto& [name, n] : count) {
            for (int when = 1; when <= n; ++when) {
                // The error stream cannot carry the report of its own failure.
                if (name == "write" && nth_call(clean.calls, name, when).rfind("write(2,", 0) == 0)
                    continue;
                SCOPED_TRACE(name + " failing at its call " + std::to_string(when));
                const TracedRun traced = failing(s.input, s.before, {name, when});
                if (traced.run.exited() && traced.run.exit_code() == 0) {
                    EXPECT_EQ(traced.run.out, clean.run.out);
                    EXPECT_EQ(traced.run.err, clean.run.err);
                    EXPECT_EQ(traced.output, clean.output);
                    continue;
                }
                EXPECT_EQ(traced.run.signal(), SIGABRT) << traced.run.err;
                EXPECT_TRUE(std::regex_search(traced.run.err, report_first_line)) << traced.run.err;
                const bool component_named = s.input == names[2] + "\n";
                if (traced.output && traced.output != s.before && !component_named) {
                    const std::string& table = clean.output.value_or("");
                    EXPECT_EQ(table.compare(0, traced.output->size(), *traced.output), 0)
                        << "not a prefix of the table: " << traced.output->substr(0, 80);
                }
            }
        }
    }
}

// The handled signals: one line on the error stream, then the ending the signal calls for.
#include "recio/fio.h"
#include "support.h"

#include <csignal>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// A run that waits for its console input: all three component files are there, and the
// console input stays open and empty.
struct WaitingRun : ::testing::Test {
    Outcome run(const RunOptions& options) {
        write_components(dir, component(3, "A"), component(3, "B"), component(3, "C"));
        return run_converter(dir, "", options);
    }

    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            found.insert(entry.path().filename().string());
        return found;
    }

    const std::set<std::string> components{"KPTv-N000.txt", "KPTv-N270.txt", "KPTv-UP.txt"};
    const std::string waiting =
        transcript({"A header record 6", "B header record 6", "C header record 6"},
                   {"A header record 31", "B header record 31", "C header record 31"},
                   {{3, 25, 16}, {3, 25, 16}, {3, 25, 16}});
    const std::string lost = three_records_left_out;
    TempDir dir;
};

TEST_F(WaitingRun, InterruptEndsWithStatusOne) {
    RunOptions options;
    options.send_signal = SIGINT;
    const Outcome outcome = run(options);
    EXPECT_EQ(outcome.err, lost + "Interrupt\n");
    EXPECT_EQ(outcome.exit_code(), 1);
    EXPECT_EQ(outcome.out, waiting);
    EXPECT_EQ(names(), components);
}

TEST_F(WaitingRun, TerminationEndsWithStatusOne) {
    RunOptions options;
    options.send_signal = SIGTERM;
    const Outcome outcome = run(options);
    EXPECT_EQ(outcome.err, lost + "Killed\n");
    EXPECT_EQ(outcome.exit_code(), 1);
    EXPECT_EQ(outcome.out, waiting);
    EXPECT_EQ(names(), components);
}

// A process started with interrupts ignored keeps ignoring them.
TEST_F(WaitingRun, IgnoredInterruptStaysIgnored) {
    RunOptions options;
    options.ignore_sigint = true;
    options.send_signal = SIGINT;
    options.second_signal = SIGTERM;
    const Outcome outcome = run(options);
    EXPECT_EQ(outcome.err, lost + "Killed\n");
    EXPECT_EQ(outcome.exit_code(), 1);
    EXPECT_EQ(names(), components);
}

// In-process: the handler table. The whole error stream must be the one line, so the
// patterns are anchored at both ends. The console unit is this process's standard output,
// which the child writes out when it ends: nothing may wait in its buffer.
class SignalHandlers : public ::testing::Test {
  protected:
    void SetUp() override { std::fflush(stdout); }
};

TEST_F(SignalHandlers, FloatingPointSignalAborts) {
    EXPECT_EXIT(
        {
            f_setsig();
            f_init();
            std::raise(SIGFPE);
        },
        ::testing::KilledBySignal(SIGABRT), "^Floating Exception\n$");
}

TEST_F(SignalHandlers, AbortSignalAbortsOnce) {
    EXPECT_EXIT(
        {
            f_setsig();
            f_init();
            std::raise(SIGABRT);
        },
        ::testing::KilledBySignal(SIGABRT), "^IOT Trap\n$");
}

TEST_F(SignalHandlers, InterruptExitsWithOne) {
    EXPECT_EXIT(
        {
            f_setsig();
            f_init();
            std::raise(SIGINT);
        },
        ::testing::ExitedWithCode(1), "^Interrupt\n$");
}

TEST_F(SignalHandlers, TerminationExitsWithOne) {
    EXPECT_EXIT(
        {
            f_setsig();
            f_init();
            std::raise(SIGTERM);
        },
        ::testing::ExitedWithCode(1), "^Killed\n$");
}

TEST_F(SignalHandlers, IgnoredInterruptIsNotReported) {
    EXPECT_EXIT(
        {
            std::signal(SIGINT, SIG_IGN);
            f_setsig();
            std::raise(SIGINT);
            std::exit(7);
        },
        ::testing::ExitedWithCode(7), "^$");
}

const cilist row{0, 11, 0, "(F7.3)", 0};

// Starts as the program does, connects unit 11 over a longer file and writes one record; then
// starts the next, with the value in place.
void start_second_record(const std::string& field) {
    f_setsig();
    f_init();
    std::atexit(f_exit);
    const olist o{0, 11, field.c_str(), 80, "unknown", nullptr, nullptr, 0, nullptr};
    f_open(&o);
    const std::int32_t one = 1;
    float value = 1.5f;
    s_wsfe(&row);
    do_fio(&one, reinterpret_cast<char*>(&value), 4);
    e_wsfe();
    s_wsfe(&row);
    do_fio(&one, reinterpret_cast<char*>(&value), 4);
}

// Interrupted in the middle of the second statement.
void interrupt_during_a_statement(const std::string& field) {
    start_second_record(field);
    std::raise(SIGINT);
}

// Interrupted while the second record is handed to the stream.
void interrupt_while_handing_a_record(const std::string& field) {
    start_second_record(field);
    const stream_step step;
    std::raise(SIGINT);
    e_wsfe();
}

// The closing at exit clears the in-progress mark first, so a signal in the middle of a
// statement still has the file last written cut.
TEST_F(SignalHandlers, InterruptDuringAStatementStillClosesTheFiles) {
    const TempDir dir;
    dir.write("out.csv", "a much longer record that was there before\n");
    std::string field = (dir.path() / "out.csv").string();
    field.resize(80, ' ');
    EXPECT_EXIT(interrupt_during_a_statement(field), ::testing::ExitedWithCode(1), "^Interrupt\n$");
    EXPECT_EQ(dir.read("out.csv"), "  1.500\n");
}

// ---- Signals held while the layer works on a stream ------------------------------------------

struct HeldCase {
    int sig;
    const char* line;
    bool aborts;
};

void PrintTo(const HeldCase& c, std::ostream* os) {
    *os << c.line;
}

class HeldSignal : public SignalHandlers, public ::testing::WithParamInterface<HeldCase> {};

// The step goes on to its end (its own line comes first), then the signal ends the run as it
// would have at once.
TEST_P(HeldSignal, EndsTheRunWhenTheStepIsDone) {
    const HeldCase c = GetParam();
    const std::function<bool(int)> ending =
        c.aborts ? std::function<bool(int)>(::testing::KilledBySignal(SIGABRT))
                 : ::testing::ExitedWithCode(1);
    EXPECT_EXIT(
        {
            f_setsig();
            f_init();
            {
                const stream_step step;
                std::raise(c.sig);
                std::fputs("step done\n", stderr);
            }
            std::exit(7);
        },
        ending, std::string("^step done\n") + c.line + "\n$");
}

INSTANTIATE_TEST_SUITE_P(Signals, HeldSignal,
                         ::testing::Values(HeldCase{SIGINT, "Interrupt", false},
                                           HeldCase{SIGTERM, "Killed", false},
                                           HeldCase{SIGFPE, "Floating Exception", true},
                                           HeldCase{SIGABRT, "IOT Trap", true}));

// Steps inside steps: the signal waits for the outermost, and the first signal held decides
// the ending.
TEST_F(SignalHandlers, HeldSignalWaitsForTheOutermostStepAndTheFirstOneCounts) {
    EXPECT_EXIT(
        {
            f_setsig();
            f_init();
            {
                const stream_step outer;
                {
                    const stream_step inner;
                    std::raise(SIGTERM);
                    std::raise(SIGINT);
                    std::raise(SIGFPE);
                }
                std::fputs("outer step done\n", stderr);
            }
            std::exit(7);
        },
        ::testing::ExitedWithCode(1), "^outer step done\nKilled\n$");
}

// A run ended by a held signal closes its files as any other: the file last written holds the
// records handed to it, cut after the last.
TEST_F(SignalHandlers, HeldSignalStillClosesTheFiles) {
    const TempDir dir;
    dir.write("out.csv", "a much longer record that was there before\n");
    std::string field = (dir.path() / "out.csv").string();
    field.resize(80, ' ');
    EXPECT_EXIT(interrupt_while_handing_a_record(field), ::testing::ExitedWithCode(1),
                "^Interrupt\n$");
    EXPECT_EQ(dir.read("out.csv"), "  1.500\n  1.500\n");
}

void raise_interrupt() {
    std::raise(SIGINT);
}
void raise_termination() {
    std::raise(SIGTERM);
}

// Once the process is ending, a signal does not start a second ending: the first one's line
// and status stand.
TEST_F(SignalHandlers, SignalDuringTheEndingIsDropped) {
    EXPECT_EXIT(
        {
            f_setsig();
            f_init();
            std::atexit(f_exit);
            std::atexit(raise_interrupt);
            std::raise(SIGTERM);
        },
        ::testing::ExitedWithCode(1), "^Killed\n$");
    EXPECT_EXIT(
        {
            f_setsig();
            f_init();
            std::atexit(f_exit);
            std::atexit(raise_termination);
            s_stop("", 0);
        },
        ::testing::ExitedWithCode(0), "^$");
}

} // namespace

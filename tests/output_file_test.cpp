// What the output file holds when a run is interrupted, killed, or meets a second run writing
// the same file: whole rows of one table, and never old content after them.
#include "support.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t ROW = 41; // 40 characters and the line end

// Each component ends with an empty record, so that every sample reaches the table and the
// error stream holds only what the run's ending writes.
void write_record(const TempDir& dir, int data_records, double scale) {
    write_components(dir, component(data_records, "A", scale) + "\n",
                     component(data_records, "B", scale) + "\n",
                     component(data_records, "C", scale) + "\n");
}

// The table of a record as a run alone writes it.
std::string table_of(int data_records, double scale) {
    const TempDir dir;
    write_record(dir, data_records, scale);
    const Outcome run = run_converter(dir, "table.csv\n");
    EXPECT_EQ(run.exit_code(), 0) << run.err;
    return dir.read("table.csv");
}

std::string drain(const fs::path& fifo) {
    std::string bytes;
    const int fd = open(fifo.c_str(), O_RDONLY);
    char block[1 << 16];
    for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;)
        bytes.append(block, static_cast<std::size_t>(n));
    close(fd);
    return bytes;
}

// The position of the process's descriptor of `file`, or -1 while it has none.
long position_in(pid_t pid, const fs::path& file) {
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fds, error)) {
        if (fs::read_symlink(entry.path(), error) != file) continue;
        std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" +
                           entry.path().filename().string());
        std::string label;
        long pos = -1;
        info >> label >> pos;
        return pos;
    }
    return -1;
}

// Watches without pause (for five seconds at the most) until the run has written a part of its
// table of `size` bytes into `file`, or ended. (The cut moves the position to the old end for a
// moment.)
void wait_until_writing(RunningConverter& run, const fs::path& file, std::size_t size) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (long pos = 0; pos <= 0 || pos >= static_cast<long>(size);) {
        if (run.ended_within(0) || std::chrono::steady_clock::now() > deadline) return;
        pos = position_in(run.pid(), file);
    }
}

// The output is a pipe that the test empties only after the signal, so the converter is
// blocked in the middle of handing a record to the stream when the signal comes. The record
// is finished and the units are closed before the signal ends the run.
TEST(InterruptedTable, HoldsWholeRowsOfTheNewTableInOrder) {
    const std::string table = table_of(1000, 1.0);
    ASSERT_GT(table.size(), 4u << 16);
    TempDir dir;
    write_record(dir, 1000, 1.0);
    const fs::path fifo = dir.path() / "out.fifo";
    const struct {
        int sig;
        const char* line;
    } cases[] = {{SIGTERM, "Killed\n"}, {SIGINT, "Interrupt\n"}};
    for (const auto& c : cases) {
        for (int round = 0; round < 3; ++round) {
            ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
            RunningConverter run(dir);
            run.wait_for_console_read();
            run.type("out.fifo\n");
            run.wait_for_syscall(SYS_write);
            kill(run.pid(), c.sig);
            const std::string rows = drain(fifo);
            const Outcome outcome = run.finish();
            EXPECT_EQ(outcome.err, c.line);
            EXPECT_EQ(outcome.exit_code(), 1);
            EXPECT_EQ(rows.size() % ROW, 0u) << c.line << rows.size();
            EXPECT_GT(rows.size(), 0u);
            EXPECT_LT(rows.size(), table.size());
            EXPECT_TRUE(rows == table.substr(0, rows.size())) << c.line << rows.size();
            fs::remove(fifo);
        }
    }
}

// A fast run writes the whole table between two looks of the watch. While one of these lives,
// the run shares one processor with a busy process of normal priority and has the least
// priority itself, so that its table takes many time slices, each of them watched.
class Slowed {
  public:
    explicit Slowed(pid_t run) {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        sched_getaffinity(0, sizeof allowed, &allowed);
        int cpu = 0;
        while (cpu < CPU_SETSIZE - 1 && !CPU_ISSET(cpu, &allowed))
            ++cpu;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        busy_ = fork();
        if (busy_ == 0) {
            sched_setaffinity(0, sizeof one, &one);
            volatile unsigned long spins = 0;
            for (;;)
                spins = spins + 1;
        }
        sched_setaffinity(run, sizeof one, &one);
        setpriority(PRIO_PROCESS, static_cast<id_t>(run), 19);
    }
    ~Slowed() {
        kill(busy_, SIGKILL);
        waitpid(busy_, nullptr, 0);
    }
    Slowed(const Slowed&) = delete;
    Slowed& operator=(const Slowed&) = delete;

  private:
    pid_t busy_;
};

// A kill cannot be caught: the file holds what reached it, a part of the new table, and no
// byte of the longer old file after it. The kill comes once the first block is written; a run
// that ends before it arrives is complete and does not count.
TEST(KilledTable, LeavesAPrefixOfTheNewTableAndNothingOld) {
    const std::string table = table_of(4125, 1.0);
    const std::string old(table.size() + (1 << 16), '#');
    TempDir dir;
    write_record(dir, 4125, 1.0);
    const fs::path out = dir.path() / "out.csv";
    int killed_mid_table = 0;
    for (int attempt = 0; attempt < 10 && killed_mid_table < 3; ++attempt) {
        dir.write("out.csv", old);
        RunningConverter run(dir);
        run.wait_for_console_read();
        const Slowed slowed(run.pid());
        run.type("out.csv\n");
        wait_until_writing(run, out, table.size());
        kill(run.pid(), SIGKILL);
        const Outcome outcome = run.finish();
        const std::string left = dir.read("out.csv");
        if (outcome.signal() != SIGKILL) {
            EXPECT_EQ(outcome.exit_code(), 0);
            EXPECT_TRUE(left == table);
            continue;
        }
        EXPECT_LE(left.size(), table.size());
        EXPECT_TRUE(left == table.substr(0, left.size())) << left.size();
        if (!left.empty() && left.size() < table.size()) ++killed_mid_table;
    }
    EXPECT_GT(killed_mid_table, 0);
}

// Two runs of different records, started together on one output name: both succeed, one after
// the other, and the file is exactly the table of the one that wrote last. The name is absolute
// so that both folders reach the same file; it exists beforehand or not at all.
TEST(TwoRuns, OnOneOutputNameLeaveExactlyOneOfTheTwoTables) {
    const std::string first_table = table_of(4125, 1.0);
    const std::string second_table = table_of(3000, 2.0);
    TempDir first_dir, second_dir, shared;
    write_record(first_dir, 4125, 1.0);
    write_record(second_dir, 3000, 2.0);
    const std::string name = (shared.path() / "table.csv").string();
    ASSERT_LE(name.size(), 80u);
    for (const bool existing : {false, true}) {
        for (int round = 0; round < 3; ++round) {
            fs::remove(name);
            if (existing) shared.write("table.csv", std::string(2 << 20, '#'));
            RunningConverter first(first_dir), second(second_dir);
            first.wait_for_console_read();
            second.wait_for_console_read();
            first.type(name + "\n");
            second.type(name + "\n");
            const Outcome first_outcome = first.finish();
            const Outcome second_outcome = second.finish();
            EXPECT_EQ(first_outcome.exit_code(), 0) << first_outcome.err;
            EXPECT_EQ(second_outcome.exit_code(), 0) << second_outcome.err;
            const std::string left = shared.read("table.csv");
            EXPECT_TRUE(left == first_table || left == second_table)
                << (existing ? "over an old file: " : "new file: ") << left.size();
        }
    }
}

// The test holds the lock on the output file as another run writing it would.
class LockedOutput : public ::testing::Test {
  protected:
    void SetUp() override {
        write_record(dir, 3, 1.0);
        dir.write("out.csv", before);
        // Not inherited by the converter, which would then hold the lock itself.
        held = open((dir.path() / "out.csv").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(flock(held, LOCK_EX), 0);
    }
    void TearDown() override {
        if (held >= 0) close(held);
    }

    void release() {
        close(held);
        held = -1;
    }

    const std::string before = "another run's table\n";
    TempDir dir;
    int held = -1;
};

TEST_F(LockedOutput, SecondRunWaitsThenWritesItsWholeTable) {
    RunningConverter run(dir);
    run.wait_for_console_read();
    run.type("out.csv\n");
    run.wait_for_syscall(SYS_flock);
    EXPECT_FALSE(run.ended_within(100));
    EXPECT_EQ(dir.read("out.csv"), before);
    release();
    const Outcome outcome = run.finish();
    EXPECT_EQ(outcome.exit_code(), 0) << outcome.err;
    EXPECT_EQ(outcome.err, "out.csv: waiting for another run to finish writing it\n");
    EXPECT_EQ(dir.read("out.csv"), table_of(3, 1.0));
}

// Waiting for the lock, the run has written nothing: a signal ends it at once, as at the
// console, and the file stays as the other run leaves it.
TEST_F(LockedOutput, SignalWhileWaitingEndsTheRunAtOnce) {
    RunningConverter run(dir);
    run.wait_for_console_read();
    run.type("out.csv\n");
    run.wait_for_syscall(SYS_flock);
    kill(run.pid(), SIGTERM);
    EXPECT_TRUE(run.ended_within(5000));
    release();
    const Outcome outcome = run.finish();
    EXPECT_EQ(outcome.err, "out.csv: waiting for another run to finish writing it\nKilled\n");
    EXPECT_EQ(outcome.exit_code(), 1);
    EXPECT_EQ(dir.read("out.csv"), before);
}

} // namespace

// An input is read only as far as it needs to be: a file that no format claims is refused after
// its first 64 KiB, a device or a pipe too; a claimed file is refused at the first line longer
// than any record's, without looking on for that line's end.
#include "support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace smconvert_test;

const std::string unclaimed = ": " + none_of_the_formats + "\n";
constexpr std::size_t HEAD = 64 * 1024;
// What a pipe holds unread, on this system by default.
constexpr std::size_t PIPE_ROOM = 64 * 1024;
constexpr std::size_t CHUNK = 4096;
const std::string peer_record = "RSN763_LOMAP_GIL067.AT2";

// The bytes that the run's reads of `path` returned, in a trace of openat and read.
std::size_t bytes_read_of(const std::string& trace, const std::string& path) {
    std::string fd;
    std::size_t bytes = 0;
    const std::regex read_result("^read\\(([0-9]+),.* = ([0-9]+)$");
    for (const std::string& line : lines_of(trace)) {
        if (line.rfind("openat(AT_FDCWD, \"" + path + "\"", 0) == 0)
            fd = line.substr(line.rfind(' ') + 1);
        std::smatch m;
        if (std::regex_match(line, m, read_result) && m[1] == fd) bytes += std::stoul(m[2]);
    }
    return bytes;
}

TEST(Devices, AreRefusedAfterTheirFirst64KiB) {
    if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
    for (const std::string device : {"/dev/zero", "/dev/urandom"}) {
        SCOPED_TRACE(device);
        folder dir;
        const folder traces;
        const outcome run =
            run_smconvert(dir, {"-o", "out.csv", device},
                          {{"strace", "-qq", "-o", traces / "trace", "-e", "trace=openat,read"}});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "smconvert: " + device + unclaimed);
        EXPECT_EQ(bytes_read_of(traces.read("trace"), device), HEAD);
        EXPECT_EQ(dir.names(), std::vector<std::string>{});
    }
}

// A FIFO fed `head` and then zero bytes without end (up to a bound that a run reading all of
// them would reach): how the run ended, and how many bytes it took from the FIFO.
struct fed_run {
    outcome run;
    std::size_t taken = 0;
};

fed_run feed(const std::string& head) {
    std::signal(SIGPIPE, SIG_IGN); // the writer learns of the reader's end by EPIPE
    constexpr std::size_t MOST = 64 << 20;
    folder dir;
    const std::string fifo = dir / "REC";
    ::mkfifo(fifo.c_str(), 0600);
    std::size_t written = 0;
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        const std::string zeros(CHUNK, '\0');
        std::string_view rest = head;
        while (written < MOST) {
            const std::string_view chunk =
                rest.empty() ? std::string_view(zeros) : rest.substr(0, CHUNK);
            const ssize_t n = ::write(fd, chunk.data(), chunk.size());
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
            if (!rest.empty()) rest.remove_prefix(static_cast<std::size_t>(n));
        }
        ::close(fd);
    });
    fed_run fed;
    fed.run = run_smconvert(dir, {"-o", "out.csv", "REC"});
    writer.join();
    fed.taken = written;
    return fed;
}

TEST(Pipes, OfNoFormatAreRefusedAfterTheirFirst64KiB) {
    const fed_run fed = feed("");
    EXPECT_EQ(fed.run.status, 1);
    EXPECT_EQ(fed.run.err, "smconvert: REC" + unclaimed);
    EXPECT_LE(fed.taken, HEAD + PIPE_ROOM + CHUNK);
}

const std::string long_line = "the line is longer than 65536 bytes, which no record's line is; "
                              "the file is cut or damaged: fetch it again from its archive\n";

TEST(Pipes, OfAClaimedRecordAreReadNoFurtherThanALineLongerThanAnyRecordsLine) {
    const std::string record = test_data(peer_record);
    const fed_run fed = feed(record);
    EXPECT_EQ(fed.run.status, 1);
    EXPECT_EQ(fed.run.err, "smconvert: REC: line 1605: " + long_line);
    // The record, the line and one read's block more, and what the pipe held.
    EXPECT_LE(fed.taken, record.size() + HEAD + 1 + HEAD + PIPE_ROOM + CHUNK);
}

// A regular file whose record is followed by a hole of a quarter GiB (zero bytes that take no
// disk): mapped, and refused at the line after the data, which is looked at no further.
TEST(RegularFiles, AreRefusedAtALineLongerThanAnyRecordsLine) {
    folder dir;
    dir.write("REC.AT2", test_data(peer_record));
    std::filesystem::resize_file(dir.path() / "REC.AT2",
                                 std::filesystem::file_size(dir.path() / "REC.AT2") + (256 << 20));
    const outcome run = run_smconvert(dir, {"REC.AT2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "smconvert: REC.AT2: line 1605: " + long_line);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"REC.AT2"});
}

// A blank line after the values is allowed, however long, up to the bound; a byte more is
// refused.
TEST(RegularFiles, TakeALineOfExactly64KiB) {
    const struct {
        std::size_t blanks;
        int status;
        std::string err;
    } cases[] = {
        {HEAD, 0, ""},
        {HEAD + 1, 1, "smconvert: REC.AT2: line 1605: " + long_line},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blanks);
        folder dir;
        dir.write("REC.AT2", test_data(peer_record) + std::string(c.blanks, ' ') + "\n");
        const outcome run = run_smconvert(dir, {"REC.AT2"});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
    }
}

// A regular file cut short by another program while the run reads it: the mapped bytes past
// the new end are gone, and the run says so instead of dying of the bus error.
TEST(RegularFiles, CutShortWhileReadAreRefused) {
    if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
    folder dir;
    dir.write("REC.V2", test_data("CE89146.V2"));
    const folder traces;
    const std::string trace = traces / "trace";
    // The run pauses after its read of the head, the file's size taken.
    std::string descriptor;
    const int head_read = occurrence_in(
        trace_of(dir, {"REC.V2"}, "openat,read"), "read", [&](const std::string& line) {
            if (line.rfind("openat(AT_FDCWD, \"REC.V2\"", 0) == 0)
                descriptor = line.substr(line.rfind(' ') + 1);
            return !descriptor.empty() && line.rfind("read(" + descriptor + ",", 0) == 0;
        });
    ASSERT_GT(head_read, 0);
    outcome run;
    std::thread paused([&] {
        run = run_smconvert(dir, {"REC.V2"},
                            {{"strace", "-qq", "-o", trace, "-e", "trace=read", "-e",
                              "inject=read:delay_exit=1000000:when=" + std::to_string(head_read)}});
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (read_file(trace).find("(DELAYED)") == std::string::npos &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::filesystem::resize_file(dir.path() / "REC.V2", 100000);
    paused.join();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "smconvert: REC.V2: the file was cut short while it was read; convert it "
                       "once nothing writes it\n");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"REC.V2"});
}

} // namespace

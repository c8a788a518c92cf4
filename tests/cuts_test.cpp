// The three cuts of an output file: after its lock is taken, where writing starts, and at its
// close. Each must happen, and each failure must be reported. The tests reach the cuts through
// the platform's own calls, wrapped at link time (see CMakeLists.txt): the cut of a file can be
// made to fail, and the taking of the lock can let another writer add to the file first.
#include "layer.h"
#include "support.h"

#include <gmock/gmock.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

bool fail_cuts = false; // every cut of a file fails with EIO
std::string
    written_by_other; // what another writer puts at the file's start before the lock is taken

} // namespace

extern "C" int __real_truncate_stream(std::FILE* f, long size);
extern "C" bool __real_lock_stream_now(std::FILE* f);

extern "C" int __wrap_truncate_stream(std::FILE* f, long size) {
    if (fail_cuts) return EIO;
    return __real_truncate_stream(f, size);
}

extern "C" bool __wrap_lock_stream_now(std::FILE* f) {
    if (!written_by_other.empty()) {
        [[maybe_unused]] auto n =
            pwrite(fileno(f), written_by_other.data(), written_by_other.size(), 0);
    }
    return __real_lock_stream_now(f);
}

namespace {

class Cuts : public LayerTest {
  protected:
    void TearDown() override {
        fail_cuts = false;
        written_by_other.clear();
        LayerTest::TearDown();
    }

    // Opens `path` on unit 11 as the table is opened.
    static std::int32_t open_output(const std::string& path) {
        std::string field = path;
        field.resize(80, ' ');
        const olist o{0, 11, field.c_str(), 80, "unknown", nullptr, nullptr, 0, nullptr};
        return f_open(&o);
    }

    static std::int32_t close_unit(std::int32_t err = 0) {
        const cllist c{err, 11, nullptr};
        return f_clos(&c);
    }

    static ::testing::Matcher<const std::string&> report(const std::string& first,
                                                         const std::string& path) {
        return ::testing::StartsWith(first + "\napparent state: unit 11 named " + path + "\n");
    }

    TempDir folder;
    const std::string old_content = std::string(3000, 'o') + "\n";
};

// What another writer added past the table's end: a cut that fails leaves it there.
std::string add_past_the_end(std::FILE* f) {
    std::fflush(f);
    const std::string outside = "written past the end\n";
    return pwrite(fileno(f), outside.data(), outside.size(), 100) ==
                   static_cast<ssize_t>(outside.size())
               ? outside
               : "";
}

// A file that the open made new may receive another run's table while the lock is awaited:
// it is cut again once the lock is held, so that the table starts on an empty file.
TEST_F(Cuts, AfterTheLockRemovesWhatAnotherRunWrote) {
    const std::string path = (folder.path() / "out.csv").string();
    written_by_other = "another run's table\n";
    ASSERT_EQ(open_output(path), 0);
    EXPECT_EQ(file_content(path), "");
    write_record(1.5f);
    EXPECT_EQ(close_unit(), 0);
    EXPECT_EQ(file_content(path), "  1.500\n");
}

TEST_F(Cuts, AfterTheLockFailingFailsTheOpenAndLeavesTheFile) {
    const std::string path = (folder.path() / "out.csv").string();
    written_by_other = "another run's table\n";
    fail_cuts = true;
    EXPECT_EXIT(open_output(path), ::testing::KilledBySignal(SIGABRT),
                report(std::string("open: ") + std::strerror(EIO), path));
    EXPECT_EQ(file_content(path), "another run's table\n");
}

TEST_F(Cuts, WhereWritingStartsFailingFailsTheSwitchAndLeavesTheFile) {
    const std::string path = connect(11, old_content, "unknown");
    fail_cuts = true;
    EXPECT_EXIT(write_record(1.5f), ::testing::KilledBySignal(SIGABRT),
                report("write start: can't write file", path));
    EXPECT_EQ(file_content(path), old_content);
}

// From the first record on nothing old follows the table; what a writer that ignores the lock
// adds past the table's end meanwhile goes with the cut at the close.
TEST_F(Cuts, AtTheCloseRemovesWhatFollowsTheLastRecord) {
    const std::string path = connect(11, old_content, "unknown");
    write_record(1.5f);
    write_record(-2.25f);
    add_past_the_end(f__units[11].stream);
    EXPECT_EQ(close_unit(), 0);
    EXPECT_EQ(file_content(path), "  1.500\n -2.250\n");
}

TEST_F(Cuts, AtTheCloseFailingIsReported) {
    const std::string path = connect(11, old_content, "unknown");
    write_record(1.5f);
    const std::string outside = add_past_the_end(f__units[11].stream);
    fail_cuts = true;
    EXPECT_EXIT(close_unit(), ::testing::KilledBySignal(SIGABRT),
                report("endfile: truncation failed in endfile", path));
    EXPECT_EQ(file_content(path).size(), 100 + outside.size());
}

// Handed back when asked for, as the closing at exit asks: the unit no longer counts as written,
// so that no later close tries the cut again.
TEST_F(Cuts, AtTheCloseFailingIsHandedBackAndNotTriedAgain) {
    const std::string path = connect(11, old_content, "unknown");
    write_record(1.5f);
    const std::string outside = add_past_the_end(f__units[11].stream);
    fail_cuts = true;
    EXPECT_EQ(close_unit(1), 111);
    EXPECT_EQ(f__units[11].wrote, 0);
    fail_cuts = false;
    EXPECT_EQ(close_unit(), 0);
    EXPECT_EQ(file_content(path).size(), 100 + outside.size());
}

} // namespace

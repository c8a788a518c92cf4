// Opening and closing files, the cut of a file last written, and the layer state that the
// statements leave behind.
#include "layer.h"
#include "support.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs each test inside a folder of its own, so that relative names (leading blanks
// included) land there and nowhere else.
class OpenClose : public LayerTest {
  protected:
    void SetUp() override {
        LayerTest::SetUp();
        previous_ = fs::current_path();
        fs::current_path(folder_.path());
    }
    void TearDown() override {
        fs::current_path(previous_);
        LayerTest::TearDown();
    }

    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_.path()))
            found.insert(entry.path().filename().string());
        return found;
    }

    static std::int32_t open_unit(const std::string& field, const char* stat, std::int32_t err = 0,
                                  std::int32_t unit = 11) {
        const olist o{err,    unit,    field.c_str(), static_cast<std::int32_t>(field.size()),
                      stat,   nullptr, nullptr,       0,
                      nullptr};
        return f_open(&o);
    }

    static std::int32_t close_unit(std::int32_t unit = 11) {
        const cllist c{0, unit, nullptr};
        return f_clos(&c);
    }

    // One formatted text read of 80 characters on unit 11.
    static void read_record() {
        const cilist c{0, 11, 0, "(a80)", 0};
        const std::int32_t one = 1;
        char text[80];
        s_rsfe(&c);
        do_fio(&one, text, 80);
        e_rsfe();
    }

    TempDir folder_;

  private:
    fs::path previous_;
};

// ---- Names ---------------------------------------------------------------------------------

TEST_F(OpenClose, OnlyTrailingBlanksAreTrimmed) {
    const struct {
        std::string field;
        std::string file;
    } cases[] = {
        {blank_padded("out.csv"), "out.csv"},         {blank_padded("  lead.csv"), "  lead.csv"},
        {blank_padded("a b  c.csv"), "a b  c.csv"},   {blank_padded("tab\t"), "tab\t"},
        {std::string(80, 'n'), std::string(80, 'n')}, {"short.csv", "short.csv"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(open_unit(c.field, "unknown"), 0) << c.file;
        EXPECT_EQ(close_unit(), 0);
        EXPECT_EQ(names(), std::set<std::string>{c.file}) << "[" << c.file << "]";
        fs::remove(folder_.path() / c.file);
    }
}

TEST(TrimName, KeepsEverythingButTrailingBlanks) {
    const struct {
        const char* field;
        std::int32_t len;
        const char* name;
    } cases[] = {
        {"abc   ", 6, "abc"}, {"  abc", 5, "  abc"}, {"a  b ", 5, "a  b"}, {"abc\t ", 5, "abc\t"},
        {"     ", 5, ""},     {"abc", 0, ""},        {"abcdef", 3, "abc"},
    };
    for (const auto& c : cases) {
        char out[256];
        g_char(c.field, c.len, out);
        EXPECT_STREQ(out, c.name) << "[" << c.field << "] " << c.len;
    }
}

TEST_F(OpenClose, BlankNameIsHandedBackWhenAsked) {
    for (const std::string& field : {std::string(80, ' '), std::string()}) {
        errno = 0;
        EXPECT_EQ(open_unit(field, "unknown", 1), 107);
        EXPECT_EQ(errno, 107);
        EXPECT_EQ(f__init, 1);
        EXPECT_EQ(f__units[11].stream, nullptr);
        EXPECT_TRUE(names().empty());
    }
}

// ---- Statuses ------------------------------------------------------------------------------

TEST_F(OpenClose, OldMissingFileIsHandedBackWhenAsked) {
    EXPECT_EQ(open_unit(blank_padded("KPTv-N000.txt"), "old", 1), ENOENT);
    EXPECT_EQ(f__units[11].stream, nullptr);
    EXPECT_TRUE(names().empty());
}

// A file once opened as "old" is refused to every other status under any path to it, before
// anything is opened; the refusal is handed back as "file exists" when asked for.
TEST_F(OpenClose, FileOpenedAsOldIsNeverOpenedForWriting) {
    folder_.write("in.txt", "an input\n");
    folder_.write("other.txt", "another file\n");
    fs::create_hard_link(folder_.path() / "in.txt", folder_.path() / "hard.txt");
    fs::create_symlink("in.txt", folder_.path() / "soft.txt");
    ASSERT_EQ(open_unit(blank_padded("in.txt"), "old"), 0);
    EXPECT_EQ(close_unit(), 0);
    for (const char* name : {"in.txt", "./in.txt", "hard.txt", "soft.txt"}) {
        for (const char* stat :
             {"unknown", "new", "scratch", "replace", static_cast<const char*>(nullptr)}) {
            SCOPED_TRACE(std::string(name) + " " + (stat ? stat : "(no status)"));
            EXPECT_EQ(open_unit(blank_padded(name), stat, 1), EEXIST);
            EXPECT_EQ(f__units[11].stream, nullptr);
            EXPECT_EQ(f__units[11].name, nullptr);
        }
    }
    EXPECT_EQ(folder_.read("in.txt"), "an input\n");
    // Opening it as old again, and another file for writing, are no writes to it.
    ASSERT_EQ(open_unit(blank_padded("in.txt"), "old"), 0);
    EXPECT_EQ(close_unit(), 0);
    ASSERT_EQ(open_unit(blank_padded("other.txt"), "unknown"), 0);
    write_record(1.5f);
    EXPECT_EQ(close_unit(), 0);
    EXPECT_EQ(folder_.read("other.txt"), "  1.500\n");
}

// A file that could only be opened for reading is reopened by its name when writing starts; by
// then the name may lead to another file (here a component put in the place of a folder), which
// was reopened, cut and written. Only the file that was opened may be written.
TEST_F(OpenClose, ReopeningForWritingThatReachesAnotherFileFailsTheSwitch) {
    folder_.write("in.txt", "an input\n");
    ASSERT_EQ(open_unit(blank_padded("in.txt"), "old"), 0);
    EXPECT_EQ(close_unit(), 0);
    fs::create_directory("out.csv");
    ASSERT_EQ(open_unit(blank_padded("out.csv"), "unknown"), 0);
    ASSERT_EQ(f__units[11].rw, 1);
    fs::rename("out.csv", "folder");
    fs::create_hard_link("in.txt", "out.csv");
    EXPECT_EXIT(write_record(1.5f), ::testing::KilledBySignal(SIGABRT),
                "^write start: can't write file\napparent state: unit 11 named out.csv\n");
    EXPECT_EQ(folder_.read("in.txt"), "an input\n");
}

TEST_F(OpenClose, UnknownCreatesAMissingFileEmpty) {
    ASSERT_EQ(open_unit(blank_padded("out.csv"), "unknown"), 0);
    EXPECT_NE(f__units[11].stream, nullptr);
    EXPECT_EQ(f__units[11].formatted, 1);
    EXPECT_TRUE(fs::exists("out.csv"));
    EXPECT_EQ(close_unit(), 0);
    EXPECT_EQ(folder_.read("out.csv"), "");
}

TEST_F(OpenClose, StatusLetterInEitherCase) {
    EXPECT_EQ(open_unit(blank_padded("missing"), "OLD", 1), ENOENT);
    folder_.write("there", "x\n");
    EXPECT_EQ(open_unit(blank_padded("there"), "Old", 1), 0);
    EXPECT_EQ(close_unit(), 0);
    EXPECT_EQ(folder_.read("there"), "x\n");
}

// ---- Close ---------------------------------------------------------------------------------

TEST_F(OpenClose, FileOnlyReadIsUnchanged) {
    const std::string content = "first record\nsecond record\nno line end";
    folder_.write("in.txt", content);
    ASSERT_EQ(open_unit(blank_padded("in.txt"), "old"), 0);
    read_record();
    read_record();
    EXPECT_EQ(close_unit(), 0);
    EXPECT_EQ(folder_.read("in.txt"), content);
}

TEST_F(OpenClose, FileNeverWrittenIsUnchanged) {
    const std::string content = "kept as it was\n";
    // A file once opened as "old" may not be opened otherwise: one file for each status.
    for (const std::string stat : {"old", "unknown"}) {
        const std::string name = "kept-" + stat + ".csv";
        folder_.write(name, content);
        ASSERT_EQ(open_unit(blank_padded(name), stat.c_str()), 0);
        EXPECT_EQ(close_unit(), 0);
        EXPECT_EQ(folder_.read(name), content) << stat;
    }
}

TEST_F(OpenClose, FileLastWrittenIsCutAfterTheLastByte) {
    folder_.write("out.csv", "a much longer record that was there before\nand another one\n");
    ASSERT_EQ(open_unit(blank_padded("out.csv"), "unknown"), 0);
    write_record(1.5f);
    EXPECT_EQ(close_unit(), 0);
    EXPECT_EQ(folder_.read("out.csv"), "  1.500\n");
}

TEST_F(OpenClose, LongerOutputReplacesAShorterFile) {
    folder_.write("out.csv", "old\n");
    ASSERT_EQ(open_unit(blank_padded("out.csv"), "unknown"), 0);
    write_record(1.5f);
    write_record(-2.25f);
    EXPECT_EQ(close_unit(), 0);
    EXPECT_EQ(folder_.read("out.csv"), "  1.500\n -2.250\n");
}

// The file is cut where writing starts, with the first record, so that from then on it holds
// nothing old after what is written, also before the close. A record is still in the stream's
// buffer when its statement ends.
TEST_F(OpenClose, OldContentAfterWhereWritingStartsGoesWithTheFirstRecord) {
    const std::string content = "first record\nsecond record\nthird record\n";
    const struct {
        const char* stat;
        int records_read;
        std::string kept;
    } cases[] = {
        {"unknown", 0, ""},
        {"old", 1, "first record\n"},
        {"old", 2, "first record\nsecond record\n"},
    };
    for (const auto& c : cases) {
        folder_.write("out.csv", content);
        ASSERT_EQ(open_unit(blank_padded("out.csv"), c.stat), 0);
        for (int r = 0; r < c.records_read; ++r)
            read_record();
        EXPECT_EQ(folder_.read("out.csv"), content) << c.records_read;
        write_record(1.5f);
        EXPECT_EQ(folder_.read("out.csv"), c.kept) << c.records_read;
        EXPECT_EQ(close_unit(), 0);
        EXPECT_EQ(folder_.read("out.csv"), c.kept + "  1.500\n") << c.records_read;
    }
}

// While a unit is connected to a file that it may write, no other open of the file gets its
// lock; a file opened as old (a component) is not locked. The close lets go of the lock.
TEST_F(OpenClose, FileOpenedForWritingIsLockedUntilItsClose) {
    const auto lock_is_free = [] {
        const int fd = open("out.csv", O_RDONLY | O_CLOEXEC);
        const bool taken = flock(fd, LOCK_EX | LOCK_NB) == 0;
        close(fd);
        return taken;
    };
    for (const bool old : {false, true}) {
        folder_.write("out.csv", "x\n");
        ASSERT_EQ(open_unit(blank_padded("out.csv"), old ? "old" : "unknown"), 0);
        EXPECT_EQ(lock_is_free(), old);
        EXPECT_EQ(close_unit(), 0);
        EXPECT_TRUE(lock_is_free());
    }
}

TEST_F(OpenClose, ClosedUnitIsReadyForTheNextOpen) {
    folder_.write("KPTv-N000.txt", "one\n");
    folder_.write("KPTv-UP.txt", "two\n");
    for (const char* name : {"KPTv-N000.txt", "KPTv-UP.txt", "out.csv"}) {
        f__units[11].at_end = 1;
        ASSERT_EQ(open_unit(blank_padded(name), name[0] == 'K' ? "old" : "unknown"), 0) << name;
        EXPECT_STREQ(f__units[11].name, name);
        EXPECT_EQ(f__units[11].at_end, 0);
        EXPECT_EQ(close_unit(), 0);
        EXPECT_EQ(f__units[11].stream, nullptr);
        EXPECT_EQ(f__units[11].name, nullptr);
        EXPECT_EQ(f__units[11].at_end, 0);
    }
    EXPECT_EQ(folder_.read("KPTv-N000.txt"), "one\n");
    EXPECT_EQ(folder_.read("KPTv-UP.txt"), "two\n");
    EXPECT_EQ(folder_.read("out.csv"), "");
}

TEST_F(OpenClose, CloseOfAnUnconnectedUnitOnlyClearsItsMarks) {
    f__units[12].at_end = 1;
    EXPECT_EQ(close_unit(12), 0);
    EXPECT_EQ(f__units[12].at_end, 0);
    EXPECT_EQ(f__units[12].stream, nullptr);
}

// Closing does not change the current unit that a fatal report would name.
TEST_F(OpenClose, CloseKeepsTheCurrentUnit) {
    ASSERT_EQ(open_unit(blank_padded("out.csv"), "unknown"), 0);
    EXPECT_EQ(close_unit(), 0);
    EXPECT_EQ(f__curunit, &f__units[11]);
}

// A close while a statement is in progress is refused and leaves the file connected.
TEST_F(OpenClose, CloseDuringAStatementIsRefused) {
    ASSERT_EQ(open_unit(blank_padded("out.csv"), "unknown"), 0);
    const cilist c{0, 6, 0, nullptr, 0};
    s_wsle(&c);
    const cllist close{1, 11, nullptr};
    errno = 0;
    EXPECT_EQ(f_clos(&close), 131);
    EXPECT_EQ(errno, 131);
    EXPECT_EQ(f__init, 1);
    EXPECT_NE(f__units[11].stream, nullptr);
}

// ---- The stop ------------------------------------------------------------------------------

// The stop ends with status 0, and the closing at exit cuts a file last written.
TEST_F(OpenClose, StopClosesEveryUnitAtExit) {
    folder_.write("out.csv", "a much longer record that was there before\n");
    EXPECT_EXIT(
        {
            std::atexit(f_exit);
            open_unit(blank_padded("out.csv"), "unknown");
            write_record(1.5f);
            s_stop("", 0);
        },
        ::testing::ExitedWithCode(0), "^$");
    EXPECT_EQ(folder_.read("out.csv"), "  1.500\n");
}

TEST_F(OpenClose, StopWithTextSaysSo) {
    EXPECT_EXIT(s_stop("done", 4), ::testing::ExitedWithCode(0),
                "^STOP done statement executed\n$");
}

// ---- Unit numbers outside the table --------------------------------------------------------

TEST_F(OpenClose, UnitOutsideTheTable) {
    for (const std::int32_t unit : {100, 1000, -1, INT32_MIN}) {
        errno = 0;
        EXPECT_EQ(open_unit(blank_padded("out.csv"), "unknown", 1, unit), 101) << unit;
        EXPECT_EQ(errno, 101);
        EXPECT_EQ(f__init, 1);
        EXPECT_EQ(close_unit(unit), 0) << unit;
    }
    EXPECT_TRUE(names().empty());
}

// ---- The whole run -------------------------------------------------------------------------

// An existing longer output file ends up exactly as a new one, and the component files,
// only read, are unchanged.
TEST(RunFiles, OutputFileHoldsOnlyThisRunsTable) {
    const std::string n000 = component(4, "A"), n270 = component(4, "B"), up = component(4, "C");
    TempDir fresh, existing;
    write_components(fresh, n000, n270, up);
    write_components(existing, n000, n270, up);
    existing.write("out.csv", std::string(100000, '#') + "\n");

    const Outcome first = run_converter(fresh, "out.csv\n");
    const Outcome second = run_converter(existing, "out.csv\n");
    ASSERT_EQ(first.exit_code(), 0) << first.err;
    ASSERT_EQ(second.exit_code(), 0) << second.err;
    EXPECT_EQ(existing.read("out.csv"), fresh.read("out.csv"));
    EXPECT_FALSE(fresh.read("out.csv").empty());
    for (const TempDir* dir : {&fresh, &existing}) {
        EXPECT_EQ(dir->read("KPTv-N000.txt"), n000);
        EXPECT_EQ(dir->read("KPTv-N270.txt"), n270);
        EXPECT_EQ(dir->read("KPTv-UP.txt"), up);
    }
}

// Trailing blanks typed at the console are not part of the name; leading ones are.
TEST(RunFiles, ConsoleNameIsTrimmedOnTheRightOnly) {
    TempDir dir;
    write_components(dir, component(2), component(2), component(2));
    const Outcome run = run_converter(dir, "  table one.csv   \n");
    ASSERT_EQ(run.exit_code(), 0) << run.err;
    EXPECT_TRUE(dir.exists("  table one.csv"));
    EXPECT_FALSE(dir.exists("  table one.csv   "));
    EXPECT_FALSE(dir.exists("table one.csv"));
}

// ---- Layer state ---------------------------------------------------------------------------

class LayerState : public LayerTest {};

TEST_F(LayerState, KindMarksAreZeroBeforeTheFirstStatement) {
    EXPECT_EQ(f__reading, 0);
    EXPECT_EQ(f__sequential, 0);
    EXPECT_EQ(f__formatted, 0);
    EXPECT_EQ(f__external, 0);
    EXPECT_EQ(f__init, 1);
    EXPECT_EQ(f__fmtbuf, nullptr);
}

TEST_F(LayerState, OpenSetsOnlyTheExternalMark) {
    connect(11, "x\n");
    EXPECT_EQ(f__reading, 0);
    EXPECT_EQ(f__sequential, 0);
    EXPECT_EQ(f__formatted, 0);
    EXPECT_EQ(f__external, 1);
    EXPECT_EQ(f__curunit, &f__units[11]);
}

TEST_F(LayerState, ListStatementLeavesListIo) {
    const cilist c{0, 6, 0, nullptr, 0};
    s_wsle(&c);
    EXPECT_EQ(f__init, 3);
    EXPECT_EQ(f__curunit, &f__units[6]);
    e_wsle();
    EXPECT_EQ(f__init, 1);
    ASSERT_NE(f__fmtbuf, nullptr);
    EXPECT_EQ(std::string(f__fmtbuf, f__fmtlen), "list io");
    EXPECT_EQ(f__reading, 0);
    EXPECT_EQ(f__sequential, 1);
    EXPECT_EQ(f__formatted, 1);
    EXPECT_EQ(f__external, 1);
}

TEST_F(LayerState, FormattedStatementClearsItsLayoutAtTheEnd) {
    const std::string path = connect(11, "", "unknown");
    const char* layout = "(F7.3)";
    const cilist c{0, 11, 0, layout, 0};
    const std::int32_t one = 1;
    float value = 0.5f;
    s_wsfe(&c);
    EXPECT_EQ(f__init, 3);
    EXPECT_EQ(f__fmtbuf, layout);
    EXPECT_EQ(f__fmtlen, 6);
    EXPECT_EQ(f__reading, 0);
    do_fio(&one, reinterpret_cast<char*>(&value), 4);
    e_wsfe();
    EXPECT_EQ(f__init, 1);
    EXPECT_EQ(f__fmtbuf, nullptr);
    EXPECT_EQ(f__sequential, 1);
    EXPECT_EQ(f__formatted, 1);
    EXPECT_EQ(f__external, 1);

    const cllist close{0, 11, nullptr};
    EXPECT_EQ(f_clos(&close), 0);
    EXPECT_EQ(file_content(path), "  0.500\n");
}

TEST_F(LayerState, FormattedReadSetsTheReadingMark) {
    connect(11, "abc\n");
    const cilist c{0, 11, 0, "(a80)", 0};
    const std::int32_t one = 1;
    char text[80];
    s_rsfe(&c);
    EXPECT_EQ(f__reading, 1);
    EXPECT_EQ(f__fmtlen, 5);
    do_fio(&one, text, 80);
    e_rsfe();
    EXPECT_EQ(f__fmtbuf, nullptr);
    EXPECT_EQ(std::string(text, 80), blank_padded("abc"));
}

} // namespace

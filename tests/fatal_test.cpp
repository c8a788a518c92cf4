// The fatal report: the message line, the state lines, and the abnormal end.
#include "layer.h"
#include "support.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How a child process that ran `body` ended, and the exact bytes of its error stream.
struct Ending {
    // The raw status from waitpid. The starting 0 reads as a normal exit, so an Ending whose child
    // never ran does not count as aborted.
    int status = 0;
    std::string err;

    // The signal number has a meaning only once WIFSIGNALED holds, hence the order of the two
    // tests.
    bool aborted() const { return WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT; }
};

// Forks, so that the abort ends only the child, and so that whatever `body` sets in the layer's
// variables is gone with it: the next case starts from this process's untouched state. The error
// stream goes to a temporary file rather than a pipe, so the child can write any amount while the
// parent simply waits for its end.
Ending run_in_child(const std::function<void()>& body) {
    char path[] = "/tmp/cdmg2csv-fatal-XXXXXX";
    const int fd = mkstemp(path);
    Ending ending;
    if (fd < 0) return ending;
    // Output still buffered in this process must not be written a second time by the child.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fd, 2);
        body();
        // A body that returns ends the child with a plain exit, which aborted() tells from the
        // abort. _exit also keeps the child from running the exit handlers and from flushing the
        // buffers it inherited.
        _exit(0);
    }
    waitpid(pid, &ending.status, 0);
    // Parent and child share one file offset, which the child's writes have moved to the end;
    // without going back to the start the read would find nothing.
    lseek(fd, 0, SEEK_SET);
    char block[512];
    for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;)
        ending.err.append(block, n);
    close(fd);
    unlink(path);
    return ending;
}

class FatalReport : public LayerTest {};

// ---- The message line ------------------------------------------------------------------------

struct Message {
    std::int32_t n;
    const char* line; // after "ctx: "
};

// A test name may hold letters, digits and underscores but no minus sign, so -2 becomes "minus2".
std::string name_of(std::int32_t n) {
    return n < 0 ? "minus" + std::to_string(-n) : std::to_string(n);
}

class MessageLine : public LayerTest, public ::testing::WithParamInterface<Message> {};

// Before the layer has started there are no state lines: " IO" stands alone on its line.
TEST_P(MessageLine, NamesTheFailure) {
    const Message m = GetParam();
    const Ending ending = run_in_child([m] {
        // Marks the layer as not started, in the child's copy alone. This is what leaves out the
        // "apparent state" and "lately" lines.
        f__init = 0;
        f__fatal(m.n, "ctx");
    });
    EXPECT_TRUE(ending.aborted());
    EXPECT_EQ(ending.err, std::string("ctx: ") + m.line + "\n IO\n");
}

// The layer's own numbers run from 100 to 132. 133 is the first past the end, 204 lies far beyond
// it, and -2 is just below the -1 of the end of file; these three must give the fallback text with
// the number in it. 109 and 114 share one message.
INSTANTIATE_TEST_SUITE_P(
    LayerNumbers, MessageLine,
    ::testing::Values(
        Message{-1, "end of file"}, Message{100, "error in format"},
        Message{101, "illegal unit number"}, Message{102, "formatted io not allowed"},
        Message{103, "unformatted io not allowed"}, Message{104, "direct io not allowed"},
        Message{105, "sequential io not allowed"}, Message{106, "can't backspace file"},
        Message{107, "null file name"}, Message{108, "can't stat file"},
        Message{109, "unit not connected"}, Message{110, "off end of record"},
        Message{111, "truncation failed in endfile"}, Message{112, "incomprehensible list input"},
        Message{113, "out of free space"}, Message{114, "unit not connected"},
        Message{115, "read unexpected character"}, Message{116, "bad logical input field"},
        Message{117, "bad variable type"}, Message{118, "bad namelist name"},
        Message{119, "variable not in namelist"}, Message{120, "no end record"},
        Message{121, "variable count incorrect"}, Message{122, "subscript for scalar variable"},
        Message{123, "invalid array section"}, Message{124, "substring out of bounds"},
        Message{125, "subscript out of bounds"}, Message{126, "can't read file"},
        Message{127, "can't write file"}, Message{128, "'new' file exists"},
        Message{129, "can't append to file"}, Message{130, "non-positive record number"},
        Message{131, "I/O started while already doing I/O"},
        Message{132, "Temporary file name (TMPDIR?) too long"},
        Message{133, "illegal error number 133"}, Message{-2, "illegal error number -2"},
        Message{204, "illegal error number 204"}),
    [](const auto& info) { return name_of(info.param.n); });

TEST_F(FatalReport, OperatingSystemNumberGivesThePlatformMessage) {
    // 0 is no error, yet it must take the same way as the others and show the platform's own text
    // for it.
    for (const int n : {ENOENT, EACCES, EISDIR, 0}) {
        const Ending ending = run_in_child([n] {
            f__init = 0;
            f__fatal(n, "open");
        });
        EXPECT_TRUE(ending.aborted());
        EXPECT_EQ(ending.err, std::string("open: ") + std::strerror(n) + "\n IO\n") << n;
    }
}

// ---- The state lines -------------------------------------------------------------------------

struct KindMarks {
    // Each mark picks one of two words: 0 gives writing, direct, unformatted or internal, and 1
    // gives reading, sequential, formatted or external.
    std::int32_t reading, sequential, formatted, external;
    const char* words;
};

class StateLines : public LayerTest, public ::testing::WithParamInterface<KindMarks> {};

// No unit is current and no layout is recorded here, so the state line says "internal I/O" and
// there is no "last format" line. The state line stays the same where the external mark is 1: that
// mark decides only the last word of the "lately" line.
TEST_P(StateLines, KindMarksChooseTheWords) {
    const KindMarks k = GetParam();
    const Ending ending = run_in_child([k] {
        f__reading = k.reading;
        f__sequential = k.sequential;
        f__formatted = k.formatted;
        f__external = k.external;
        f__fatal(-1, "fmt");
    });
    EXPECT_TRUE(ending.aborted());
    EXPECT_EQ(ending.err, std::string("fmt: end of file\napparent state: internal I/O\nlately ") +
                              k.words + " IO\n");
}

// All marks clear, then each one set alone, so that a mark wired to the wrong word shows; the last
// two rows are the sequential formatted read and write of an external file.
INSTANTIATE_TEST_SUITE_P(
    Words, StateLines,
    ::testing::Values(KindMarks{0, 0, 0, 0, "writing direct unformatted internal"},
                      KindMarks{1, 0, 0, 0, "reading direct unformatted internal"},
                      KindMarks{0, 1, 0, 0, "writing sequential unformatted internal"},
                      KindMarks{0, 0, 1, 0, "writing direct formatted internal"},
                      KindMarks{0, 0, 0, 1, "writing direct unformatted external"},
                      KindMarks{1, 1, 1, 1, "reading sequential formatted external"},
                      KindMarks{0, 1, 1, 1, "writing sequential formatted external"}));

// The layout line shows at most f__fmtlen characters, fewer when the text ends first, and
// every byte as stored.
TEST_F(FatalReport, LayoutLineShowsTheRecordedLength) {
    // The second text is cut at its 8 characters, before "trailing". The third has 5 characters
    // and the fourth 19, fewer than the lengths 20 and 24 given with them, so the end of the text
    // stops the output. The bytes of value 2 in the fourth must come through unchanged.
    const struct {
        const char* text;
        std::int32_t len;
        const char* shown;
    } cases[] = {
        {"list io", 7, "list io"},
        {"(8E10.4)trailing", 8, "(8E10.4)"},
        {"(a80)", 20, "(a80)"},
        {"(F7.3,3(\x02,\x02,F10.3))", 24, "(F7.3,3(\x02,\x02,F10.3))"},
    };
    for (const auto& c : cases) {
        const Ending ending = run_in_child([&c] {
            // With a current unit the state line names it, and the layout line follows. Unit 5 has
            // no file name, hence "(unnamed)".
            f__curunit = &f__units[5];
            f__fmtbuf = c.text;
            f__fmtlen = c.len;
            f__reading = f__sequential = f__formatted = f__external = 1;
            f__fatal(-1, "fmt");
        });
        EXPECT_TRUE(ending.aborted());
        EXPECT_EQ(ending.err, std::string("fmt: end of file\n"
                                          "apparent state: unit 5 (unnamed)\n"
                                          "last format: ") +
                                  c.shown + "\nlately reading sequential formatted external IO\n")
            << c.text;
    }
}

// What the last list statement on the console left: unit 6 has no name, "list io" stays.
TEST_F(FatalReport, AfterAConsoleLine) {
    // A list write without items still goes through the start and end of a statement, which is
    // enough to leave the unit, the layout and the four marks behind for the report.
    const Ending ending = run_in_child([] {
        const cilist c{0, 6, 0, nullptr, 0};
        s_wsle(&c);
        e_wsle();
        f__fatal(EACCES, "open");
    });
    EXPECT_TRUE(ending.aborted());
    EXPECT_EQ(ending.err, std::string("open: ") + std::strerror(EACCES) +
                              "\napparent state: unit 6 (unnamed)\nlast format: list io\n"
                              "lately writing sequential formatted external IO\n");
}

// The console output written so far is handed to the console before the abort.
TEST_F(FatalReport, ConsoleOutputIsWrittenOutBeforeTheAbort) {
    const Ending ending = run_in_child([] {
        const cilist c{0, 6, 0, nullptr, 0};
        s_wsle(&c);
        const std::int32_t type = TYCHAR, one = 1;
        char text[] = "before the failure";
        // 18 is the length of the text without its closing zero byte. The console line gains one
        // leading blank, which list output puts first.
        do_lio(&type, &one, text, 18);
        e_wsle();
        f__fatal(115, "fmt");
    });
    EXPECT_TRUE(ending.aborted());
    // abort need not flush the stdio buffers, so text still held in the child's buffer would be
    // missing here.
    EXPECT_EQ(console(), " before the failure\n");
}

// A file opened on a unit before any statement: only the external mark is set.
TEST_F(FatalReport, NamesTheCurrentUnitsFile) {
    // The file is connected in this process before the fork, and the child inherits the unit as
    // the current one. No statement has run, so no layout line appears, and the clear marks read
    // as "writing direct unformatted".
    const std::string path = connect(11, "record\n");
    const Ending ending = run_in_child([] { f__fatal(115, "fmt"); });
    EXPECT_TRUE(ending.aborted());
    EXPECT_EQ(ending.err, "fmt: read unexpected character\napparent state: unit 11 named " + path +
                              "\nlately writing direct unformatted external IO\n");
}

// ---- Failed opens --------------------------------------------------------------------------

// A missing "old" file: the report names the trimmed name; nothing is created.
TEST_F(FatalReport, MissingOldFile) {
    const TempDir dir;
    const std::string name = (dir.path() / "KPTv-N000.txt").string();
    const Ending ending = run_in_child([&name] {
        // The empty console line gives the report a past statement to show. The failing open makes
        // unit 11 the current unit but leaves the layout and the marks alone, so the report pairs
        // unit 11 with the "list io" of unit 6.
        const cilist c{0, 6, 0, nullptr, 0};
        s_wsle(&c);
        e_wsle();
        const std::string field = blank_padded(name);
        // The leading 0 asks for no error return, so the failure ends in the fatal report and
        // f_open does not come back.
        const olist o{0, 11, field.c_str(), 80, "old", nullptr, nullptr, 0, nullptr};
        f_open(&o);
    });
    EXPECT_TRUE(ending.aborted());
    EXPECT_EQ(ending.err, "open: " + std::string(std::strerror(ENOENT)) +
                              "\napparent state: unit 11 named " + name +
                              "\nlast format: list io\n"
                              "lately writing sequential formatted external IO\n");
    EXPECT_NE(access(name.c_str(), F_OK), 0);
}

// A blank output name after the console read has ended: the unit's name is empty.
TEST_F(FatalReport, BlankNameAfterAFormattedRead) {
    // The file on unit 11 stands in for the console: reading one record with "(a80)" leaves the
    // marks of a sequential formatted read.
    connect(11, "output name\n");
    const Ending ending = run_in_child([] {
        const cilist read{0, 11, 0, "(a80)", 0};
        const std::int32_t one = 1;
        char name[80];
        s_rsfe(&read);
        do_fio(&one, name, 80);
        e_rsfe();
        // The unit is closed first, so that the open below finds it free and the report cannot
        // show the name of the earlier file.
        const cllist close{0, 11, nullptr};
        f_clos(&close);
        const std::string field(80, ' ');
        const olist o{0, 11, field.c_str(), 80, "unknown", nullptr, nullptr, 0, nullptr};
        f_open(&o);
    });
    EXPECT_TRUE(ending.aborted());
    // The 80 blanks trim to nothing, so nothing stands between "named " and the line end. Unlike
    // after a list statement, no layout is recorded any more, so the "last format" line is missing
    // although "(a80)" was read.
    EXPECT_EQ(ending.err, "open: null file name\napparent state: unit 11 named \n"
                          "lately reading sequential formatted external IO\n");
}

// An open while a statement is in progress cannot start the layer again.
TEST_F(FatalReport, OpenDuringAStatement) {
    const Ending ending = run_in_child([] {
        const cilist c{0, 6, 0, nullptr, 0};
        // There is no e_wsle after this, so the statement is still in progress when f_open is
        // called.
        s_wsle(&c);
        // A usable name, so that the open has no other reason to fail. The report must still show
        // unit 6: the check comes before the open makes unit 11 current.
        const std::string field = blank_padded("out.csv");
        const olist o{0, 11, field.c_str(), 80, "unknown", nullptr, nullptr, 0, nullptr};
        f_open(&o);
    });
    EXPECT_TRUE(ending.aborted());
    EXPECT_EQ(ending.err, "I/O recursion: I/O started while already doing I/O\n"
                          "apparent state: unit 6 (unnamed)\nlast format: list io\n"
                          "lately writing sequential formatted external IO\n");
}

// The layer's own abort handler is set aside: the abort does not add its "IOT Trap" line.
TEST_F(FatalReport, EndsByAbortEvenWithTheSignalHandlersInstalled) {
    const Ending ending = run_in_child([] {
        // Installed in the child, so the test process keeps its own handlers. A handler that
        // caught the abort and exited would make aborted() false, and a line it printed would
        // break the exact comparison below.
        f_setsig();
        f__fatal(101, "open");
    });
    EXPECT_TRUE(ending.aborted());
    EXPECT_EQ(ending.err, "open: illegal unit number\napparent state: internal I/O\n"
                          "lately writing direct unformatted internal IO\n");
}

TEST_F(FatalReport, DeathTestSeesTheAbort) {
    // The same end seen through the test framework's own child process. The pattern is tied to the
    // start of the error stream but leaves its end open, so the "lately" line is not checked here.
    EXPECT_EXIT(f__fatal(113, "no space"), ::testing::KilledBySignal(SIGABRT),
                "^no space: out of free space\napparent state: internal I/O\n");
}

} // namespace

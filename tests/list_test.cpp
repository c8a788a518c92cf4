// Console list output: one line per statement, item by item.
#include "layer.h"

#include <climits>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

class ListOutput : public LayerTest {};

// The two blanks before "assumed" have different origins: one begins the line, the other is the
// text's own first character. The two before the number are the real's separator and the place
// where a minus would stand. 0.005 has no exact single-precision form, so nine significant digits
// show the nearest float, 0.00499999989.
TEST_F(ListOutput, RealAfterText) {
    const cilist c{0, 6, 0, nullptr, 0};
    s_wsle(&c);
    std::int32_t type = TYCHAR, one = 1;
    char text[] = " assumed dt =";
    do_lio(&type, &one, text, 13);
    float dt = 0.005f;
    type = TYREAL;
    do_lio(&type, &one, reinterpret_cast<char*>(&dt), 4);
    e_wsle();
    EXPECT_EQ(console(), "  assumed dt =  0.00499999989\n");
}

namespace {

// One list item as the program hands it over: a fixed-length text, an integer or a real.
using Item = std::variant<std::string, std::int32_t, float>;

// The alternative held by the variant picks the type code, and the last argument is the item's
// length: the character count for a text, 4 bytes for a number. The values are copied first
// because do_lio takes a pointer to non-const char, while the item is const.
void put_item(const Item& item) {
    const std::int32_t one = 1;
    if (const auto* text = std::get_if<std::string>(&item)) {
        std::string copy = *text;
        const std::int32_t type = TYCHAR;
        do_lio(&type, &one, copy.data(), static_cast<std::int32_t>(copy.size()));
    } else if (const auto* i = std::get_if<std::int32_t>(&item)) {
        std::int32_t v = *i;
        const std::int32_t type = TYINT;
        do_lio(&type, &one, reinterpret_cast<char*>(&v), 4);
    } else {
        // With text and integer ruled out, only the real is left, so std::get cannot throw here.
        float v = std::get<float>(item);
        const std::int32_t type = TYREAL;
        do_lio(&type, &one, reinterpret_cast<char*>(&v), 4);
    }
}

// One list-output statement on the console unit.
void statement(const std::vector<Item>& items) {
    // Unit 6 is the stream that the fixture captures. An empty item list goes straight from s_wsle
    // to e_wsle, which yields a bare line end without the leading blank.
    const cilist c{0, 6, 0, nullptr, 0};
    s_wsle(&c);
    for (const Item& item : items)
        put_item(item);
    e_wsle();
}

std::string text_of(std::size_t n, char c = 'x') {
    return std::string(n, c);
}

// One statement and the bytes expected from it. The `what` text also becomes the test's name in
// each instantiation, so it must be unique within its suite and hold only letters, digits and
// underscores.
struct Case {
    const char* what;
    std::vector<Item> items;
    std::string bytes;
};

// GoogleTest finds this overload through the namespace of Case and uses it in its messages, so a
// failure shows the short name and not a dump of the items.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

// Takes the cases of the three suites below. The position that decides a line break includes the
// blank that begins the line: texts of 40 and 39 characters give 1 + 40 + 39 = 80 and break, while
// 40 and 38 give 79 and stay. After 75 characters the position is 76, so 1234 reaches 80 and
// breaks, but -123 adds only its three digits and stays at 79.
class ListLine : public LayerTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ListLine, WritesExactBytes) {
    statement(GetParam().items);
    EXPECT_EQ(console(), GetParam().bytes);
}

// Ten characters that, with 70 blanks after them, fill an 80-column text and show that trailing
// blanks are written out.
const std::string header10 = "0123456789";

// Every console line of the program.
INSTANTIATE_TEST_SUITE_P(
    ProgramLines, ListLine,
    ::testing::Values(
        Case{"banner",
             {std::string("Program for Reading CDMG-TYpe Strong Motion Data")},
             " Program for Reading CDMG-TYpe Strong Motion Data\n"},
        Case{"empty", {}, "\n"},
        Case{"prompt1",
             {std::string("Enter 1st File Name of 3 Components")},
             " Enter 1st File Name of 3 Components\n"},
        Case{"prompt2",
             {std::string("Enter 2nd File Name of 3 Components")},
             " Enter 2nd File Name of 3 Components\n"},
        Case{"prompt3",
             {std::string("Enter 3rd File Name of 3 Components")},
             " Enter 3rd File Name of 3 Components\n"},
        Case{"dt", {std::string(" assumed dt ="), 0.005f}, "  assumed dt =  0.00499999989\n"},
        Case{"echo80", {text_of(80, 'h')}, " " + text_of(80, 'h') + "\n"},
        Case{"counts1000", {std::string("i,in="), 1000, 8001}, " i,in= 1000 8001\n"},
        Case{"counts4125", {std::string("i,in="), 4125, 33001}, " i,in= 4125 33001\n"},
        Case{"counts0", {std::string("i,in="), 0, 1}, " i,in= 0 1\n"},
        Case{"nt7992", {std::string("nt="), 7992}, " nt= 7992\n"},
        Case{"nt33000", {std::string("nt="), 33000}, " nt= 33000\n"},
        Case{"ntMinus8", {std::string("nt="), -8}, " nt= -8\n"},
        Case{"outputPrompt",
             {std::string("Enter Output Acceleration File Name (CSV format)")},
             " Enter Output Acceleration File Name (CSV format)\n"}),
    [](const auto& info) { return std::string(info.param.what); });

// Single items and short rows, away from the line limit except for the last case. Integers get one
// blank before them and texts none, so 7 followed by "ab" gives " 7ab". Negative zero prints like
// zero, without a sign. Floats near 123456789 lie 8 apart, so that value is stored and shown as
// 123456792. A text of 85 characters stays on the first line because a line is not ended before
// its first item.
INSTANTIATE_TEST_SUITE_P(
    Items, ListLine,
    ::testing::Values(Case{"int0", {0}, " 0\n"}, Case{"intMinus8", {-8}, " -8\n"},
                      Case{"intMin", {std::int32_t{INT_MIN}}, " -2147483648\n"},
                      Case{"intMax", {std::int32_t{INT_MAX}}, " 2147483647\n"},
                      Case{"intsInRow", {1, -2, 3}, " 1 -2 3\n"}, Case{"real0", {0.0f}, "  0.\n"},
                      Case{"realMinus0", {-0.0f}, "  0.\n"}, Case{"real1", {1.0f}, "  1.\n"},
                      Case{"real100", {100.0f}, "  100.\n"},
                      Case{"realMinusHalf", {-0.5f}, " -0.5\n"},
                      Case{"realTenth", {0.1f}, "  0.100000001\n"},
                      Case{"realLarge", {123456789.0f}, "  123456792.\n"},
                      Case{"realDt", {0.005f}, "  0.00499999989\n"},
                      Case{"realsInRow", {1.0f, -0.5f}, "  1. -0.5\n"},
                      Case{"textAfterText", {std::string("ab"), std::string("cd")}, " abcd\n"},
                      Case{"textAfterInt", {7, std::string("ab")}, " 7ab\n"},
                      Case{"trailingBlanks",
                           {header10 + std::string(70, ' ')},
                           " " + header10 + std::string(70, ' ') + "\n"},
                      Case{"leadingBlankKept", {std::string(" a")}, "  a\n"},
                      Case{"emptyText", {std::string()}, " \n"},
                      Case{"longTextAtStart", {text_of(85)}, " " + text_of(85) + "\n"}),
    [](const auto& info) { return std::string(info.param.what); });

// The line ends before an item when the position plus the item's counted length reaches 80:
// a text counts its characters, an integer its digits only, a real all of its text.
INSTANTIATE_TEST_SUITE_P(
    LineLimit, ListLine,
    ::testing::Values(
        Case{"text80EndsLine",
             {text_of(40, 'a'), text_of(39, 'b')},
             " " + text_of(40, 'a') + "\n " + text_of(39, 'b') + "\n"},
        Case{"text79Stays",
             {text_of(40, 'a'), text_of(38, 'b')},
             " " + text_of(40, 'a') + text_of(38, 'b') + "\n"},
        Case{"echoAfterTextEndsLine",
             {std::string("i,in="), text_of(80, 'h')},
             " i,in=\n " + text_of(80, 'h') + "\n"},
        Case{"int80EndsLine", {text_of(75), 1234}, " " + text_of(75) + "\n 1234\n"},
        Case{"int79Stays", {text_of(75), 123}, " " + text_of(75) + " 123\n"},
        Case{"signNotCounted", {text_of(75), -123}, " " + text_of(75) + " -123\n"},
        Case{"negativeInt80EndsLine", {text_of(75), -1234}, " " + text_of(75) + "\n -1234\n"},
        Case{"real80EndsLine", {text_of(75), 1.0f}, " " + text_of(75) + "\n  1.\n"},
        Case{"real79Stays", {text_of(74), 1.0f}, " " + text_of(74) + "  1.\n"},
        Case{"negativeReal80EndsLine", {text_of(74), -0.5f}, " " + text_of(74) + "\n -0.5\n"},
        Case{"negativeReal79Stays", {text_of(73), -0.5f}, " " + text_of(73) + " -0.5\n"},
        Case{"longTextsEachOnItsLine",
             {text_of(500, 'a'), text_of(600, 'b')},
             " " + text_of(500, 'a') + "\n " + text_of(600, 'b') + "\n"}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace

// The empty statement in the middle shows up as the second of two line ends in a row, and the line
// after it starts with its own blank again.
TEST_F(ListOutput, LinesFollowEachOther) {
    statement({std::string("Enter 1st File Name of 3 Components")});
    statement({});
    statement({std::string("nt="), 7992});
    EXPECT_EQ(console(), " Enter 1st File Name of 3 Components\n\n nt= 7992\n");
}

TEST_F(ListOutput, NothingReachesTheConsoleBeforeTheLineEnds) {
    const cilist c{0, 6, 0, nullptr, 0};
    s_wsle(&c);
    put_item(std::string("Program"));
    put_item(42);
    // console() flushes the stream before it reads, so an empty result means that the characters
    // are still in the layer's record buffer and not merely held back by stdio.
    EXPECT_EQ(console(), "");
    e_wsle();
    EXPECT_EQ(console(), " Program 42\n");
}

// A record longer than the static area moves to a larger buffer without losing a character.
TEST_F(ListOutput, RecordBufferGrowsWithoutLoss) {
    // A repeating alphabet makes a lost, doubled or shifted character visible, which a run of one
    // letter would show only by its length. With the leading blank the record has 3001 characters.
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += static_cast<char>('a' + i % 26);
    statement({text});
    EXPECT_EQ(console(), " " + text + "\n");
    EXPECT_GT(f__buflen, 3001);
}

// Calls the growth routine directly in the middle of a statement. The second argument tells it how
// many characters are already in the buffer and must survive the move; 300 still fit the static
// area, so the enlargement comes from the call and not from the writing.
TEST_F(ListOutput, BufferAdjustmentKeepsWhatItIsTold) {
    const cilist c{0, 6, 0, nullptr, 0};
    s_wsle(&c);
    // x_putc puts characters straight into the record, past the list formatting, which is why the
    // expected line has no leading blank.
    for (int i = 0; i < 300; ++i)
        x_putc('0' + i % 10);
    f__bufadj(5000, 300);
    EXPECT_GT(f__buflen, 5000);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(f__buf[i], '0' + i % 10) << "at " << i;
    // Ending the statement after the move checks that the record is written from the enlarged
    // buffer.
    e_wsle();
    std::string expected;
    for (int i = 0; i < 300; ++i)
        expected += static_cast<char>('0' + i % 10);
    EXPECT_EQ(console(), expected + "\n");
}

// Records at the edges of the record buffer's growth, from its start: it grows from 400 bytes
// to 1024 and 2048, and past a record's last character it needs room for the record end and a
// terminator. A record of 1023 or 2047 characters asks for exactly a power of two.
class RecordAtBufferEdge : public LayerTest, public ::testing::WithParamInterface<int> {
  protected:
    // Letters only, so the text can stand between apostrophes in a layout without a delimiter to
    // double.
    static std::string letters(int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += static_cast<char>('a' + i % 26);
        return text;
    }
};

// The text is the first item of its line, so its length causes no line break and the whole record
// passes through the buffer at once. For 399 the item has 398 letters, and the blank makes up the
// rest.
TEST_P(RecordAtBufferEdge, ReachesTheConsoleByteForByte) {
    const std::string text = letters(GetParam() - 1); // after the blank that begins the line
    statement({text});
    EXPECT_EQ(console(), " " + text + "\n");
}

// Formatted output adds no leading blank, so here the literal alone has the full length. It
// reaches the record without any do_fio call, since the layout has no field that would need an
// item.
TEST_P(RecordAtBufferEdge, ReachesAFileByteForByte) {
    const std::string text = letters(GetParam());
    const std::string layout = "('" + text + "')";
    const std::string path = connect(11, "", "unknown");
    const cilist c{0, 11, 0, layout.c_str(), 0};
    s_wsfe(&c);
    e_wsfe();
    const cllist close{0, 11, nullptr};
    // The unit is closed before the file is read back, so that nothing of the record is still
    // waiting in the stream's buffer.
    EXPECT_EQ(f_clos(&close), 0);
    EXPECT_EQ(file_content(path), text + "\n");
}

// 399 to 401 are the same edges of the record buffer's first, static area of 400 bytes.
INSTANTIATE_TEST_SUITE_P(Lengths, RecordAtBufferEdge,
                         ::testing::Values(399, 400, 401, 1023, 1024, 2047));

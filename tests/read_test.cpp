// Formatted record input: the real field, data records, text records, the empty list read and
// the console read of the output name.
#include "convert/convert.h"
#include "layer.h"
#include "support.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

std::uint32_t bits(float v) {
    return std::bit_cast<std::uint32_t>(v);
}

// The stored value must be the single-precision rounding of the decimal text.
std::uint32_t bits_of(const char* text) {
    return bits(static_cast<float>(std::strtod(text, nullptr)));
}

constexpr float untouched = -999.0f;

std::string report(const std::string& message, const std::string& state,
                   const std::string& layout) {
    return message + "\napparent state: " + state + "\nlast format: " + layout +
           "\nlately reading sequential formatted external IO\n";
}

// A column fetch over a string, as the formatted read's own: a line feed is reported again
// and again without being passed, and the end of the string is the end of the stream.
std::string feed;
std::size_t fed;

int feed_column() {
    if (fed >= feed.size()) return -1;
    if (feed[fed] == '\n') return '\n';
    return static_cast<unsigned char>(feed[fed++]);
}

const std::int32_t one_item = 1;

const std::string digits45 = "123456789123456789123456789123456789123456789";

struct RealFieldCase {
    std::string field;
    int result;
    const char* value; // decimal text of the stored value; null: nothing stored
    int columns;       // columns taken; -1: not looked at
    std::int32_t w = 10;
    std::int32_t d = 4;
};

const RealFieldCase real_field_cases[] = {
    {"  -0.00123", 0, "-123e-5", 10},
    {"     12345", 0, "12345e-4", 10},
    {"    -12345", 0, "-12345e-4", 10},
    {"         5", 0, "5e-4", 10},
    {"    1000  ", 0, "1e-1", 10},
    {"1 2 3 4 5 ", 0, "12345e-4", 10},
    {"       .25", 0, "25e-2", 10},
    {"  1.234E+1", 0, "1234e-2", 10},
    {"   12345E2", 0, "12345e-2", 10},
    {"   1.5D2  ", 0, "15e1", 10},
    {"   1.5-3  ", 0, "15e-4", 10},
    {"    1.2,  ", 0, "12e-1", 8},
    {"          ", 0, "0", 10},
    {"   -      ", 0, "0", 10},
    {"  -0.000  ", 0, "0", 10},
    {"-0.0000000", 0, "0", 10},
    {"   -0.0000", 0, "0", 10},
    {"    -1E-50", 0, "0", 10},
    {"12.5A     ", 115, nullptr, -1},
    {"  1.2.3   ", 115, nullptr, -1},
    {" 1.23.4567", 115, nullptr, -1},
    {"   1.5E   ", 115, nullptr, -1},
    {"  1.5E+   ", 115, nullptr, -1},
    {"  -1.2345E", 115, nullptr, -1},
    {"\t    1.0  ", 115, nullptr, -1},
    // A line end ends the field; the end of the stream ends the editor.
    {"   12\n", 0, "12e-4", 5},
    {"  1.5E\n", 115, nullptr, -1},
    {"   1.5", -1, nullptr, 6},
    {"   1.5E", -1, nullptr, 7},
    // Beyond 40 significant digits a digit only moves the exponent, or is dropped after
    // the point.
    {digits45, 0, "1234567891234567891234567891234567891234e-25", 45, 45, 30},
    {"." + digits45, 0, "1234567891234567891234567891234567891234e-40", 46, 46, 0},
    // Exponents beyond 99999999 are an error only when there are digits to scale.
    {"1E123456789", 115, nullptr, -1, 11},
    {"0E123456789", 0, "0", 11, 11},
    {"1E99999999", 0, "1e99999995", 10},
    {"-1E-99999999", 0, "0", 12, 12},
};

} // namespace

TEST(RealField, WorkedExamples) {
    for (const auto& c : real_field_cases) {
        SCOPED_TRACE("field \"" + c.field + "\"");
        // A mark after a complete field shows any column taken beyond it.
        feed = c.field + (c.field.size() == static_cast<std::size_t>(c.w) ? "#" : "");
        fed = 0;
        f__getn = feed_column;
        float item = untouched;
        EXPECT_EQ(rd_F(reinterpret_cast<char*>(&item), c.w, c.d, 4), c.result);
        EXPECT_EQ(bits(item), c.value ? bits_of(c.value) : bits(untouched));
        if (c.columns >= 0) {
            EXPECT_EQ(fed, static_cast<std::size_t>(c.columns));
        }
    }
}

class RealFieldFromTheStream : public LayerTest {};

// The same fields read from a file by a data statement: the field comes straight from the
// stream's buffer where it lies whole in it and through the column fetch where it does not, and
// the stream is left after the columns taken. A CR is joined with the LF after it.
TEST_F(RealFieldFromTheStream, WorkedExamples) {
    std::vector<RealFieldCase> cases(std::begin(real_field_cases), std::end(real_field_cases));
    cases.push_back({"   12\n" + std::string(10, '#'), 0, "12e-4", 5});
    cases.push_back({"   12\r\n" + std::string(10, '#'), 0, "12e-4", 6});
    cases.push_back({"   12\r\n", 0, "12e-4", 6});
    cases.push_back({"  1.5\r  2" + std::string(10, '#'), 115, nullptr, -1});
    for (const auto& c : cases) {
        SCOPED_TRACE("field \"" + c.field + "\"");
        // A record before the field fills the stream's buffer.
        connect(11, "x\n" + c.field + (c.field.size() == static_cast<std::size_t>(c.w) ? "#" : ""));
        const cilist skip{0, 11, 0, nullptr, 0};
        ASSERT_EQ(s_rsle(&skip), 0);
        ASSERT_EQ(e_rsle(), 0);
        const std::string layout = "(E" + std::to_string(c.w) + "." + std::to_string(c.d) + ")";
        const cilist read{1, 11, 1, layout.c_str(), 0};
        ASSERT_EQ(s_rsfe(&read), 0);
        float item = untouched;
        EXPECT_EQ(do_fio(&one_item, reinterpret_cast<char*>(&item), 4), c.result);
        EXPECT_EQ(bits(item), c.value ? bits_of(c.value) : bits(untouched));
        if (c.columns >= 0) {
            EXPECT_EQ(std::ftell(f__cf), 2 + c.columns);
        }
        e_rsfe();
        const cllist close{0, 11, nullptr};
        f_clos(&close);
    }
}

namespace {

const cilist data_read{0, 11, 1, "(8E10.4)", 0};
const cilist data_read_err{1, 11, 1, "(8E10.4)", 0};
const cilist data_read_no_end{0, 11, 0, "(8E10.4)", 0};
const cilist text_read{0, 11, 0, "(a80)", 0};
const cilist skip_read{0, 11, 0, nullptr, 0};
const std::int32_t one = 1;

// What one statement handed back.
struct Statement {
    std::int32_t start = 0;
    std::vector<std::int32_t> items;
    std::optional<std::int32_t> end;
    std::array<float, 8> values;
};

// A data statement as the component reader makes it: it stops at the first status that is
// not 0 and then calls nothing more.
Statement read_data(const cilist& c = data_read) {
    Statement s;
    s.values.fill(untouched);
    if ((s.start = s_rsfe(&c)) != 0) return s;
    for (float& v : s.values) {
        s.items.push_back(do_fio(&one, reinterpret_cast<char*>(&v), 4));
        if (s.items.back() != 0) return s;
    }
    s.end = e_rsfe();
    return s;
}

struct TextStatement {
    std::int32_t start = 0;
    std::int32_t item = 0;
    std::int32_t end = 0;
    std::string text = std::string(80, '?');
};

TextStatement read_text() {
    TextStatement s;
    s.start = s_rsfe(&text_read);
    s.item = do_fio(&one, s.text.data(), 80);
    s.end = e_rsfe();
    return s;
}

const std::string whole_record =
    "  -0.00123   0.00456  -0.00789   0.01011  -0.01213   0.01415  -0.01617   0.01819";
const std::vector<const char*> whole_values{"-0.00123", "0.00456", "-0.00789", "0.01011",
                                            "-0.01213", "0.01415", "-0.01617", "0.01819"};

} // namespace

class DataRead : public LayerTest {};

// Each record is followed by one holding 9.0, which the next statement must find first.
TEST_F(DataRead, RecordShapes) {
    const struct {
        std::string record;
        std::vector<const char*> values; // the rest are +0.0
    } cases[] = {
        {whole_record, whole_values},
        {"    1.2345    2.5000   -3.0000", {"1.2345", "2.5", "-3"}},
        {"", {}},
        {std::string(30, ' '), {}},
        {whole_record + "   12.5A and more text", whole_values},
        {"1.0,2.0,3.0", {"1", "2", "3"}},
        {"12,34", {"0.0012", "0.0034"}},
        {"    1.5000\r", {"1.5"}},
        {whole_record + "\r", whole_values},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("record \"" + c.record + "\"");
        connect(11, c.record + "\n    9.0000\n");
        const Statement s = read_data();
        EXPECT_EQ(s.start, 0);
        EXPECT_EQ(s.items, std::vector<std::int32_t>(8, 0));
        EXPECT_EQ(s.end, 0);
        for (std::size_t k = 0; k < 8; ++k)
            EXPECT_EQ(bits(s.values[k]), bits_of(k < c.values.size() ? c.values[k] : "0"))
                << "item " << k + 1;
        const Statement next = read_data();
        EXPECT_EQ(next.end, 0);
        EXPECT_EQ(next.values[0], 9.0f);
    }
}

// One field takes every item, each the next ten columns, eight times: a ninth item begins the
// next record.
TEST_F(DataRead, EveryItemUsesTheSameField) {
    connect(11, whole_record + "\n    9.0000\n");
    ASSERT_EQ(s_rsfe(&data_read), 0);
    for (int k = 0; k < 9; ++k) {
        float v = untouched;
        ASSERT_EQ(do_fio(&one, reinterpret_cast<char*>(&v), 4), 0);
        EXPECT_EQ(bits(v), bits_of(k < 8 ? whole_values[k] : "9")) << "item " << k + 1;
    }
    EXPECT_EQ(f__init, 3);
    EXPECT_EQ(e_rsfe(), 0);
    EXPECT_EQ(f__init, 1);
    EXPECT_EQ(f__fmtbuf, nullptr);
}

TEST_F(DataRead, FileEndingWithALineEnd) {
    connect(11, "    1.0000\n");
    EXPECT_EQ(read_data().end, 0);
    const Statement s = read_data();
    EXPECT_EQ(s.start, 0);
    EXPECT_EQ(s.items, std::vector<std::int32_t>{-1});
    EXPECT_EQ(s.values[0], untouched);
    EXPECT_EQ(f__init, 1);
    EXPECT_EQ(f__units[11].at_end, 1);
    // The mark stays: the next statement ends at its start.
    EXPECT_EQ(read_data().start, -1);
    EXPECT_EQ(f__init, 1);
}

TEST_F(DataRead, LastRecordOfEightyColumnsWithoutLineEnd) {
    connect(11, whole_record);
    const Statement s = read_data();
    EXPECT_EQ(s.items, std::vector<std::int32_t>(8, 0));
    EXPECT_EQ(s.end, -1);
    for (std::size_t k = 0; k < 8; ++k)
        EXPECT_EQ(bits(s.values[k]), bits_of(whole_values[k]));
    EXPECT_EQ(f__units[11].at_end, 1);
    EXPECT_EQ(read_data().start, -1);
}

TEST_F(DataRead, LastRecordOfThirtyColumnsWithoutLineEnd) {
    connect(11, "    1.0000    2.0000    3.0000");
    const Statement s = read_data();
    EXPECT_EQ(s.items, (std::vector<std::int32_t>{0, 0, 0, -1}));
    EXPECT_FALSE(s.end.has_value());
    EXPECT_EQ(s.values[2], 3.0f);
    EXPECT_EQ(s.values[3], untouched);
    EXPECT_EQ(f__units[11].at_end, 1);
    EXPECT_EQ(read_data().start, -1);
}

// The same fields read from a file, where the editor takes its columns from the stream's
// buffer once a first record has filled it: the same status, value and columns taken.
TEST_F(DataRead, RealFieldWorkedExamplesFromAFile) {
    const std::string first = "first record\n";
    for (const auto& c : real_field_cases) {
        SCOPED_TRACE("field \"" + c.field + "\"");
        connect(11, first + c.field + (c.field.size() == static_cast<std::size_t>(c.w) ? "#" : ""));
        ASSERT_EQ(s_rsle(&skip_read), 0);
        ASSERT_EQ(e_rsle(), 0);
        ASSERT_EQ(s_rsfe(&data_read), 0);
        float item = untouched;
        EXPECT_EQ(rd_F(reinterpret_cast<char*>(&item), c.w, c.d, 4), c.result);
        EXPECT_EQ(bits(item), c.value ? bits_of(c.value) : bits(untouched));
        if (c.columns >= 0) {
            EXPECT_EQ(std::ftell(f__cf), static_cast<long>(first.size()) + c.columns);
        }
        std::clearerr(f__cf);
        e_rsfe();
    }
}

// Thousands of records whose fields take every shape the data have (points anywhere or none,
// signs, more than eight characters, exponents, blanks inside), so that fields lie across the
// ends of the stream's buffer too: every value must be the single-precision rounding of its text.
TEST_F(DataRead, FieldsOfEveryShapeAcrossTheStreamBuffer) {
    const char* const shapes[] = {"%10.4f", "%10.1f", "%10.0f", "%+10.6f", "%-10.3f",
                                  "%10.2e", "%10.7f", "%10.5f", "%10.9f",  "%9.3f "};
    std::string content;
    std::vector<std::string> texts;
    std::uint32_t state = 12345;
    for (int r = 0; r < 3000; ++r) {
        std::string record;
        for (int k = 0; k < 8; ++k) {
            state = state * 1103515245 + 12345;
            const double v = (static_cast<double>(state >> 8) / (1 << 24) - 0.5) * 100.0 /
                             static_cast<double>(1 + (state & 0xF) * (state & 0xF));
            char text[32];
            std::snprintf(text, sizeof text, shapes[(r + k) % 10], v);
            record += std::string(text).substr(0, 10);
            texts.push_back(record.substr(record.size() - 10));
        }
        content += record + "\n";
    }
    connect(11, content);
    for (std::size_t first = 0; first < texts.size(); first += 8) {
        const Statement s = read_data();
        ASSERT_EQ(s.end, 0);
        for (std::size_t k = 0; k < 8; ++k) {
            std::string text = texts[first + k];
            std::erase(text, ' ');
            const bool has_point = text.find_first_of(".e") != std::string::npos;
            const std::string decimal = has_point ? text : text + "e-4";
            const float held = static_cast<float>(std::strtod(decimal.c_str(), nullptr));
            EXPECT_EQ(bits(s.values[k]), bits(held == 0 ? 0.0f : held)) << texts[first + k];
        }
    }
}

// A blank field that ends exactly where the file and a full stream buffer end: the editor may
// look at no byte beyond it.
TEST_F(DataRead, BlankFieldAtTheEndOfAFullBuffer) {
    std::string content;
    for (int k = 0; k < 1023; ++k)
        content += std::string(63, 'x') + "\n";
    content += std::string(55, 'x') + "\n";
    content += std::string(8, ' ');
    ASSERT_EQ(content.size(), 65536u);
    connect(11, content);
    for (int k = 0; k < 1024; ++k) {
        ASSERT_EQ(s_rsle(&skip_read), 0);
        ASSERT_EQ(e_rsle(), 0);
    }
    const cilist narrow_read{0, 11, 1, "(E8.0)", 0};
    ASSERT_EQ(s_rsfe(&narrow_read), 0);
    float item = untouched;
    EXPECT_EQ(do_fio(&one, reinterpret_cast<char*>(&item), 4), 0);
    EXPECT_EQ(bits(item), bits(0.0f));
}

TEST_F(DataRead, UnexpectedCharacterIsHandedBackWhenAskedFor) {
    const char* const records[] = {
        "12.5A     ",
        "  1.2.3   ",
        "   1.5E   ",
        "  1.5E+   ",
        "  -1.2345E",
        "\t    1.0  ",
        // Eleven columns do not fit one field: the first ends at the exponent letter.
        "  -1.2345E+01",
    };
    for (const char* record : records) {
        SCOPED_TRACE(record);
        connect(11, std::string(record) + "\n");
        const Statement s = read_data(data_read_err);
        EXPECT_EQ(s.items, std::vector<std::int32_t>{115});
        EXPECT_EQ(s.values[0], untouched);
        EXPECT_EQ(f__init, 1);
    }
}

using DataReadDeathTest = DataRead;

TEST_F(DataReadDeathTest, UnexpectedCharacterIsFatal) {
    const std::string path = connect(11, "    1.0000  12.5A\n");
    EXPECT_DEATH(read_data(), exactly(report("fmt: read unexpected character",
                                             "unit 11 named " + path, "(8E10.4)")));
}

TEST_F(DataReadDeathTest, StartOnAMarkedUnitWithoutEndIsFatal) {
    const std::string path = connect(11, "");
    EXPECT_EQ(read_data().items, std::vector<std::int32_t>{-1});
    EXPECT_DEATH(s_rsfe(&data_read_no_end),
                 exactly(report("read start: end of file", "unit 11 named " + path, "(8E10.4)")));
}

class TextRead : public LayerTest {};

TEST_F(TextRead, TakesEightyColumnsOfOneRecord) {
    std::string hundred;
    for (int k = 0; k < 100; ++k)
        hundred += static_cast<char>('0' + k % 43);
    const struct {
        std::string record;
        std::string text;
    } cases[] = {
        {"KPTv header", blank_padded("KPTv header")},
        {hundred, hundred.substr(0, 80)},
        {"a\tb\tc", blank_padded("a\tb\tc")},
        {"crlf\r", blank_padded("crlf")},
        {"x\ry", blank_padded("x\ry")},
        {"", blank_padded("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("record \"" + c.record + "\"");
        connect(11, c.record + "\nnext\n");
        const TextStatement s = read_text();
        EXPECT_EQ(s.start, 0);
        EXPECT_EQ(s.item, 0);
        EXPECT_EQ(s.end, 0);
        EXPECT_EQ(s.text, c.text);
        EXPECT_EQ(read_text().text, blank_padded("next"));
        EXPECT_EQ(f__fmtbuf, nullptr);
    }
}

TEST_F(TextRead, LongLastRecordWithoutLineEnd) {
    const std::string record(85, 'z');
    connect(11, record);
    const TextStatement s = read_text();
    EXPECT_EQ(s.item, 0);
    EXPECT_EQ(s.end, -1);
    EXPECT_EQ(s.text, record.substr(0, 80));
    EXPECT_EQ(f__units[11].at_end, 1);
}

class EmptyListRead : public LayerTest {};

TEST_F(EmptyListRead, ConsumesOneRecordWhateverItHolds) {
    const char* const records[] = {"/", "1.0 2.0, 3.0", "12.5A letters", "", "\r", "   "};
    for (const char* record : records) {
        SCOPED_TRACE(record);
        connect(11, std::string(record) + "\nnext\n");
        EXPECT_EQ(s_rsle(&skip_read), 0);
        EXPECT_EQ(e_rsle(), 0);
        EXPECT_STREQ(f__fmtbuf, "list io");
        EXPECT_EQ(f__fmtlen, 7);
        EXPECT_EQ(read_text().text, blank_padded("next"));
    }
}

TEST_F(EmptyListRead, StreamEndingBeforeALineEndMarksTheUnit) {
    for (const char* content : {"partial", ""}) {
        SCOPED_TRACE(content);
        connect(11, content);
        EXPECT_EQ(s_rsle(&skip_read), 0);
        EXPECT_EQ(e_rsle(), -1);
        EXPECT_EQ(f__units[11].at_end, 1);
        EXPECT_EQ(read_data().start, -1);
    }
}

namespace {

std::set<std::string> files_in(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

// The output name comes from the first console line: its first 80 characters, blank padded,
// and an 80-character read needs 80 characters or a line end. Blanks after them change nothing
// (a longer name is refused: OutputTable.LongerThanEightyCharactersIsRefused).
TEST(ConsoleName, ReadFromTheFirstLine) {
    std::string long_name;
    for (int k = 0; k < 100; ++k)
        long_name += static_cast<char>('a' + k % 26);
    const struct {
        std::string input;
        std::string name; // empty: the console input ends inside the name
    } cases[] = {
        {"out.csv\nsecond.csv\nthird.csv\n", "out.csv"},
        {long_name.substr(0, 80) + "     \n", long_name.substr(0, 80)},
        {long_name.substr(0, 80) + "  \r\n", long_name.substr(0, 80)},
        {long_name.substr(0, 80) + "   ", long_name.substr(0, 80)},
        {long_name.substr(0, 80), long_name.substr(0, 80)},
        {"", ""},
        {"out.csv", ""},
        {long_name.substr(0, 79), ""},
    };
    const std::set<std::string> components{"KPTv-N000.txt", "KPTv-N270.txt", "KPTv-UP.txt"};
    for (const auto& c : cases) {
        SCOPED_TRACE("console input \"" + c.input + "\"");
        TempDir dir;
        write_components(dir, component(2, "A"), component(2, "B"), component(2, "C"));
        const Outcome run = run_converter(dir, c.input);
        EXPECT_EQ(run.out,
                  transcript({"A header record 6", "B header record 6", "C header record 6"},
                             {"A header record 31", "B header record 31", "C header record 31"},
                             {{2, 17, 8}, {2, 17, 8}, {2, 17, 8}}));
        std::set<std::string> files = components;
        const std::string lost = "KPTv-N000.txt: 8 samples after row 8 are not converted\n"
                                 "KPTv-N270.txt: 8 samples after row 8 are not converted\n"
                                 "KPTv-UP.txt: 8 samples after row 8 are not converted\n";
        if (c.name.empty()) {
            EXPECT_EQ(run.signal(), SIGABRT);
            EXPECT_EQ(run.err, lost + report("fmt: end of file", "unit 5 (unnamed)", "(a80)"));
        } else {
            EXPECT_EQ(run.exit_code(), 0);
            EXPECT_EQ(run.err, lost);
            files.insert(c.name);
        }
        EXPECT_EQ(files_in(dir), files);
    }
}

namespace {

// A stream that yields the bytes it was given, then fails as a disk with a bad sector would.
struct failing_source {
    std::string bytes;
    std::size_t taken = 0;
    int error = EIO;
};

ssize_t failing_read(void* cookie, char* buf, std::size_t size) {
    auto* source = static_cast<failing_source*>(cookie);
    const std::size_t n = std::min(size, source->bytes.size() - source->taken);
    if (n == 0) {
        errno = source->error;
        return -1;
    }
    std::memcpy(buf, source->bytes.data() + source->taken, n);
    source->taken += n;
    return static_cast<ssize_t>(n);
}

// Puts such a stream in place of the unit's.
void fail_after(std::int32_t unit, const std::string& bytes, int error = EIO) {
    static failing_source source;
    source = {bytes, 0, error};
    f__units[unit].stream = fopencookie(&source, "r", {failing_read, nullptr, nullptr, nullptr});
}

const cllist close_unit11{0, 11, nullptr};

const std::string read_failure = std::string("read: ") + std::strerror(EIO);

void skip_record() {
    s_rsle(&skip_read);
    e_rsle();
}

} // namespace

class ReadFailureDeathTest : public DataRead {};

// Wherever a statement meets a failing stream, the run ends with the system's error and the
// statement's state; the failure never passes for the end of the data.
TEST_F(ReadFailureDeathTest, EndsTheRunWhereverTheStatementReads) {
    const struct {
        const char* where;
        std::string bytes;
        void (*statements)();
        const char* layout;
    } cases[] = {
        {"in the middle of a field", whole_record + "\n" + "    1.0000  ",
         [] {
             read_data();
             read_data();
         },
         "(8E10.4)"},
        {"at the start of a record", whole_record + "\n",
         [] {
             read_data();
             read_data();
         },
         "(8E10.4)"},
        {"after a CR", "    1.5000\r", [] { read_data(); }, "(8E10.4)"},
        {"passing the rest of a record", whole_record + "   more", [] { read_data(); }, "(8E10.4)"},
        {"in a text record", "KPTv hea", [] { read_text(); }, "(a80)"},
        {"in a skipped record", "partial", skip_record, "list io"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const std::string path = connect(11, "");
        EXPECT_EXIT(
            {
                std::fclose(f__units[11].stream);
                fail_after(11, c.bytes);
                c.statements();
            },
            ::testing::KilledBySignal(SIGABRT),
            exactly(report(read_failure, "unit 11 named " + path, c.layout)));
        f_clos(&close_unit11);
    }
}

TEST_F(ReadFailureDeathTest, OfTheConsole) {
    static const cilist console_read{0, 5, 0, "(a80)", 0};
    EXPECT_EXIT(
        {
            fail_after(5, "out.c");
            std::string name(80, ' ');
            s_rsfe(&console_read);
            do_fio(&one, name.data(), 80);
        },
        ::testing::KilledBySignal(SIGABRT),
        exactly(report(read_failure, "unit 5 (unnamed)", "(a80)")));
}

// The system's numbers of 100 and more (a disk quota, a stale network file) share their range
// with the layer's own messages; the report still gives the system's message.
TEST_F(ReadFailureDeathTest, GivesTheSystemsMessageForEveryNumber) {
    for (const int error : {EIO, ENOTCONN, ETIMEDOUT, ESTALE, EDQUOT}) {
        SCOPED_TRACE(error);
        const std::string path = connect(11, "");
        EXPECT_EXIT(
            {
                std::fclose(f__units[11].stream);
                fail_after(11, whole_record + "\n", error);
                read_data();
                read_data();
            },
            ::testing::KilledBySignal(SIGABRT),
            exactly(report(std::string("read: ") + std::strerror(error), "unit 11 named " + path,
                           "(8E10.4)")));
        f_clos(&close_unit11);
    }
}

class DataLoop : public LayerTest {
  protected:
    static float samples[CAPACITY];
};
float DataLoop::samples[CAPACITY];

// The highest position stored counts every field read: the zeros of a short record, and the
// fields of a record cut by the end of the file; but not a last record of zeros only, such as
// the final empty record.
TEST_F(DataLoop, CountsRecordsAndTheLastPositionStored) {
    const std::string zero_record = "    0.0000       0.0      -0.0         0";
    const struct {
        std::string file;
        std::int32_t i, in, last;
    } cases[] = {
        {"", 0, 1, 0},
        {whole_record + "\n" + whole_record + "\n", 2, 17, 16},
        {whole_record + "\n" + whole_record, 1, 9, 16},
        {whole_record + "\n" + "    1.0000\n", 2, 17, 16},
        {whole_record + "\n" + "    1.0000    2.0000", 1, 9, 10},
        {whole_record + "\n\n", 2, 17, 8},
        {whole_record + "\n\n\n", 3, 25, 16},
        {whole_record + "\n" + zero_record + "\n", 2, 17, 8},
        {whole_record + "\n" + "    0.0000", 1, 9, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("file \"" + c.file + "\"");
        connect(11, c.file);
        const data_counts counts = read_data_records(samples, 0);
        EXPECT_EQ(counts.i, c.i);
        EXPECT_EQ(counts.in, c.in);
        EXPECT_EQ(counts.last, c.last);
        EXPECT_FALSE(counts.lost_sample);
        f_clos(&close_unit11);
    }
}

// Record MAX_RECORDS would fill positions past 2^31 - 1: the file may end there, and any record
// in its place ends the run before a count overflows.
TEST_F(DataLoop, CountsStopBeforeThePositionsOverflow) {
    const struct {
        std::int32_t first;
        std::string file;
        std::int32_t i, in;
    } ending[] = {
        {MAX_RECORDS - 1, whole_record + "\n", MAX_RECORDS, 2147483641},
        {MAX_RECORDS, "", MAX_RECORDS, 2147483641},
        {MAX_RECORDS - 2, whole_record + "\n" + whole_record, MAX_RECORDS - 1, 2147483633},
    };
    for (const auto& c : ending) {
        SCOPED_TRACE(c.i);
        connect(11, c.file);
        const data_counts counts = read_data_records(samples, c.first);
        EXPECT_EQ(counts.i, c.i);
        EXPECT_EQ(counts.in, c.in);
        EXPECT_EQ(counts.last, 0);
        f_clos(&close_unit11);
    }
}

using DataLoopDeathTest = DataLoop;

TEST_F(DataLoopDeathTest, OneRecordTooManyEndsTheRun) {
    for (const std::string& beyond :
         {whole_record + "\n", std::string("\n"), std::string("    1.0000")}) {
        SCOPED_TRACE("record \"" + beyond + "\"");
        const std::string path = connect(11, whole_record + "\n" + beyond);
        EXPECT_EXIT(
            read_data_records(samples, MAX_RECORDS - 1), ::testing::KilledBySignal(SIGABRT),
            exactly(report("read: too many data records", "unit 11 named " + path, "(8E10.4)")));
        f_clos(&close_unit11);
    }
}

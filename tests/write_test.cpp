// Formatted record output: the fixed-point fields and the literal comma of the table layout,
// assembled into one record per statement and handed to the file when the statement ends.
#include "layer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// The table layout: the literal comma is delimited by the byte 2.
const char row_layout[] = "(F7.3,3(\x02,\x02,F10.3))";

std::string field(float v, int w) {
    f__recpos = 0;
    EXPECT_EQ(wrt_F(reinterpret_cast<const char*>(&v), w, 3, sizeof v), 0);
    return std::string(f__buf, static_cast<std::size_t>(f__recpos));
}

struct FieldCase {
    float value;
    double held; // the single-precision value, exactly
    const char* f7;
    const char* f10;
};

const FieldCase field_cases[] = {
    {0.0f, 0.0, "  0.000", "     0.000"},
    {0.005f, 0.004999999888241291046142578125, "  0.005", "     0.005"},
    {164.995f, 164.9949951171875, "164.995", "   164.995"},
    {999.999f, 999.9990234375, "999.999", "   999.999"},
    {1000.0f, 1000.0, "*******", "  1000.000"},
    {-0.5f, -0.5, " -0.500", "    -0.500"},
    {-0.0f, -0.0, "  0.000", "     0.000"},
    {-0.0004f, -0.00039999998989515006542205810546875, "  0.000", "     0.000"},
    {-0.0005f, -0.0005000000237487256526947021484375, " -0.001", "    -0.001"},
    {0.0015f, 0.00150000001303851604461669921875, "  0.002", "     0.002"},
    {2.0005f, 2.0004999637603759765625, "  2.000", "     2.000"},
    {12345.6789f, 12345.6787109375, "*******", " 12345.679"},
    {-99999.99f, -99999.9921875, "*******", "-99999.992"},
    {999999.9f, 999999.875, "*******", "999999.875"},
    {-123456.7f, -123456.703125, "*******", "**********"},
    {1234567.0f, 1234567.0, "*******", "**********"},
};

TEST(FixedPointField, EditsEveryValueOfTheTable) {
    for (const FieldCase& c : field_cases) {
        EXPECT_EQ(static_cast<double>(c.value), c.held);
        EXPECT_EQ(field(c.value, 7), c.f7) << c.held;
        EXPECT_EQ(field(c.value, 10), c.f10) << c.held;
    }
}

// The C library's "%.*f" text of v, right-aligned in w columns.
std::string library_field(double v, int w, int d) {
    std::vector<char> text(static_cast<std::size_t>(w) + 1);
    std::snprintf(text.data(), text.size(), "%*.*f", w, d, v);
    return text.data();
}

// Beyond 344 fraction digits the field has zeros: the exact digits of every single-precision
// value (the smallest ends at its 149th fraction digit), not those of a double-precision one.
TEST(FixedPointField, FractionDigitsBeyondTheLibrarysAreZeros) {
    const float smallest_float = std::numeric_limits<float>::denorm_min();
    f__recpos = 0;
    ASSERT_EQ(wrt_F(reinterpret_cast<const char*>(&smallest_float), 420, 400, 4), 0);
    EXPECT_EQ(std::string(f__buf, 420), library_field(smallest_float, 420, 400));

    const double smallest_double = std::numeric_limits<double>::denorm_min();
    f__recpos = 0;
    ASSERT_EQ(wrt_F(reinterpret_cast<const char*>(&smallest_double), 420, 400, 8), 0);
    const std::string written(f__buf, 420);
    EXPECT_EQ(written, library_field(smallest_double, 364, 344) + std::string(56, '0'));
    EXPECT_NE(written, library_field(smallest_double, 420, 400));
}

// The longest text asked of the C library: the 309 integer digits of the largest double and 344
// fraction digits.
TEST(FixedPointField, LargestDoubleWithTheLibrarysFractionDigits) {
    const double largest = std::numeric_limits<double>::max();
    f__recpos = 0;
    ASSERT_EQ(wrt_F(reinterpret_cast<const char*>(&largest), 655, 344, 8), 0);
    EXPECT_EQ(std::string(f__buf, 655), library_field(largest, 655, 344));
}

// One write statement per row on unit 11, as the table writer issues it.
class TableRecord : public LayerTest {
  protected:
    void SetUp() override {
        LayerTest::SetUp();
        path_ = connect(11, "", "unknown");
    }

    void write_record(const std::vector<float>& items, const char* layout = row_layout) {
        const cilist row{0, 11, 0, layout, 0};
        ASSERT_EQ(s_wsfe(&row), 0);
        const std::int32_t one = 1;
        for (float item : items)
            ASSERT_EQ(do_fio(&one, reinterpret_cast<char*>(&item), sizeof item), 0);
        ASSERT_EQ(e_wsfe(), 0);
    }

    std::string file_after_close() {
        const cllist close{0, 11, nullptr};
        EXPECT_EQ(f_clos(&close), 0);
        return file_content(path_);
    }

    std::string path_;
};

TEST_F(TableRecord, FourItemsMakeFortyCharactersAndTheLineEnd) {
    const struct {
        std::vector<float> items;
        const char* record;
    } cases[] = {
        {{0.0f, 1.5f, -0.0004f, 12345.6789f}, "  0.000,     1.500,     0.000, 12345.679"},
        {{0.005f, -0.5f, -0.0005f, 2.0005f}, "  0.005,    -0.500,    -0.001,     2.000"},
        {{999.999f, 0.0015f, -99999.99f, -123456.7f}, "999.999,     0.002,-99999.992,**********"},
        {{1000.0f, 1234567.0f, 999999.9f, -0.0f}, "*******,**********,999999.875,     0.000"},
    };
    std::string expected;
    for (const auto& c : cases) {
        write_record(c.items);
        expected += std::string(c.record) + "\n";
    }
    EXPECT_EQ(file_after_close(), expected);
}

TEST_F(TableRecord, ThreeItemsEndWithTheLiteralComma) {
    write_record({0.0f, 1.5f, 2.5f});
    EXPECT_EQ(file_after_close(), "  0.000,     1.500,     2.500,\n");
}

TEST_F(TableRecord, ReachesTheStreamOnlyWhenTheStatementEnds) {
    const cilist row{0, 11, 0, row_layout, 0};
    const std::int32_t one = 1;
    float t = 164.995f, x = -12.3456f;
    ASSERT_EQ(s_wsfe(&row), 0);
    do_fio(&one, reinterpret_cast<char*>(&t), sizeof t);
    do_fio(&one, reinterpret_cast<char*>(&x), sizeof x);
    EXPECT_EQ(std::ftell(f__units[11].stream), 0);
    do_fio(&one, reinterpret_cast<char*>(&x), sizeof x);
    do_fio(&one, reinterpret_cast<char*>(&x), sizeof x);
    e_wsfe();
    EXPECT_EQ(std::ftell(f__units[11].stream), 41);
    EXPECT_EQ(f__init, STARTED);
}

// The second record starts from an empty buffer: a shorter record keeps nothing of a longer one.
TEST_F(TableRecord, EachStatementStartsAnEmptyRecord) {
    write_record({164.995f, -12.3456f, 245.678f, -0.5f});
    write_record({0.005f, 1.0f});
    EXPECT_EQ(file_after_close(), "164.995,   -12.346,   245.678,    -0.500\n"
                                  "  0.005,     1.000,\n");
}

// A record longer than the record buffer's first area: the fields keep going in one piece
// while there is room, and the buffer grows where there is not.
TEST_F(TableRecord, RecordBeyondTheBuffersFirstArea) {
    std::vector<float> items;
    std::string expected;
    for (int k = 0; k < 40; ++k) {
        const float v = static_cast<float>(k * k) * -1.37f + 0.5f;
        items.push_back(v);
        char text[32];
        std::snprintf(text, sizeof text, "%16.3f", static_cast<double>(v));
        expected += text;
    }
    write_record(items, "(40F16.3)");
    EXPECT_EQ(file_after_close(), expected + "\n");
}

TEST_F(TableRecord, AnyLiteralDelimiterGivesTheSameRecord) {
    const struct {
        const char* layout;
        const char* record;
    } cases[] = {
        {row_layout, "  0.005,     1.000,    -2.000,     0.000"},
        {"(F7.3,3(',',F10.3))", "  0.005,     1.000,    -2.000,     0.000"},
        {"(F7.3,3(\",\",F10.3))", "  0.005,     1.000,    -2.000,     0.000"},
        {"( F7.3 , 3 ( ',' , F10.3 ) )", "  0.005,     1.000,    -2.000,     0.000"},
        {"(F7.3,3(''';',F10.3))", "  0.005';     1.000';    -2.000';     0.000"},
    };
    std::string expected;
    for (const auto& c : cases) {
        write_record({0.005f, 1.0f, -2.0f, 0.0f}, c.layout);
        expected += std::string(c.record) + "\n";
    }
    EXPECT_EQ(file_after_close(), expected);
}

// Literals of one character go in at once, the others character by character: a doubled
// delimiter stands for one whatever the length, and what follows a literal is no part of it.
TEST_F(TableRecord, LiteralsOfEveryLength) {
    const struct {
        const char* layout;
        std::vector<float> items;
        const char* record;
    } cases[] = {
        {"('')", {}, ""},        {"(',')", {}, ","},       {"('''')", {}, "'"},
        {"('\"')", {}, "\""},    {"(\x02'\x02)", {}, "'"}, {"('ab')", {}, "ab"},
        {"(''',')", {}, "',"},   {"(',''')", {}, ",'"},    {"(',','''')", {}, ",'"},
        {"(',',',')", {}, ",,"}, {"('a''b')", {}, "a'b"},  {"(F7.3,',')", {1.5f}, "  1.500,"},
    };
    std::string expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        write_record(c.items, c.layout);
        expected += std::string(c.record) + "\n";
    }
    EXPECT_EQ(file_after_close(), expected);
}

// Literals up to and across the end of the record buffer's first area: the one-character
// literal goes in at once while there is room, and the buffer grows where there is not.
TEST_F(TableRecord, LiteralsAcrossTheBuffersFirstArea) {
    std::string expected;
    for (int n : {399, 400, 401, 1000}) {
        const struct {
            const char* literal;
            const char* text;
        } literals[] = {{"','", ","}, {"'ab'", "ab"}};
        for (const auto& l : literals) {
            std::string layout = "(";
            layout += std::to_string(n) + "(" + l.literal + "))";
            write_record({}, layout.c_str());
            for (int k = 0; k < n; ++k)
                expected += l.text;
            expected += "\n";
        }
    }
    EXPECT_EQ(file_after_close(), expected);
}

// A record the stream refuses is a failure of the statement; with err set it is handed back.
class RefusedRecord : public LayerTest {};

TEST_F(RefusedRecord, IsHandedBackWhenTheStatementAsksForFailures) {
    std::string name = "/dev/full";
    name.resize(80, ' ');
    const olist full{0, 11, name.c_str(), 80, "unknown", nullptr, nullptr, 0, nullptr};
    ASSERT_EQ(f_open(&full), 0);
    std::setvbuf(f__units[11].stream, nullptr, _IONBF, 0); // the record meets the device at once
    const cilist row{1, 11, 0, row_layout, 0};
    const std::int32_t one = 1;
    float v = 1.0f;
    ASSERT_EQ(s_wsfe(&row), 0);
    for (int i = 0; i < 4; ++i)
        do_fio(&one, reinterpret_cast<char*>(&v), sizeof v);
    EXPECT_EQ(e_wsfe(), ENOSPC);
    EXPECT_EQ(f__init, STARTED);
}

// The system's numbers of 100 and more (a disk quota, a stale network file) share their range
// with the layer's own messages; a failure of the system's, on a write, a close or an open, is
// still reported with the system's message.
TEST_F(RefusedRecord, IsReportedWithTheSystemsMessageForEveryNumber) {
    for (const char* context : {"write", "close", "open"}) {
        for (const int error : {ENOSPC, EDQUOT, ESTALE}) {
            SCOPED_TRACE(std::string(context) + " " + std::to_string(error));
            EXPECT_EXIT(err__sys(0, error, context), ::testing::KilledBySignal(SIGABRT),
                        std::string("^") + context + ": " + std::strerror(error) + "\n");
        }
    }
}

} // namespace

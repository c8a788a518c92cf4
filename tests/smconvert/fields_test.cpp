// The data fields of a published record: the layout texts, the values read through the layer's
// real field, and the damaged data that is refused with the line it lies on.
#include "../../smconvert/record.h"
#include "../../smconvert/scan/fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using smconvert::data_layout;
using smconvert::line_reader;
using smconvert::parse_data_layout;
using smconvert::read_values;
using smconvert::refusal;

struct layout_case {
    const char* text;
    int per_line, width, decimals;
};

void PrintTo(const layout_case& c, std::ostream* os) {
    *os << c.text;
}

class LayoutText : public testing::TestWithParam<layout_case> {};

TEST_P(LayoutText, GivesItsParts) {
    const auto layout = parse_data_layout(GetParam().text);
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->per_line, GetParam().per_line);
    EXPECT_EQ(layout->width, GetParam().width);
    EXPECT_EQ(layout->decimals, GetParam().decimals);
}

INSTANTIATE_TEST_SUITE_P(
    Published, LayoutText,
    testing::Values(layout_case{"(8f10.6)", 8, 10, 6}, layout_case{"(8F9.6)", 8, 9, 6},
                    layout_case{"(5E15.7)", 5, 15, 7}, layout_case{"(1E15.6)", 1, 15, 6},
                    layout_case{"(8f10.7)", 8, 10, 7}, layout_case{" ( 8 f10 . 3 ) ", 8, 10, 3}));

TEST(LayoutText, OtherTextsAreNoLayout) {
    for (const char* text : {"", "8f10.6", "(8f10.6", "(8i10)", "(8f10)", "(0f10.6)", "(8f0.6)",
                             "(8f10.23)", "(8f100.6)", "(8f10.6) x", "(a80)", "(8f10.6,2x)"})
        EXPECT_FALSE(parse_data_layout(text).has_value()) << text;
}

// Reads `count` values from `text`, the line before them taken as the announcement.
std::vector<double> values_of(const std::string& text, const char* layout, std::size_t count,
                              std::size_t* next_line = nullptr) {
    line_reader lines(text);
    std::string_view announcement;
    lines.next(announcement);
    std::vector<double> out;
    read_values(lines, *parse_data_layout(layout), count, out);
    if (next_line) *next_line = lines.number + 1;
    return out;
}

TEST(DataValues, EachFieldAsTheLayerReadsIt) {
    // Run-together fields, a blank after the number, digits without a point (six implied).
    const std::string text = "announcement\r\n"
                             "  -.000010  -.000009   .000000  77.28034 -99.17011-115.84550"
                             "     1.5     1234567\r\n"
                             "  .0000338\r\n";
    std::size_t next = 0;
    EXPECT_EQ(values_of(text, "(8f10.6)", 9, &next),
              (std::vector<double>{-0.000010, -0.000009, 0.0, 77.28034, -99.17011, -115.8455, 1.5,
                                   1.234567, 0.0000338}));
    EXPECT_EQ(next, 4u);
}

TEST(DataValues, ExponentFieldsAndTheLastLinesPadding) {
    const std::string text = "NPTS=      7, DT=   .0050 SEC,\n"
                             "  -.8075668E-03  -.8063926E-03  -.8051829E-03  -.8039424E-03"
                             "   .3284790E-03\n"
                             "   .3362115E-03  1.0E+02                                        "
                             "            \n";
    EXPECT_EQ(values_of(text, "(5E15.7)", 7),
              (std::vector<double>{-.8075668E-03, -.8063926E-03, -.8051829E-03, -.8039424E-03,
                                   .3284790E-03, .3362115E-03, 100.0}));
}

TEST(DataValues, TheUnusedColumnsOfTheLastLineAreNoFields) {
    const std::string text = "announcement\n   1.000   2.000        \n";
    EXPECT_EQ(values_of(text, "(3f8.3)", 2), (std::vector<double>{1.0, 2.0}));
}

TEST(DataValues, ColumnsPastTheLayoutsFieldsAreNoConcernOfIt) {
    const std::string text = "announcement\n   1.000   2.000SEQ00001\n   3.000        SEQ00002\n";
    EXPECT_EQ(values_of(text, "(2f8.3)", 3), (std::vector<double>{1.0, 2.0, 3.0}));
}

TEST(DataValues, NoValuesTakeNoLine) {
    std::size_t next = 0;
    EXPECT_TRUE(values_of("announcement\n/& end\n", "(8f10.6)", 0, &next).empty());
    EXPECT_EQ(next, 2u);
}

struct damaged_case {
    const char* name;
    std::string text;
    std::size_t count;
    std::size_t line;
    std::string message;
};

void PrintTo(const damaged_case& c, std::ostream* os) {
    *os << c.name;
}

class DamagedData : public testing::TestWithParam<damaged_case> {};

TEST_P(DamagedData, IsRefusedWithItsLine) {
    try {
        values_of(GetParam().text, "(4f10.6)", GetParam().count);
        FAIL() << "no refusal";
    } catch (const refusal& r) {
        EXPECT_EQ(r.line, GetParam().line);
        EXPECT_EQ(r.message, GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, DamagedData,
    testing::Values(
        damaged_case{"BlankField", "a\n  1.000000            3.000000  4.000000\n", 4, 2,
                     "a blank field (columns 11-20) among the announced values; the file is "
                     "damaged: fetch it again from its archive"},
        damaged_case{"NotANumber",
                     "a\n  1.000000  2.000000  3.000000  4.000000\n  1.0x0000  4.000000\n", 6, 3,
                     "the field \"  1.0x0000\" (columns 1-10) is not a number; the file is "
                     "damaged: fetch it again from its archive"},
        damaged_case{"ShortLine", "a\n  1.000000  2.000000  3.0000\n", 3, 2,
                     "the line holds 28 columns, too few for its 3 fields of 10; the file is "
                     "cut or damaged: fetch it again from its archive"},
        damaged_case{"FileEndsBeforeTheCount", "a\n  1.000000  2.000000  3.000000  4.000000\n", 6,
                     2,
                     "the file ends after 4 of the 6 announced values; the file is cut: fetch "
                     "it again from its archive"},
        damaged_case{"CutInsideTheLastField",
                     "a\n  1.000000  2.000000  3.000000  4.000000\n     -.024", 5, 3,
                     "the file ends inside its data, without a line end; the file is cut: "
                     "fetch it again from its archive"},
        damaged_case{"AValueAfterTheAnnouncedCount",
                     "a\n  1.000000  2.000000  3.000000  4.000000\n  5.000000  6.000000\n", 5, 3,
                     "a value in column 13, after the last of the 5 announced points; the file "
                     "is damaged: fetch it again from its archive"},
        damaged_case{"LastLineWithoutItsLineEnd", "a\n  1.000000  2.000000", 2, 2,
                     "the file ends inside its data, without a line end; the file is cut: "
                     "fetch it again from its archive"}),
    [](const testing::TestParamInfo<damaged_case>& info) { return info.param.name; });

} // namespace

// A file of many values is read by several threads where its data lines are of one length; what
// it gives must be what the reading of the same lines a few at a time gives, which is always on
// one thread: the values, their digits, where the reading stops and any refusal.
struct many_values_case {
    const char* name;
    const char* layout;
    std::size_t per_line;
    std::string text; // the announcement, then the data lines, then a line after them
    std::size_t count;
};

void PrintTo(const many_values_case& c, std::ostream* os) {
    *os << c.name;
}

constexpr std::size_t MANY = 200003; // more than one thread's reading takes, not whole lines

// Field k of an E15.6 or E15.7 column as a program writes it.
std::string exponent_field(std::size_t k, int decimals) {
    const double value = ((k * 7919) % 200001 - 100000.0) * 1.0e-9;
    char text[32];
    std::snprintf(text, sizeof text, "%15.*E", decimals, value);
    return text;
}

std::string many_lines(std::size_t per_line, int decimals, const std::string& eol,
                       std::size_t count = MANY) {
    std::string text = "announcement" + eol;
    for (std::size_t k = 0; k < count; ++k) {
        text += exponent_field(k, decimals);
        if ((k + 1) % per_line == 0 || k + 1 == count) text += eol;
    }
    return text + "End-of-data" + eol;
}

// The text with `erased` characters from column `at` (from 0) of line `line` (from 1) replaced
// by `by`.
std::string changed_at(std::string text, std::size_t line, std::size_t at, std::size_t erased,
                       const std::string& by) {
    std::size_t start = 0;
    for (std::size_t n = 1; n < line; ++n)
        start = text.find('\n', start) + 1;
    return text.replace(start + at, erased, by);
}

struct values_read {
    std::vector<double> values;
    std::vector<smconvert::written_value> written;
    std::size_t next_line = 0;
    std::string refusal_text;
};

values_read read_in_steps(const many_values_case& c, std::size_t step) {
    line_reader lines(c.text);
    std::string_view announcement;
    lines.next(announcement);
    values_read r;
    try {
        for (std::size_t done = 0; done < c.count; done += step)
            read_values(lines, *parse_data_layout(c.layout), std::min(step, c.count - done),
                        r.values, &r.written);
    } catch (const refusal& f) {
        r.refusal_text = "line " + std::to_string(f.line) + ": " + f.message;
    }
    r.next_line = lines.number + 1;
    return r;
}

class ManyValues : public testing::TestWithParam<many_values_case> {};

TEST_P(ManyValues, ReadAsAFewAtATime) {
    const many_values_case& c = GetParam();
    const values_read whole = read_in_steps(c, c.count);
    const values_read in_steps = read_in_steps(c, 1000 * c.per_line);
    EXPECT_EQ(whole.refusal_text, in_steps.refusal_text);
    if (!in_steps.refusal_text.empty()) return;
    ASSERT_EQ(whole.values.size(), c.count);
    EXPECT_EQ(whole.values, in_steps.values);
    ASSERT_EQ(whole.written.size(), in_steps.written.size());
    for (std::size_t k = 0; k < whole.written.size(); ++k) {
        EXPECT_EQ(whole.written[k].digits, in_steps.written[k].digits) << k;
        EXPECT_EQ(whole.written[k].negative, in_steps.written[k].negative) << k;
        EXPECT_EQ(whole.written[k].decimals, in_steps.written[k].decimals) << k;
    }
    EXPECT_EQ(whole.next_line, in_steps.next_line);
}

const std::string one_a_line = many_lines(1, 6, "\n");
const std::string five_a_line = many_lines(5, 7, "\n");

// Lines of one length, and each way one line can differ from the others.
std::vector<many_values_case> line_shapes() {
    return {
        {"OneALine", "(1E15.6)", 1, one_a_line, MANY},
        {"FiveALineTheLastShort", "(5E15.7)", 5, five_a_line, MANY},
        {"CrLf", "(5E15.7)", 5, many_lines(5, 7, "\r\n"), MANY},
        {"OneLineEndsInCrLf", "(1E15.6)", 1, changed_at(one_a_line, 150000, 15, 0, "\r"), MANY},
        {"OneLineLonger", "(1E15.6)", 1, changed_at(one_a_line, 150000, 15, 0, " "), MANY},
        {"OneLineShorter", "(5E15.7)", 5, changed_at(five_a_line, 30000, 74, 1, ""), MANY},
        {"OneLineShorterByACrOfTheSameBytes", "(1E15.6)", 1,
         changed_at(one_a_line, 150000, 14, 1, "\r"), MANY},
        {"OneLineSplitInTwoOfTheSameBytes", "(5E15.7)", 5,
         changed_at(changed_at(five_a_line, 30000, 74, 1, ""), 30000, 30, 0, "\n"), MANY},
        {"TheFileCutInItsData", "(1E15.6)", 1, one_a_line.substr(0, 1500000), MANY},
        {"FewerThanTheLinesHold", "(5E15.7)", 5, five_a_line, MANY - 13},
    };
}

// The line shapes, and fields that the fast steps leave or that are refused.
std::vector<many_values_case> line_shapes_and_fields() {
    std::vector<many_values_case> cases = line_shapes();
    cases.insert(cases.end(), {
                                  {"AFieldOnlyTheGeneralPathReads", "(5E15.7)", 5,
                                   changed_at(five_a_line, 30000, 0, 15, "  -1.2345678E-4"), MANY},
                                  {"ADamagedField", "(1E15.6)", 1,
                                   changed_at(one_a_line, 190000, 5, 1, "x"), MANY},
                                  {"ABlankField", "(1E15.6)", 1,
                                   changed_at(one_a_line, 100, 0, 15, std::string(15, ' ')), MANY},
                                  {"AValueWhoseDigitsAreNotItsText", "(1E15.6)", 1,
                                   changed_at(one_a_line, 170000, 0, 15, "   1.234567E+20"), MANY},
                              });
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Fields, ManyValues, testing::ValuesIn(line_shapes_and_fields()));

// Values passed over without being read are passed over as the lines are read: where they lie
// whole on lines of one length, without looking for each line's end. Of values whose fields are
// all numbers, passing over refuses what reading them a few at a time refuses, and ends where
// it ends.
class ManyValuesPassedOver : public testing::TestWithParam<many_values_case> {};

TEST_P(ManyValuesPassedOver, AsTheyAreReadAFewAtATime) {
    const many_values_case& c = GetParam();
    const values_read in_steps = read_in_steps(c, 1000 * c.per_line);
    line_reader lines(c.text);
    std::string_view announcement;
    lines.next(announcement);
    std::string refused;
    try {
        smconvert::skip_values(lines, *parse_data_layout(c.layout), c.count);
    } catch (const refusal& f) {
        refused = "line " + std::to_string(f.line) + ": " + f.message;
    }
    EXPECT_EQ(refused, in_steps.refusal_text);
    if (refused.empty()) {
        EXPECT_EQ(lines.number + 1, in_steps.next_line);
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, ManyValuesPassedOver, testing::ValuesIn(line_shapes()));

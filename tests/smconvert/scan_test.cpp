// The shared scanning that the readers of the world's networks brought: values whose decimal point
// is moved on the file's own digits, time and value pairs, rows of columns, the interval of
// times that are k times one interval, lettered coordinates, compass directions, and dates and
// zones of more forms.
#include "../../smconvert/outputs/value_text.h"
#include "../../smconvert/scan/coordinates.h"
#include "../../smconvert/scan/decimal.h"
#include "../../smconvert/scan/fields.h"
#include "../../smconvert/scan/orientation.h"
#include "../../smconvert/scan/time.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace smconvert;

// The platform's double of a decimal text.
double platform(const std::string& text) {
    // from_chars rounds to the nearest double and ignores the locale, which makes it the reference
    // for the scanners here. A text it cannot read leaves the 0.
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Reads count values from text laid out in fixed-width fields. The layout gives, in order, the
// fields on a line, their width, the implied decimals, the columns before the first field and the
// power of ten that moves the point.
std::vector<double> read_text(const std::string& text, const data_layout& layout,
                              std::size_t count) {
    line_reader lines(text);
    std::vector<double> out;
    read_values(lines, layout, count, out);
    return out;
}

} // namespace

TEST(MovedPoint, EachValueIsTheDoubleOfItsShiftedDecimal) {
    // The implied decimals count just where a field has no point: "1234" with 2 decimals is 12.34,
    // and a shift of -1 makes it 1.234, while "7.1" shifted by 2 is 710. An exponent may come
    // without its letter: "1.5057+0" is 1.5057, moved to 0.15057.
    const struct {
        const char* field;
        int decimals, shift;
        const char* shifted;
    } cases[] = {
        {" -0.007", 3, -1, "-0.0007"},
        {"132.995", 3, -1, "13.2995"},
        {"   .001", 3, -1, "0.0001"},
        {"  -.005", 3, -1, "-0.0005"},
        {"  .854257E-03", 6, -1, "0.0000854257"},
        {" -.138530E-01", 6, -1, "-0.00138530"},
        {"   1234", 2, -1, "1.234"},
        {"   1234", 2, 1, "123.4"},
        {"   0.03", 2, -1, "0.003"},
        {"  0.3  ", 2, -3, "0.0003"},
        {"1.5057+0", 4, -1, "0.15057"},
        {"  -.000", 3, -1, "0"},
        {"    7.1", 1, 2, "710"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const std::string text = std::string(c.field) + "\n";
        // The width is taken from the field itself, so the blanks before and after the digits
        // belong to the field that is read.
        const auto width = static_cast<int>(std::string(c.field).size());
        const std::vector<double> values = read_text(text, {1, width, c.decimals, 0, c.shift}, 1);
        ASSERT_EQ(values.size(), 1U);
        // The comparison is exact, with no tolerance, but 0 and -0 count as equal, so the case
        // "-.000" does not fix the sign of its zero.
        EXPECT_EQ(values[0], platform(c.shifted));
    }
}

// Fields of every shape the fast steps take, their points moved either way: each value is the
// double of the moved decimal, and the digits kept beside it write the double's own text.
TEST(MovedPoint, GeneratedFieldsAreTheDoublesOfTheirMovedDecimals) {
    // The fixed seed gives the same fields on each run, so a failure can be repeated.
    std::mt19937_64 random(17);
    for (int i = 0; i < 200000; ++i) {
        const bool exponent = random() % 2 == 1;
        const int shift = static_cast<int>(random() % 7) - 3;
        // Every generated number has a point, so these implied decimals must have no effect; the
        // expected text leaves them out.
        const int decimals = 1 + static_cast<int>(random() % 6);
        std::string digits = std::to_string(random() % 10000000);
        // The point may fall before the first digit or after the last, which gives fields such as
        // ".123" and "123.".
        const std::size_t point = random() % (digits.size() + 1);
        const std::string sign = random() % 2 ? "-" : "";
        std::string number = sign + digits.substr(0, point) + "." + digits.substr(point);
        int power = shift;
        if (exponent) {
            // From -4 to 4, written with a sign and two digits, as in "E+03"; with its terminating
            // null that is 5 characters of the 8.
            const int e = static_cast<int>(random() % 9) - 4;
            char tail[8];
            std::snprintf(tail, sizeof tail, "E%+03d", e);
            number += tail;
            power += e;
        }
        // The longest number is a sign, 7 digits and a point, 9 characters, or 13 with an
        // exponent. Both widths are larger, so the count of blanks below cannot wrap round.
        const int width = exponent ? 15 : 12;
        const std::string field = std::string(width - number.size(), ' ') + number;
        // The shift and the field's exponent are added into one exponent, so the platform rounds
        // once: "-12.5E+03" moved by -1 is read as "-12.5e2".
        const std::string moved = sign + digits.substr(0, point) + "." + digits.substr(point) +
                                  "e" + std::to_string(power);
        SCOPED_TRACE(field + " moved " + std::to_string(shift));
        const std::string line = field + "\n";
        line_reader lines(line);
        std::vector<double> values;
        std::vector<written_value> written;
        read_values(lines, {1, width, decimals, 0, shift, exponent}, 1, values, &written);
        ASSERT_EQ(values.size(), 1U);
        ASSERT_EQ(values[0], platform(moved));
        // The reader may keep no digits for a field; then its value is all there is to check.
        if (written.empty()) continue;
        char text[VALUE_ROOM], expected[VALUE_ROOM];
        // The buffers are filled while the arguments are evaluated, before the strings are built
        // from them. Text made from the kept digits must match text made from the double, or the
        // output would depend on which of them was at hand.
        ASSERT_EQ(std::string(text, put_written(text, written[0])),
                  std::string(expected, put_value(expected, values[0])));
    }
}

// 0.1 is no double: a value times 0.1 or over ten is not always the double of the decimal with
// its point moved, but the moved decimal is.
TEST(MovedPoint, NoProductThatRoundsTwice) {
    const std::vector<double> values =
        read_text("  0.003\n  0.043\n  6.543\n", {1, 7, 3, 0, -1}, 3);
    EXPECT_EQ(values, (std::vector<double>{0.0003, 0.0043, 0.6543}));
}

TEST(MovedPoint, AFieldThatIsNoNumberIsRefusedAsItIsWritten) {
    line_reader lines("  0.0x3\n");
    std::vector<double> out;
    // Caught by hand, as the line number and the message are both checked; FAIL returns from the
    // test if nothing is thrown.
    try {
        read_values(lines, {1, 7, 3, 0, -1}, 1, out);
        FAIL() << "taken";
    } catch (const refusal& r) {
        EXPECT_EQ(r.line, 1U);
        // The message quotes the field with its blanks and its point where the file has it,
        // although the layout asks for a shift, so it can be found in the file.
        EXPECT_EQ(r.message, "the field \"  0.0x3\" (columns 1-7) is not a number; the file is "
                             "damaged: fetch it again from its archive");
    }
}

TEST(Pairs, TimesAsWrittenValuesWithTheirPointMoved) {
    line_reader lines("   0.000 -0.007  0.005  0.012\n   0.010  1.000\n");
    std::vector<double> times, values;
    // One column is skipped, then come four fields of 7 columns, that is two pairs on a line. The
    // 3 counts pairs, so the second line ends after one. The shift moves the values alone: 0.012
    // becomes 0.0012 while the time 0.005 stays.
    read_pairs(lines, {4, 7, 3, 1, -1}, 3, times, values);
    EXPECT_EQ(times, (std::vector<double>{0, 0.005, 0.01}));
    EXPECT_EQ(values, (std::vector<double>{-0.0007, 0.0012, 0.1}));
}

TEST(Rows, EachFieldToItsColumnUpToTheLastLineThatIsNotBlank) {
    // The first two lines are rows of two 5-column fields; the carriage returns are no part of the
    // fields, and the blank lines at the end add no rows.
    line_reader lines("  1.0  2.0\r\n  3.0 -4.5\r\n\r\n  \n");
    std::vector<std::vector<double>> columns;
    std::vector<std::vector<written_value>> written;
    EXPECT_EQ(read_rows(lines, {2, 5, 0}, columns, written), 2U);
    // The result is turned round, one vector for each column: the second row's -4.5 is the second
    // value of the second column, which is also where its digits are looked up below.
    EXPECT_EQ(columns, (std::vector<std::vector<double>>{{1, 3}, {2, -4.5}}));
    ASSERT_EQ(written.size(), 2U);
    ASSERT_EQ(written[1].size(), 2U);
    char text[VALUE_ROOM];
    EXPECT_EQ(std::string(text, put_written(text, written[1][1])), "-4.5");
    // A blank line with another row after it is a gap in the data, not its end, and is refused.
    line_reader gap("  1.0  2.0\n\n  3.0  4.0\n");
    EXPECT_THROW(read_rows(gap, {2, 5, 0}, columns, written), refusal);
}

TEST(Rows, AFieldWithoutItsDigitsLeavesEveryColumnWithout) {
    // The second row's last field has a blank among its digits: only the general path reads it.
    line_reader lines("  1.0  2.0\n  3.0 1 .5\n");
    std::vector<std::vector<double>> columns;
    std::vector<std::vector<written_value>> written;
    EXPECT_EQ(read_rows(lines, {2, 5, 0}, columns, written), 2U);
    // The blank inside "1 .5" is passed over, so the value is 1.5.
    EXPECT_EQ(columns, (std::vector<std::vector<double>>{{1, 3}, {2, 1.5}}));
    ASSERT_EQ(written.size(), 2U);
    // The first column's fields all have plain digits, yet it loses them too: digits are kept for
    // the whole table or not at all. The outer vector still has an entry for each column.
    EXPECT_TRUE(written[0].empty());
    EXPECT_TRUE(written[1].empty());
}

// A decimal's sign, digits and decimals as written: digits with at most one point among them,
// the implied decimals where there is no point, at most 18 significant digits and decimals.
TEST(DecimalText, GivesItsDigitsAndDecimals) {
    // Read with 4 implied decimals, "42" gives the digits 42 and 4 decimals, that is 0.0042, while
    // "5." has a point and so 0 decimals. Leading zeros do not count towards the 18 digits,
    // trailing zeros stay as in 1250 with 2 decimals, and a zero keeps its minus sign.
    const struct {
        const char* text;
        bool negative;
        std::uint64_t digits;
        int decimals;
    } read[] = {{"5.", false, 5, 0},
                {".5", false, 5, 1},
                {"-0.000", true, 0, 3},
                {" +12.50\t", false, 1250, 2},
                {"42", false, 42, 4},
                {"0000000000000000000001", false, 1, 4},
                {"123456789012345678", false, 123456789012345678, 4},
                {"0.000000000000000001", false, 1, 18}};
    for (const auto& c : read) {
        const std::optional<decimal> d = parse_decimal(c.text, 4);
        ASSERT_TRUE(d) << c.text;
        EXPECT_EQ(d->negative, c.negative) << c.text;
        EXPECT_EQ(d->digits, c.digits) << c.text;
        EXPECT_EQ(d->decimals, c.decimals) << c.text;
    }
    // Besides malformed signs and points, exponents, inner blanks and commas, this refuses one
    // digit too many and one decimal too many, 19 of either.
    for (const char* text : {"", ".", "-", "+-5", "--5", "1.2.3", "1e5", "1 2", "0x1", "1,5",
                             "1234567890123456789", "0.0000000000000000001", "12a"})
        EXPECT_FALSE(parse_decimal(text, 4)) << text;
}

// A decimal's double is the platform's reading of its text, whether one division gives it (up
// to 2^53 and 22 decimals) or the platform itself.
TEST(DecimalValue, IsThePlatformsReadingOfItsText) {
    std::mt19937_64 random(3);
    // Above 2^53 not every integer is a double, and 2^53 + 1 is the first that is not, so the
    // values around it test the change from one way to the other. The last is the largest number
    // of 18 digits.
    const std::uint64_t edges[] = {
        0, 1, (std::uint64_t{1} << 53) - 1, 1ull << 53, (1ull << 53) + 1, 999999999999999999};
    for (int i = 0; i < 400000; ++i) {
        const bool negative = random() % 2 == 1;
        // The first 60 rounds go through the six edges ten times, with random signs and decimals.
        // After that one round in three draws up to 18 digits and the others up to 7.
        const std::uint64_t digits =
            i < 60 ? edges[i % 6] : random() % (i % 3 == 0 ? 1000000000000000000 : 10000000);
        const int decimals = static_cast<int>(random() % 19);
        std::string text = negative ? "-" : "";
        text += std::to_string(digits) + "e-" + std::to_string(decimals);
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        const double value = to_double({negative, digits, decimals});
        ASSERT_EQ(value, expected) << text;
        // 0 and -0 compare as equal, so the sign of a zero needs this check of its own.
        ASSERT_EQ(std::signbit(value), std::signbit(expected)) << text;
    }
}

// Decimals of up to 15 digits keep them beside their doubles, and the digits write the double's
// own text; one of more digits leaves the series without any.
TEST(DecimalValue, DigitsOfUpTo15KeptBesideTheDoubles) {
    std::mt19937_64 random(23);
    series s;
    for (int i = 0; i < 100000; ++i) {
        const decimal d{random() % 2 == 1, random() % 1000000000000000,
                        static_cast<int>(random() % 19)};
        append_decimal(s, d);
        // While digits are kept there is one entry for each value; the two lists are matched by
        // position.
        ASSERT_EQ(s.written.size(), s.values.size());
        char text[VALUE_ROOM], expected[VALUE_ROOM];
        ASSERT_EQ(std::string(text, put_written(text, s.written.back())),
                  std::string(expected, put_value(expected, s.values.back())));
    }
    // 10^15 has 16 digits, one more than can be kept, and it drops the digits of all the values
    // before it as well.
    append_decimal(s, {false, 1000000000000000, 3});
    EXPECT_TRUE(s.written.empty());
    // A short decimal does not start the list again: a single entry beside 100002 values would no
    // longer match them by position.
    append_decimal(s, {false, 5, 3});
    EXPECT_TRUE(s.written.empty());
    EXPECT_EQ(s.values.back(), 0.005);
}

// A number on its own, with the digits that write it kept while every number has them; a text
// that is no number appends nothing.
TEST(NumberOfText, AppendedWithItsDigitsWhileEveryValueHasThem) {
    // Blanks in front, a carriage return at the end and an exponent are all taken by this reader.
    series s;
    for (const char* text : {"0.000123", "  -0.000000\r", "1.5E-03", "-42"})
        ASSERT_TRUE(append_number_of_text(s, text)) << text;
    EXPECT_EQ(s.values, (std::vector<double>{0.000123, 0, 0.0015, -42}));
    std::vector<std::string> texts;
    for (const written_value w : s.written) {
        char text[VALUE_ROOM];
        texts.emplace_back(text, put_written(text, w));
    }
    // The digits give the text of the value, not the spelling of the file: "-0.000000" comes out
    // as "0" and "1.5E-03" as "0.0015".
    EXPECT_EQ(texts, (std::vector<std::string>{"0.000123", "0", "0.0015", "-42"}));
    EXPECT_FALSE(append_number_of_text(s, "1.5 3"));
    EXPECT_FALSE(append_number_of_text(s, "x"));
    // A text may begin with a good number, as "1.5 3" does, and still must leave nothing behind
    // when it is refused.
    EXPECT_EQ(s.values.size(), 4U);
    // Beyond the fast steps: the value is the real field's, and no value keeps its digits.
    ASSERT_TRUE(append_number_of_text(s, "1.5E+123"));
    EXPECT_EQ(s.values.back(), 1.5e123);
    EXPECT_TRUE(s.written.empty());
    ASSERT_TRUE(append_number_of_text(s, "2.5"));
    EXPECT_TRUE(s.written.empty());
}

// A decimal's text is appended by the plain step as parse_decimal and append_decimal append it:
// the same values, the same digits kept, the same texts refused.
TEST(DecimalText, AppendedAsParsedWhicheverStepTakesIt) {
    std::mt19937_64 random(31);
    // Digits are repeated so that many of the random texts are decimals, while the signs, the
    // blank and the e spoil enough of the others to test refusals.
    const std::string alphabet = "0123456789012345678901234567890123456789..-+ e";
    std::vector<std::string> texts = {".",
                                      "-.",
                                      "+.",
                                      "5.",
                                      ".5",
                                      "-0.000",
                                      "+12",
                                      " 7 ",
                                      "1.2.3",
                                      "1e5",
                                      "",
                                      "  ",
                                      "-",
                                      "0",
                                      "00000.5",
                                      "1234567890123456789",
                                      "12345678901234567.5",
                                      "0.0000000000000000001"};
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        // Lengths from 1 to 20 reach past the limit of 18 digits.
        const std::size_t size = 1 + random() % 20;
        for (std::size_t k = 0; k < size; ++k)
            text += alphabet[random() % alphabet.size()];
        texts.push_back(text);
    }
    series fast, parsed;
    for (const std::string& text : texts) {
        const std::optional<decimal> d = parse_decimal(text);
        // Both ways must agree on what is a decimal before their results are compared. A refused
        // text adds nothing to parsed, so the size check that follows also shows that it added
        // nothing to fast.
        ASSERT_EQ(append_decimal_text(fast, text), d.has_value()) << '"' << text << '"';
        if (d) append_decimal(parsed, *d);
        ASSERT_EQ(fast.values.size(), parsed.values.size());
        if (!d) continue;
        // Compared as bits, so that 0 and -0 are told apart.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(fast.values.back()),
                  std::bit_cast<std::uint64_t>(parsed.values.back()))
            << '"' << text << '"';
        ASSERT_EQ(fast.written.size(), parsed.written.size()) << '"' << text << '"';
        if (fast.written.empty()) {
            fast.written.clear();
            parsed = fast; // both go on from here, keeping digits again
            continue;
        }
        char a[VALUE_ROOM], b[VALUE_ROOM];
        ASSERT_EQ(std::string(a, put_written(a, fast.written.back())),
                  std::string(b, put_written(b, parsed.written.back())))
            << '"' << text << '"';
    }
}

TEST(IntervalOfTimes, KTimesOneIntervalExactlyOnTheDecimals) {
    // A step is a whole number of units of a power of ten: 5 with 3 decimals is 0.005. No step is
    // given when one time is off the grid, when the first time is not 0, for a single time, or for
    // times that do not advance.
    const struct {
        std::vector<double> times;
        std::optional<std::pair<std::uint64_t, int>> step;
    } cases[] = {
        {{0, 0.005, 0.01, 0.015}, std::pair<std::uint64_t, int>{5, 3}},
        {{0, 0.02, 0.04, 0.06, 0.08, 0.1}, std::pair<std::uint64_t, int>{2, 2}},
        {{0, 0.1, 0.2, 0.3}, std::pair<std::uint64_t, int>{1, 1}}, // 0.1 + 0.2 is not 0.3
        {{0, 0.004, 0.008, 0.013}, std::nullopt},
        {{0.005, 0.01}, std::nullopt},
        {{0}, std::nullopt},
        {{0, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<interval> step = interval_of_times(c.times);
        ASSERT_EQ(step.has_value(), c.step.has_value());
        if (!step) continue;
        EXPECT_EQ(step->units, c.step->first);
        EXPECT_EQ(step->decimals, c.step->second);
    }
    std::vector<double> long_times;
    // Times are built as text so that they are doubles of exact decimals, as a file would give
    // them. Adding 1000 and cutting the first character pads the fraction: k = 1 gives 1005, then
    // "005", then 0.005.
    for (std::uint64_t k = 0; k < 100000; ++k)
        long_times.push_back(platform(std::to_string(k * 5 / 1000) + "." +
                                      std::to_string(1000 + k * 5 % 1000).substr(1)));
    EXPECT_TRUE(interval_of_times(long_times).has_value());
}

TEST(Coordinates, LetteredDegreesAndDegreesMinutesSeconds) {
    // The scan goes on from where the last call stopped, so two calls take the latitude and then
    // the longitude.
    text_scan s{"18.483S   70.314W"};
    const auto lat = leading_lettered_degrees(s);
    const auto lon = leading_lettered_degrees(s);
    ASSERT_TRUE(lat && lon);
    EXPECT_EQ(latitude_of(*lat), -18.483);
    EXPECT_EQ(longitude_of(*lon), -70.314);
    // The letter decides which coordinate it is: W gives no latitude and S gives no longitude.
    EXPECT_FALSE(latitude_of(*lon));
    EXPECT_FALSE(longitude_of(*lat));
    text_scan spaced{"38.474 N 47.059 E"};
    EXPECT_EQ(latitude_of(*leading_lettered_degrees(spaced)), 38.474);
    EXPECT_EQ(longitude_of(*leading_lettered_degrees(spaced)), 47.059);
    text_scan dms{"34 05 22N, 118 26 05W"};
    const auto dlat = leading_lettered_dms(dms);
    // The comma must be taken by hand, as it is not part of either coordinate.
    dms.literal(",");
    const auto dlon = leading_lettered_dms(dms);
    ASSERT_TRUE(dlat && dlon);
    // 34 * 3600 + 5 * 60 + 22 = 122722 seconds. The whole seconds are divided once, which avoids
    // adding up rounded fractions; west makes the other one negative.
    EXPECT_EQ(latitude_of(*dlat), 122722 / 3600.0);
    EXPECT_EQ(longitude_of(*dlon), -426365 / 3600.0);
    // Minutes and seconds must be below 60, and neither the seconds nor the letter may be left
    // out.
    for (const char* text : {"34 60 00N", "34 05 60N", "34 05N", "34 05 22"}) {
        text_scan bad{text};
        EXPECT_FALSE(leading_lettered_dms(bad)) << text;
    }
    // South changes the sign, but a zero must stay plain, or it could be written as "-0".
    text_scan zero{"0.000S"};
    EXPECT_FALSE(std::signbit(*latitude_of(*leading_lettered_degrees(zero))));
}

TEST(Direction, CompassBearingsAxesAndLetters) {
    // A bearing turns from its first letter towards its last: N28W is 360 - 28 = 332, S45E is 180
    // - 45 = 135 and S10W is 180 + 10 = 190. An angle above 90 is no such bearing, so N95E is
    // unknown. V is vertical without a sense, unlike U, and L and T give no azimuth.
    const struct {
        const char* words;
        const char* orientation;
        std::optional<double> azimuth;
        bool vertical;
    } cases[] = {
        {"N00E", "0deg", 0.0, false},
        {"N90E", "90deg", 90.0, false},
        {"N28W", "332deg", 332.0, false},
        {"S45E", "135deg", 135.0, false},
        {"S10W", "190deg", 190.0, false},
        {"N-S", "0deg", 0.0, false},
        {"NS", "0deg", 0.0, false},
        {"E-W", "90deg", 90.0, false},
        {"EW", "90deg", 90.0, false},
        {"N", "0deg", 0.0, false},
        {"U-D", "up", std::nullopt, true},
        {"U", "up", std::nullopt, true},
        {"V", "vertical", std::nullopt, true},
        {"L", "longitudinal", std::nullopt, false},
        {"T", "transverse", std::nullopt, false},
        {"360 Deg", "360deg", 360.0, false},
        {"N95E", "unknown", std::nullopt, false},
        {"X", "unknown", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        // A new channel for each case, so nothing set by one can pass for the result of the next.
        channel ch;
        set_orientation_from_direction(ch, c.words);
        EXPECT_EQ(ch.orientation, c.orientation);
        EXPECT_EQ(ch.azimuth_deg, c.azimuth);
        EXPECT_EQ(ch.vertical, c.vertical);
    }
}

TEST(StatedTime, ZonesWithOffsetsDayFirstDatesAndAHyphenBeforeTheTime) {
    // The offset is taken away from the stated time: 23:50:29 at +08 is 15:50:29, 01:00 at -03:30
    // is 04:30, and 01:00 at +0530 falls on the day before. The fraction keeps as many decimals as
    // the text has.
    const struct {
        const char* text;
        date_order order;
        const char* utc;
    } cases[] = {
        {"20/07/2017 22:30:58.000000 (GMT)", date_order::day_first, "2017-07-20T22:30:58.000000Z"},
        {"11/13/2009 3:05:27 (GMT)", date_order::month_first, "2009-11-13T03:05:27Z"},
        {"2018/02/06-23:50:29.000 GMT+08", date_order::month_first, "2018-02-06T15:50:29.000Z"},
        {"2018/02/06 01:00:00 UTC-03:30", date_order::month_first, "2018-02-06T04:30:00Z"},
        {"2018/02/06 01:00:00 GMT+0530", date_order::month_first, "2018-02-05T19:30:00Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto t = utc_of_stated_time(c.text, c.order);
        ASSERT_TRUE(t);
        EXPECT_EQ(iso8601(*t), c.utc);
    }
    // Read in the default order, which does not put the day first, so 20 would have to be a month.
    // The others fail on their zone: no known offset, one too large, three digits, or none after
    // the sign.
    for (const char* text :
         {"20/07/2017 22:30:58 (GMT)", "11/13/2009 3:05:27 (local)", "2018/02/06 01:00:00 GMT+15",
          "2018/02/06 01:00:00 GMT+083", "2018/02/06 01:00:00 GMT+"})
        EXPECT_FALSE(utc_of_stated_time(text)) << text;
    // One day and 50 seconds apart, 86400 + 50; the result is the second time less the first, so
    // it turns negative when they are swapped.
    const instant a{2009, 11, 13, 3, 5, 27}, b{2009, 11, 14, 3, 6, 17};
    EXPECT_EQ(seconds_between(a, b), 86450);
    EXPECT_EQ(seconds_between(b, a), -86450);
}

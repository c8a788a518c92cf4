// The value text of the table agrees with the C++ library's shortest conversion in fixed
// notation (std::to_chars), which stays its definition: for the values the fast step takes (short
// decimals) and for those it leaves to the library; and so does the text of the digits a field
// wrote (put_written), on every value of the real files and on generated fields.
#include "../../smconvert/formats.h"
#include "../../smconvert/outputs/value_text.h"
#include "../../smconvert/scan/fields.h"
#include "support.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

std::string value_text(double v) {
    char text[smconvert::VALUE_ROOM];
    return {text, smconvert::put_value(text, v)};
}

// The definition: the library's shortest text in fixed notation, a zero as "0".
std::string library_text(double v) {
    if (v == 0) return "0";
    char text[smconvert::VALUE_ROOM];
    return {text, std::to_chars(text, text + sizeof text, v, std::chars_format::fixed).ptr};
}

TEST(ValueText, ReadsAsItIsWritten) {
    const struct {
        double v;
        const char* text;
    } cases[] = {{0.0, "0"},
                 {-0.0, "0"},
                 {-0.00001, "-0.00001"},
                 {0.000537, "0.000537"},
                 {-1.946983, "-1.946983"},
                 {77.28034, "77.28034"},
                 {100.0, "100"},
                 {1e22, "10000000000000000000000"},
                 {1e-22, "0.0000000000000000000001"},
                 {0.1 + 0.2, "0.30000000000000004"},
                 {123456789012345.0, "123456789012345"},
                 {1e15, "1000000000000000"},
                 {-9.99999999999999, "-9.99999999999999"}};
    for (const auto& c : cases)
        EXPECT_EQ(value_text(c.v), c.text) << c.text;
}

TEST(ValueText, AgreesWithTheLibraryOnEveryValueOfTheRealFiles) {
    for (const char* name : {"CE89146.V1", "CE89146.V2"}) {
        const smconvert::record r = smconvert::read_record(smconvert_test::test_data(name));
        for (const smconvert::channel& ch : r.channels)
            for (const smconvert::series& s : ch.data)
                for (const double v : s.values)
                    ASSERT_EQ(value_text(v), library_text(v)) << name;
    }
}

TEST(ValueText, AgreesWithTheLibraryOnShortDecimals) {
    std::mt19937_64 random(20240521);
    for (int i = 0; i < 300000; ++i) {
        // Up to 17 digits at up to 30 decimals: most within the fast step's reach, some beyond.
        const int digits = 1 + static_cast<int>(random() % 17);
        std::string text = random() % 2 ? "-" : "";
        for (int d = 0; d < digits; ++d)
            text += static_cast<char>('0' + random() % 10);
        text += "e-" + std::to_string(random() % 31);
        double v = 0;
        std::from_chars(text.data(), text.data() + text.size(), v);
        ASSERT_EQ(value_text(v), library_text(v)) << text;
    }
}

TEST(ValueText, AgreesWithTheLibraryOnAnyDouble) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 300000; ++i) {
        const double v = std::bit_cast<double>(random());
        if (!std::isfinite(v)) continue;
        ASSERT_EQ(value_text(v), library_text(v)) << v;
    }
}

TEST(ValueText, AgreesWithTheLibraryAroundEachPowerOfTen) {
    for (int e = -30; e <= 30; ++e) {
        const double p = std::pow(10.0, e);
        for (const double v : {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300), -p})
            ASSERT_EQ(value_text(v), library_text(v)) << v;
    }
}

// The texts kept for repeated values are the texts put_value gives, whichever slot a value
// meets: a value again, another in its slot, a zero of either sign, a text too long to keep.
TEST(ValueText, RecentTextsAreTheTextsOfTheirValues) {
    std::mt19937_64 random(11);
    std::vector<double> values{0.0, -0.0, 0.0, 1e300, 1e300, 1e-300, -1e-300};
    for (int i = 0; i < 200000; ++i) {
        const auto count = static_cast<std::int32_t>(random() % 20001) - 10000; // many repeats
        values.push_back(count * (3920.0 / 8388608.0));
        values.push_back(std::bit_cast<double>(random()));
    }
    smconvert::recent_value_texts texts;
    for (const double v : values) {
        if (!std::isfinite(v)) continue;
        char text[smconvert::VALUE_ROOM];
        ASSERT_EQ(std::string(text, texts.put(text, v)), library_text(v)) << v;
    }
}

std::string written_text(smconvert::written_value w) {
    char text[smconvert::VALUE_ROOM];
    return {text, smconvert::put_written(text, w)};
}

TEST(WrittenValue, TheDigitsInFixedNotation) {
    const struct {
        smconvert::written_value w;
        const char* text;
    } cases[] = {{{10, 1, 6}, "-0.00001"},
                 {{0, 1, 6}, "0"},
                 {{0, 0, -3}, "0"},
                 {{537, 0, 6}, "0.000537"},
                 {{8075668, 1, 10}, "-0.0008075668"},
                 {{7728034, 0, 5}, "77.28034"},
                 {{1500000, 0, 6}, "1.5"},
                 {{1000, 0, 3}, "1"},
                 {{12, 0, -3}, "12000"},
                 {{3, 0, 0}, "3"},
                 {{123456789012345, 1, 7}, "-12345678.9012345"},
                 {{100000000, 0, 8}, "1"},
                 {{999999999999999, 1, -22}, "-9999999999999990000000000000000000000"},
                 {{1, 0, 22}, "0.0000000000000000000001"},
                 {{120000000000000, 0, 22}, "0.000000012"}};
    for (const auto& c : cases)
        EXPECT_EQ(written_text(c.w), c.text) << c.text;
}

// Every file of tests/data that a reader reads.
std::vector<smconvert::record> every_real_record() {
    std::vector<smconvert::record> records;
    const std::filesystem::path data = smconvert_test::test_data_path("README.md");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data.parent_path())) {
        if (!entry.is_regular_file() || entry.path().filename() == "README.md") continue;
        const std::string text = smconvert_test::read_file(entry.path().string());
        if (!smconvert::format_of(smconvert::head_of(text))) continue;
        try {
            records.push_back(smconvert::read_record(text));
        } catch (const smconvert::refusal&) {
        }
    }
    return records;
}

TEST(WrittenValue, AgreesWithTheLibraryOnEveryValueOfTheRealFiles) {
    std::size_t written = 0;
    for (const smconvert::record& r : every_real_record())
        for (const smconvert::channel& ch : r.channels)
            for (const smconvert::series& s : ch.data) {
                if (s.written.empty()) continue;
                ASSERT_EQ(s.written.size(), s.values.size()) << r.format;
                for (std::size_t k = 0; k < s.values.size(); ++k)
                    ASSERT_EQ(written_text(s.written[k]), library_text(s.values[k])) << r.format;
                written += s.values.size();
            }
    EXPECT_GT(written, 200000u);
}

TEST(WrittenValue, EveryFormatsFilesKeepTheirDigits) {
    for (const char* name : {"CE89146.V1", "CE89146.V2", "RSN763_LOMAP_GIL067.AT2",
                             "us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.V2c"}) {
        const smconvert::record r = smconvert::read_record(smconvert_test::test_data(name));
        for (const smconvert::channel& ch : r.channels)
            for (const smconvert::series& s : ch.data)
                EXPECT_EQ(s.written.size(), s.values.size()) << name;
    }
}

// A random field of the kind the layout names: digits with a point, or without one (the
// layout's decimals implied), blanks before, a sign or none; for an E layout an exponent after.
std::string random_field(std::mt19937_64& random, const smconvert::data_layout& layout) {
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::string number = pick(3) == 0 ? "-" : pick(4) == 0 ? "+" : "";
    const int room = layout.width - (layout.exponent ? 4 : 0) - static_cast<int>(number.size());
    const int digits = 1 + pick(std::min(room - 1, 15));
    const int point = pick(5) == 0 ? -1 : pick(digits + 1);
    for (int i = 0; i < digits; ++i) {
        if (i == point) number += '.';
        number += static_cast<char>('0' + (pick(4) == 0 ? 0 : pick(10)));
    }
    if (point == digits) number += '.';
    if (layout.exponent) {
        // An exponent that keeps the number within the exact powers of ten and below 10^15, as
        // the published ones do (the others leave a series without its digits).
        const int fraction = point < 0 ? layout.decimals : digits - point;
        const int lowest = std::max(-29, fraction - 22);
        const int highest = std::min({29, fraction + 22, fraction + 15 - digits});
        const int e = lowest + pick(highest - lowest + 1);
        const int magnitude = e < 0 ? -e : e;
        number += {"EeDd"[pick(4)], e < 0 ? '-' : '+', static_cast<char>('0' + magnitude / 10),
                   static_cast<char>('0' + magnitude % 10)};
    }
    return std::string(static_cast<std::size_t>(layout.width) - number.size(), ' ') + number;
}

TEST(WrittenValue, AgreesWithTheLibraryOnGeneratedFields) {
    std::mt19937_64 random(20250104);
    for (const char* layout_text : {"(1F10.6)", "(1F9.6)", "(1F16.3)", "(1F12.0)", "(1F8.7)",
                                    "(1E15.6)", "(1E15.7)", "(1E20.2)", "(1E12.0)"}) {
        const smconvert::data_layout layout = *smconvert::parse_data_layout(layout_text);
        std::string text = "announcement\n";
        std::vector<std::string> fields;
        for (int i = 0; i < 20000; ++i) {
            fields.push_back(random_field(random, layout));
            text += fields.back() + "\n";
        }
        smconvert::line_reader lines(text);
        std::string_view announcement;
        lines.next(announcement);
        std::vector<double> values;
        std::vector<smconvert::written_value> written;
        smconvert::read_values(lines, layout, fields.size(), values, &written);
        ASSERT_EQ(written.size(), values.size()) << layout_text;
        for (std::size_t k = 0; k < values.size(); ++k) {
            // The field as the platform reads it (the implied decimals put as an exponent).
            std::string field = fields[k];
            for (char& c : field)
                if (c == 'D' || c == 'd') c = 'E';
            const bool point = field.find('.') != std::string::npos;
            const double e = point ? 0 : -layout.decimals;
            const std::size_t letter = field.find_first_of("Ee");
            const double platform =
                std::strtod(field.substr(0, letter).c_str(), nullptr) *
                std::pow(10.0, e + (letter == std::string::npos
                                        ? 0
                                        : std::strtod(field.c_str() + letter + 1, nullptr)));
            ASSERT_EQ(written_text(written[k]), library_text(values[k])) << fields[k];
            EXPECT_DOUBLE_EQ(values[k], platform) << fields[k];
        }
    }
}

TEST(WrittenValue, AValueWhoseDigitsAreNotItsTextLeavesTheSeriesWithoutDigits) {
    const struct {
        const char* line;
        std::vector<double> values;
    } cases[] = {
        // A field that only the general path reads (blanks inside it).
        {"  -.000010 1 2 3 4 5   .000000", {-0.00001, 0.012345, 0}},
        // More than 15 digits before the point: the double's text is its exact value.
        {"   .10E+169.5355E+20  -.000010", {1e15, 9.5355e20, -0.00001}},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("announcement\n") + c.line + "\n";
        smconvert::line_reader lines(text);
        std::string_view announcement;
        lines.next(announcement);
        std::vector<double> values;
        std::vector<smconvert::written_value> written;
        smconvert::read_values(lines, *smconvert::parse_data_layout("(3f10.6)"), 3, values,
                               &written);
        EXPECT_EQ(values, c.values) << c.line;
        EXPECT_TRUE(written.empty()) << c.line;
    }
}

} // namespace

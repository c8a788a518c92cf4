// The value text of the table agrees with the C++ library's shortest conversion in fixed
// notation (std::to_chars), which stays its definition: for the values the fast step takes (short
// decimals) and for those it leaves to the library.
#include "../../smconvert/formats.h"
#include "../../smconvert/outputs/value_text.h"
#include "support.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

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

} // namespace

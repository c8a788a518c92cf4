// The fixed-point field of a single-precision item: the editor's own integer path must give the
// text of the C library's "%#.3f" with the field rules applied, in the table's F7.3 and F10.3.
#include "recio/fio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The field as the C library's "%#.3f" of the magnitude and the field rules make it.
std::string reference(double x, int w) {
    char text[400];
    std::snprintf(text, sizeof text, "%#.3f", std::fabs(x));
    std::string s = text;
    const bool minus = x < 0 && s.find_first_not_of("0.") != std::string::npos;
    const int n = static_cast<int>(s.size()) + minus;
    if (n > w && (s[0] != '0' || n - 1 != w)) return std::string(w, '*');
    if (n > w) s.erase(0, 1);
    return std::string(std::max(w - n, 0), ' ') + (minus ? "-" : "") + s;
}

// Exactly between two 3-decimal neighbours (odd multiples of 1/16): either rounding is right,
// and the double neighbours of the tie round one each way.
std::vector<std::string> accepted(float v, int w) {
    const double x = v;
    const double scaled = x * 1000.0; // exact: 24 + 10 bits
    if (scaled - std::floor(scaled) != 0.5) return {reference(x, w)};
    return {reference(std::nextafter(x, -INFINITY), w), reference(std::nextafter(x, INFINITY), w)};
}

std::string edited(float v, int w) {
    f__putn = x_putc;
    f__cplus = 0;
    f__recpos = 0;
    EXPECT_EQ(wrt_F(reinterpret_cast<const char*>(&v), w, 3, sizeof v), 0);
    return std::string(f__buf, static_cast<std::size_t>(f__recpos));
}

// v and its float neighbours up to `steps` away on either side.
void add_neighbours(std::vector<float>& values, float v, int steps) {
    float below = v, above = v;
    values.push_back(v);
    for (int i = 0; i < steps; ++i) {
        below = std::nextafter(below, -INFINITY);
        above = std::nextafter(above, INFINITY);
        values.push_back(below);
        values.push_back(above);
    }
}

void expect_same_as_library(const std::vector<float>& values) {
    int mismatches = 0;
    for (float magnitude : values) {
        for (float v : {magnitude, -magnitude}) {
            for (int w : {7, 10}) {
                const std::string got = edited(v, w);
                const std::vector<std::string> ok = accepted(v, w);
                if (got == ok.front() || got == ok.back()) continue;
                ++mismatches;
                if (mismatches <= 10) {
                    ADD_FAILURE() << "F" << w << ".3 of " << std::hexfloat << v << std::defaultfloat
                                  << " (" << v << "): got \"" << got << "\", expected \""
                                  << ok.front() << "\"";
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(FixedPointMatchesLibrary, EveryDecadeFromMicrosToTera) {
    std::mt19937 random(20240611);
    std::vector<float> values;
    for (int e = -6; e <= 12; ++e) {
        const float low = static_cast<float>(std::pow(10.0, e));
        const float high = static_cast<float>(std::pow(10.0, e + 1));
        for (double m : {1.0, 1.0000001, 1.5, 2.5, 3.14159265, 5.0, 7.7777777, 9.9999999})
            add_neighbours(values, static_cast<float>(m * std::pow(10.0, e)), 3);
        std::uint32_t first, last;
        std::memcpy(&first, &low, sizeof low);
        std::memcpy(&last, &high, sizeof high);
        std::uniform_int_distribution<std::uint32_t> pattern(first, last);
        for (int i = 0; i < 5000; ++i) {
            const std::uint32_t bits = pattern(random);
            float v;
            std::memcpy(&v, &bits, sizeof v);
            values.push_back(v);
        }
    }
    expect_same_as_library(values);
}

// k/1000 + 1/2000 is where the third decimal changes; the floats on either side of it must
// fall to the correct side.
TEST(FixedPointMatchesLibrary, AroundEveryRoundingBoundaryBelowAHundred) {
    std::vector<float> values;
    for (int k = 0; k < 100000; ++k)
        add_neighbours(values, static_cast<float>((k + 0.5) / 1000), 2);
    expect_same_as_library(values);
}

TEST(FixedPointMatchesLibrary, AroundRoundingBoundariesUpToAThousandMillion) {
    std::vector<float> values;
    for (double k = 100000; k < 1e12; k = std::floor(k * 1.003) + 1)
        add_neighbours(values, static_cast<float>((k + 0.5) / 1000), 2);
    expect_same_as_library(values);
}

TEST(FixedPointMatchesLibrary, AtTheLimitsOfBothFields) {
    std::vector<float> values;
    for (double limit : {999.9995, 999999.9995, 99.9995, 99999.9995, 9.9995, 0.0005})
        add_neighbours(values, static_cast<float>(limit), 8);
    expect_same_as_library(values);
}

TEST(FixedPointMatchesLibrary, ZerosInfinitiesAndTheExtremes) {
    expect_same_as_library({0.0f, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max()});
}

// The reference itself, pinned to texts that need no library: signs, zeros, the fit.
struct Pinned {
    float value;
    int w;
    const char* field;
};

TEST(FixedPointMatchesLibrary, ReferenceAndEditorGiveThePinnedFields) {
    const Pinned cases[] = {
        {0.0f, 7, "  0.000"},
        {-0.0f, 10, "     0.000"},
        {-0.0004f, 7, "  0.000"},
        {-0.0005f, 7, " -0.001"},
        {-99.9996f, 7, "*******"},
        {-99.9994f, 7, "-99.999"},
        {999.9994f, 7, "999.999"},
        {999.9996f, 7, "*******"},
        {-99999.99f, 10, "-99999.992"},
        {999999.9f, 10, "999999.875"},
        {1e6f, 10, "**********"},
        {-1e5f, 10, "**********"},
        {0.5f, 5, "0.500"},
        {-0.5f, 5, "-.500"},
        {0.25f, 4, ".250"},
        {-0.25f, 4, "****"},
        {12.5f, 5, "*****"},
        {-0.0001f, 4, ".000"},
    };
    for (const Pinned& c : cases) {
        EXPECT_EQ(reference(c.value, c.w), c.field) << c.value;
        EXPECT_EQ(edited(c.value, c.w), c.field) << c.value;
    }
}

TEST(FixedPointMatchesLibrary, HalfwayValuesTakeEitherNeighbour) {
    const struct {
        float value;
        const char* down;
        const char* up;
    } cases[] = {
        {0.0625f, "     0.062", "     0.063"},
        {1.0625f, "     1.062", "     1.063"},
        {-0.1875f, "    -0.187", "    -0.188"},
        {164.9375f, "   164.937", "   164.938"},
    };
    for (const auto& c : cases) {
        const std::string got = edited(c.value, 10);
        EXPECT_TRUE(got == c.down || got == c.up) << c.value << ": \"" << got << "\"";
    }
}

} // namespace

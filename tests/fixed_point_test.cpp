// The fixed-point field of a single-precision item: the editor's own integer paths must give the
// text of the C library's "%#.*f" with the field rules applied, in the table's F7.3 and F10.3
// and in every other shape.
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

// The field as the C library's "%#.*f" of the magnitude and the field rules make it, with "+"
// on a value without minus when plus is set.
std::string reference(double x, int w, int d = 3, bool plus = false) {
    char text[400];
    std::snprintf(text, sizeof text, "%#.*f", d, std::fabs(x));
    std::string s = text;
    const bool minus = x < 0 && s.find_first_not_of("0.") != std::string::npos;
    const int n = static_cast<int>(s.size()) + (minus || plus);
    if (n > w && (s[0] != '0' || n - 1 != w)) return std::string(w, '*');
    if (n > w) s.erase(0, 1);
    return std::string(std::max(w - n, 0), ' ') + (minus ? "-" : plus ? "+" : "") + s;
}

// Exactly between two 3-decimal neighbours (odd multiples of 1/16): either rounding is right,
// and the double neighbours of the tie round one each way.
std::vector<std::string> accepted(float v, int w) {
    const double x = v;
    const double scaled = x * 1000.0; // exact: 24 + 10 bits
    if (scaled - std::floor(scaled) != 0.5) return {reference(x, w)};
    return {reference(std::nextafter(x, -INFINITY), w), reference(std::nextafter(x, INFINITY), w)};
}

std::string edited(float v, int w, int d = 3, bool plus = false) {
    f__cplus = plus;
    f__recpos = 0;
    EXPECT_EQ(wrt_F(reinterpret_cast<const char*>(&v), w, d, sizeof v), 0);
    f__cplus = 0;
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

// Every field shape that the editor's short, one-piece and library paths share out: widths 1
// to 20, 0 to 9 fraction digits and 12, with and without "+", over values at the edges of each
// path (powers of ten, where the rounding carries into a new digit, the halves) and at random.
TEST(FixedPointMatchesLibrary, EveryShapeWithAndWithoutPlus) {
    std::vector<float> values = {0.0f,
                                 0.5f,
                                 0.05f,
                                 0.0625f,
                                 2.5f,
                                 3.5f,
                                 9.9995f,
                                 9.9996f,
                                 99.9996f,
                                 999.9996f,
                                 9999.4f,
                                 9999.5f,
                                 9999.9996f,
                                 12345678.0f,
                                 99999992.0f,
                                 123456792.0f,
                                 1e15f,
                                 4.5e15f,
                                 std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::infinity()};
    for (int e = -10; e <= 16; ++e)
        add_neighbours(values, static_cast<float>(std::pow(10.0, e)), 2);
    for (int d = 0; d <= 9; ++d)
        for (double whole : {0.0, 9.0, 99.0, 999.0, 9999.0, 99999.0})
            add_neighbours(values, static_cast<float>(whole + 1 - 0.5 * std::pow(10.0, -d)), 1);
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> exponent(-8, 13);
    for (int i = 0; i < 300; ++i)
        values.push_back(static_cast<float>(std::pow(10.0, exponent(random))));
    int mismatches = 0;
    for (float magnitude : values)
        for (float v : {magnitude, -magnitude})
            for (int d : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12})
                for (int w = 1; w <= 20; ++w)
                    for (bool plus : {false, true}) {
                        const double x = v;
                        const double scaled = std::fabs(x) * std::pow(10.0, d);
                        const bool tie =
                            d <= 9 && scaled < 0x1p52 && scaled - std::floor(scaled) == 0.5;
                        const std::string got = edited(v, w, d, plus);
                        if (got == reference(x, w, d, plus)) continue;
                        if (tie && (got == reference(std::nextafter(x, 0.0), w, d, plus) ||
                                    got == reference(std::nextafter(x, 2 * x), w, d, plus)))
                            continue;
                        if (++mismatches <= 10)
                            ADD_FAILURE() << "F" << w << "." << d << (plus ? " with +" : "")
                                          << " of " << std::hexfloat << v << std::defaultfloat
                                          << " (" << v << "): got \"" << got << "\", expected \""
                                          << reference(x, w, d, plus) << "\"";
                    }
    EXPECT_EQ(mismatches, 0);
}

// The fields at the edges of the editor's paths, pinned.
TEST(FixedPointMatchesLibrary, EveryShapeGivesThePinnedFields) {
    const struct {
        float value;
        int w, d;
        bool plus;
        const char* field;
    } cases[] = {
        {9.9996f, 7, 3, false, " 10.000"}, // rounds up to the next power of ten
        {-9.9996f, 6, 3, false, "******"},
        {999.9996f, 8, 3, false, "1000.000"},
        {9999.9996f, 10, 3, false, " 10000.000"}, // from four whole digits to five
        {-1234.567f, 10, 3, false, " -1234.567"}, // the minus before the four whole digits
        {-1234.567f, 9, 3, false, "-1234.567"},
        {-1234.567f, 8, 3, false, "********"},
        {1234.5f, 8, 3, false, "1234.500"},
        {12345678.0f, 16, 3, false, "    12345678.000"},  // eight whole digits
        {123456789.0f, 16, 3, false, "   123456792.000"}, // nine
        {123456789.0f, 12, 3, false, "************"},
        {2.5f, 3, 0, false, " 2."},
        {3.5f, 3, 0, false, " 4."},
        {-0.4f, 3, 0, false, " 0."},
        {-0.6f, 3, 0, false, "-1."},
        {0.4f, 1, 0, false, "."},
        {5.0f, 1, 0, false, "*"},
        {0.0f, 1, 3, false, "*"},
        {0.26f, 4, 1, false, " 0.3"},
        {-0.04f, 4, 1, false, " 0.0"},
        {-0.06f, 4, 1, false, "-0.1"},
        {0.5f, 11, 9, false, "0.500000000"},
        {-0.5f, 11, 9, false, "-.500000000"},
        {1.5f, 12, 9, false, " 1.500000000"},
        {-1234.5678f, 16, 4, false, "      -1234.5677"},
        {0.0f, 16, 3, false, "           0.000"},
        {0.0f, 4, 3, false, ".000"},
        {0.0f, 3, 3, false, "***"},
        {1.5f, 7, 3, true, " +1.500"},
        {0.0f, 6, 3, true, "+0.000"},
        {-0.0004f, 7, 3, true, " +0.000"},
        {0.25f, 5, 3, true, "+.250"},
        {1000.0f, 8, 3, true, "********"},
        {-1.5f, 7, 3, true, " -1.500"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reference(c.value, c.w, c.d, c.plus), c.field) << c.value;
        EXPECT_EQ(edited(c.value, c.w, c.d, c.plus), c.field)
            << "F" << c.w << "." << c.d << (c.plus ? " with +" : "") << " of " << c.value;
    }
}

// A field at the very end of the record buffer, with no room to spare up to plenty: the same
// text, and nothing written past the buffer (which a sanitizer build checks).
TEST(FixedPointMatchesLibrary, AtTheEndOfTheRecordBuffer) {
    f__cplus = 0;
    int mismatches = 0;
    for (float v : {0.0f, -1234.567f, 5.5f, -0.25f, 12345.678f, 1e20f})
        for (int d : {0, 3, 9})
            for (int w = 1; w <= 16; ++w)
                for (int spare = 0; spare <= 24; ++spare) {
                    const std::int32_t start = f__buflen - w - spare;
                    f__recpos = start;
                    EXPECT_EQ(wrt_F(reinterpret_cast<const char*>(&v), w, d, sizeof v), 0);
                    const std::string got(f__buf + start, static_cast<std::size_t>(w));
                    const std::string want = reference(v, w, d);
                    if (f__recpos != start + w || (got != want && ++mismatches <= 10))
                        ADD_FAILURE()
                            << "F" << w << "." << d << " of " << v << " with " << spare
                            << " to spare: got \"" << got << "\", expected \"" << want << "\"";
                }
    f__recpos = 0;
    EXPECT_EQ(mismatches, 0);
}

} // namespace

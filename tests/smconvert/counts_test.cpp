// A recorder's counts as the table writes them: each scaled count the double nearest to count ×
// numerator / denominator, proved by exact integer comparisons and, where numerator and
// denominator are doubles themselves, by the platform's correctly rounded division; the counts
// themselves; their mean.
#include "../../smconvert/scan/counts.h"
#include "exact_quotient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using smconvert::count_scale;
using smconvert::nearest_quotient;
using smconvert::scaled_count;
using smconvert::wide_unsigned;
using smconvert_test::is_nearest;

wide_unsigned magnitude(std::int32_t count) {
    return count < 0 ? static_cast<wide_unsigned>(-static_cast<std::int64_t>(count))
                     : static_cast<wide_unsigned>(count);
}

// The scaled count is the nearest double, with the count's sign.
void expect_nearest(std::int32_t count, const count_scale& scale) {
    const double value = scaled_count(count, scale);
    const wide_unsigned product = magnitude(count) * scale.numerator;
    if (!is_nearest(product, scale.denominator, std::fabs(value)) ||
        (count < 0) != std::signbit(value))
        ADD_FAILURE() << count << " × " << scale.numerator << " / " << scale.denominator
                      << " gives " << value;
}

TEST(ScaledCount, EveryCountOfTheNetworksFactorsIsTheNearestDouble) {
    // K-NET's and KiK-net's factors in their files: 3920 gal over the recorder's full scale.
    const count_scale factors[] = {{3920, 6182761, "cm/s2"}, {2000, 8388608, "cm/s2"}};
    for (const count_scale& scale : factors)
        for (std::int32_t count = -200000; count <= 200000; ++count)
            expect_nearest(count, scale);
}

// The check itself: the doubles beside the nearest one are not taken for it.
TEST(ScaledCount, TheNeighboursOfTheNearestDoubleFailTheCheck) {
    for (const std::int32_t count : {1, 13186, 2147483647}) {
        const double value = scaled_count(count, {3920, 6182761, ""});
        const wide_unsigned product = magnitude(count) * 3920;
        EXPECT_TRUE(is_nearest(product, 6182761, value));
        EXPECT_FALSE(is_nearest(product, 6182761, std::nextafter(value, 0.0)));
        EXPECT_FALSE(is_nearest(product, 6182761, std::nextafter(value, 1e300)));
    }
}

TEST(ScaledCount, RandomCountsAndFactorsOfEveryMagnitude) {
    std::mt19937_64 random(20180124);
    std::uniform_int_distribution<std::int32_t> counts(-smconvert::MAX_COUNT, smconvert::MAX_COUNT);
    std::uniform_int_distribution<std::uint32_t> parts(1, UINT32_MAX);
    std::uniform_int_distribution<int> widths(1, 32);
    for (int i = 0; i < 1000000; ++i) {
        // Parts of every width, not only the large ones a uniform draw gives.
        const auto part = [&] {
            return static_cast<std::uint32_t>(parts(random) >> (32 - widths(random))) | 1u;
        };
        expect_nearest(counts(random), {part(), part(), "cm/s2"});
    }
}

// Products of 54 odd bits over a power of two lie halfway between two doubles.
TEST(ScaledCount, HalfwayGoesToTheEvenNeighbour) {
    // 2147483647 × 4194305 = 2^53 + 2143289343: its half is 2^52 + 1071644671.5, odd below.
    EXPECT_EQ(scaled_count(2147483647, {4194305, 2, ""}), 4503599627370496.0 + 1071644672);
    EXPECT_EQ(scaled_count(-2147483647, {4194305, 2, ""}), -(4503599627370496.0 + 1071644672));
    // 2147483647 × 4194307 = 2^53 + 6438256637: its half is 2^52 + 3219128318.5, even below.
    EXPECT_EQ(scaled_count(2147483647, {4194307, 2, ""}), 4503599627370496.0 + 3219128318);
    EXPECT_EQ(scaled_count(2147483647, {4194307, 1u << 31, ""}),
              std::ldexp(4503599627370496.0 + 3219128318, -30));
}

TEST(ScaledCount, ExactQuotientsAndZero) {
    EXPECT_EQ(scaled_count(6182761, {3920, 6182761, ""}), 3920.0);
    EXPECT_EQ(scaled_count(-8388608, {2000, 8388608, ""}), -2000.0);
    EXPECT_EQ(scaled_count(-21777, {2000, 8388608, ""}), -5.192041397094727);
    EXPECT_EQ(scaled_count(1, {1, 4, ""}), 0.25);
    const double zero = scaled_count(0, {3920, 6182761, ""});
    EXPECT_EQ(zero, 0.0);
    EXPECT_FALSE(std::signbit(zero));
}

// Where both are doubles, the platform's division rounds the quotient correctly: any two
// integers of 53 bits, moved by powers of two to quotients of every size up to 2^127.
TEST(NearestQuotient, AgreesWithTheDivisionOfDoubles) {
    std::mt19937_64 random(20190728);
    std::uniform_int_distribution<std::uint64_t> digits(1, (std::uint64_t{1} << 53) - 1);
    std::uniform_int_distribution<int> shifts(0, 73);
    for (int i = 0; i < 1000000; ++i) {
        const std::uint64_t a = digits(random), b = digits(random);
        const int sa = shifts(random), sb = shifts(random);
        const double expected =
            std::ldexp(static_cast<double>(a), sa) / std::ldexp(static_cast<double>(b), sb);
        const double got = nearest_quotient(false, wide_unsigned{a} << sa, wide_unsigned{b} << sb);
        if (got != expected) {
            ADD_FAILURE() << a << "·2^" << sa << " / " << b << "·2^" << sb << ": " << got
                          << ", not " << expected;
            return;
        }
    }
}

TEST(NearestQuotient, TheWidestNumbersAndTheSign) {
    const wide_unsigned top = ~wide_unsigned{0};
    EXPECT_EQ(nearest_quotient(false, top, 1), std::ldexp(1.0, 128));
    EXPECT_EQ(nearest_quotient(true, top, 1), -std::ldexp(1.0, 128));
    EXPECT_EQ(nearest_quotient(false, 1, top >> 1), std::ldexp(1.0, -127));
    EXPECT_EQ(nearest_quotient(false, (wide_unsigned{1} << 100) + 1, 1), std::ldexp(1.0, 100));
    EXPECT_EQ(nearest_quotient(false, 1, 3), 1.0 / 3.0);
    EXPECT_EQ(nearest_quotient(true, 0, 7), 0.0);
}

TEST(ParseCount, SignedWholeNumbersOfARecorder) {
    const struct {
        std::string text;
        std::optional<std::int32_t> count;
    } cases[] = {
        {"13186", 13186},
        {"-21777", -21777},
        {"+5", 5},
        {"0", 0},
        {"-0", 0},
        {"2147483647", 2147483647},
        {"-2147483647", -2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"12a", std::nullopt},
        {" 1", std::nullopt},
        {"1.0", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(smconvert::parse_count(c.text), c.count) << c.text;
}

TEST(SetCounts, ScaledCountsOrTheCountsThemselvesAndTheirMean) {
    const std::vector<std::int32_t> counts = {1, 2, 4, -1};
    const count_scale third{1, 3, "cm/s2"};

    smconvert::series scaled;
    smconvert::set_counts(scaled, counts, third, false);
    EXPECT_EQ(scaled.units, "cm/s2");
    EXPECT_EQ(scaled.values, (std::vector<double>{1.0 / 3, 2.0 / 3, 4.0 / 3, -1.0 / 3}));
    EXPECT_EQ(scaled.mean, 0.5); // 6/3 over 4
    ASSERT_TRUE(scaled.scale);
    EXPECT_EQ(scaled.scale->denominator, 3u);

    smconvert::series as_counts;
    smconvert::set_counts(as_counts, counts, third, true);
    EXPECT_EQ(as_counts.units, "counts");
    EXPECT_EQ(as_counts.values, (std::vector<double>{1, 2, 4, -1}));
    EXPECT_EQ(as_counts.mean, 1.5);
    EXPECT_TRUE(as_counts.scale); // the metadata states the factor

    smconvert::series without_factor;
    smconvert::set_counts(without_factor, {-7, -8}, std::nullopt, false);
    EXPECT_EQ(without_factor.units, "counts");
    EXPECT_EQ(without_factor.values, (std::vector<double>{-7, -8}));
    EXPECT_EQ(without_factor.mean, -7.5);
    EXPECT_FALSE(without_factor.scale);
}

// Counts of a small span are scaled once each, from a table by the count; counts of a span wider
// than the table one by one; either way each value is the count's own scaled value.
TEST(SetCounts, EachValueIsItsCountScaledWhateverTheSpan) {
    const count_scale factor{3920, 6182761, "cm/s2"};
    std::mt19937_64 random(29);
    for (const std::int64_t span :
         {std::int64_t{50}, std::int64_t{3000000}, std::int64_t{1} << 32}) {
        std::vector<std::int32_t> counts;
        for (int i = 0; i < 20000; ++i)
            counts.push_back(static_cast<std::int32_t>(
                static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(span)) - span / 2));
        if (span > smconvert::MAX_COUNT) {
            counts.push_back(smconvert::MAX_COUNT);
            counts.push_back(-smconvert::MAX_COUNT);
        }
        smconvert::series s;
        smconvert::set_counts(s, counts, factor, false);
        ASSERT_EQ(s.values.size(), counts.size());
        for (std::size_t k = 0; k < counts.size(); ++k)
            ASSERT_EQ(s.values[k], smconvert::scaled_count(counts[k], factor)) << counts[k];
    }
}

TEST(SetCounts, TheMeanIsTheNearestDoubleToTheExactMean) {
    const std::vector<std::int32_t> counts = {13186, 13190, 13196, 13187, 13185, 13194, 13191};
    smconvert::series s;
    smconvert::set_counts(s, counts, count_scale{3920, 6182761, "cm/s2"}, false);
    ASSERT_TRUE(s.mean);
    // (the sum × 3920) / (7 × 6182761)
    EXPECT_TRUE(is_nearest(wide_unsigned{92329} * 3920, wide_unsigned{7} * 6182761, *s.mean));
}

} // namespace

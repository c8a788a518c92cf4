// The conversions between units: a power of ten moves the decimal point of the value's own
// digits, so that the converted value's shortest text is the file's text with its point moved,
// on every field of the real files and on random short decimals; the other factors, and which
// units convert to which.
#include "../../smconvert/conversion.h"
#include "reading.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace {

using smconvert::conversion;
using smconvert::conversion_between;
using smconvert::moved_point;
using smconvert::quantity;
using smconvert_test::shortest_fixed;
using smconvert_test::trimmed;

double parsed(const std::string& text) {
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// A decimal text ("-.000010") with its point moved `places` to the right, written out in full
// ("-.0000001" for -2), by moving the characters alone.
std::string point_moved(const std::string& text, int places) {
    const bool minus = text.front() == '-';
    const std::string unsigned_text = text.substr(minus ? 1 : 0);
    const std::size_t point = std::min(unsigned_text.find('.'), unsigned_text.size());
    std::string digits;
    for (const char c : unsigned_text)
        if (c != '.') digits += c;
    // The digits padded with zeros so that the point falls within them.
    const long at = static_cast<long>(point) + places;
    const std::size_t before = at < 0 ? static_cast<std::size_t>(-at) : 0;
    const std::size_t after =
        at > static_cast<long>(digits.size()) ? static_cast<std::size_t>(at) - digits.size() : 0;
    const std::string padded = std::string(before, '0') + digits + std::string(after, '0');
    const std::size_t new_point = static_cast<std::size_t>(at) + before;
    return std::string(minus ? "-" : "") + padded.substr(0, new_point) + "." +
           padded.substr(new_point);
}

// The checks of one field: the moved value is the double of the moved text, and its shortest
// text is that text in its shortest form.
void expect_moved(const std::string& field, int places) {
    const std::string moved = point_moved(field, places);
    const double v = moved_point(parsed(field), places);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(v), std::bit_cast<std::uint64_t>(parsed(moved)))
        << field << " by " << places;
    ASSERT_EQ(shortest_fixed(v), smconvert_test::shortest_form(moved)) << field << " by " << places;
}

TEST(MovedPoint, MovesTheDigitsAsWritten) {
    const struct {
        double v;
        int places;
        const char* text;
    } cases[] = {{-0.00001, -2, "-0.0000001"},
                 {77.28034, -2, "0.7728034"},
                 {0.000108, -2, "0.00000108"},
                 {-9733.1, -3, "-9.7331"},
                 {1.5, 3, "1500"},
                 {0.123456789012345, 2, "12.3456789012345"}};
    for (const auto& c : cases)
        EXPECT_EQ(shortest_fixed(moved_point(c.v, c.places)), c.text) << c.text;
    EXPECT_EQ(moved_point(0.0, -2), 0.0);
    EXPECT_EQ(moved_point(1e308, 10), HUGE_VAL);
    EXPECT_EQ(moved_point(-1e-300, -100), 0.0);
}

// Every field of ten columns of the real volume-2 and volume-1 files, header values among
// them.
TEST(MovedPoint, GivesEveryFieldOfTheRealFilesItsOwnDigits) {
    std::size_t fields = 0;
    for (const char* name : {"CE89146.V2", "CE89146.V1"}) {
        for (const std::string& line : smconvert_test::lines_of(smconvert_test::test_data(name))) {
            const std::string text = line.substr(0, line.find_last_not_of("\r") + 1);
            if (text.empty() || text.find_first_not_of(" -.0123456789") != std::string::npos)
                continue;
            for (std::size_t at = 0; at < text.size(); at += 10) {
                const std::string field = trimmed(text.substr(at, 10));
                // A field of a layout of other widths (the integer header) is no decimal.
                if (field.find_first_of("0123456789") == std::string::npos ||
                    field.find_first_of(" -", 1) != std::string::npos)
                    continue;
                ++fields;
                for (const int places : {-3, -2, -1, 1, 2, 3})
                    expect_moved(field, places);
            }
        }
    }
    EXPECT_GT(fields, 100000u);
}

TEST(MovedPoint, GivesRandomShortDecimalsTheirOwnDigits) {
    std::mt19937_64 random(33);
    for (int i = 0; i < 200000; ++i) {
        std::string field = random() % 2 ? "-" : "";
        const int digits = 1 + static_cast<int>(random() % 15);
        std::string all;
        for (int d = 0; d < digits; ++d)
            all += static_cast<char>('0' + random() % 10);
        const auto point = random() % (all.size() + 1);
        field += all.substr(0, point) + "." + all.substr(point);
        const int places = static_cast<int>(random() % 9) - 4;
        // Beyond 15 integer digits the fixed text shows the double's own integer, no field's.
        if (field.find_first_of("123456789") == std::string::npos ||
            std::abs(parsed(point_moved(field, places))) >= 1e15)
            continue;
        expect_moved(field, places);
    }
}

TEST(Conversion, BetweenUnitsOfOneQuantity) {
    const struct {
        const char* from;
        const char* to;
        decltype(conversion::op) op;
        double factor;
        int places;
    } cases[] = {
        {"cm/s2", "m/s2", conversion::move_point, 1, -2},
        {"mm/s2", "cm/s2", conversion::move_point, 1, -1},
        {"m/s2", "cm/s2", conversion::move_point, 1, 2},
        {"mm/s", "m/s", conversion::move_point, 1, -3},
        {"m", "mm", conversion::move_point, 1, 3},
        {"g", "cm/s2", conversion::multiply, 980.665, 0},
        {"g", "m/s2", conversion::multiply, 9.80665, 0},
        {"g", "mm/s2", conversion::multiply, 9806.65, 0},
        {"cm/s2", "g", conversion::divide, 980.665, 0},
        {"m/s2", "g", conversion::divide, 9.80665, 0},
        {"mm/s2", "g", conversion::divide, 9806.65, 0},
        {"cm/s2", "cm/s2", conversion::none, 1, 0},
        {"counts", "counts", conversion::none, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        const std::optional<conversion> how = conversion_between(c.from, c.to);
        ASSERT_TRUE(how);
        EXPECT_EQ(how->op, c.op);
        EXPECT_EQ(how->factor, c.factor);
        EXPECT_EQ(how->places, c.places);
    }
    for (const auto& [from, to] : {std::pair{"counts", "cm/s2"}, std::pair{"cm/s2", "counts"},
                                   std::pair{"cm/s", "cm"}, std::pair{"g", "cm/s"}})
        EXPECT_FALSE(conversion_between(from, to)) << from << " to " << to;
}

TEST(Conversion, OfTheTableIsOneOperation) {
    const conversion to_metres = *conversion_between("cm/s2", "m/s2");
    const conversion to_centimetres = *conversion_between("g", "cm/s2");
    const conversion to_g = *conversion_between("cm/s2", "g");
    EXPECT_EQ(to_metres(-0.00001), parsed("-0.0000001"));
    EXPECT_EQ(to_centimetres(0.5), 0.5 * 980.665);
    EXPECT_EQ(to_g(980.665), 1.0);
}

TEST(UnitsOfSystem, FollowTheAccelerationUnit) {
    using smconvert::units_of_system;
    EXPECT_EQ(units_of_system("m/s2", quantity::acceleration), "m/s2");
    EXPECT_EQ(units_of_system("m/s2", quantity::velocity), "m/s");
    EXPECT_EQ(units_of_system("m/s2", quantity::displacement), "m");
    EXPECT_EQ(units_of_system("cm/s2", quantity::velocity), "cm/s");
    EXPECT_EQ(units_of_system("cm/s2", quantity::displacement), "cm");
    EXPECT_EQ(units_of_system("g", quantity::acceleration), "g");
    EXPECT_EQ(units_of_system("g", quantity::velocity), "cm/s");
    EXPECT_EQ(units_of_system("g", quantity::displacement), "cm");
}

} // namespace

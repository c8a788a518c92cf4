// The word-at-a-time digit helpers of the real field's input and the fixed-point field's
// output, against the characters and values they stand for.
#include "recio/digits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

namespace {

using namespace digits;

// The eight placeholder characters give store_word its room, and the fixed length keeps zero bytes
// in the result, so lanes of value 0 can be compared too.
std::string stored(std::uint64_t word) {
    std::string s(8, '?');
    store_word(s.data(), word);
    return s;
}

TEST(Digits, LaneZeroIsTheFirstCharacterInMemory) {
    EXPECT_EQ(load_word("ABCDEFGH") & 0xFF, std::uint64_t{'A'});
    EXPECT_EQ(load_word("ABCDEFGH") >> 56, std::uint64_t{'H'});
    // The expected text needs its explicit length of 8, since a string built from the literal
    // alone would end at the first zero byte.
    EXPECT_EQ(stored(std::uint64_t{'x'} | std::uint64_t{'y'} << 56),
              std::string("x\0\0\0\0\0\0y", 8));
    // The space after \xFF ends the hex escape; without it the letters of "abcd" would be taken as
    // further hex digits.
    for (const char* text : {"01234567", "  -1.5E3", "\x01\x80\xFF abcd"})
        EXPECT_EQ(stored(load_word(text)), std::string(text, 8));
}

TEST(Digits, ZeroLanesMarksTheLowestZeroLane) {
    const struct {
        const char* text;
        int lowest; // -1: none
    } cases[] = {
        {"abcdefgh", -1}, {".bcdefgh", 0},          {"1234567.", 7},
        {"12.4.678", 2},  {"\x81\x80\x7F.....", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The exclusive-or turns each lane holding '.' into zero and leaves the others nonzero, so
        // a search for a character becomes a search for a zero lane.
        const std::uint64_t marks = zero_lanes(load_word(c.text) ^ ones * '.');
        if (c.lowest < 0) {
            EXPECT_EQ(marks, 0u);
        } else {
            ASSERT_NE(marks, 0u);
            // A lane's mark is its top bit: for "12.4.678" the lowest match is lane 2, so the
            // lowest set bit is 8 * 2 + 7 = 23. Marks above the lowest are not checked, though
            // lane 4 matches as well.
            EXPECT_EQ(std::countr_zero(marks), 8 * c.lowest + 7);
        }
    }
}

TEST(Digits, AllDigitsTakesOnlyTheTenDigits) {
    EXPECT_TRUE(all_digits(load_word("01234567")));
    EXPECT_TRUE(all_digits(load_word("99999999")));
    for (int lane = 0; lane < 8; ++lane)
        for (int c = 0; c < 256; ++c) {
            if (c >= '0' && c <= '9') continue;
            // The other seven lanes stay digits, so the changed lane alone decides the answer.
            std::string text = "55555555";
            text[static_cast<std::size_t>(lane)] = static_cast<char>(c);
            EXPECT_FALSE(all_digits(load_word(text.data()))) << "lane " << lane << " byte " << c;
        }
}

// Two neighbouring lanes of every value: a borrow or a carry out of the lower one must not hide
// either.
TEST(Digits, AllDigitsTakesOnlyTheTenDigitsInNeighbouringLanes) {
    // The pairs are lanes 0 and 1, 3 and 4, and 6 and 7: both ends of the word and the middle,
    // where its 32-bit halves meet.
    for (const int lane : {0, 3, 6})
        for (int low = 0; low < 256; ++low)
            for (int high = 0; high < 256; ++high) {
                std::string text = "55555555";
                text[static_cast<std::size_t>(lane)] = static_cast<char>(low);
                text[static_cast<std::size_t>(lane + 1)] = static_cast<char>(high);
                const bool digits = low >= '0' && low <= '9' && high >= '0' && high <= '9';
                ASSERT_EQ(all_digits(load_word(text.data())), digits)
                    << "lane " << lane << " bytes " << low << " " << high;
            }
}

TEST(Digits, EightDigitsIsTheDecimalValue) {
    const struct {
        const char* text;
        std::uint64_t value;
    } cases[] = {
        {"00000000", 0},        {"00000001", 1},        {"10000000", 10000000},
        {"12345678", 12345678}, {"99999999", 99999999}, {"00012000", 12000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eight_digits(load_word(c.text)), c.value) << c.text;
}

TEST(Digits, DigitLanesSplitsBothHalves) {
    const struct {
        std::uint32_t a, b;
        const char* lanes; // each lane's value as its digit character
    } cases[] = {
        {0, 0, "00000000"},  {1234, 5678, "12345678"}, {9999, 9999, "99999999"},
        {7, 40, "00070040"}, {1000, 1, "10000001"},    {305, 9090, "03059090"},
    };
    for (const auto& c : cases) {
        // The first number goes in the low 32 bits and so comes first in memory: 1234 and 5678
        // give "12345678".
        const std::uint64_t lanes = digit_lanes(c.a | std::uint64_t{c.b} << 32);
        EXPECT_EQ(stored(lanes + ones * '0'), c.lanes) << c.a << " " << c.b;
    }
    // Every value of a half, in both halves.
    for (std::uint32_t v = 0; v < 10000; ++v) {
        // Values below 10000 have at most four digits, so the padding length cannot wrap below
        // zero; 7 becomes "0007".
        const std::string expected =
            std::string(4 - std::to_string(v).size(), '0') + std::to_string(v);
        ASSERT_EQ(stored(digit_lanes(v | std::uint64_t{v} << 32) + ones * '0'), expected + expected)
            << v;
    }
}

TEST(Digits, EightDigitLanesAreTheNumbersDigits) {
    for (const std::uint64_t v :
         {0ull, 1ull, 537ull, 10000ull, 12345678ull, 99999999ull, 3437285ull}) {
        const std::string text = std::to_string(v);
        // Each lane holds 0 to 9, so adding '0' makes it a character without a carry into the
        // next; 537 gives "00000537".
        EXPECT_EQ(stored(eight_digit_lanes(v) + ones * '0'),
                  std::string(8 - text.size(), '0') + text)
            << v;
    }
}

} // namespace

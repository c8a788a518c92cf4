// Decimal digits eight at a time in one 64-bit word, for the real field's input and the
// fixed-point field's output. A word holds eight characters in its lanes (bytes): lane i is bits
// 8i to 8i + 7 and is the i-th character in memory, whatever the machine's byte order; the loads
// and stores below are the only code that knows that order.
//
// These are the well-known ways of working on the bytes of a word at once (SWAR, SIMD within a
// register), each credited where it is used, as fast_float credits its own.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace digits {

// The value 1 in every lane: a lane constant c spread over the word is ones * c.
inline constexpr std::uint64_t ones = 0x0101010101010101;

// Eight characters as one word, the first in lane 0.
inline std::uint64_t load_word(const char* p) {
    std::uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, p, sizeof v);
    } else {
        for (int i = 7; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(p[i]);
    }
    return v;
}

// The eight lanes of the word as characters, lane 0 first.
inline void store_word(char* p, std::uint64_t lanes) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &lanes, sizeof lanes);
    } else {
        for (int i = 0; i < 8; ++i)
            p[i] = static_cast<char>(lanes >> (8 * i));
    }
}

// The top bit of the lowest zero lane of v is set (lanes above it may be marked too): a lane
// below 0x80 that is not zero keeps its top bit clear after the subtraction, and the borrow of
// a zero lane only reaches the lanes above it. The zero-byte test of Alan Mycroft (1987), as
// Sean Anderson's "Bit Twiddling Hacks" gives it.
inline std::uint64_t zero_lanes(std::uint64_t v) {
    return (v - ones) & ~v & ones * 0x80;
}

// Every lane is a digit "0" to "9" (0x30 to 0x39). Taking "0" from each lane leaves the digit's
// value, below 10, so that adding 0x76 keeps the top bit clear; the lowest lane that is not a
// digit gets its top bit set by one of the two (a lane below "0" wraps, any other is at least
// 10 after it), since the lanes below it neither borrow nor carry. What a borrow or a carry does
// to the lanes above it does not matter then. The subtraction is the first step of
// eight_digits, which the compiler does once for both. A variant of the eight-digit check that
// simdjson and fast_float use (is_made_of_eight_digits_fast), which adds 0x46 to the characters
// themselves.
inline bool all_digits(std::uint64_t v) {
    const std::uint64_t values = v - ones * '0';
    return ((values | (values + ones * 0x76)) & ones * 0x80) == 0;
}

// The value of eight digit lanes, lane 0 the most significant digit. Each step joins
// neighbours in one multiplication: lanes into pairs (ten times the upper digit plus the
// lower), pairs into fours, fours into the eight; the products of the masked pieces land in
// the high half of the word. The method of Daniel Lemire's "Quickly parsing eight digits" (2018),
// as simdjson and fast_float use it (parse_eight_digits_unrolled).
inline std::uint64_t eight_digits(std::uint64_t v) {
    v -= ones * '0';
    v = v * 10 + (v >> 8);
    constexpr std::uint64_t pair_mask = 0x000000FF000000FF;
    v = ((v & pair_mask) * (100 + (1000000ull << 32)) +
         ((v >> 16) & pair_mask) * (1 + (10000ull << 32))) >>
        32;
    return v;
}

// The digits of two four-digit halves a | b << 32 (each below 10^4), one per lane, the first
// digit of a in lane 0 and of b in lane 4; each lane holds the digit's value, not its
// character. Each step splits every lane group into quotient q and remainder by 100, then by
// 10; the reciprocal multiplications (x * 5243 >> 19 is x / 100 below 43699, x * 103 >> 10 is
// x / 10 below 179) keep every product inside its own group. q | (x - 100 q) << 16 is written
// x << 16 + q (1 - 100 << 16), which is the same number modulo 2^64 and saves instructions. The
// division by a constant as a multiplication by its reciprocal is that of Granlund and Montgomery,
// "Division by invariant integers using multiplication" (1994), done in every lane at once.
inline std::uint64_t digit_lanes(std::uint64_t v) {
    const std::uint64_t hundreds = ((v * 5243) >> 19) & 0x0000007F0000007Fu;
    v = (v << 16) + hundreds * (1 - (std::uint64_t{100} << 16));
    const std::uint64_t tens = ((v * 103) >> 10) & 0x000F000F000F000Fu;
    return (v << 8) + tens * (1 - (std::uint64_t{10} << 8));
}

// The eight digits of m (below 10^8) as digit_lanes gives them, zeros before the first
// included.
inline std::uint64_t eight_digit_lanes(std::uint64_t m) {
    return digit_lanes(m / 10000 | (m % 10000) << 32);
}

} // namespace digits

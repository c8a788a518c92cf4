// The shortest text of a double in fixed notation. Nearly every value of a published file is a
// decimal of a few digits read into the double nearest to it, and for such a value the text is
// those digits: two different decimals of at most 15 significant digits lie further apart than
// a double's spacing, so no shorter decimal reads back to the same double. The fast step finds
// that decimal and proves it by reading it back; any other value goes to the C++ library's
// shortest conversion, which stays the definition.
#include "value_text.h"

#include "../../recio/real_field.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace smconvert {

namespace {

constexpr std::uint64_t exact_power[] = {1,      10,      100,      1000,     10000,
                                         100000, 1000000, 10000000, 100000000};
constexpr double DIGITS_LIMIT = 1e15; // 10^EXACT_DIGITS
constexpr double LOG10_2 = 0.30102999566398120;
constexpr int DOUBLE_EXPONENT_BIAS = 1023;

// The magnitude a > 0 as m * 10^-k with m below 10^15 and k at most 22, where such a decimal
// reads back to a exactly; false where none does.
bool short_decimal(double a, std::uint64_t& m, int& k) {
    const auto biased = static_cast<int>((std::bit_cast<std::uint64_t>(a) >> 52) & 0x7FF);
    if (biased == 0) return false; // a subnormal, far below any field's value
    // floor(log10(a)) is this estimate or one more, so k starts as large as it can be.
    const int power = static_cast<int>((biased - DOUBLE_EXPONENT_BIAS) * LOG10_2 +
                                       (biased >= DOUBLE_EXPONENT_BIAS ? 0 : -1));
    k = EXACT_DIGITS - 1 - power;
    if (k > MAX_EXACT_POW10) k = MAX_EXACT_POW10;
    if (k < 0) return false;
    if (a * exact_pow10[k] >= DIGITS_LIMIT && --k < 0) return false;
    const double scaled = a * exact_pow10[k];
    if (scaled >= DIGITS_LIMIT) return false;
    m = static_cast<std::uint64_t>(std::llround(scaled));
    if (exact_quotient(m, k) != a) return false;
    // The zeros after the last digit go, by halves of the most there can be (m has at most 15
    // digits).
    for (const int step : {8, 4, 2, 1})
        if (k >= step && m % exact_power[step] == 0) {
            m /= exact_power[step];
            k -= step;
        }
    return true;
}

// m * 10^-k in fixed notation. The pieces are copied in blocks of a fixed size, which is
// quicker than a copy of their own length: the room at p (VALUE_ROOM) takes the excess, and the
// next piece or the next cell overwrites it.
char* put_decimal(char* p, std::uint64_t m, int k) {
    constexpr std::size_t BLOCK = 16;                    // more than the 15 digits of m
    constexpr char zeros[] = "0.0000000000000000000000"; // "0." and MAX_EXACT_POW10 zeros
    char digits[2 * BLOCK];
    const auto count = static_cast<int>(std::to_chars(digits, digits + BLOCK, m).ptr - digits);
    if (count > k) {
        std::memcpy(p, digits, BLOCK);
        p += count - k;
        if (k == 0) return p;
        *p++ = '.';
        std::memcpy(p, digits + count - k, BLOCK);
        return p + k;
    }
    std::memcpy(p, zeros, sizeof zeros - 1);
    p += 2 + k - count;
    std::memcpy(p, digits, BLOCK);
    return p + count;
}

} // namespace

char* put_value(char* p, double v) {
    if (v == 0) {
        *p = '0';
        return p + 1;
    }
    std::uint64_t m;
    int k;
    if (short_decimal(v < 0 ? -v : v, m, k)) {
        if (v < 0) *p++ = '-';
        return put_decimal(p, m, k);
    }
    return std::to_chars(p, p + VALUE_ROOM, v, std::chars_format::fixed).ptr;
}

} // namespace smconvert

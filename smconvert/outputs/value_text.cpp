// The shortest text of a double in fixed notation. Nearly every value of a published file is a
// decimal of a few digits read into the double nearest to it, and for such a value the text is
// those digits: two different decimals of at most 15 significant digits lie further apart than
// a double's spacing, so no shorter decimal reads back to the same double. The fast step finds
// that decimal and proves it by reading it back; any other value goes to the C++ library's
// shortest conversion, which stays the definition. Where the reader kept the digits of the
// value's field, the same text is written from them (put_written), without the double.
#include "value_text.h"

#include "../../recio/digits.h"
#include "../../recio/real_field.h"

#include <algorithm>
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
constexpr std::uint64_t EIGHT_DIGITS = 100000000;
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

// "0." and MAX_EXACT_POW10 zeros, to be copied whole.
constexpr char zeros[] = "0.0000000000000000000000";
constexpr std::size_t ZEROS = sizeof zeros - 1;

// m * 10^-k in fixed notation. The pieces are copied in blocks of a fixed size, which is
// quicker than a copy of their own length: the room at p (VALUE_ROOM) takes the excess, and the
// next piece or the next cell overwrites it.
char* put_decimal(char* p, std::uint64_t m, int k) {
    constexpr std::size_t BLOCK = 16; // more than the 15 digits of m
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
    std::memcpy(p, zeros, ZEROS);
    p += 2 + k - count;
    std::memcpy(p, digits, BLOCK);
    return p + count;
}

// The digits of m (below 10^16) as characters at `text`: eight below 10^8, else sixteen, zeros
// before the first included; how many, and how many zeros stand before the first nonzero digit
// and after the last.
struct digit_run {
    int width, leading, trailing;
};

// Each lane of `lanes` holds a digit's value, lane 0 the first; the lowest lane that is not zero
// is the first nonzero digit, the highest the last.
digit_run put_digits(char* text, std::uint64_t m) {
    using namespace digits;
    if (m < EIGHT_DIGITS) {
        const std::uint64_t lanes = eight_digit_lanes(m);
        store_word(text, lanes + ones * '0');
        return {8, std::countr_zero(lanes) / 8, std::countl_zero(lanes) / 8};
    }
    const std::uint64_t high = eight_digit_lanes(m / EIGHT_DIGITS);
    const std::uint64_t low = eight_digit_lanes(m % EIGHT_DIGITS);
    store_word(text, high + ones * '0');
    store_word(text + 8, low + ones * '0');
    return {16, high ? std::countr_zero(high) / 8 : 8 + std::countr_zero(low) / 8,
            low ? std::countl_zero(low) / 8 : 8 + std::countl_zero(high) / 8};
}

} // namespace

char* put_written(char* p, written_value w) {
    if (w.digits == 0) {
        *p = '0';
        return p + 1;
    }
    *p = '-';
    p += w.negative;
    // The digits, with room for the blocks of sixteen copied from within them.
    char text[32];
    const digit_run run = put_digits(text, w.digits);
    const char* const first = text + run.leading;
    const auto decimals = static_cast<int>(w.decimals);
    const int dropped = std::min(run.trailing, std::max(decimals, 0));
    const int count = run.width - run.leading - dropped;
    const int fraction = decimals - dropped;
    // As in put_decimal, each piece goes in a block of fixed size, the excess overwritten.
    if (fraction <= 0) {
        std::memcpy(p, first, 16);
        p += count;
        std::memcpy(p, zeros + 2, ZEROS - 2);
        return p - fraction;
    }
    if (count > fraction) {
        std::memcpy(p, first, 16);
        p += count - fraction;
        *p++ = '.';
        std::memcpy(p, first + count - fraction, 16);
        return p + fraction;
    }
    std::memcpy(p, zeros, ZEROS);
    p += 2 + fraction - count;
    std::memcpy(p, first, 16);
    return p + count;
}

recent_value_texts::recent_value_texts()
    : slots_(std::make_unique<slot[]>(std::size_t{1} << SLOT_BITS)) {}

char* recent_value_texts::put(char* p, double v) {
    constexpr std::uint64_t FIBONACCI = 0x9E3779B97F4A7C15; // spreads near bits over the slots
    const auto bits = std::bit_cast<std::uint64_t>(v);
    slot& s = slots_[(bits * FIBONACCI) >> (64 - SLOT_BITS)];
    if (s.size != 0 && s.bits == bits) {
        std::memcpy(p, s.text, sizeof s.text);
        return p + s.size;
    }
    char* const end = put_value(p, v);
    const auto size = static_cast<std::size_t>(end - p);
    if (size <= sizeof s.text) {
        s.bits = bits;
        s.size = static_cast<std::uint8_t>(size);
        std::memcpy(s.text, p, size);
    }
    return end;
}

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

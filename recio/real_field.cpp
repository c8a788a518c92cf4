// The real field's steps that are not templates: the plain step, the decimal to double, and the
// field fed from a record held in memory.
#include "real_field.h"

#include "digits.h"

#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

// m (at most EXACT_DIGITS digits) times ten to the x (|x| <= MAX_EXACT_POW10): both are exact in
// double precision, so one multiplication or division gives the correctly rounded value.
double exact_decimal(std::uint64_t m, int x) {
    return x < 0 ? exact_quotient(m, -x) : exact_digits(m) * exact_pow10[x];
}

// The number in [first, end): digits with at most one point among them, at most EXACT_DIGITS
// digits. Sets m to the digits and `fraction` to the count of digits after the point (d without
// one).
inline bool plain_number(const char* first, const char* end, std::int32_t d, std::uint64_t& m,
                         std::int32_t& fraction) {
    const auto length = end - first;
    if (length == 0) return false;
    const char* point = nullptr;
    m = 0;
    for (const char* p = first; p != end; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (digit < 10)
            m = m * 10 + digit;
        else if (*p == '.' && !point)
            point = p;
        else
            return false;
    }
    if (length - (point != nullptr) > EXACT_DIGITS) return false;
    fraction = point ? static_cast<std::int32_t>(end - point - 1) : d;
    return true;
}

// The same for at most eight columns, all of them within the field, in a few word operations:
// the columns before the number read as zeros, the point is taken out (the lanes below it move
// up one lane and a "0" fills lane 0) and the digits after it counted, and the eight lanes must
// then all be digits.
inline bool plain_number_of_eight(const char* first, const char* end, std::int32_t d,
                                  std::uint64_t& m, std::int32_t& fraction) {
    using namespace digits;
    const auto length = end - first;
    std::uint64_t v = load_word(end - 8);
    const std::uint64_t number_lanes = ~std::uint64_t{0} << (8 * (8 - length));
    v = (v & number_lanes) | (ones * '0' & ~number_lanes);
    fraction = d;
    if (const std::uint64_t points = zero_lanes(v ^ ones * '.')) {
        const int at = std::countr_zero(points) / 8;
        const std::uint64_t before = (std::uint64_t{1} << (8 * at)) - 1;
        v = (v & before) << 8 | (v & ~before << 8) | '0';
        fraction = 7 - at;
    }
    if (!all_digits(v)) return false;
    m = eight_digits(v);
    return true;
}

} // namespace

// Exactly where that can be done, otherwise through the C library's conversion of the digits as
// text, which is correctly rounded too.
double decimal_value(const field_decimal& n) {
    if (n.nd <= EXACT_DIGITS && n.x >= -MAX_EXACT_POW10 && n.x <= MAX_EXACT_POW10) {
        const double v = exact_decimal(n.m, n.x);
        return n.minus ? -v : v;
    }
    char text[MAX_SIGNIFICANT_DIGITS + 16];
    char* p = text;
    if (n.minus) *p++ = '-';
    const int head = n.nd < KEPT_DIGITS ? n.nd : KEPT_DIGITS;
    std::uint64_t m = n.m;
    for (int i = head - 1; i >= 0; --i, m /= 10)
        p[i] = static_cast<char>('0' + m % 10);
    p += head;
    std::memcpy(p, n.tail, static_cast<std::size_t>(n.nd - head));
    p += n.nd - head;
    *p++ = 'e';
    *std::to_chars(p, text + sizeof text - 1, n.x).ptr = '\0';
    return std::strtod(text, nullptr);
}

namespace {

// The plain step up to the number: its digits, the count of them after the point and its sign.
inline bool plain_number_of_field(const char* p, std::int32_t w, std::int32_t d, std::uint64_t& m,
                                  std::int32_t& fraction, bool& minus) {
    using namespace digits;
    const char* const end = p + w;
    // The leading blanks, eight columns at a time where the field is that wide: the lowest
    // lane that differs from a blank is the first column that is not one.
    const std::uint64_t nonblank = w >= 8 ? load_word(p) ^ ones * ' ' : 0;
    if (nonblank) {
        p += std::countr_zero(nonblank) / 8;
    } else {
        while (p != end && *p == ' ')
            ++p;
        if (p == end) return false; // a blank field, which read_real makes zero
    }
    minus = *p == '-';
    if (minus || *p == '+') ++p;
    return w >= 8 && end - p <= 8 && end != p ? plain_number_of_eight(p, end, d, m, fraction)
                                              : plain_number(p, end, d, m, fraction);
}

unsigned digit_of(char c) {
    return static_cast<unsigned char>(c) - unsigned{'0'};
}

} // namespace

bool plain_field_value(const char* p, std::int32_t w, std::int32_t d, double& value) {
    std::uint64_t m;
    std::int32_t fraction;
    bool minus;
    if (!plain_number_of_field(p, w, d, m, fraction, minus)) return false;
    const double v = exact_quotient(m, fraction);
    // 0 - v is -v, but +0 for a zero: a zero is +0 whatever sign the field shows.
    value = minus ? 0.0 - v : v;
    return true;
}

bool plain_field_number(const char* p, std::int32_t w, std::int32_t d, short_field& n) {
    std::int32_t fraction;
    if (!plain_number_of_field(p, w, d, n.m, fraction, n.minus)) return false;
    n.x = -fraction;
    return true;
}

namespace {

bool is_exponent_letter(char c) {
    const char letter = static_cast<char>(c | 0x20); // 0x20 is the bit between the cases
    return letter == 'e' || letter == 'd';
}

bool is_sign(char c) {
    return c == '-' || c == '+';
}

// The exponent in the last columns of the w at p: a letter of either case, a sign and two digits
// ("E-03") or one ("E-3"); how many columns it takes, 0 where the field ends in neither.
std::int32_t exponent_columns(const char* p, std::int32_t w, std::int32_t& exponent) {
    if (w > 4 && is_exponent_letter(p[w - 4]) && is_sign(p[w - 3]) && digit_of(p[w - 2]) < 10 &&
        digit_of(p[w - 1]) < 10) {
        exponent = static_cast<std::int32_t>(digit_of(p[w - 2]) * 10 + digit_of(p[w - 1]));
        if (p[w - 3] == '-') exponent = -exponent;
        return 4;
    }
    if (w > 3 && is_exponent_letter(p[w - 3]) && is_sign(p[w - 2]) && digit_of(p[w - 1]) < 10) {
        exponent = static_cast<std::int32_t>(digit_of(p[w - 1]));
        if (p[w - 2] == '-') exponent = -exponent;
        return 3;
    }
    return 0;
}

} // namespace

bool exponent_field_number(const char* p, std::int32_t w, std::int32_t d, short_field& n) {
    // The columns before the exponent are a plain field's.
    std::int32_t exponent = 0;
    const std::int32_t columns = exponent_columns(p, w, exponent);
    std::int32_t fraction;
    if (columns == 0 || !plain_number_of_field(p, w - columns, d, n.m, fraction, n.minus))
        return false;
    n.x = exponent - fraction;
    return n.x >= -MAX_EXACT_POW10 && n.x <= MAX_EXACT_POW10;
}

// The formatted read takes a field by the plain step where its w columns lie in the stream's
// buffer and then by read_real from the same column; here the record is in memory, and the plain
// step fails on any field that reaches the record's end, since a line end is not a digit.
real_field real_from_text(const char* first, const char* last, std::int32_t w, std::int32_t d) {
    double value;
    if (w > 0 && 0 <= d && d <= MAX_EXACT_POW10 && last - first >= w &&
        plain_field_value(first, w, d, value))
        return {REAL_FIELD_READ, value, w};
    text_columns columns{first, last};
    return read_real(columns, w, d);
}

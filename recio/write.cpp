// Formatted record output: fixed-point fields and delimited literals assembled in the record
// buffer, handed to the stream with the line end when the statement ends.
#include "digits.h"
#include "fio.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

bool is_one_character_literal(const char* s) {
    const char delimiter = s[0];
    return s[2] == delimiter && s[1] != delimiter && s[3] != delimiter;
}

namespace {

// Literal text between its delimiters; a doubled delimiter stands for one. The characters go
// straight into the record buffer, as the fixed-point field's do. Kept out of line, so that the
// one-character literal saves no registers for it.
[[gnu::noinline]] int wrt_AP_by_characters(const char* s) {
    const char delimiter = *s++;
    for (;;) {
        const char c = *s++;
        if (c == delimiter && *s++ != delimiter) return 1;
        *x_reserve(1) = c;
    }
}

// A literal of one character, as the table's commas, goes in at once where the record buffer
// has room for it.
int wrt_AP(const char* s) {
    if (is_one_character_literal(s) && f__recpos < f__buflen) {
        f__buf[f__recpos++] = s[1];
        return 1;
    }
    return wrt_AP_by_characters(s);
}

bool rounds_to_zero(std::string_view text) {
    for (char c : text)
        if (c != '0' && c != '.') return false;
    return true;
}

// The fraction digits asked of the C library at most; a field with more gets zeros after them.
// That is exact for every single-precision item (the program writes no other), whose value is a
// multiple of 2^-149 and so ends within 149 fraction digits; a double-precision value's digits
// after the 344th are written as zeros where the C library would print digits (an F420.400 of the
// smallest double shows zeros from its 345th fraction digit on).
constexpr std::int32_t LIBRARY_FRACTION_DIGITS = 344;
// The longest text the C library then gives, with its null: the 309 integer digits of the largest
// double, the point and the fraction digits; the value has no sign by then.
constexpr int WIDEST_TEXT =
    std::numeric_limits<double>::max_exponent10 + 1 + 1 + LIBRARY_FRACTION_DIGITS + 1;

// Every field but the short ones (wider fields, more fraction digits, values of 10^4 and more,
// a "+" asked for, double-precision items, values that are not finite): the C library's "%#.*f"
// text, then the same field rules. Kept out of line, so that the short path saves no registers
// for it.
[[gnu::noinline]] int wrt_F_wide(const char* ptr, std::int32_t w, std::int32_t d,
                                 std::int32_t len) {
    double x;
    if (len == static_cast<std::int32_t>(sizeof(float))) {
        float f;
        std::memcpy(&f, ptr, sizeof f);
        x = f;
    } else {
        std::memcpy(&x, ptr, sizeof x);
    }
    std::int32_t zeros_aside = 0;
    if (d > LIBRARY_FRACTION_DIGITS) {
        zeros_aside = d - LIBRARY_FRACTION_DIGITS;
        d = LIBRARY_FRACTION_DIGITS;
    }
    bool minus = false;
    if (x < 0) {
        minus = true;
        x = -x;
    } else if (x == 0) {
        x = 0;
    }
    static char buffer[WIDEST_TEXT];
    const int converted = std::snprintf(buffer, sizeof buffer, "%#.*f", static_cast<int>(d), x);
    std::string_view text(buffer, static_cast<std::size_t>(converted));
    if (minus && rounds_to_zero(text)) minus = false;
    std::int32_t n = static_cast<std::int32_t>(text.size()) + zeros_aside + (minus || f__cplus);
    char* field = x_reserve(w);
    if (n > w) {
        if (text[0] != '0' || n - 1 != w) {
            for (std::int32_t i = 0; i < w; ++i)
                field[i] = '*';
            return 0;
        }
        text.remove_prefix(1);
        n = w;
    }
    for (std::int32_t i = w - n; i > 0; --i)
        *field++ = ' ';
    if (minus)
        *field++ = '-';
    else if (f__cplus)
        *field++ = '+';
    for (char c : text)
        *field++ = c;
    for (; zeros_aside > 0; --zeros_aside)
        *field++ = '0';
    return 0;
}

// The short fields: d <= 3 and a magnitude below 10^4 after rounding, which is the whole table.
// Their text is made all at once in the eight lanes (bytes) of one 64-bit word: lanes 0 to 3 hold
// the whole part, lane 4 the point and lanes 5 to 7 the fraction in thousandths, so that the text
// ends in lane 5 + d. Lane i is bits 8i to 8i + 7 and goes to the i-th byte in memory on any byte
// order (digits::store_word).
struct short_scale {
    double scale;       // 10^d
    double thousandths; // 10^(3-d)
};
constexpr short_scale short_scales[] = {{1, 1000}, {10, 100}, {100, 10}, {1000, 1}};

// The lanes that the digits leave zero, by the count of blank lanes and the sign (index
// lead + 8 * minus): blanks, the minus in the last blank, the point in lane 4, "0" in the
// others. A minus before lane 0 is the edge character, put just before the word.
constexpr auto text_lanes = [] {
    std::array<std::uint64_t, 16> patterns{};
    for (std::size_t minus = 0; minus < 2; ++minus)
        for (std::size_t lead = 0; lead <= 4; ++lead)
            for (std::size_t lane = 0; lane < 8; ++lane) {
                const unsigned char c = lane + 1 == lead && minus ? '-'
                                        : lane < lead             ? ' '
                                        : lane == 4               ? '.'
                                                                  : '0';
                patterns[lead + 8 * minus] |= std::uint64_t{c} << (8 * lane);
            }
    return patterns;
}();
constexpr auto edge_character = [] {
    std::array<char, 16> edges{};
    for (std::size_t i = 0; i < edges.size(); ++i)
        edges[i] = i == 8 ? '-' : ' ';
    return edges;
}();

// m is the magnitude in thousandths, rounded to d digits, below 10^7. Lane 0 of the word falls
// on column `offset` (w - 5 - d) of the field, which may lie before the field.
void wrt_F_short(char* field, std::uint32_t m, std::uint32_t negative, std::int32_t offset) {
    const std::uint32_t minus = m != 0 ? negative : 0; // a value that rounds to zero has no sign
    const std::uint32_t whole = m / 1000;
    // whole | (m - 1000 whole) << 32, written as in digits::digit_lanes.
    const std::uint64_t digit_values =
        digits::digit_lanes((std::uint64_t{m} << 32) + whole * (1 - (std::uint64_t{1000} << 32)));
    // Lane 3, the units, is always written.
    std::size_t lead =
        static_cast<std::size_t>(std::countr_zero(digit_values | std::uint64_t{1} << 24)) >> 3;
    const std::int32_t first =
        offset + static_cast<std::int32_t>(lead) - static_cast<std::int32_t>(minus);
    if (first < 0) {
        if (m >= 1000 || first != -1) {
            std::memset(field, '*', NARROW);
            return;
        }
        lead = 4; // "0." loses its "0" when that is what makes it fit
    }
    const std::size_t index = lead + 8 * std::size_t{minus};
    const std::uint64_t text = digit_values | text_lanes[index];
    // Where the field is wider than the word, the word goes after blanks and the edge character;
    // otherwise the lanes before the field are blanks and are shifted out. Characters past the
    // field lie in the buffer's spare room and are overwritten by what follows.
    if (offset > 0) {
        std::memset(field, ' ', NARROW);
        field[offset - 1] = edge_character[index];
        digits::store_word(field + offset, text);
    } else {
        digits::store_word(field, text >> (-8 * offset));
    }
}

} // namespace

bool plan_short_fixed(std::int32_t w, std::int32_t d, short_fixed& plan) {
    if (static_cast<std::uint32_t>(d) > 3 || static_cast<std::uint32_t>(w - 1) >= NARROW)
        return false;
    plan = {w - 5 - d, short_scales[d].scale, short_scales[d].thousandths};
    return true;
}

bool put_short_fixed(char* field, const char* ptr, const short_fixed& plan) {
    std::uint32_t bits;
    std::memcpy(&bits, ptr, sizeof bits);
    float f;
    std::memcpy(&f, ptr, sizeof f);
    // Exact: 24 bits of the item and 10 of 10^3 at most; so is the rounding to an integer by
    // adding and taking away 2^52, which takes exact halves to even as "%#.*f" does. A value too
    // large for that, or not finite, fails the test on m.
    const double scaled = std::fabs(static_cast<double>(f)) * plan.scale;
    const double m = ((scaled + 0x1p52) - 0x1p52) * plan.thousandths;
    if (!(m < 1e7)) return false;
    wrt_F_short(field, static_cast<std::uint32_t>(m), bits >> 31, plan.offset);
    return true;
}

// A fixed-point field of w columns and d fraction digits: right-aligned, a minus sign only on
// a value that does not round to zero, the leading "0" left out only when that makes it fit,
// and w asterisks when it cannot fit. The field goes into the record buffer in one piece.
int wrt_F(const char* ptr, std::int32_t w, std::int32_t d, std::int32_t len) {
    short_fixed plan;
    if (len == static_cast<std::int32_t>(sizeof(float)) && f__recpos + SHORT_ROOM <= f__buflen &&
        !f__cplus && plan_short_fixed(w, d, plan) &&
        put_short_fixed(f__buf + f__recpos, ptr, plan)) {
        f__recpos += w;
        return 0;
    }
    return wrt_F_wide(ptr, w, d, len);
}

namespace {

// Output edits other than the fixed-point field are not part of this layer.
int w_ed(const syl* p, char* ptr, std::int32_t len) {
    return p->op == op_fixed ? wrt_F(ptr, p->p1, p->p2.i[0], len) : ERR_FORMAT;
}

int w_ned(const syl* p) {
    return p->op == op_literal ? wrt_AP(p->p2.s) : 0;
}

// A record that the stream refuses is a failure on a file: a table cut short must never pass
// for a complete one.
int xw_end() {
    const int failed = f__putbuf('\n');
    f__recpos = 0;
    if (failed && f__curunit->name) return err__sys(f__elist->err, failed, "write");
    return 0;
}

} // namespace

std::int32_t s_wsfe(const cilist* a) {
    if (std::int32_t n = begin_formatted(a, 0)) return n;
    f__doed = w_ed;
    f__doned = w_ned;
    f__doend = xw_end;
    f__dorevert = xw_end; // a reverting walk ends the record as the statement end does
    f__cplus = 0;
    if (f__curunit->wrote != 1) {
        if (f__nowwriting(f__curunit)) return err__fl(a->err, ERR_CANT_WRITE, "write start");
        f__cf = f__curunit->stream;
    }
    return 0;
}

std::int32_t e_wsfe() {
    return end_formatted();
}

// The real field on its own: w columns with d implied fraction digits to a double, as formatted
// input reads them, from whatever serves the columns. Nothing here touches a stream or the layer's
// state, so that a field can be read from a string, tested so, and used by any program.
//
// Two steps, as the data have two kinds of field. The plain step (plain_field_value) takes the
// shape nearly every field has (blanks, a sign, digits with at most one point) in one pass over
// columns that lie in memory, and gives up on anything else. The field's rules (read_real) take
// every field, one column at a time; they gather its digits as a decimal number (field_decimal),
// which the last step (decimal_value) rounds to double. real_from_text runs both on a record held
// in memory, as the formatted read runs them on the stream's buffer.
#pragma once

#include "failures.h"

#include <cstdint>

// A number of at most this many digits is below 2^53, so a double holds it exactly.
inline constexpr int EXACT_DIGITS = 15;
// The significant digits kept as a number: as many as a 64-bit word takes, whatever they are.
inline constexpr int KEPT_DIGITS = 19;
// The largest power of ten a double holds exactly (5^22 is below 2^53).
inline constexpr int MAX_EXACT_POW10 = 22;
// Beyond this many significant digits a digit only moves the magnitude, or is dropped after the
// point.
inline constexpr int MAX_SIGNIFICANT_DIGITS = 40;

// The powers of ten that a double holds exactly.
inline constexpr double exact_pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
static_assert(sizeof exact_pow10 / sizeof exact_pow10[0] == MAX_EXACT_POW10 + 1);

// At most EXACT_DIGITS digits as a double: exact, and below 2^53, so converted as a signed
// number, in one instruction.
inline double exact_digits(std::uint64_t m) {
    return static_cast<double>(static_cast<std::int64_t>(m));
}

// m (at most EXACT_DIGITS digits) divided by ten to the `fraction` (0 to MAX_EXACT_POW10): both
// are exact, so the quotient is the double nearest to the decimal.
inline double exact_quotient(std::uint64_t m, std::int32_t fraction) {
    return exact_digits(m) / exact_pow10[fraction];
}

// The statuses of the real field: its value; the end of the stream within the field; a field
// that breaks the rules, which the layer reports as its failure "read unexpected character".
inline constexpr int REAL_FIELD_READ = 0;
inline constexpr int REAL_FIELD_AT_END = -1;
inline constexpr int REAL_FIELD_REFUSED = ERR_UNEXPECTED_CHARACTER;

// What a real field gave: its status, its value when the status is REAL_FIELD_READ, and how many
// of its w columns it took (the line end, where the field met it, is taken as a column but never
// passed: every later column reads as the line end too).
struct real_field {
    int status;
    double value;
    std::int32_t used;
};

// A field's number as its digits give it: nd digits (the first KEPT_DIGITS as the number m, with
// any zeros before the first nonzero one that counted, the others as text in `tail`) times ten to
// the x.
struct field_decimal {
    std::uint64_t m = 0;
    char tail[MAX_SIGNIFICANT_DIGITS - KEPT_DIGITS];
    int nd = 0;
    int x = 0;
    bool minus = false;

    void append(int digit_character) {
        if (nd < KEPT_DIGITS)
            m = m * 10 + static_cast<unsigned>(digit_character - '0');
        else
            tail[nd - KEPT_DIGITS] = static_cast<char>(digit_character);
        ++nd;
    }
};

// The number correctly rounded to double; nd is at least 1.
double decimal_value(const field_decimal& n);

// The columns of a record held in memory, from p up to `last`: the bytes as the column fetch gives
// them, then the line end again and again without passing it, as the fetch gives a short record's
// line end; a line end within the text is given the same way.
struct text_columns {
    const char* p;
    const char* last;

    bool ended() const { return false; }
    int get() {
        if (p >= last || *p == '\n') return '\n';
        return static_cast<unsigned char>(*p++);
    }
};

// The real field's rules, whatever the columns come from: w columns with d implied fraction
// digits. Blanks are ignored wherever they stand; a written point overrides the implied one; a
// comma ends the field early. Each fetch (columns.get(), a character or below 0 for the end of the
// stream) takes one of the w columns, and an end of stream ends the field at once; a source whose
// ended() is true has no column to give.
template <class Columns> real_field read_real(Columns& columns, std::int32_t w, std::int32_t d) {
    field_decimal n;
    n.x = -d;
    std::int32_t left = w;
    int ch = ' ';
    auto is_digit = [](int c) { return c >= '0' && c <= '9'; };
    // The next column in ch. False when the field has no column left, which ch then reads as the
    // record's line end, or when the stream ended, which leaves ch below 0.
    auto next = [&] {
        if (!left) {
            ch = '\n';
            return false;
        }
        --left;
        ch = columns.get();
        return ch >= 0;
    };
    auto fail = [&](int status) { return real_field{status, 0.0, w - left}; };

    if (w <= 0) goto end_of_field;
    if (columns.ended()) return fail(REAL_FIELD_AT_END);
    do {
        if (!next()) goto end_of_field;
    } while (ch == ' ');
    if (ch == '-' || ch == '+') {
        n.minus = ch == '-';
        if (!next()) goto end_of_field;
    }
    while (ch == ' ')
        if (!next()) goto end_of_field;
    while (ch == '0')
        if (!next()) goto end_of_field;
    // Integer digits; beyond MAX_SIGNIFICANT_DIGITS only the magnitude counts.
    for (;;) {
        if (is_digit(ch)) {
            if (n.nd < MAX_SIGNIFICANT_DIGITS)
                n.append(ch);
            else
                ++n.x;
        } else if (ch != ' ') {
            break;
        }
        if (!next()) goto end_of_field;
    }
    if (ch == '.') {
        n.x += d;
        if (!next()) goto end_of_field;
        if (n.nd == 0) {
            while (ch == '0' || ch == ' ') {
                if (ch == '0') --n.x;
                if (!next()) goto end_of_field;
            }
        }
        for (;;) {
            if (is_digit(ch)) {
                if (n.nd < MAX_SIGNIFICANT_DIGITS) {
                    n.append(ch);
                    --n.x;
                }
            } else if (ch != ' ') {
                break;
            }
            if (!next()) goto end_of_field;
        }
    }
    if (ch == '+' || ch == '-' || ch == 'E' || ch == 'e' || ch == 'D' || ch == 'd') {
        // Running out of columns anywhere before the first exponent digit breaks the rules.
        auto short_exponent = [&] { return fail(ch < 0 ? REAL_FIELD_AT_END : REAL_FIELD_REFUSED); };
        const bool sign_only = ch == '+' || ch == '-';
        bool negative = ch == '-';
        if (!next()) return short_exponent();
        if (!sign_only) {
            while (ch == ' ')
                if (!next()) return short_exponent();
            if (ch == '+' || ch == '-') {
                negative = ch == '-';
                if (!next()) return short_exponent();
            }
        }
        while (ch == ' ')
            if (!next()) return short_exponent();
        if (!is_digit(ch)) return fail(REAL_FIELD_REFUSED);
        std::int32_t e = ch - '0';
        while (next() && (is_digit(ch) || ch == ' '))
            if (is_digit(ch) && e <= 99999999) e = e * 10 + (ch - '0');
        if (ch < 0) return fail(REAL_FIELD_AT_END);
        if (e > 99999999 && n.nd) return fail(REAL_FIELD_REFUSED);
        n.x += negative ? -e : e;
    }
    if (ch != '\n' && ch != ',') return fail(REAL_FIELD_REFUSED);

end_of_field:
    if (ch < 0) return fail(REAL_FIELD_AT_END);
    // A field of zeros only gives zero, whichever way it is converted.
    return {REAL_FIELD_READ, n.nd ? decimal_value(n) : 0.0, w - left};
}

// The plain step, for the w columns at p, which lie in memory: blanks, an optional sign, then
// digits with at most one point among them up to the last column, at most EXACT_DIGITS digits.
// It decides only what read_real decides the same way, and gives false for anything else (a
// blank or an exponent after the number, a comma, a line end within the field), which read_real
// then takes from the same column. The caller sees that w > 0 and 0 <= d <= MAX_EXACT_POW10.
bool plain_field_value(const char* p, std::int32_t w, std::int32_t d, double& value);

// A field's number as a fast step reads it, before it becomes a double: m (at most EXACT_DIGITS
// digits, zeros before the first nonzero one included) times ten to the x, |x| at most
// MAX_EXACT_POW10, so that the double nearest to it is one exact operation away.
struct short_field {
    std::uint64_t m;
    std::int32_t x;
    bool minus;
};

// The double nearest the number, as read_real gives it: a zero is +0 whatever its sign.
inline double short_field_value(const short_field& n) {
    const double v = n.x < 0 ? exact_quotient(n.m, -n.x) : exact_digits(n.m) * exact_pow10[n.x];
    // 0 - v is -v, but +0 for a zero.
    return n.minus ? 0.0 - v : v;
}

// The plain step's number, for the fields of which plain_field_value gives the value.
bool plain_field_number(const char* p, std::int32_t w, std::int32_t d, short_field& n);

// The exponent step, for the w columns at p, which lie in memory: the plain step's shape in
// the columns before the last four or three, which hold an exponent letter (E, e, D or d), a
// sign and two digits or one ("  -.8075668E-03", "   3.437285e-04", " 4.8327E-2"). Like the
// plain step it decides only what
// read_real decides the same way, and gives false for anything else (a blank within the number,
// an exponent of another width, a number beyond the exact powers of ten), which read_real then
// takes from the same column. The caller sees that w > 0 and 0 <= d <= MAX_EXACT_POW10.
bool exponent_field_number(const char* p, std::int32_t w, std::int32_t d, short_field& n);

// The real field fed from text: the w columns of a record starting at `first`, the record's text
// (without its line end) ending at `last`, every column past `last` reading as the line end. The
// same status, value and columns taken as the formatted read of that record gives, its plain step
// included.
real_field real_from_text(const char* first, const char* last, std::int32_t w, std::int32_t d);

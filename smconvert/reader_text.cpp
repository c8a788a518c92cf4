/*
 * Takes header text apart from left to right and keeps its numbers as exact integers with a power
 * of ten. A `text_scan` shares one view, `rest`, among its steps, and each step shortens it from
 * the front, so the calls must follow the order of the parts in the line. `parse_decimal` works on
 * text already cut out, and `to_double` rounds its result to binary only when asked. The functions
 * on a `line_reader` work from its current position instead.
 */
#include "reader_text.h"

#include "record.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <string>
#include <system_error>

namespace smconvert {
namespace {

// 18 digits stay below 2^63, so the digits, and ten to the power of the decimals, fit the time
// column's 64-bit arithmetic.
constexpr int max_digits = 18;
constexpr int max_decimals = 18;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view without_leading_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    return text;
}

std::size_t digits_at_front(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && is_digit(text[n]))
        ++n;
    return n;
}

} // namespace

std::string_view trim(std::string_view text) {
    text = without_leading_blanks(text);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// On a mismatch `rest` stays as it was, blanks included, so another step can be tried at the same
// place.
bool text_scan::literal(std::string_view expected) {
    const std::string_view after_blanks = without_leading_blanks(rest);
    if (!after_blanks.starts_with(expected)) return false;
    rest = after_blanks.substr(expected.size());
    return true;
}

std::optional<std::uint64_t> text_scan::whole_number() {
    const std::string_view after_blanks = without_leading_blanks(rest);
    const std::size_t n = digits_at_front(after_blanks);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(after_blanks.data(), after_blanks.data() + n, value);
    // `from_chars` reports a number too large for 64 bits as an error; like a missing digit, it
    // leaves `rest` untouched.
    if (n == 0 || error != std::errc{}) return std::nullopt;
    rest = after_blanks.substr(n);
    return value;
}

bool starts_with_ci(std::string_view text, std::string_view lower_prefix) {
    if (text.size() < lower_prefix.size()) return false;
    for (std::size_t i = 0; i < lower_prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != lower_prefix[i]) return false;
    return true;
}

void text_scan::skip_blanks() {
    rest = without_leading_blanks(rest);
}

// Matches prefixes: "station" also accepts "stations" and leaves the "s" in `rest`. Unlike
// `literal`, a failure at a later word keeps the earlier words consumed, so a caller that wants to
// try something else must save `rest` first.
bool text_scan::words(std::string_view lower_words) {
    while (!lower_words.empty()) {
        const std::size_t end = lower_words.find(' ');
        const std::string_view word = lower_words.substr(0, end);
        skip_blanks();
        if (!starts_with_ci(rest, word)) return false;
        rest.remove_prefix(word.size());
        lower_words.remove_prefix(end == std::string_view::npos ? lower_words.size() : end + 1);
    }
    return true;
}

std::string_view text_scan::digits() {
    skip_blanks();
    const std::string_view d = rest.substr(0, digits_at_front(rest));
    rest.remove_prefix(d.size());
    return d;
}

std::string_view text_scan::token() {
    skip_blanks();
    std::size_t n = 0;
    while (n < rest.size() && !is_blank(rest[n]))
        ++n;
    const std::string_view t = rest.substr(0, n);
    rest.remove_prefix(n);
    return t;
}

// A comma ends the word and stays in `rest`; with a comma in front the result is empty and only
// the blanks are taken.
std::string_view text_scan::word() {
    const std::string_view after_blanks = without_leading_blanks(rest);
    std::size_t n = 0;
    while (n < after_blanks.size() && !is_blank(after_blanks[n]) && after_blanks[n] != ',')
        ++n;
    rest = after_blanks.substr(n);
    return after_blanks.substr(0, n);
}

std::optional<decimal> parse_decimal(std::string_view text, int implied_decimals) {
    text = trim(text);
    decimal number;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        number.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::size_t whole = digits_at_front(text);
    const bool has_point = whole < text.size() && text[whole] == '.';
    const std::string_view fraction =
        has_point ? text.substr(whole + 1, digits_at_front(text.substr(whole + 1))) : "";
    const std::size_t used = whole + (has_point ? 1 + fraction.size() : 0);
    // Everything after the sign must be used up, which refuses "1e5" and "1.2.3"; a lone sign or
    // point has no digit and is refused too.
    if (used != text.size() || whole + fraction.size() == 0) return std::nullopt;

    int significant = 0;
    for (const char c : text.substr(0, used)) {
        if (c == '.') continue;
        // Leading zeros do not count: ".0050" gives digits 50, decimals 4 and two significant
        // digits. The check below runs after each digit, so `digits` has at most 19 digits when it
        // refuses and cannot overflow.
        if (significant > 0 || c != '0') ++significant;
        number.digits = number.digits * 10 + static_cast<std::uint64_t>(c - '0');
        if (significant > max_digits) return std::nullopt;
    }
    number.decimals = has_point ? static_cast<int>(fraction.size()) : implied_decimals;
    if (number.decimals > max_decimals) return std::nullopt;
    return number;
}

double to_double(const decimal& number) {
    // The digits with an exponent are the same rational as the file's text, so the platform's
    // conversion rounds both to the same double.
    char text[48];
    const int length =
        std::snprintf(text, sizeof text, "%s%llue-%d", number.negative ? "-" : "",
                      static_cast<unsigned long long>(number.digits), number.decimals);
    double value = 0;
    std::from_chars(text, text + length, value);
    return value;
}

void read_announced_values(line_reader& lines, const data_layout& layout, std::size_t count,
                           std::size_t announced_at, std::vector<double>& out) {
    check_count_fits(lines, layout, count, announced_at);
    read_values(lines, layout, count, out);
}

std::string_view last_line(const line_reader& lines) {
    std::size_t end = lines.pos;
    if (end > 0 && lines.text[end - 1] == '\n') {
        --end;
        if (end > 0 && lines.text[end - 1] == '\r') --end;
    }
    // For an empty first line `end` is 0, and `end - 1` would wrap and make `rfind` search the
    // whole text. Otherwise, with "ab\r\ncd\n" and `pos` 7, `end` becomes 6, the earlier line feed
    // is at 3, and the result is "cd".
    const std::size_t previous_lf =
        end == 0 ? std::string_view::npos : lines.text.rfind('\n', end - 1);
    const std::size_t start = previous_lf == std::string_view::npos ? 0 : previous_lf + 1;
    return lines.text.substr(start, end - start);
}

// The blank lines passed over are consumed, and `last_line` then gives the line found here until
// the reader moves on.
bool next_nonblank_line(line_reader& lines, std::string_view& line) {
    while (lines.next(line))
        if (!trim(line).empty()) return true;
    return false;
}

} // namespace smconvert

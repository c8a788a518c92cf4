// The small steps of header text that the readers of published records share: a line read from
// left to right, decimal numbers kept as the digits the file writes, and the values of an
// announced count, read only where the file has room for them.
#pragma once

#include "fields.h"
#include "lines.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace smconvert {

// The text without the blanks (spaces and tabs) around it.
std::string_view trim(std::string_view text);

// Whether the text starts with `lower_prefix` (written in lower case), in any letter case.
bool starts_with_ci(std::string_view text, std::string_view lower_prefix);

// A header line taken from left to right; each step skips the blanks before its part and takes
// the part only when it is there.
struct text_scan {
    std::string_view rest;

    void skip_blanks();
    bool literal(std::string_view expected);     // as written
    bool words(std::string_view lower_words);    // each word after blanks, in any letter case
    std::optional<std::uint64_t> whole_number(); // unsigned digits
    std::string_view digits();                   // the digits of a whole number, however many
    std::string_view word();                     // up to the next blank or comma
    std::string_view token();                    // up to the next blank
};

// A decimal number as the file writes it, never rounded to binary: `digits` times ten to the
// minus `decimals` (".0050" is 50 and 4, "-6.851512" is 6851512 and 6 with its sign).
struct decimal {
    bool negative = false;
    std::uint64_t digits = 0;
    int decimals = 0;
};

// A number of at most 18 digits after its leading zeros, with at most 18 decimals: what the
// integer arithmetic of the time column holds. Blanks around it are allowed, an exponent is
// not. A text without a point has `implied_decimals`, as an F field of a layout reads it.
std::optional<decimal> parse_decimal(std::string_view text, int implied_decimals = 0);

// The double nearest the decimal, as the platform's conversion of its text gives it.
double to_double(const decimal& number);

// Appends the `count` values that line `announced_at` announces, as read_values does, but
// refuses first a count that the rest of the file cannot hold (check_count_fits).
void read_announced_values(line_reader& lines, const data_layout& layout, std::size_t count,
                           std::size_t announced_at, std::vector<double>& out);

// The line that `lines` gave last, without its line end.
std::string_view last_line(const line_reader& lines);

// Takes lines up to the first that is not blank, into `line`; false when only blank lines are
// left.
bool next_nonblank_line(line_reader& lines, std::string_view& line);

} // namespace smconvert

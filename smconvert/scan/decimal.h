// Decimal numbers kept as the digits the file writes, never rounded to binary, and the
// interval between samples from a decimal or from a rate.
#pragma once

#include "../record.h"
#include "text.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace smconvert {

// The digits and the decimals that the times' 64-bit integer arithmetic holds exactly: 18
// digits stay below 2^63, and so does ten to the power of 18 decimals.
inline constexpr int MAX_EXACT_DECIMAL_DIGITS = 18;

// A decimal number as the file writes it: `digits` times ten to the minus `decimals` (".0050"
// is 50 and 4, "-6.851512" is 6851512 and 6 with its sign).
struct decimal {
    bool negative = false;
    std::uint64_t digits = 0;
    int decimals = 0;
};

// A number of at most MAX_EXACT_DECIMAL_DIGITS digits after its leading zeros, with at most as
// many decimals. Blanks around it are allowed, an exponent is not. A text without a point has
// `implied_decimals`, as an F field of a layout reads it.
std::optional<decimal> parse_decimal(std::string_view text, int implied_decimals = 0);

// The double nearest the decimal, as the platform's conversion of its text gives it.
double to_double(const decimal& number);

// Appends the decimal's double to the series, and its digits beside the others' as long as every
// value's digits are its double's shortest text: at most 15 of them, since two decimals of so
// few digits never read to the same double.
void append_decimal(series& s, const decimal& number);

// An unsigned decimal such as ".005", "0.0050" or "20" at the front of the scan, exactly; the
// scan moves past it.
std::optional<interval> leading_interval(text_scan& scan);

// The interval of times that are k times one interval, row k's time for every k from 0: the
// interval that the second time's shortest text states; none for times that are not, or for
// fewer than two. Each time must be the double nearest k times that decimal, and k times it
// must have at most 15 significant digits: doubles tell apart any two decimals of 15 digits,
// so for times read from decimals of at most 15 digits the check is exact on the decimals.
std::optional<interval> interval_of_times(const std::vector<double>& times);

// The interval of a rate of whole samples per second, exactly: 1/rate as a finite decimal,
// which exists when the rate has no prime factor but 2 and 5; none otherwise.
std::optional<interval> interval_of_rate(std::uint64_t rate);
// The same for a rate that line `line` states, or a refusal: smconvert writes exact times only.
interval interval_of_stated_rate(std::uint64_t rate, std::size_t line);

} // namespace smconvert

// A recorder's integer counts as the table writes them: each the correctly rounded double of
// count × numerator / denominator of the file's scale factor (the product exact in integers,
// divided once), or the count itself where the run asks for counts or the file states no
// factor; and their mean, computed the same way.
#pragma once

#include "../record.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace smconvert {

// The products and sums of the counts below, exact: a count of 32 bits times a numerator of 32
// bits, summed over as many counts as memory holds, stays below 2^127.
__extension__ using wide_unsigned = unsigned __int128;
__extension__ using wide_signed = __int128;

// The largest magnitude of a count: what a 32-bit recorder writes.
inline constexpr std::int32_t MAX_COUNT = INT32_MAX;

// The count whose text starts at p, before `end`: an optional sign and digits, of at most
// MAX_COUNT's magnitude, up to the first other character, where p is left; none where there are
// no digits or more than MAX_COUNT. Inline, for the data lines of counts that it reads.
inline std::optional<std::int32_t> count_at(const char*& p, const char* end) {
    const bool negative = p != end && *p == '-';
    if (p != end && (negative || *p == '+')) ++p;
    const char* const digits = p;
    std::int64_t value = 0;
    for (; p != end && value <= MAX_COUNT; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (digit > 9) break;
        value = value * 10 + digit;
    }
    if (p == digits || value > MAX_COUNT) return std::nullopt;
    return static_cast<std::int32_t>(negative ? -value : value);
}

// A whole number with an optional sign ("-21777", "13186", "+5") of at most MAX_COUNT's
// magnitude; none for any other text.
std::optional<std::int32_t> parse_count(std::string_view text);

// The double nearest to n / d, ties to even, negated where `negative`: exact for any n below
// 2^128 and d from 1 to below 2^127, as the quotient is found to 55 bits and a remainder.
double nearest_quotient(bool negative, wide_unsigned n, wide_unsigned d);

// The count times the factor, the double nearest to it.
double scaled_count(std::int32_t count, const count_scale& scale);

// Sets the series' values, units, scale and mean from the file's counts: each count scaled by
// `scale` in its units or, where `as_counts` or the file states no scale, the count itself in
// "counts". The mean is the counts' exact mean, scaled as the values are, to the nearest double.
void set_counts(series& s, const std::vector<std::int32_t>& counts,
                const std::optional<count_scale>& scale, bool as_counts);

} // namespace smconvert

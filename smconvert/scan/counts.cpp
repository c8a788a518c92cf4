#include "counts.h"

#include "text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace smconvert {

namespace {

// The bits of the quotient kept before it is rounded: a double's 53, the bit that says whether
// the rest is more or less than half, and one that says whether anything is left at all.
constexpr int KEPT_BITS = 55;
constexpr int WIDE_BITS = 128;

int bit_width(wide_unsigned n) {
    const auto high = static_cast<std::uint64_t>(n >> 64);
    const auto width =
        high != 0 ? 64 + std::bit_width(high) : std::bit_width(static_cast<std::uint64_t>(n));
    return static_cast<int>(width);
}

wide_unsigned magnitude(wide_signed n) {
    return n < 0 ? -static_cast<wide_unsigned>(n) : static_cast<wide_unsigned>(n);
}

// The mean of `count` values whose sum is `sum`, times the factor where there is one.
double mean_of(wide_signed sum, std::size_t count, const count_scale* scale) {
    const wide_unsigned numerator = scale ? scale->numerator : 1;
    const wide_unsigned denominator = scale ? scale->denominator : 1;
    return nearest_quotient(sum < 0, magnitude(sum) * numerator, denominator * count);
}

// The most distinct counts scaled through a table: a table of as many doubles as the counts
// themselves, or of this many, whichever is more.
constexpr std::size_t TABLE_COUNTS = 1 << 16;

// Appends each count scaled. A recorder's counts span a few thousand values, each met many
// times, so where their span is small each count is scaled once, from a table by the count.
void append_scaled(std::vector<double>& out, const std::vector<std::int32_t>& counts,
                   const count_scale& scale) {
    const auto [low, high] = std::minmax_element(counts.begin(), counts.end());
    const std::size_t span =
        counts.empty() ? 0 : static_cast<std::size_t>(std::int64_t{*high} - std::int64_t{*low} + 1);
    if (span > std::max(TABLE_COUNTS, counts.size())) {
        for (const std::int32_t count : counts)
            out.push_back(scaled_count(count, scale));
        return;
    }
    std::vector<double> table(span, std::numeric_limits<double>::quiet_NaN());
    for (const std::int32_t count : counts) {
        double& value = table[static_cast<std::size_t>(std::int64_t{count} - *low)];
        if (std::isnan(value)) value = scaled_count(count, scale);
        out.push_back(value);
    }
}

} // namespace

std::optional<std::int32_t> parse_count(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const std::optional<std::int32_t> count = count_at(p, end);
    return p == end ? count : std::nullopt;
}

double nearest_quotient(bool negative, wide_unsigned n, wide_unsigned d) {
    if (n == 0) return 0.0;
    wide_unsigned q = n / d, r = n % d;
    int exponent = 0;
    bool rest = false;
    if (const int width = bit_width(q); width > KEPT_BITS) {
        exponent = width - KEPT_BITS;
        rest = (q & ((wide_unsigned{1} << exponent) - 1)) != 0;
        q >>= exponent;
    }
    // Bits of the quotient below its point, as many at a time as the remainder can be shifted.
    while (bit_width(q) < KEPT_BITS) {
        const int take = std::min(KEPT_BITS - bit_width(q), WIDE_BITS - bit_width(d));
        const wide_unsigned shifted = r << take;
        q = (q << take) | (shifted / d);
        r = shifted % d;
        exponent -= take;
    }
    // A remainder marks the lowest kept bit, below the rounding position: the conversion of the
    // 55 bits then rounds as the whole quotient does.
    rest = rest || r != 0;
    const double value =
        std::ldexp(static_cast<double>(static_cast<std::uint64_t>(q) | rest), exponent);
    return negative ? -value : value;
}

double scaled_count(std::int32_t count, const count_scale& scale) {
    return nearest_quotient(count < 0, magnitude(count) * scale.numerator, scale.denominator);
}

void set_counts(series& s, const std::vector<std::int32_t>& counts,
                const std::optional<count_scale>& scale, bool as_counts) {
    const count_scale* factor = scale && !as_counts ? &*scale : nullptr;
    s.scale = scale;
    s.units = factor ? factor->units : "counts";
    s.values.reserve(s.values.size() + counts.size());
    if (factor)
        append_scaled(s.values, counts, *factor);
    else
        s.values.insert(s.values.end(), counts.begin(), counts.end());
    wide_signed sum = 0;
    for (const std::int32_t count : counts)
        sum += count;
    s.mean = counts.empty() ? std::nullopt : std::optional(mean_of(sum, counts.size(), factor));
}

} // namespace smconvert

// The interval between samples as an exact decimal: comparing two and writing one.
#pragma once

#include "record.h"

#include <charconv>

namespace smconvert {

// The same value with no trailing zero among its decimals: ".0050" as ".005".
inline interval normalized(interval step) {
    while (step.decimals > 0 && step.units % 10 == 0) {
        step.units /= 10;
        --step.decimals;
    }
    return step;
}

inline bool same_interval(const interval& a, const interval& b) {
    const interval x = normalized(a), y = normalized(b);
    return x.units == y.units && x.decimals == y.decimals;
}

// The decimal text of the value: "0.005", "20", "2147483.648".
inline std::string interval_text(const interval& step) {
    const interval n = normalized(step);
    char buffer[24];
    const std::string_view digits(
        buffer, static_cast<std::size_t>(
                    std::to_chars(buffer, buffer + sizeof buffer, n.units).ptr - buffer));
    const auto decimals = static_cast<std::size_t>(n.decimals);
    std::string text;
    if (decimals == 0) return text.append(digits);
    // The integer part ("0" when every digit lies after the point), the point, the fraction.
    const std::size_t whole = digits.size() > decimals ? digits.size() - decimals : 0;
    text.append(whole ? digits.substr(0, whole) : "0").append(1, '.');
    if (digits.size() < decimals) text.append(decimals - digits.size(), '0');
    return text.append(digits.substr(whole));
}

} // namespace smconvert

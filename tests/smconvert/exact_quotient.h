// Whether a double is the one nearest to a quotient of integers, ties to even, decided by exact
// integer comparisons and never by a division: with x = m × 2^e (m of 53 bits), n / d lies within
// half the distance to the double on either side of x.
#pragma once

#include "../../smconvert/scan/counts.h"

#include <cmath>

namespace smconvert_test {

using smconvert::wide_unsigned;

inline int width_of(wide_unsigned n) {
    int width = 0;
    for (; n != 0; n >>= 1)
        ++width;
    return width;
}

// For x >= 0; false also where the comparison would not fit in 128 bits, so that a result far
// from n / d never passes.
inline bool is_nearest(wide_unsigned n, wide_unsigned d, double x) {
    if (n == 0 || x == 0) return n == 0 && x == 0;
    if (!(x > 0) || !std::isfinite(x)) return false;
    int e = 0;
    const auto m = static_cast<wide_unsigned>(std::ldexp(std::frexp(x, &e), 53));
    e -= 53;
    // The midpoints to the doubles below and above x, in quarters of x's step: below a power of
    // two the step is half as wide.
    const wide_unsigned lowest = wide_unsigned{1} << 52;
    const wide_unsigned below = 4 * m - (m == lowest ? 1 : 2), above = 4 * m + 2;
    if (width_of(d) + width_of(above) > 127) return false;
    // n / d against below × 2^(e-2) and above × 2^(e-2).
    wide_unsigned lhs = n, low = d * below, high = d * above;
    const int shift = 2 - e;
    if (shift >= 0) {
        if (width_of(n) + shift > 127) return false;
        lhs <<= shift;
    } else {
        if (width_of(high) - shift > 127) return false;
        low <<= -shift;
        high <<= -shift;
    }
    if (lhs < low || lhs > high) return false;
    return (lhs != low && lhs != high) || m % 2 == 0;
}

} // namespace smconvert_test

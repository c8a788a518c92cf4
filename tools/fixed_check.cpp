// Checks the fixed-point field editor against the C library for every single-precision value but
// the NaNs, in the two field shapes of the table (F7.3 and F10.3). Run on demand: it takes long.
//
//   fixed_check [first last]   bit patterns in hexadecimal; the whole range by default
//
// Prints the count of values checked, the mismatches (the first few in full) and the exact
// halfway cases met; exits with 0 only when there is no mismatch. The layer is one set of
// process-wide state, so the check runs on one thread; two processes on two halves of the range
// are the way to use two cores.
#include "recio/fio.h"

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int widths[] = {7, 10};
constexpr int shown = 10;

// The field as the C library's "%#.3f" of the magnitude and the field rules make it.
void reference(double x, int w, char* field) {
    // A finite magnitude of 1e7 or more has at least 8 integer digits: its text has at least 12
    // characters and starts with a non-zero digit, so no field of 10 or fewer holds it. This
    // saves the slow long conversions, which are two fifths of all patterns.
    if (std::isfinite(x) && std::fabs(x) >= 1e7) {
        std::memset(field, '*', static_cast<std::size_t>(w));
        return;
    }
    char text[64];
    int n = std::snprintf(text, sizeof text, "%#.3f", std::fabs(x));
    const bool minus = x < 0 && std::strspn(text, "0.") != static_cast<std::size_t>(n);
    const char* t = text;
    n += minus;
    if (n > w) {
        if (*t != '0' || n - 1 != w) {
            std::memset(field, '*', static_cast<std::size_t>(w));
            return;
        }
        ++t;
        n = w;
    }
    std::memset(field, ' ', static_cast<std::size_t>(w - n));
    char* p = field + (w - n);
    if (minus) *p++ = '-';
    std::memcpy(p, t, std::strlen(t));
}

// The editor's field, in the layer's record buffer.
const char* edited(const float& v, int w) {
    f__recpos = 0;
    wrt_F(reinterpret_cast<const char*>(&v), w, 3, sizeof v);
    return f__buf;
}

// Exactly between two 3-decimal neighbours: v × 1000 is exact in double precision.
bool halfway(float v) {
    const double scaled = static_cast<double>(v) * 1000.0;
    return scaled - std::floor(scaled) == 0.5;
}

struct Counts {
    std::uint64_t checked = 0, mismatches = 0, halfway = 0, halfway_fit = 0, halfway_up = 0;
};

// One finite value in both field shapes; the first few mismatches are shown in full.
void check(std::uint32_t pattern, Counts& counts) {
    float v;
    std::memcpy(&v, &pattern, sizeof v);
    ++counts.checked;
    const bool tie = halfway(v);
    if (tie) ++counts.halfway;
    for (int w : widths) {
        char want[2][16] = {};
        if (tie) {
            // Either rounding is acceptable; the double neighbours of the tie round one each
            // way: toward zero first, then away from it.
            const double x = v;
            reference(std::nextafter(x, 0.0), w, want[0]);
            reference(std::nextafter(x, std::copysign(INFINITY, x)), w, want[1]);
        } else {
            reference(v, w, want[0]);
        }
        const char* got = edited(v, w);
        const auto size = static_cast<std::size_t>(w);
        const bool same = f__recpos == w && (std::memcmp(got, want[0], size) == 0 ||
                                             (tie && std::memcmp(got, want[1], size) == 0));
        if (tie && same && w == 10 && std::memcmp(want[0], want[1], size) != 0) {
            ++counts.halfway_fit;
            counts.halfway_up += std::memcmp(got, want[1], size) == 0;
        }
        if (!same && ++counts.mismatches <= shown)
            std::printf("mismatch: %08" PRIX32 " (%.9g) F%d.3 gave \"%.*s\", expected \"%s\"\n",
                        pattern, static_cast<double>(v), w, static_cast<int>(f__recpos), got,
                        want[0]);
    }
}

void report(const char* what, std::uint32_t first, std::uint32_t upto, const Counts& counts,
            std::chrono::steady_clock::time_point start) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: patterns %08" PRIX32 " to %08" PRIX32 ": %" PRIu64
                " values (all but NaNs) in F7.3 and F10.3, %" PRIu64 " mismatches, %" PRIu64
                " halfway cases (of the %" PRIu64 " that fit F10.3, %" PRIu64
                " rounded away from zero), %.0f s\n",
                what, first, upto, counts.checked, counts.mismatches, counts.halfway,
                counts.halfway_fit, counts.halfway_up, seconds);
    std::fflush(stdout);
}

std::uint32_t parse_pattern(const char* text) {
    return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 16));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 1 && argc != 3) {
        std::fprintf(stderr, "usage: %s [first last]   (bit patterns in hexadecimal)\n", argv[0]);
        return 2;
    }
    const std::uint32_t first = argc == 3 ? parse_pattern(argv[1]) : 0;
    const std::uint32_t last = argc == 3 ? parse_pattern(argv[2]) : 0xFFFFFFFFu;
    f__cplus = 0;

    const auto start = std::chrono::steady_clock::now();
    Counts counts;
    for (std::uint64_t bits = first; bits <= last; ++bits) {
        const auto pattern = static_cast<std::uint32_t>(bits);
        if ((pattern & 0x7F800000u) != 0x7F800000u || (pattern & 0x007FFFFFu) == 0)
            check(pattern, counts); // every pattern but the NaNs
        // A line every 2^26 patterns, so that a long run shows how far it has come.
        if ((pattern & 0x3FFFFFFu) == 0x3FFFFFFu && bits != last)
            report("progress", first, pattern, counts, start);
    }
    report("checked", first, last, counts, start);
    return counts.mismatches == 0 ? 0 : 1;
}

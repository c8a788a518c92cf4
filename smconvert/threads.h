// How many threads a record's work is shared among: one for each ITEMS_PER_THREAD of its values
// or rows, so that a thread's start (tens of microseconds) pays, and at most as many as there
// are processors, or eight, beyond which the shares are too small to pay.
#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>

namespace smconvert {

inline constexpr std::size_t ITEMS_PER_THREAD = std::size_t{1} << 16;
inline constexpr unsigned MAX_THREADS = 8;

inline unsigned threads_for(std::size_t items) {
    // The processors are asked only where there is work for two (the system's answer is a file
    // read), and once.
    if (items < 2 * ITEMS_PER_THREAD) return 1;
    // hardware_concurrency is 0 where the system does not tell.
    static const unsigned most = std::clamp(std::thread::hardware_concurrency(), 1u, MAX_THREADS);
    return static_cast<unsigned>(std::clamp<std::size_t>(items / ITEMS_PER_THREAD, 1, most));
}

} // namespace smconvert

// How many threads a large record's work is shared among: the processors, at most eight, since
// beyond that the shares are too small for their threads' start to pay.
#pragma once

#include <algorithm>
#include <thread>

namespace smconvert {

inline constexpr unsigned MAX_THREADS = 8;

inline unsigned worker_threads() {
    return std::min(std::thread::hardware_concurrency(), MAX_THREADS);
}

} // namespace smconvert

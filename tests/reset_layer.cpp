/*
 * Closes the named units, puts the first record buffer back, clears the statement and signal state
 * by hand, and ends by dropping the layouts, which can also be dropped alone between conversions.
 */
#include "reset_layer.h"

#include "recio/fio.h"
#include "recio/script.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace {

// The record buffer as the process starts with it, so that every test sees it grow alike.
char* const first_buf = f__buf;
const std::int32_t first_buflen = f__buflen;

} // namespace

void forget_layouts() {
    f__kept = kept_layout{};
    f__script = walk_script{script_mode::off, 0, -1, 0, {}, {}};
    std::fill(std::begin(f__syl), std::end(f__syl), syl{});
    f__pc = f__cp = f__rp = 0;
    std::fill(std::begin(f__cnt), std::end(f__cnt), 0);
    std::fill(std::begin(f__ret), std::end(f__ret), 0);
}

void reset_layer() {
    for (unit_rec& u : f__units) {
        // A stream without a name stays open; its slot is only cleared.
        if (u.stream && u.name) {
            std::fclose(u.stream);
            std::free(u.name);
            std::free(u.buffer);
        }
        u = unit_rec{};
    }
    f__old_files.clear();
    f__init = 0;
    f__curunit = nullptr;
    f__cf = nullptr;
    f__elist = nullptr;
    f__fmtbuf = nullptr;
    f__fmtlen = 0;
    f__reading = f__sequential = f__formatted = f__external = 0;
    f__recpos = f__cplus = 0;
    f__rest_text = false;
    // Only a replacement buffer is freed: the first one is used again, and its length must return
    // with it.
    if (f__buf != first_buf) std::free(f__buf);
    f__buf = first_buf;
    f__buflen = first_buflen;
    fatal_called = 0;
    closed_once = false;
    f__stream_steps = 0;
    f__held_signal = 0;
    forget_layouts();
}

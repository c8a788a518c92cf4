/*
 * Hands typed console items to the list-output statement the caller has opened with s_wsle and
 * ends with e_wsle, and formats warnings.
 */
#include "convert.h"

#include "../recio/recio.h"

#include <cstdarg>
#include <cstdio>

namespace {

const std::int32_t one = 1;

void put(std::int32_t type, const void* item, std::int32_t len) {
    do_lio(&type, &one, static_cast<char*>(const_cast<void*>(item)), len);
}

} // namespace

void put_text(const char* text, std::int32_t len) {
    put(TYCHAR, text, len);
}
void put_int(std::int32_t v) {
    put(TYINT, &v, sizeof v);
}
void put_real(float v) {
    put(TYREAL, &v, sizeof v);
}

void warn(const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    // Text past 255 characters is cut.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    f__warn(line);
}

// Reads exactly 80 characters, no terminator needed: "KPTv-UP.txt" padded with blanks gives 11,
// all blanks 0.
int trimmed_length(const char* name) {
    int n = NAME_LEN;
    while (n > 0 && name[n - 1] == ' ')
        --n;
    return n;
}

#include "convert.h"

#include "../recio/recio.h"

namespace {

const std::int32_t one = 1;

void put(std::int32_t type, const void* item, std::int32_t len) {
    do_lio(&type, &one, static_cast<char*>(const_cast<void*>(item)), len);
}

} // namespace

void put_text(const char* text, std::int32_t len) { put(TYCHAR, text, len); }
void put_int(std::int32_t v) { put(TYINT, &v, sizeof v); }
void put_real(float v) { put(TYREAL, &v, sizeof v); }

// The table: one 40-character row per sample time, written straight from the arrays.
#include "convert.h"

#include "../recio/recio.h"

namespace {

// The literal comma is delimited by the byte 2.
const char row_layout[] = "(F7.3,3(\x02,\x02,F10.3))";
const cilist row{0, 11, 0, row_layout, 0};
const std::int32_t one = 1;

void put_field(float* value) {
    do_fio(&one, reinterpret_cast<char*>(value), sizeof(float));
}

olist output_file(char* name) {
    return {0, 11, name, NAME_LEN, "unknown", nullptr, nullptr, 0, nullptr};
}

} // namespace

void refuse_output(char* name, const char* reason) {
    const olist file = output_file(name);
    f__refuse_open(&file, reason);
}

void write_table(char* name, std::int32_t nt, float dt, float* x, float* y, float* z) {
    const olist file = output_file(name);
    f_open(&file);
    for (std::int32_t i = 1; i <= nt; ++i) {
        // (i - 1) converts exactly; the single-precision product is rounded once.
        float t = static_cast<float>(i - 1) * dt;
        s_wsfe(&row);
        put_field(&t);
        put_field(&x[i - 1]);
        put_field(&y[i - 1]);
        put_field(&z[i - 1]);
        e_wsfe();
    }
    const cllist close{0, 11, nullptr};
    f_clos(&close);
    if (nt <= 0)
        warn("%.*s: the table has no rows; nothing was written", trimmed_length(name), name);
}

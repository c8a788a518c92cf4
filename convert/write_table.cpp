// The table: one 40-character row per sample time, written straight from the arrays.
#include "convert.h"

#include "../recio/recio.h"

namespace {

// The row's layout, "(F7.3,3(',',F10.3))", as the program has always stored it: the apostrophes
// around the literal comma stored as the byte 2, which the layout compiler takes as a delimiter
// as it takes an apostrophe. The bytes are seen: a fatal report while the table is written shows
// the layout as stored, on its line "last format:".
const char row_layout[] = "(F7.3,3(\x02,\x02,F10.3))";
const cilist row{0, 11, 0, row_layout, 0};

// The rows are written in chunks, one call each, from the items of the chunk's rows side by side.
constexpr std::int32_t CHUNK = 256;
constexpr std::int32_t ITEMS = 4;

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
    float items[CHUNK][ITEMS];
    for (std::int32_t i = 1; i <= nt;) {
        const std::int32_t rows = nt - i < CHUNK ? nt - i + 1 : CHUNK;
        for (std::int32_t k = 0; k < rows; ++k, ++i) {
            // (i - 1) converts exactly; the single-precision product is rounded once.
            items[k][0] = static_cast<float>(i - 1) * dt;
            items[k][1] = x[i - 1];
            items[k][2] = y[i - 1];
            items[k][3] = z[i - 1];
        }
        wsfe_statements(&row, rows, ITEMS, reinterpret_cast<char*>(items), sizeof(float));
    }
    const cllist close{0, 11, nullptr};
    f_clos(&close);
    if (nt <= 0)
        warn("%.*s: the table has no rows; nothing was written", trimmed_length(name), name);
}

// The run from the banner to the stop: the transcript, the prompts and the order of the passes.
#include "convert.h"

#include "../recio/recio.h"

#include <cstring>

namespace {

const cilist console_out{0, 6, 0, nullptr, 0};
const cilist console_in{0, 5, 0, "(a80)", 0};

// Fixed-length character assignment: the text, then blanks to the full length.
void s_copy(char* dst, const char* src, std::int32_t len) {
    const auto n = static_cast<std::int32_t>(std::strlen(src));
    std::memcpy(dst, src, static_cast<std::size_t>(n < len ? n : len));
    if (n < len) std::memset(dst + n, ' ', static_cast<std::size_t>(len - n));
}

template <std::size_t N> void say(const char (&text)[N]) {
    s_wsle(&console_out);
    if (N > 1) put_text(text, N - 1);
    e_wsle();
}

} // namespace

std::int32_t convert_record(float* x, float* y, float* z) {
    static char infile1[NAME_LEN], infile2[NAME_LEN], infile3[NAME_LEN];
    static float dt;
    static std::int32_t nt;

    say("Program for Reading CDMG-TYpe Strong Motion Data");
    say("");
    say("Enter 1st File Name of 3 Components");
    say("Enter 2nd File Name of 3 Components");
    say("Enter 3rd File Name of 3 Components");
    // The prompts read nothing: the component names are fixed.
    s_copy(infile1, "KPTv-N000.txt", NAME_LEN);
    s_copy(infile2, "KPTv-N270.txt", NAME_LEN);
    s_copy(infile3, "KPTv-UP.txt", NAME_LEN);
    dt = 0.005f;
    s_wsle(&console_out);
    put_text(" assumed dt =", 13);
    put_real(dt);
    e_wsle();

    const component_counts n000 = read_component(infile1, x);
    const component_counts n270 = read_component(infile2, y);
    const component_counts up = read_component(infile3, z);
    nt = up.nt;
    warn_unconverted(infile1, x, n000.last, nt);
    warn_unconverted(infile2, y, n270.last, nt);
    warn_unconverted(infile3, z, up.last, nt);

    say("");
    say("Enter Output Acceleration File Name (CSV format)");
    static const std::int32_t one = 1;
    s_rsfe(&console_in);
    do_fio(&one, infile1, NAME_LEN);
    e_rsfe();
    // Cut to 80 characters, two longer names would write the same file.
    if (f__rest_skipped()) refuse_output(infile1, "output name longer than 80 characters");

    write_table(infile1, nt, dt, x, y, z);
    return nt;
}

void MAIN__() {
    static float x[CAPACITY], y[CAPACITY], z[CAPACITY];
    convert_record(x, y, z);
    s_stop("", 0);
}

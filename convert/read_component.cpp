// One component pass: the header records, two of them echoed, then the data records eight
// samples at a time until the file ends.
#include "convert.h"

#include "../recio/recio.h"

#include <cstdio>

namespace {

const std::int32_t one = 1;
const cilist console_out{0, 6, 0, nullptr, 0};
const cilist skip{0, 11, 0, nullptr, 0};
const cilist header{0, 11, 0, "(a80)", 0};
const cilist data{0, 11, 1, "(8E10.4)", 0};

char line[NAME_LEN];

void skip_records(int n) {
    for (int k = 0; k < n; ++k) {
        s_rsle(&skip);
        e_rsle();
    }
}

void echo_record() {
    s_rsfe(&header);
    do_fio(&one, line, NAME_LEN);
    e_rsfe();
    s_wsle(&console_out);
    put_text(line, NAME_LEN);
    e_wsle();
}

int trimmed_length(const char* name) {
    int n = NAME_LEN;
    while (n > 0 && name[n - 1] == ' ') --n;
    return n;
}

} // namespace

std::int32_t read_component(char* name, float* a) {
    const olist file{0, 11, name, NAME_LEN, "old", nullptr, nullptr, 0, nullptr};
    f_open(&file);
    skip_records(5);
    echo_record();
    skip_records(24);
    echo_record();
    skip_records(1);

    // Records beyond the capacity are still read and decoded, so that a bad field is still
    // found; their values land in `beyond` and are not kept.
    float beyond = 0;
    bool lost_sample = false;
    std::int32_t i = 0;
    std::int32_t in = 1;
    for (;; ++i) {
        in = 8 * i + 1;
        if (s_rsfe(&data)) break;
        bool ended = false;
        for (std::int32_t j = 0; j < 8 && !ended; ++j) {
            const std::int32_t position = in + j;
            float* item = position <= CAPACITY ? &a[position - 1] : &beyond;
            ended = do_fio(&one, reinterpret_cast<char*>(item), sizeof(float)) != 0;
            if (!ended && item == &beyond && beyond != 0) lost_sample = true;
        }
        if (ended || e_rsfe()) break;
    }
    if (lost_sample)
        std::fprintf(stderr, "%.*s: more than %d samples; the rest are not converted\n",
                     trimmed_length(name), name, static_cast<int>(CAPACITY));

    const std::int32_t nt = 8 * i - 8 < CAPACITY ? 8 * i - 8 : CAPACITY;
    s_wsle(&console_out);
    put_text("i,in=", 5);
    put_int(i);
    put_int(in);
    e_wsle();
    s_wsle(&console_out);
    put_text("nt=", 3);
    put_int(nt);
    e_wsle();

    const cllist close{0, 11, nullptr};
    f_clos(&close);
    return nt;
}

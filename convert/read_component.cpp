// One component pass: the header records, two of them echoed, then the data records eight
// samples at a time until the file ends.
#include "convert.h"

#include "../recio/recio.h"

#include <algorithm>
#include <cstddef>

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

// The final empty record that ends a component reads as eight zeros: they are no samples. So
// the last record read, when it is the one that stored the last position and holds only zeros,
// does not count for the highest position stored.
void drop_final_zeros(const float* a, data_counts& c) {
    if (c.last <= 0) return;
    const std::int32_t before = 8 * ((c.last - 1) / 8); // the positions before that record
    const bool last_read = c.in <= before + 9;          // no record read after it
    if (last_read && std::all_of(a + before, a + c.last, [](float v) { return v == 0; }))
        c.last = before;
}

// The records from c.i on that fit the capacity, by one call straight into their positions;
// false when the data ended among them.
bool read_fitting_records(float* a, data_counts& c) {
    constexpr std::int32_t fitting = CAPACITY / 8;
    const std::int32_t first = c.i;
    if (first >= fitting) return true;
    const statements_done r =
        rsfe_statements(&data, fitting - first, 8,
                        reinterpret_cast<char*>(&a[std::ptrdiff_t{8} * first]), sizeof(float));
    c.i += r.statements;
    c.in = 8 * c.i + 1;
    const std::int32_t stored = 8 * r.statements + r.items;
    if (stored > 0) c.last = 8 * first + stored;
    return r.status == 0;
}

} // namespace

// Records beyond the capacity are still read and decoded, one statement each, so that a bad
// field is still found; their values land in `beyond` and are not kept.
data_counts read_data_records(float* a, std::int32_t i) {
    float beyond = 0;
    data_counts c{i, 1, 0, false};
    const bool more = read_fitting_records(a, c);
    for (; more; ++c.i) {
        c.in = 8 * c.i + 1;
        if (s_rsfe(&data)) break;
        if (c.i == MAX_RECORDS) {
            // Only the end of the file may come here; a record would overflow the positions.
            if (do_fio(&one, reinterpret_cast<char*>(&beyond), sizeof(float))) break;
            f__fatal_message("read", "too many data records");
        }
        bool ended = false;
        for (std::int32_t j = 0; j < 8; ++j) {
            const std::int32_t position = c.in + j;
            float* item = position <= CAPACITY ? &a[position - 1] : &beyond;
            ended = do_fio(&one, reinterpret_cast<char*>(item), sizeof(float)) != 0;
            if (ended) break;
            if (item != &beyond)
                c.last = position;
            else if (beyond != 0)
                c.lost_sample = true;
        }
        if (ended || e_rsfe()) break;
    }
    drop_final_zeros(a, c);
    return c;
}

component_counts read_component(char* name, float* a) {
    const olist file{0, 11, name, NAME_LEN, "old", nullptr, nullptr, 0, nullptr};
    f_open(&file);
    skip_records(5);
    echo_record();
    skip_records(24);
    echo_record();
    skip_records(1);

    const data_counts c = read_data_records(a, 0);
    if (c.lost_sample)
        warn("%.*s: more than %d samples; the rest are not converted", trimmed_length(name), name,
             static_cast<int>(CAPACITY));

    const std::int32_t nt = 8 * c.i - 8 < CAPACITY ? 8 * c.i - 8 : CAPACITY;
    s_wsle(&console_out);
    put_text("i,in=", 5);
    put_int(c.i);
    put_int(c.in);
    e_wsle();
    s_wsle(&console_out);
    put_text("nt=", 3);
    put_int(nt);
    e_wsle();

    const cllist close{0, 11, nullptr};
    f_clos(&close);
    return {nt, c.last};
}

// The rows the table has, against the positions the pass stored: samples past the last row
// that are not all zeros are lost; rows past the last sample show zeros that were never read.
void warn_unconverted(const char* name, const float* a, std::int32_t last, std::int32_t nt) {
    const int n = trimmed_length(name);
    const std::int32_t rows = nt > 0 ? nt : 0;
    if (last > rows) {
        bool all_zeros = true;
        for (std::int32_t p = rows; p < last && all_zeros; ++p)
            all_zeros = a[p] == 0;
        if (all_zeros) return;
        const std::int32_t count = last - rows;
        if (count == 1)
            warn("%.*s: 1 sample after row %d is not converted", n, name, static_cast<int>(rows));
        else
            warn("%.*s: %d samples after row %d are not converted", n, name,
                 static_cast<int>(count), static_cast<int>(rows));
    } else if (last < nt) {
        if (last + 1 == nt)
            warn("%.*s: no sample for row %d; it shows 0.000", n, name, static_cast<int>(nt));
        else
            warn("%.*s: no samples for rows %d to %d; they show 0.000", n, name,
                 static_cast<int>(last + 1), static_cast<int>(nt));
    }
}

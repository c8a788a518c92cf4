#include "csv.h"

#include "../../recio/digits.h"
#include "../interval.h"
#include "../join.h"
#include "outputs.h"
#include "value_text.h"

#include "../threads.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <charconv>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>

namespace smconvert {

namespace {

// The widest time: the 20 digits of a 64-bit integer, a point and the padding of a fraction.
constexpr std::size_t TIME_ROOM = 48;
constexpr std::uint64_t EIGHT_DIGITS = 100000000;

constexpr std::string_view TIMES_TOO_LARGE =
    " s are too large to write exactly; the interval is wrong: fetch the file again from its "
    "archive";

// Row k's time, k times the interval, exactly: the integer k * units with the interval's
// decimals put back.
struct time_text {
    std::uint64_t units;
    int decimals;
    std::uint64_t scale = 1;

    explicit time_text(interval step) {
        const interval n = normalized(step);
        units = n.units;
        decimals = n.decimals;
        for (int i = 0; i < decimals; ++i)
            scale *= 10;
    }
    char* put(char* p, std::uint64_t k) const {
        const std::uint64_t t = k * units;
        if (t < EIGHT_DIGITS && decimals < 8) return put_eight(p, t);
        p = std::to_chars(p, p + TIME_ROOM, t / scale).ptr;
        if (decimals == 0) return p;
        *p++ = '.';
        std::uint64_t fraction = t % scale;
        for (int i = decimals - 1; i >= 0; --i, fraction /= 10)
            p[i] = static_cast<char>('0' + fraction % 10);
        return p + decimals;
    }

    // The same for a time of at most eight digits and fewer decimals, from the digits' lanes:
    // the integer digits from the first nonzero one or the last, the point and the decimals,
    // each piece copied as a block of eight, the excess overwritten.
    char* put_eight(char* p, std::uint64_t t) const {
        using namespace digits;
        const std::uint64_t lanes = eight_digit_lanes(t);
        char text[16];
        store_word(text, lanes + ones * '0');
        const int whole = 8 - decimals;
        const int first = lanes ? std::min(std::countr_zero(lanes) / 8, whole - 1) : whole - 1;
        std::memcpy(p, text + first, 8);
        p += whole - first;
        if (decimals == 0) return p;
        *p++ = '.';
        std::memcpy(p, text + whole, 8);
        return p + decimals;
    }
};

// A column's values as the table writes them: from the digits their fields wrote, where the
// reader kept them and the units stay; else from the doubles, each text found once in the texts
// that the table's columns share (a record's channels hold much the same values).
struct cells {
    const std::vector<double>& values;
    const written_value* written;
    conversion convert;
    recent_value_texts* texts;

    cells(const column& c, std::unique_ptr<recent_value_texts>& shared)
        : values(c.data->values),
          written(c.convert.op == conversion::none && c.data->written.size() == values.size()
                      ? c.data->written.data()
                      : nullptr),
          convert(c.convert), texts(written ? nullptr : texts_of(shared)) {}

    static recent_value_texts* texts_of(std::unique_ptr<recent_value_texts>& shared) {
        if (!shared) shared = std::make_unique<recent_value_texts>();
        return shared.get();
    }

    char* put(char* p, std::size_t k) const {
        return written ? put_written(p, written[k]) : texts->put(p, convert(values[k]));
    }
};

// "chan1_time_s" for the column "chan1_360deg_accel_g".
std::string time_column_name(const column& c) {
    return join({std::string_view(c.name).substr(0, c.name.find('_')), "_time_s"});
}

std::string header_text(const plan& t) {
    std::string header = t.own_times ? "" : "time_s";
    for (const column& c : t.columns) {
        if (t.own_times)
            header.append(header.empty() ? "" : ",").append(time_column_name(c)).append(1, ',');
        else
            header.append(1, ',');
        header.append(c.name);
    }
    header.append(1, '\n');
    return header;
}

// Each column's time: the file's where it gives them, else k times the column's interval.
struct time_cells {
    const std::vector<double>& times;
    time_text step;

    explicit time_cells(const series& s)
        : times(s.times), step(s.times.empty() ? s.step : interval{0, 0}) {}

    char* put(char* p, std::size_t k) const {
        return times.empty() ? step.put(p, k) : put_value(p, times[k]);
    }
};

// The table's bytes gathered into blocks, each handed on once it holds TABLE_BLOCK bytes: one
// buffer for the whole table, its pages touched once.
struct table_blocks {
    const block_sink& put;
    std::size_t row_room;
    byte_buffer bytes;

    table_blocks(const block_sink& sink, std::size_t room)
        : put(sink), row_room(room), bytes(TABLE_BLOCK + room) {}
    // Room for the next row.
    char* row() {
        if (bytes.view().size() >= TABLE_BLOCK) flush();
        return bytes.room(row_room);
    }
    void flush() {
        if (!bytes.view().empty()) put(bytes.view());
        bytes.clear();
    }
};

// Each column after its own time column.
void with_own_times(const plan& t, const std::vector<cells>& columns, table_blocks& out) {
    std::vector<time_cells> times;
    for (const column& c : t.columns)
        times.emplace_back(*c.data);
    for (std::size_t k = 0; k < t.rows; ++k) {
        char* p = out.row();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) *p++ = ',';
            const bool here = k < columns[i].values.size();
            if (here) p = times[i].put(p, k);
            *p++ = ',';
            if (here) p = columns[i].put(p, k);
        }
        *p++ = '\n';
        out.bytes.commit(p);
    }
}

// The most a row can take: each column's time and value at their widest, their commas and the
// line end.
std::size_t row_room_of(const plan& t) {
    return t.columns.size() * (TIME_ROOM + VALUE_ROOM + 2) + 1;
}

// Rows [from, to) of a table of one time column, made in `bytes`; `next_row` comes before each.
template <typename before_row>
void rows_of(const plan& t, const std::vector<cells>& columns, std::size_t from, std::size_t to,
             byte_buffer& bytes, const before_row& next_row) {
    const time_text time(t.step);
    const std::size_t row_room = row_room_of(t);
    for (std::size_t k = from; k < to; ++k) {
        next_row();
        char* p = time.put(bytes.room(row_room), k);
        for (const cells& c : columns) {
            *p++ = ',';
            if (k < c.values.size()) p = c.put(p, k);
        }
        *p++ = '\n';
        bytes.commit(p);
    }
}

// A large table of values that keep their digits is made by several threads at once, in rounds
// of a share a thread: each share is a run of rows made in a buffer of its own, and the buffers
// are handed on in their order, so that the bytes are those of one thread. The threads make a
// round in one set of buffers while this one hands on the round before from the other, and then
// joins in. A table is made in about ROUNDS rounds, few enough that the threads seldom wait for
// each other, and a buffer holds at most about SHARE_BYTES, so that the memory stays small. Values
// without their digits share a cache of texts, and are made on one thread.
constexpr std::size_t SHARE_BYTES = std::size_t{1} << 20;
constexpr std::size_t ROUNDS = 4; // as many as a table needs to be handed on as it is made
constexpr std::size_t MIN_SHARE_ROWS = 1024;
constexpr std::size_t ROW_BYTES_PER_COLUMN = 24; // about a value's text and its comma

struct parallel_rows {
    const plan& t;
    const std::vector<cells>& columns;
    unsigned shares; // a round's
    std::size_t share_rows;
    std::vector<byte_buffer> buffers;         // two sets of `shares`
    std::vector<std::exception_ptr> failures; // of each buffer's making
    std::atomic<unsigned> next_share = 0;     // of the round being made
    std::size_t round = 0;                    // the round being made
    bool finished = false;

    parallel_rows(const plan& p, const std::vector<cells>& c, unsigned n)
        : t(p), columns(c), shares(n),
          share_rows(std::clamp<std::size_t>(
              p.rows / (ROUNDS * n), MIN_SHARE_ROWS,
              std::max<std::size_t>(MIN_SHARE_ROWS,
                                    SHARE_BYTES / ((c.size() + 1) * ROW_BYTES_PER_COLUMN)))),
          buffers(2 * std::size_t{n}), failures(2 * std::size_t{n}) {}

    std::size_t rounds() const {
        const std::size_t round_rows = share_rows * shares;
        return (t.rows + round_rows - 1) / round_rows;
    }
    // The shares of the round not yet taken by another thread.
    void make_shares() {
        const std::size_t set = round % 2 * shares;
        for (unsigned s; (s = next_share.fetch_add(1)) < shares;) {
            const std::size_t from = std::min(t.rows, (round * shares + s) * share_rows);
            // Made in a buffer of this thread's own, whose count of bytes no other thread's
            // shares a cache line with.
            byte_buffer made = std::move(buffers[set + s]);
            made.clear();
            try {
                rows_of(t, columns, from, std::min(t.rows, from + share_rows), made, [] {});
            } catch (...) {
                failures[set + s] = std::current_exception();
            }
            buffers[set + s] = std::move(made);
        }
    }
    // The buffers of round r, in their order.
    void hand_on(std::size_t r, table_blocks& out) const {
        const std::size_t set = r % 2 * shares;
        for (std::size_t b = set; b < set + shares; ++b) {
            if (failures[b]) std::rethrow_exception(failures[b]);
            out.flush();
            if (!buffers[b].view().empty()) out.put(buffers[b].view());
        }
    }
};

void make_rows_in_parallel(parallel_rows& rows, table_blocks& out, unsigned threads) {
    std::barrier sync(static_cast<std::ptrdiff_t>(threads) + 1);
    const auto work = [&rows, &sync] {
        for (;;) {
            sync.arrive_and_wait(); // a round is set, or the end
            if (rows.finished) return;
            rows.make_shares();
            sync.arrive_and_wait(); // the round is made
        }
    };
    std::exception_ptr failure;
    std::vector<std::jthread> workers;
    try {
        while (workers.size() < threads)
            workers.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads to be had: this one makes what the others would have.
    }
    for (std::size_t missing = workers.size(); missing < threads; ++missing)
        sync.arrive_and_drop();
    const std::size_t rounds = rows.rounds();
    for (std::size_t r = 0; r <= rounds && !failure; ++r) {
        rows.round = r;
        rows.next_share = 0;
        if (r < rounds) sync.arrive_and_wait();
        try {
            if (r > 0) rows.hand_on(r - 1, out);
        } catch (...) {
            failure = std::current_exception();
        }
        if (r < rounds) {
            rows.make_shares();
            sync.arrive_and_wait();
        }
    }
    rows.finished = true;
    sync.arrive_and_wait();
    for (std::jthread& w : workers)
        w.join();
    if (failure) std::rethrow_exception(failure);
}

bool in_parallel(const plan& t, const std::vector<cells>& columns, table_blocks& out) {
    const unsigned threads = threads_for(t.rows * t.columns.size());
    if (threads < 2 ||
        std::any_of(columns.begin(), columns.end(), [](const cells& c) { return !c.written; }))
        return false;
    parallel_rows rows(t, columns, threads);
    make_rows_in_parallel(rows, out, threads - 1);
    return true;
}

} // namespace

// The time of every row must be exact: the last row's time, in units of the interval's last
// decimal, must fit in 64 bits.
void check_times(const plan& t) {
    if (t.own_times) return;
    const interval step = normalized(t.step);
    if (t.rows > 1 && step.units > std::numeric_limits<std::uint64_t>::max() / (t.rows - 1)) {
        const column& c = t.columns.front();
        refuse_file(c.ch->source, c.data->first_line,
                    {"the times of ", std::to_string(t.rows), " points at an interval of ",
                     interval_text(t.step), TIMES_TOO_LARGE});
    }
}

void write_table(const plan& t, bool header, const block_sink& put) {
    check_times(t);
    std::unique_ptr<recent_value_texts> texts;
    std::vector<cells> columns;
    for (const column& c : t.columns)
        columns.emplace_back(c, texts);
    // A block, and room past it for the widest row, into which the writing of a row may reach.
    table_blocks out(put, row_room_of(t));
    if (header) {
        const std::string head = header_text(t);
        out.bytes.commit(std::copy(head.begin(), head.end(), out.bytes.room(head.size())));
    }
    if (t.own_times)
        with_own_times(t, columns, out);
    else if (!in_parallel(t, columns, out))
        rows_of(t, columns, 0, t.rows, out.bytes, [&out] { out.row(); });
    out.flush();
}

byte_buffer csv_text(const plan& t, bool header) {
    byte_buffer text;
    write_table(t, header, [&](std::string_view block) {
        text.commit(std::copy(block.begin(), block.end(), text.room(block.size())));
    });
    return text;
}

namespace {

// Made as it is written, block by block; its times checked first, with the other writers'
// refusals.
std::vector<output_file> write_csv(const output_request& q) {
    check_times(q.p);
    std::vector<output_file> files;
    files.push_back(
        {q.table, {}, [&q](const block_sink& put) { write_table(q.p, q.header, put); }});
    return files;
}

} // namespace

const output_format csv_output{"csv", write_csv, "TABLE"};

} // namespace smconvert

#include "csv.h"

#include "../interval.h"
#include "../join.h"
#include "outputs.h"
#include "value_text.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>

namespace smconvert {

namespace {

// The widest time: the 20 digits of a 64-bit integer, a point and the padding of a fraction.
constexpr std::size_t TIME_ROOM = 48;
constexpr std::size_t CELL_GUESS = 10;

constexpr std::string_view TIMES_TOO_LARGE =
    " s are too large to write exactly; the interval is wrong: fetch the file again from its "
    "archive";

// The time of every row must be exact: the last row's time, in units of the interval's last
// decimal, must fit in 64 bits.
void check_times(const plan& t) {
    if (t.own_times) return;
    const interval step = normalized(t.step);
    if (t.rows > 1 && step.units > std::numeric_limits<std::uint64_t>::max() / (t.rows - 1)) {
        const column& c = t.columns.front();
        throw file_refusal{c.ch->source,
                           {c.data->first_line, join({"the times of ", std::to_string(t.rows),
                                                      " points at an interval of ",
                                                      interval_text(t.step), TIMES_TOO_LARGE})}};
    }
}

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
        p = std::to_chars(p, p + TIME_ROOM, t / scale).ptr;
        if (decimals == 0) return p;
        *p++ = '.';
        std::uint64_t fraction = t % scale;
        for (int i = decimals - 1; i >= 0; --i, fraction /= 10)
            p[i] = static_cast<char>('0' + fraction % 10);
        return p + decimals;
    }
};

// "chan1_time_s" for the column "chan1_360deg_accel_g".
std::string time_column_name(const column& c) {
    return join({std::string_view(c.name).substr(0, c.name.find('_')), "_time_s"});
}

void put_header(byte_buffer& out, const plan& t) {
    std::string header = t.own_times ? "" : "time_s";
    for (const column& c : t.columns) {
        if (t.own_times)
            header.append(header.empty() ? "" : ",").append(time_column_name(c)).append(1, ',');
        else
            header.append(1, ',');
        header.append(c.name);
    }
    header.append(1, '\n');
    char* p = out.room(header.size());
    out.commit(std::copy(header.begin(), header.end(), p));
}

// Each column after its own time column: the file's times where it gives them, else k times
// the column's interval.
byte_buffer& with_own_times(const plan& t, byte_buffer& out) {
    const std::size_t row_room = t.columns.size() * (TIME_ROOM + VALUE_ROOM + 2) + 1;
    std::vector<time_text> steps;
    for (const column& c : t.columns)
        steps.emplace_back(c.data->times.empty() ? c.data->step : interval{0, 0});
    for (std::size_t k = 0; k < t.rows; ++k) {
        char* p = out.room(row_room);
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            const column& c = t.columns[i];
            if (i > 0) *p++ = ',';
            const std::vector<double>& values = c.data->values;
            if (k < values.size())
                p = c.data->times.empty() ? steps[i].put(p, k) : put_value(p, c.data->times[k]);
            *p++ = ',';
            if (k < values.size()) p = put_value(p, c.convert(values[k]));
        }
        *p++ = '\n';
        out.commit(p);
    }
    return out;
}

} // namespace

byte_buffer csv_text(const plan& t, bool header) {
    check_times(t);
    // Room for the widest row before each row; most rows are far narrower, and the first guess
    // is about ten characters a cell.
    const std::size_t row_room = TIME_ROOM + t.columns.size() * (VALUE_ROOM + 1) + 1;
    byte_buffer out((t.rows + 1) * (t.columns.size() + 1) * CELL_GUESS + row_room);
    if (header) put_header(out, t);
    if (t.own_times) return std::move(with_own_times(t, out));
    const time_text time(t.step);
    for (std::size_t k = 0; k < t.rows; ++k) {
        char* p = time.put(out.room(row_room), k);
        for (const column& c : t.columns) {
            *p++ = ',';
            const std::vector<double>& values = c.data->values;
            if (k < values.size()) p = put_value(p, c.convert(values[k]));
        }
        *p++ = '\n';
        out.commit(p);
    }
    return out;
}

namespace {

std::vector<output_file> write_csv(const output_request& q) {
    std::vector<output_file> files;
    files.push_back({q.table, csv_text(q.p, q.header)});
    return files;
}

} // namespace

const output_format csv_output{"csv", write_csv, "TABLE"};

} // namespace smconvert

// The data fields of a published record, each decoded by the record I/O layer's real field, so
// that a field reads here as it reads in every other program of the project (run-together fields
// such as "-99.17011-115.84550" included).
#include "fields.h"

#include "decimal.h"
#include "refuse.h"
#include "text.h"

#include "../files.h"
#include "../threads.h"

#include "../../recio/real_field.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

namespace smconvert {

namespace {

// The parts of a layout text are small numbers: repeat counts and widths of two digits at most,
// and at most the 22 fraction digits that the layer's real field divides by exactly.
constexpr int MAX_PART = 99;
constexpr int MAX_DECIMALS = MAX_EXACT_POW10;

struct layout_text {
    std::string_view rest;

    void skip_blanks() {
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
    }
    bool take(char wanted) {
        skip_blanks();
        if (rest.empty() || std::tolower(static_cast<unsigned char>(rest.front())) != wanted)
            return false;
        rest.remove_prefix(1);
        return true;
    }
    std::optional<int> number() {
        skip_blanks();
        int value = 0;
        std::size_t digits = 0;
        while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits]))) {
            value = value * 10 + (rest[digits] - '0');
            if (value > MAX_PART) return std::nullopt;
            ++digits;
        }
        if (digits == 0) return std::nullopt;
        rest.remove_prefix(digits);
        return value;
    }
};

std::string columns_text(std::size_t first, std::size_t width) {
    return join({"columns ", std::to_string(first + 1), "-", std::to_string(first + width)});
}

bool is_blank(std::string_view field) {
    return field.find_first_not_of(' ') == std::string_view::npos;
}

// The general path of the layer's real field, for every field its fast step leaves; a blank
// field, which the layer reads as zero, is no value here.
double general_field(std::string_view field, const data_layout& layout, std::size_t line,
                     std::size_t first) {
    if (is_blank(field))
        throw refusal{line, join({"a blank field (", columns_text(first, field.size()),
                                  ") among the announced values; ", DAMAGED})};
    const real_field r =
        real_from_text(field.data(), field.data() + field.size(), layout.width, layout.decimals);
    if (r.status != REAL_FIELD_READ)
        throw refusal{line, join({"the field \"", field, "\" (", columns_text(first, field.size()),
                                  ") is not a number; ", DAMAGED})};
    return r.value;
}

// The field's text with its decimal point moved `shift` places, its blanks dropped (the real
// field passes over them wherever they stand) and the point written where the layout implies
// it: "-0.007" moved by -1 is "-0.0007", ".854257E-03" is ".0854257E-03". The real field then
// reads the moved decimal itself, so the value is its correctly rounded double, never a product
// rounded twice. A field without digits before its exponent is left as it is, for the real
// field to judge.
std::string moved_point(std::string_view field, int decimals, int shift) {
    std::string text;
    for (const char c : field)
        if (c != ' ') text.push_back(c);
    const std::size_t sign = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    std::size_t end = sign;
    std::string digits;
    bool point = false;
    long at = 0;
    for (; end < text.size(); ++end) {
        if (text[end] == '.' && !point) {
            point = true;
            at = static_cast<long>(digits.size());
        } else if (is_digit(text[end])) {
            digits.push_back(text[end]);
        } else {
            break;
        }
    }
    if (digits.empty()) return text;
    if (!point) at = static_cast<long>(digits.size()) - decimals;
    at += shift;
    if (at < 0) {
        digits.insert(0, static_cast<std::size_t>(-at), '0');
        at = 0;
    }
    const auto point_at = static_cast<std::size_t>(at);
    if (point_at > digits.size()) digits.append(point_at - digits.size(), '0');
    digits.insert(point_at, 1, '.');
    const std::string_view written(text);
    return join({written.substr(0, sign), digits, written.substr(end)});
}

double shifted_field(std::string_view field, const data_layout& layout, std::size_t line,
                     std::size_t first) {
    if (is_blank(field)) return general_field(field, layout, line, first);
    const std::string moved = moved_point(field, layout.decimals, layout.shift);
    const auto width = static_cast<std::int32_t>(moved.size());
    const real_field r = real_from_text(moved.data(), moved.data() + moved.size(), width, 0);
    if (r.status != REAL_FIELD_READ) return general_field(field, layout, line, first);
    return r.value;
}

// The field's number by the fast steps of the layer's real field, the step of the layout's kind
// first; false where neither takes it.
bool short_field_of(const char* field, const data_layout& layout, short_field& n) {
    const int w = layout.width, d = layout.decimals;
    return layout.exponent
               ? exponent_field_number(field, w, d, n) || plain_field_number(field, w, d, n)
               : plain_field_number(field, w, d, n) || exponent_field_number(field, w, d, n);
}

// The field's number with its decimal point moved `shift` places, by the fast steps: the same
// decimal as moved_point's text, whose double is then found the same way; false where the fast
// steps do not take the field or the moved power of ten is beyond the exact ones.
bool moved_short_field(const char* field, const data_layout& layout, short_field& n) {
    if (!short_field_of(field, layout, n)) return false;
    n.x += layout.shift;
    return n.x >= -MAX_EXACT_POW10 && n.x <= MAX_EXACT_POW10;
}

// Whether the number's digits are the shortest text of its double: at most EXACT_DIGITS of them
// lie before the point. Two decimals of so few digits never read to the same double; beyond,
// the double is an integer at least 2^53, whose text is its exact value.
bool digits_are_its_text(const short_field& n) {
    constexpr double DIGITS_LIMIT = 1e15; // 10^EXACT_DIGITS
    return n.x <= 0 || exact_digits(n.m) * exact_pow10[n.x] < DIGITS_LIMIT;
}

// A value that only the general path reads, or whose digits are not its text: the values are then
// kept without their fields' digits, all of them, and `written` is null from here on.
void forget_written(std::vector<written_value>*& written) {
    std::vector<written_value>().swap(*written);
    written = nullptr;
}

// The fields of one line; field i of the line is the series' field `index` + i, and of pairs
// only the odd ones (the values) have their decimal points moved. Where `written` is given, each
// value's digits go there too, as long as every value has them.
void read_line_values(std::string_view line, std::size_t number, const data_layout& layout,
                      std::size_t fields, std::size_t index, bool pairs, std::vector<double>& out,
                      std::vector<written_value>*& written) {
    const auto width = static_cast<std::size_t>(layout.width);
    const auto skip = static_cast<std::size_t>(layout.skip);
    for (std::size_t i = 0; i < fields; ++i) {
        const std::size_t first = skip + i * width;
        const char* field = line.data() + first;
        const bool moved = layout.shift != 0 && (!pairs || (index + i) % 2 == 1);
        short_field n;
        if (moved && !moved_short_field(field, layout, n)) {
            out.push_back(shifted_field({field, width}, layout, number, first));
            if (written) forget_written(written);
        } else if (moved || short_field_of(field, layout, n)) {
            const double value = short_field_value(n);
            if (written && !digits_are_its_text(n)) forget_written(written);
            if (written) written->push_back({n.m, n.minus, -n.x});
            out.push_back(value);
        } else {
            out.push_back(general_field({field, width}, layout, number, first));
            if (written) forget_written(written);
        }
    }
}

// The columns of the last line's fields that the count leaves unused must be blank: a value
// there means that the announced count is not the file's. Columns past the layout's fields are
// no concern of it.
void check_no_more_values(std::string_view line, std::size_t number, const data_layout& layout,
                          std::size_t fields, std::size_t count) {
    const auto width = static_cast<std::size_t>(layout.width);
    const std::size_t first = static_cast<std::size_t>(layout.skip) + fields * width;
    const std::string_view unused =
        line.substr(first, static_cast<std::size_t>(layout.per_line) * width - fields * width);
    const std::size_t value = unused.find_first_not_of(' ');
    if (value == std::string_view::npos) return;
    throw refusal{number, join({"a value in column ", std::to_string(first + value + 1),
                                ", after the last of the ", std::to_string(count),
                                " announced points; ", DAMAGED})};
}

void check_line_length(std::string_view line, std::size_t number, const data_layout& layout,
                       std::size_t fields) {
    const auto width = static_cast<std::size_t>(layout.width);
    if (line.size() < static_cast<std::size_t>(layout.skip) + fields * width)
        throw refusal{number, join({"the line holds ", std::to_string(line.size()),
                                    " columns, too few for its ", std::to_string(fields),
                                    " fields of ", std::to_string(width), "; ", CUT_OR_DAMAGED})};
}

// The next line of the values, of which `left` of `count` are still to come.
std::string_view next_data_line(line_reader& lines, std::size_t count, std::size_t left) {
    std::string_view line;
    bool ended = false;
    if (!lines.next(line, &ended))
        throw refusal{lines.number,
                      join({"the file ends after ", std::to_string(count - left), " of the ",
                            std::to_string(count), " announced values; ", CUT})};
    if (!ended)
        throw refusal{lines.number,
                      join({"the file ends inside its data, without a line end; ", CUT})};
    return line;
}

// The most values that the rest of the file can hold, each taking its full width.
std::size_t room_for_values(const line_reader& lines, const data_layout& layout) {
    return (lines.text.size() - lines.pos) / static_cast<std::size_t>(layout.width);
}

// Appends `count` fields from the lines after the one `lines` last gave, per_line a line, the
// last line holding the rest, of which the first `done` are already read; `pairs` tells that they
// alternate times and values; `written`, where given, takes each value's digits.
void read_fields(line_reader& lines, const data_layout& layout, std::size_t count, bool pairs,
                 std::vector<double>& out, std::vector<written_value>* written,
                 std::size_t done = 0) {
    const auto per_line = static_cast<std::size_t>(layout.per_line);
    // Room for the count, but never for more fields than the rest of the file can hold: a
    // damaged count must not ask for memory the file cannot fill.
    const std::size_t room = room_for_values(lines, layout);
    out.reserve(out.size() + (count - done < room ? count - done : room));
    // The digits go beside values that have theirs, and none beside values that have none.
    if (written && written->size() != out.size()) forget_written(written);
    if (written) written->reserve(out.capacity());
    for (std::size_t left = count - done; left > 0;) {
        const std::string_view line = next_data_line(lines, count, left);
        const std::size_t fields = left < per_line ? left : per_line;
        check_line_length(line, lines.number, layout, fields);
        read_line_values(line, lines.number, layout, fields, count - left, pairs, out, written);
        if (fields < per_line) check_no_more_values(line, lines.number, layout, fields, count);
        left -= fields;
    }
}

// Full data lines all of one length, as a program writes them, are read without looking for
// each line's end: line i starts i lines' bytes after the first, which each line's own end
// confirms. Those of a large file are read by several threads at once, each a share of whole
// lines into its own place of the values. Only a clean read of every share is kept; a line of
// another length, a field that only the general path reads, anything a share would refuse, and
// the values are read again from the start by the line, so that what a run gives, refusals
// included, is the same either way.

struct regular_lines {
    const char* first;     // the first data line
    std::size_t bytes;     // of a full line, with its line end
    std::size_t columns;   // of its text, without the line end
    std::size_t end_bytes; // of the line end: 1 (LF) or 2 (CR LF)
    bool unread_columns;   // columns that no field reads: skipped, or past the fields
};

bool has_line_end(const char* from, std::size_t n) {
    return std::memchr(from, '\n', n) != nullptr || std::memchr(from, '\r', n) != nullptr;
}

// Whether line i (from 0) of the regular lines is one: its line end where the first line's is,
// and no line end in the columns that no field reads (the fields' fast steps take no line end).
bool is_regular_line(const regular_lines& r, std::size_t i, std::size_t skip,
                     std::size_t field_columns) {
    const char* const line = r.first + i * r.bytes;
    if (line[r.bytes - 1] != '\n' || (r.end_bytes == 2 && line[r.columns] != '\r')) return false;
    return !r.unread_columns ||
           (!has_line_end(line, skip) &&
            !has_line_end(line + skip + field_columns, r.columns - skip - field_columns));
}

// The number's digits as the table keeps them, made whole and stored as one word: assigned
// directly, the compiler stores the bit-fields one by one into their place.
void store_digits(written_value* at, const short_field& n) {
    written_value w{};
    w.digits = n.m;
    w.negative = n.minus;
    w.decimals = -n.x;
    std::memcpy(at, &w, sizeof w);
}

// Lines [from, to) of the regular lines, each of per_line fields, into values (and digits) from
// field from * per_line on; false where a line is not regular or a field needs more than the fast
// steps. `keeps_digits` is cleared where a value's digits are not its text.
bool read_regular_share(const regular_lines& r, const data_layout& layout, std::size_t from,
                        std::size_t to, double* values, written_value* digits, bool& keeps_digits) {
    const auto width = static_cast<std::size_t>(layout.width);
    const auto skip = static_cast<std::size_t>(layout.skip);
    const auto per_line = static_cast<std::size_t>(layout.per_line);
    for (std::size_t i = from; i < to; ++i) {
        if (!is_regular_line(r, i, skip, per_line * width)) return false;
        const char* field = r.first + i * r.bytes + skip;
        for (std::size_t f = 0; f < per_line; ++f, field += width) {
            short_field n;
            if (!short_field_of(field, layout, n)) return false;
            const std::size_t k = i * per_line + f;
            values[k] = short_field_value(n);
            if (digits) store_digits(digits + k, n);
            if (!digits_are_its_text(n)) keeps_digits = false;
        }
    }
    return true;
}

// The `full_lines` regular lines after the one `lines` last gave, as their first line shows them;
// none where they cannot hold the layout's fields or the rest of the text cannot hold them.
std::optional<regular_lines> regular_lines_of(const line_reader& lines, const data_layout& layout,
                                              std::size_t full_lines) {
    const std::string_view rest = lines.text.substr(lines.pos);
    const auto skip = static_cast<std::size_t>(layout.skip);
    const std::size_t field_columns =
        skip + static_cast<std::size_t>(layout.per_line) * static_cast<std::size_t>(layout.width);
    const std::size_t lf = rest.substr(0, MAX_LINE_BYTES + 1).find('\n');
    if (full_lines == 0 || lf > MAX_LINE_BYTES) return std::nullopt; // npos too
    regular_lines r{rest.data(), lf + 1, lf, 1, false};
    if (lf > 0 && rest[lf - 1] == '\r') r = {rest.data(), lf + 1, lf - 1, 2, false};
    if (r.columns < field_columns || full_lines > rest.size() / r.bytes) return std::nullopt;
    r.unread_columns = r.columns != field_columns || skip != 0;
    return r;
}

// `count` values (and their digits), with room for `room`, on large pages where they are many.
void make_room(std::vector<double>& out, std::vector<written_value>* written, std::size_t count,
               std::size_t room, bool many) {
    out.reserve(room);
    if (many) prefer_large_pages(out.data(), out.capacity() * sizeof(double));
    out.resize(count);
    if (!written) return;
    written->reserve(out.capacity());
    if (many) prefer_large_pages(written->data(), written->capacity() * sizeof(written_value));
    written->resize(count);
}

// The full data lines of `count` values read as regular lines, where the layout and the file
// allow it; `lines` is then after the last full line, whose values are in `out` (and `written`),
// and the rest is left to the caller. False, with nothing changed, otherwise.
bool read_full_regular_lines(line_reader& lines, const data_layout& layout, std::size_t count,
                             std::vector<double>& out, std::vector<written_value>*& written) {
    const auto per_line = static_cast<std::size_t>(layout.per_line);
    const std::size_t full_lines = count / per_line;
    if (layout.shift != 0 || !out.empty() || (written && !written->empty())) return false;
    const std::optional<regular_lines> r = regular_lines_of(lines, layout, full_lines);
    if (!r) return false;
    const unsigned threads = threads_for(count);
    // Room for the values of the last line too, which the caller reads.
    make_room(out, written, full_lines * per_line, count, threads > 1);
    // A flag a thread, each a byte of its own (a vector<bool> shares its bytes).
    std::vector<std::uint8_t> clean(threads, 0), keeps_digits(threads, 1);
    const auto share = [&](unsigned t) {
        const std::size_t from = full_lines * t / threads, to = full_lines * (t + 1) / threads;
        bool keeps = true;
        clean[t] = static_cast<std::uint8_t>(read_regular_share(
            *r, layout, from, to, out.data(), written ? written->data() : nullptr, keeps));
        keeps_digits[t] = static_cast<std::uint8_t>(keeps);
    };
    {
        std::vector<std::jthread> workers;
        unsigned t = 1;
        try {
            for (; t < threads; ++t)
                workers.emplace_back(share, t);
        } catch (const std::system_error&) {
            // No more threads to be had: this one reads the shares the others would have.
        }
        for (; t < threads; ++t)
            share(t);
        share(0);
    }
    if (std::find(clean.begin(), clean.end(), 0) != clean.end()) {
        out.clear();
        if (written) written->clear();
        return false;
    }
    if (written && std::find(keeps_digits.begin(), keeps_digits.end(), 0) != keeps_digits.end())
        forget_written(written);
    lines.pos += full_lines * r->bytes;
    lines.number += full_lines;
    return true;
}

// How many line ends the text holds, counted in blocks of at most 255 characters, whose counts fit
// a byte: the compiler then counts a block many characters at a time.
std::size_t line_ends_in(std::string_view text) {
    constexpr std::size_t BLOCK = 255;
    std::size_t n = 0, i = 0;
    for (; i + BLOCK <= text.size(); i += BLOCK) {
        unsigned char block = 0;
        for (std::size_t k = 0; k < BLOCK; ++k)
            block += text[i + k] == '\n';
        n += block;
    }
    for (; i < text.size(); ++i)
        n += text[i] == '\n';
    return n;
}

// The full data lines of `count` values passed over where they are regular lines: each line end
// where the first line's length puts it, the same line end (CR LF or LF) on each, and no other
// line end among their bytes, so that every line is as long as the first, whose columns hold the
// fields. `lines` is then after the last full line, and the rest is left to the caller; false,
// with nothing changed, otherwise.
bool skip_full_regular_lines(line_reader& lines, const data_layout& layout, std::size_t count) {
    const std::size_t full_lines = count / static_cast<std::size_t>(layout.per_line);
    const std::optional<regular_lines> r = regular_lines_of(lines, layout, full_lines);
    if (!r) return false;
    for (std::size_t i = 0; i < full_lines; ++i) {
        const char* const line = r->first + i * r->bytes;
        if (line[r->bytes - 1] != '\n' ||
            (r->end_bytes == 2) != (r->bytes > 1 && line[r->bytes - 2] == '\r'))
            return false;
    }
    const std::string_view block(r->first, full_lines * r->bytes);
    if (line_ends_in(block) != full_lines) return false;
    lines.pos += block.size();
    lines.number += full_lines;
    return true;
}

// The lines after the one `lines` last gave, up to the last that is not blank.
std::size_t lines_before_trailing_blanks(const line_reader& lines) {
    line_reader rest = lines;
    std::string_view line;
    std::size_t taken = 0, rows = 0;
    while (rest.next(line)) {
        ++taken;
        if (!trim_line(line).empty()) rows = taken;
    }
    return rows;
}

} // namespace

std::optional<data_layout> parse_data_layout(std::string_view text) {
    layout_text parts{text};
    data_layout layout;
    if (!parts.take('(')) return std::nullopt;
    const auto per_line = parts.number();
    if (!per_line || *per_line == 0) return std::nullopt;
    layout.exponent = parts.take('e');
    if (!layout.exponent && !parts.take('f')) return std::nullopt;
    const auto width = parts.number();
    if (!width || *width == 0 || !parts.take('.')) return std::nullopt;
    const auto decimals = parts.number();
    if (!decimals || *decimals > MAX_DECIMALS || !parts.take(')')) return std::nullopt;
    parts.skip_blanks();
    if (!parts.rest.empty()) return std::nullopt;
    layout.per_line = *per_line;
    layout.width = *width;
    layout.decimals = *decimals;
    return layout;
}

void check_count_fits(const line_reader& lines, const data_layout& layout, std::uint64_t count,
                      std::size_t announced_at) {
    if (count > room_for_values(lines, layout))
        refuse_count_beyond_file(std::to_string(count), announced_at);
}

void refuse_count_beyond_file(std::string_view count, std::size_t announced_at) {
    const std::string line = std::to_string(announced_at);
    throw refusal{announced_at,
                  join({"the rest of the file is too short for the ", count, " values that line ",
                        line, " announces; correct the count or take a complete copy"})};
}

void read_values(line_reader& lines, const data_layout& layout, std::size_t count,
                 std::vector<double>& out, std::vector<written_value>* written) {
    if (read_full_regular_lines(lines, layout, count, out, written)) {
        read_fields(lines, layout, count, false, out, written, out.size());
        return;
    }
    read_fields(lines, layout, count, false, out, written);
}

void read_pairs(line_reader& lines, const data_layout& layout, std::size_t count,
                std::vector<double>& times, std::vector<double>& values) {
    std::vector<double> fields;
    read_fields(lines, layout, 2 * count, true, fields, nullptr);
    times.reserve(times.size() + count);
    values.reserve(values.size() + count);
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
        times.push_back(fields[i]);
        values.push_back(fields[i + 1]);
    }
}

void read_timed_values(line_reader& lines, const data_layout& layout, std::size_t count,
                       std::size_t count_line, series& s) {
    check_count_fits(lines, layout, 2 * static_cast<std::uint64_t>(count), count_line);
    std::vector<double> times;
    read_pairs(lines, layout, count, times, s.values);
    if (const auto step = interval_of_times(times))
        s.step = *step;
    else
        s.times = std::move(times);
}

std::size_t read_rows(line_reader& lines, const data_layout& layout,
                      std::vector<std::vector<double>>& columns,
                      std::vector<std::vector<written_value>>& written) {
    const auto per_line = static_cast<std::size_t>(layout.per_line);
    const std::size_t rows = lines_before_trailing_blanks(lines);
    std::vector<double> fields;
    std::vector<written_value> digits;
    read_values(lines, layout, rows * per_line, fields, &digits);
    columns.resize(per_line);
    written.resize(per_line);
    for (std::size_t j = 0; j < per_line; ++j) {
        columns[j].reserve(columns[j].size() + rows);
        for (std::size_t k = 0; k < rows; ++k)
            columns[j].push_back(fields[k * per_line + j]);
        if (digits.size() != fields.size() || written[j].size() + rows != columns[j].size()) {
            written[j].clear();
            continue;
        }
        for (std::size_t k = 0; k < rows; ++k)
            written[j].push_back(digits[k * per_line + j]);
    }
    return rows;
}

void skip_values(line_reader& lines, const data_layout& layout, std::size_t count) {
    const auto per_line = static_cast<std::size_t>(layout.per_line);
    const std::size_t done =
        skip_full_regular_lines(lines, layout, count) ? count / per_line * per_line : 0;
    for (std::size_t left = count - done; left > 0;) {
        const std::string_view line = next_data_line(lines, count, left);
        const std::size_t fields = left < per_line ? left : per_line;
        check_line_length(line, lines.number, layout, fields);
        if (fields < per_line) check_no_more_values(line, lines.number, layout, fields, count);
        left -= fields;
    }
}

namespace {

// A space or a tab anywhere in the text (a loop of its own: find_first_of looks each character
// up in the set).
bool has_blank(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return smconvert::is_blank(c); });
}

} // namespace

std::optional<double> number_of_text(std::string_view text) {
    text = trim_line(text);
    if (text.empty() || has_blank(text)) return std::nullopt;
    const auto width = static_cast<std::int32_t>(text.size());
    const real_field field = real_from_text(text.data(), text.data() + text.size(), width, 0);
    if (field.status != REAL_FIELD_READ || field.used != width) return std::nullopt;
    return field.value;
}

bool append_number_of_text(series& s, std::string_view text) {
    const std::string_view t = trim_line(text);
    const auto width = static_cast<std::int32_t>(t.size());
    short_field n;
    // The fast steps take a number only where all of the columns are the number, as
    // number_of_text wants them.
    if (!t.empty() && !has_blank(t) &&
        (plain_field_number(t.data(), width, 0, n) ||
         exponent_field_number(t.data(), width, 0, n))) {
        const written_value digits{n.m, n.minus, -n.x};
        append_value(s, short_field_value(n), digits_are_its_text(n) ? &digits : nullptr);
        return true;
    }
    const std::optional<double> value = number_of_text(text);
    if (!value) return false;
    append_value(s, *value, nullptr);
    return true;
}

bool append_decimal_text(series& s, std::string_view text) {
    const std::string_view t = trim(text);
    const auto width = static_cast<std::int32_t>(t.size());
    short_field n;
    // The plain step takes a point without digits too, which is no decimal.
    if (!t.empty() && plain_field_number(t.data(), width, 0, n) &&
        std::any_of(t.begin(), t.end(), is_digit)) {
        // As to_double makes it: a zero keeps its sign, as the decimal's text has it.
        const double v = exact_quotient(n.m, -n.x);
        const written_value digits{n.m, n.minus, -n.x};
        append_value(s, n.minus ? -v : v, &digits);
        return true;
    }
    const std::optional<decimal> d = parse_decimal(text);
    if (!d) return false;
    append_decimal(s, *d);
    return true;
}

void warn_of_other_count(record& r, std::size_t line, std::string_view stated, std::size_t held) {
    const std::string values = std::to_string(held);
    r.warnings.push_back(
        {line, join({stated, ", but the data hold ", values, "; all ", values, " are converted"})});
}

void read_announced_values(line_reader& lines, const data_layout& layout, std::size_t count,
                           std::size_t announced_at, std::vector<double>& out,
                           std::vector<written_value>* written) {
    check_count_fits(lines, layout, count, announced_at);
    read_values(lines, layout, count, out, written);
}

} // namespace smconvert

// Formatted record input and the empty list read. There is no input buffer: the columns come
// from the unit's buffered stream, one byte at a time with one byte of push-back at the line end,
// or, for a real field that lies whole in the stream's buffer, straight from that buffer.
#include "digits.h"
#include "fio.h"
#include "platform.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int MAX_DIGITS = 40;

// A stream that fails is no end of the data: a table cut short must never pass for whole.
[[noreturn]] void read_failed() {
    f__fatal_sys(errno, "read");
}

// What a fetch that got no byte met: the end of the stream, which marks the unit, or a failure.
int end_of_stream() {
    if (std::ferror(f__cf)) read_failed();
    f__curunit->at_end = 1;
    return -1;
}

// The bytes a column fetch does not simply pass on: the line end, which is pushed back so
// that every later fetch in the record reports it again; the CR of a CR LF line end, which
// this platform's streams keep and which is not part of the record; the end of the stream.
int x_getc_special(int ch) {
    if (ch == '\r') {
        const int next = stream_getc(f__cf);
        if (next == '\n') {
            ch = next;
        } else if (next != EOF) {
            std::ungetc(next, f__cf);
        } else if (std::ferror(f__cf)) {
            read_failed();
        }
    }
    if (ch == '\n') {
        std::ungetc(ch, f__cf);
        return ch;
    }
    if (ch == EOF) return end_of_stream();
    return ch;
}

// The columns of the current record, straight from the unit's stream. A unit at its end
// gives no column; only an end of stream sets the mark, and that ends the field, so a field
// looks at the mark once, before its first column.
struct stream_columns {
    std::FILE* f = f__cf;

    bool ended() const { return f__curunit->at_end; }
    int get() {
        const int ch = stream_getc(f);
        return ch <= '\r' ? x_getc_special(ch) : ch;
    }
};

// One column of the current record: the fetch hook of a formatted read.
int x_getc() {
    stream_columns columns;
    return columns.ended() ? -1 : columns.get();
}

// The same through whatever fetch hook the statement installed.
struct hook_columns {
    bool ended() const { return false; }
    int get() { return (*f__getn)(); }
};

int t_getc() {
    if (f__curunit->at_end) return -1;
    const int ch = stream_getc(f__cf);
    return ch == EOF ? end_of_stream() : ch;
}

// The rest of the record and its line end.
int xrd_SL() {
    f__rest_text = false;
    if (!f__curunit->at_end) {
        bool after_cr = false; // a CR directly before the line feed is part of the line end
        for (int ch; (ch = stream_getc(f__cf)) != '\n';) {
            if (ch == EOF) {
                end_of_stream();
                break;
            }
            if (after_cr || (ch != ' ' && ch != '\r')) f__rest_text = true;
            after_cr = ch == '\r';
        }
    }
    f__recpos = 0;
    return 0;
}

} // namespace

void mark_rest(const char* rest, const char* line_end) {
    f__rest_text = false;
    for (const char* p = rest; p != line_end; ++p)
        if (*p != ' ' && (*p != '\r' || p + 1 != line_end)) f__rest_text = true;
}

namespace {

int x_endp() {
    xrd_SL();
    return f__curunit->at_end ? -1 : 0;
}

// The input layouts hold no literal or other operation without an item.
int rd_ned(const syl*) {
    return 0;
}

bool is_digit(int ch) {
    return ch >= '0' && ch <= '9';
}

// The powers of ten that a double holds exactly.
constexpr double exact_pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// At most 15 digits as a double: exact, and below 2^53, so converted as a signed number, in
// one instruction.
double exact_digits(std::uint64_t m) {
    return static_cast<double>(static_cast<std::int64_t>(m));
}

// m (at most 15 digits) divided by ten to the `fraction` (0 to 22).
double exact_quotient(std::uint64_t m, std::int32_t fraction) {
    return exact_digits(m) / exact_pow10[fraction];
}

// m (at most 15 digits) times ten to the x (|x| <= 22): both are exact in double precision,
// so one multiplication or division gives the correctly rounded value.
double exact_decimal(std::uint64_t m, int x) {
    return x < 0 ? exact_quotient(m, -x) : exact_digits(m) * exact_pow10[x];
}

// The nd digits (the first 19 as the number m, with their leading zeros, the others in tail)
// times ten to the x, correctly rounded to double: exactly where that can be done, otherwise
// through the C library's conversion, which is correctly rounded too.
double decimal_value(std::uint64_t m, const char* tail, int nd, int x, bool minus) {
    if (nd <= 15 && x >= -22 && x <= 22) {
        const double v = exact_decimal(m, x);
        return minus ? -v : v;
    }
    char text[MAX_DIGITS + 16];
    char* p = text;
    if (minus) *p++ = '-';
    const int head = nd < 19 ? nd : 19;
    for (int i = head - 1; i >= 0; --i, m /= 10)
        p[i] = static_cast<char>('0' + m % 10);
    p += head;
    std::memcpy(p, tail, static_cast<std::size_t>(nd - head));
    p += nd - head;
    *p++ = 'e';
    *std::to_chars(p, text + sizeof text - 1, x).ptr = '\0';
    return std::strtod(text, nullptr);
}

} // namespace

// A zero is stored as +0.0 whatever sign the field shows.
void store_real(char* ptr, std::int32_t len, double v) {
    if (len == static_cast<std::int32_t>(sizeof(double))) {
        std::memcpy(ptr, &v, sizeof v);
        return;
    }
    // Adding +0 makes -0 +0 and leaves every other value as it is, without a branch.
    const float f = static_cast<float>(v) + 0.0f;
    std::memcpy(ptr, &f, sizeof f);
}

// A text field; a line end reads as a blank, so a short record is blank-filled.
int rd_AW(char* ptr, std::int32_t w, std::int32_t len) {
    for (std::int32_t skip = w - len; skip > 0; --skip)
        if ((*f__getn)() < 0) return -1;
    const std::int32_t stored = w < len ? w : len;
    for (std::int32_t i = 0; i < stored; ++i) {
        const int ch = (*f__getn)();
        if (ch < 0) return -1;
        ptr[i] = ch == '\n' ? ' ' : static_cast<char>(ch);
    }
    std::memset(ptr + stored, ' ', static_cast<std::size_t>(len - stored));
    return 0;
}

namespace {

// What a real field gave: its status (0; -1 for the end of the stream; 115 for a field that
// breaks the rules), its value when the status is 0, and how many of its w columns it took.
struct real_field {
    int status;
    double value;
    std::int32_t used;
};

// The columns of a field that lies whole in the stream's buffer, taken in place: the bytes the
// column fetch would give, the line end given again and again without being passed. Nothing of
// the stream moves until the caller skips what was taken.
struct buffer_columns {
    const char* p;

    bool ended() const { return false; }
    int get() {
        const char c = *p;
        if (c == '\n') return '\n';
        ++p;
        return static_cast<unsigned char>(c);
    }
};

// The real field's rules, whatever the columns come from: w columns with d implied fraction
// digits. Blanks are ignored wherever they stand; a written point overrides the implied one; a
// comma ends the field early. Each fetch takes one of the w columns, and an end of stream ends
// the field at once.
template <class Columns> real_field read_real(Columns& columns, std::int32_t w, std::int32_t d) {
    // The first 19 digits are kept as a number, the others as text.
    std::uint64_t m = 0;
    char tail[MAX_DIGITS - 19];
    int nd = 0;
    int x = -d;
    bool minus = false;
    std::int32_t left = w;
    int ch = ' ';
    auto fetch = [&] {
        --left;
        ch = columns.get();
        return ch >= 0;
    };
    auto append = [&] {
        if (nd < 19)
            m = m * 10 + static_cast<unsigned>(ch - '0');
        else
            tail[nd - 19] = static_cast<char>(ch);
        ++nd;
    };
    auto fail = [&](int status) { return real_field{status, 0.0, w - left}; };

    if (w <= 0) goto value;
    if (columns.ended()) return fail(-1);
    do {
        if (!fetch()) return fail(-1);
    } while (ch == ' ' && left > 0);
    if (ch == '-' || ch == '+') {
        minus = ch == '-';
        if (!left) goto value;
        if (!fetch()) return fail(-1);
    }
    while (ch == ' ') {
        if (!left) goto value;
        if (!fetch()) return fail(-1);
    }
    while (ch == '0') {
        if (!left) goto value;
        if (!fetch()) return fail(-1);
    }
    // Integer digits; beyond 40 significant digits only the magnitude counts.
    for (;;) {
        if (is_digit(ch)) {
            if (nd < MAX_DIGITS)
                append();
            else
                ++x;
        } else if (ch != ' ') {
            break;
        }
        if (!left) goto value;
        if (!fetch()) return fail(-1);
    }
    if (ch == '.') {
        x += d;
        if (!left) goto value;
        if (!fetch()) return fail(-1);
        if (nd == 0) {
            while (ch == '0' || ch == ' ') {
                if (ch == '0') --x;
                if (!left) goto value;
                if (!fetch()) return fail(-1);
            }
        }
        for (;;) {
            if (is_digit(ch)) {
                if (nd < MAX_DIGITS) {
                    append();
                    --x;
                }
            } else if (ch != ' ') {
                break;
            }
            if (!left) goto value;
            if (!fetch()) return fail(-1);
        }
    }
    if (ch == '+' || ch == '-' || ch == 'E' || ch == 'e' || ch == 'D' || ch == 'd') {
        // Running out of columns anywhere before the first exponent digit is an error.
        auto more = [&] { return left && fetch(); };
        auto short_exponent = [&] { return fail(ch < 0 ? -1 : 115); };
        const bool sign_only = ch == '+' || ch == '-';
        bool negative = ch == '-';
        if (!more()) return short_exponent();
        if (!sign_only) {
            while (ch == ' ')
                if (!more()) return short_exponent();
            if (ch == '+' || ch == '-') {
                negative = ch == '-';
                if (!more()) return short_exponent();
            }
        }
        while (ch == ' ')
            if (!more()) return short_exponent();
        if (!is_digit(ch)) return fail(115);
        std::int32_t e = ch - '0';
        for (;;) {
            if (!left) {
                ch = '\n';
                break;
            }
            if (!fetch()) return fail(-1);
            if (is_digit(ch)) {
                if (e <= 99999999) e = e * 10 + (ch - '0');
            } else if (ch != ' ') {
                break;
            }
        }
        if (e > 99999999 && nd) return fail(115);
        x += negative ? -e : e;
    }
    if (ch != '\n' && ch != ',') return fail(115);

value:
    // A field of zeros only gives zero, whichever way it is converted.
    return {0, nd ? decimal_value(m, tail, nd, x, minus) : 0.0, w - left};
}

// The number in [first, end): digits with at most one point among them, at most 15 digits.
// Sets m to the digits and `fraction` to the count of digits after the point (d without one).
bool plain_number(const char* first, const char* end, std::int32_t d, std::uint64_t& m,
                  std::int32_t& fraction) {
    const auto length = end - first;
    if (length == 0) return false;
    const char* point = nullptr;
    m = 0;
    for (const char* p = first; p != end; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (digit < 10)
            m = m * 10 + digit;
        else if (*p == '.' && !point)
            point = p;
        else
            return false;
    }
    if (length - (point != nullptr) > 15) return false;
    fraction = point ? static_cast<std::int32_t>(end - point - 1) : d;
    return true;
}

// The same for at most eight columns, all of them within the field, in a few word operations:
// the columns before the number read as zeros, the point is taken out (the lanes below it move
// up one lane and a "0" fills lane 0) and the digits after it counted, and the eight lanes must
// then all be digits.
bool plain_number_of_eight(const char* first, const char* end, std::int32_t d, std::uint64_t& m,
                           std::int32_t& fraction) {
    using namespace digits;
    const auto length = end - first;
    std::uint64_t v = load_word(end - 8);
    const std::uint64_t number_lanes = ~std::uint64_t{0} << (8 * (8 - length));
    v = (v & number_lanes) | (ones * '0' & ~number_lanes);
    fraction = d;
    if (const std::uint64_t points = zero_lanes(v ^ ones * '.')) {
        const int at = std::countr_zero(points) / 8;
        const std::uint64_t before = (std::uint64_t{1} << (8 * at)) - 1;
        v = (v & before) << 8 | (v & ~before << 8) | '0';
        fraction = 7 - at;
    }
    if (!all_digits(v)) return false;
    m = eight_digits(v);
    return true;
}

} // namespace

// The first step of the real field, for the shape nearly every sample has: blanks, an optional
// sign, then digits with at most one point among them up to the last of the w columns at p, at
// most 15 digits and at most 22 fraction digits, which exact_quotient takes. It reads the columns
// in one pass and decides only what the rules of read_real decide the same way; anything else (a
// blank or an exponent after the number, a comma, a line end within the field) it leaves to
// read_real, by giving false. The caller sees that w > 0 and d <= 22.
bool plain_field_value(const char* p, std::int32_t w, std::int32_t d, double& value) {
    using namespace digits;
    const char* const end = p + w;
    // The leading blanks, eight columns at a time where the field is that wide: the lowest
    // lane that differs from a blank is the first column that is not one.
    const std::uint64_t nonblank = w >= 8 ? load_word(p) ^ ones * ' ' : 0;
    if (nonblank) {
        p += std::countr_zero(nonblank) / 8;
    } else {
        while (p != end && *p == ' ')
            ++p;
        if (p == end) return false; // a blank field, which read_real makes zero
    }
    const bool minus = *p == '-';
    if (minus || *p == '+') ++p;
    std::uint64_t m;
    std::int32_t fraction;
    const bool plain = w >= 8 && end - p <= 8 && end != p
                           ? plain_number_of_eight(p, end, d, m, fraction)
                           : plain_number(p, end, d, m, fraction);
    if (!plain) return false;
    const double v = exact_quotient(m, fraction);
    // 0 - v is -v, but +0 for a zero: a zero is +0 whatever sign the field shows.
    value = minus ? 0.0 - v : v;
    return true;
}

namespace {

// A plain field that lies whole in the stream's buffer, taken from there; any other field, and
// one that runs past the buffered bytes, is left to read_real, which starts from the same column
// since nothing was consumed.
bool read_plain_field(char* ptr, std::int32_t w, std::int32_t d, std::int32_t len) {
    if (f__getn != x_getc || f__curunit->at_end) return false;
    const byte_span span = stream_buffered(f__cf);
    double v;
    if (w <= 0 || d > 22 || span.end - span.begin < w || !plain_field_value(span.begin, w, d, v))
        return false;
    store_real(ptr, len, v);
    stream_skip(f__cf, span.begin + w);
    return true;
}

// The start of a field whose w columns all lie in the stream's buffer with no CR among them
// (the column fetch joins a CR with the LF after it, which may lie beyond the buffer); null
// otherwise.
const char* buffered_field(std::int32_t w) {
    if (f__curunit->at_end || w <= 0) return nullptr;
    const byte_span span = stream_buffered(f__cf);
    if (span.end - span.begin < w) return nullptr;
    if (std::memchr(span.begin, '\r', static_cast<std::size_t>(w))) return nullptr;
    return span.begin;
}

// The field's rules on its columns, fed from the stream's buffer where the field lies whole in
// it, else through the column fetch (the formatted read's own, inlined, or whatever fetch hook
// the statement installed). Kept out of line, so that the plain step saves no registers for it.
[[gnu::noinline]] int rd_F_by_columns(char* ptr, std::int32_t w, std::int32_t d, std::int32_t len) {
    real_field r;
    if (f__getn != x_getc) {
        hook_columns columns;
        r = read_real(columns, w, d);
    } else if (const char* p = buffered_field(w)) {
        buffer_columns columns{p};
        r = read_real(columns, w, d);
        stream_skip(f__cf, columns.p);
    } else {
        stream_columns columns;
        r = read_real(columns, w, d);
    }
    if (r.status == 0) store_real(ptr, len, r.value);
    return r.status;
}

} // namespace

int rd_F(char* ptr, std::int32_t w, std::int32_t d, std::int32_t len) {
    return read_plain_field(ptr, w, d, len) ? 0 : rd_F_by_columns(ptr, w, d, len);
}

namespace {

// A field that failed leaves the stream's error state clear for the statements after it.
[[gnu::noinline]] int rd_ed_by_columns(const syl* p, char* ptr, std::int32_t len) {
    const int n =
        p->op == op_text ? rd_AW(ptr, p->p1, len) : rd_F_by_columns(ptr, p->p1, p->p2.i[0], len);
    if (n == 0 || n == -1) return n;
    std::clearerr(f__cf);
    return n;
}

// The plain real field needs nothing of the rest, not even saved registers.
int rd_ed(const syl* p, char* ptr, std::int32_t len) {
    if (p->op != op_text && read_plain_field(ptr, p->p1, p->p2.i[0], len)) return 0;
    return rd_ed_by_columns(p, ptr, len);
}

// The console input is where a run waits for its user: the wait is made before any byte is taken
// from the stream, while signals are not held, so that an interrupt there ends the run at once.
void await_console_input() {
    if (!f__curunit->name) wait_for_input(f__cf);
}

} // namespace

std::int32_t s_rsfe(const cilist* a) {
    if (std::int32_t n = begin_formatted(a, 1)) return n;
    f__getn = x_getc;
    f__doed = rd_ed;
    f__doned = rd_ned;
    f__doend = x_endp;
    f__dorevert = xrd_SL; // a reverting walk passes to the next record
    if (f__curunit->wrote && f__nowreading(f__curunit)) return err__fl(a->err, errno, "read start");
    // The start does not look at the stream: a stream at its end passes, and the first
    // column fetch finds the end.
    if (f__curunit->at_end) return err__fl(a->end, -1, "read start");
    await_console_input();
    return 0;
}

bool f__rest_skipped() {
    return f__rest_text;
}

std::int32_t e_rsfe() {
    return end_formatted();
}

std::int32_t s_rsle(const cilist* a) {
    f__reading = f__sequential = f__formatted = f__external = 1;
    if (std::int32_t n = c_le(a)) return n;
    if (f__curunit->wrote && f__nowreading(f__curunit)) return err__fl(a->err, errno, "read start");
    if (f__curunit->at_end) return err__fl(a->end, -1, "read start");
    f__getn = t_getc;
    f__doend = xrd_SL;
    await_console_input();
    return 0;
}

// Consumes exactly one record, whatever it holds.
std::int32_t e_rsle() {
    const stream_step step;
    f__init = STARTED;
    if (f__curunit->at_end) return 0;
    for (int ch; (ch = t_getc()) != '\n';)
        if (ch < 0) return -1;
    return 0;
}

// Formatted record input and the empty list read. There is no input buffer: the columns come
// from the unit's buffered stream, one byte at a time with one byte of push-back at the line end,
// or, for a real field that lies whole in the stream's buffer, straight from that buffer.
#include "fio.h"
#include "platform.h"
#include "real_field.h"

#include <cerrno>
#include <cstring>

namespace {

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

// A plain field that lies whole in the stream's buffer, taken from there; any other field, and
// one that runs past the buffered bytes, is left to read_real, which starts from the same column
// since nothing was consumed.
bool read_plain_field(char* ptr, std::int32_t w, std::int32_t d, std::int32_t len) {
    if (f__getn != x_getc || f__curunit->at_end) return false;
    const byte_span span = stream_buffered(f__cf);
    double v;
    if (w <= 0 || d > MAX_EXACT_POW10 || span.end - span.begin < w ||
        !plain_field_value(span.begin, w, d, v))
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

// The field's rules on its columns: taken in place in the stream's buffer where the field lies
// whole in it, the stream moved past them afterwards, else through the column fetch (the formatted
// read's own, inlined, or whatever fetch hook the statement installed). Kept out of line, so that
// the plain step saves no registers for it.
[[gnu::noinline]] int rd_F_by_columns(char* ptr, std::int32_t w, std::int32_t d, std::int32_t len) {
    real_field r;
    if (f__getn != x_getc) {
        hook_columns columns;
        r = read_real(columns, w, d);
    } else if (const char* p = buffered_field(w)) {
        text_columns columns{p, p + w};
        r = read_real(columns, w, d);
        stream_skip(f__cf, columns.p);
    } else {
        stream_columns columns;
        r = read_real(columns, w, d);
    }
    if (r.status == REAL_FIELD_READ) store_real(ptr, len, r.value);
    return r.status;
}

} // namespace

int rd_F(char* ptr, std::int32_t w, std::int32_t d, std::int32_t len) {
    return read_plain_field(ptr, w, d, len) ? REAL_FIELD_READ : rd_F_by_columns(ptr, w, d, len);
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

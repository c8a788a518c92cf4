// Console list output, and the record buffer that formatted output shares with it.
#include "fio.h"
#include "platform.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Rare, and kept out of line so that the callers' common paths save no registers for it.
[[gnu::noinline]] void f__bufadj(std::int32_t n, std::int32_t keep) {
    const stream_step step;
    std::int32_t len = f__buf == f__buf0 ? 1024 : f__buflen;
    while (len <= n)
        len <<= 1;
    char* nbuf = static_cast<char*>(std::malloc(static_cast<std::size_t>(len)));
    if (!nbuf) f__fatal(ERR_NO_SPACE, "malloc failure");
    std::memcpy(nbuf, f__buf, static_cast<std::size_t>(keep));
    if (f__buf != f__buf0) std::free(f__buf);
    f__buf = nbuf;
    f__buflen = len;
}

void x_putc(int c) {
    *x_reserve(1) = static_cast<char>(c);
}

// Hands the record, with its final character if any, to the stream in one write. Returns 0,
// or the error number when the stream refused it; list output does not look at it. A stream
// written out line by line (a terminal) takes the whole record and keeps a failure of its
// writing out in its error mark only.
int f__putbuf(int c) {
    if (f__recpos + 1 >= f__buflen) f__bufadj(f__recpos + 1, f__recpos);
    std::size_t n = static_cast<std::size_t>(f__recpos);
    if (c) f__buf[n++] = static_cast<char>(c);
    f__buf[n] = '\0';
    const stream_step step;
    return stream_write(f__buf, n, f__cf) == n && !std::ferror(f__cf) ? 0 : errno;
}

namespace {

// The console line ends and the next begins. List output does not report a record the stream
// refused; the unit keeps the first such failure for the end of the run.
void x_wSL() {
    const int n = f__putbuf('\n');
    if (n && !f__curunit->lost_errno) f__curunit->lost_errno = n;
    f__recpos = 0;
}

} // namespace

// The list-statement checks shared by list output and the empty list read.
std::int32_t c_le(const cilist* a) {
    if (f__init != STARTED) f_init();
    f__init = STARTED | IN_PROGRESS;
    f__fmtbuf = "list io";
    f__fmtlen = 7;
    if (static_cast<std::uint32_t>(a->unit) >= MXUNIT)
        return err__fl(a->err, ERR_UNIT_NUMBER, "stler");
    f__curunit = &f__units[a->unit];
    f__recpos = 0;
    f__elist = a;
    // A unit not connected would be connected by default, a failure of which has this number.
    if (!f__curunit->stream) return err__fl(a->err, ERR_FORMATTED_IO, "lio");
    f__cf = f__curunit->stream;
    if (!f__curunit->formatted) return err__fl(a->err, ERR_UNFORMATTED_IO, "lio");
    return 0;
}

namespace {

// A list item that would reach the console line's last column starts a new line.
constexpr std::int32_t LINE_LENGTH = 80;

void donewrec() {
    if (f__recpos > 0) x_wSL();
}

void l_put(const char* s) {
    while (*s)
        x_putc(*s++);
}

// Digits of the magnitude, built from the right; the most negative value keeps its full size.
char* f__icvt(std::int64_t value, int* ndigit, int* sign) {
    static char buf[24];
    std::uint64_t u =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    *sign = value < 0;
    char* p = buf + sizeof buf - 1;
    *p = '\0';
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    *ndigit = static_cast<int>(buf + sizeof buf - 1 - p);
    return p;
}

// A real's text: two lead characters, then nine significant digits that always show a point.
void l_g(char* buf, double v) {
    buf[0] = ' ';
    buf[1] = v < 0 ? '-' : ' ';
    char* t = buf + 2;
    if (v == 0) {
        std::memcpy(t, "0.", 3);
        return;
    }
    std::snprintf(t, 30, "%.9G", std::fabs(v));
    if (std::strchr(t, '.') || std::strchr("INin", *t)) return;
    if (char* e = std::strchr(t, 'E')) {
        std::memmove(e + 1, e, std::strlen(e) + 1);
        *e = '.';
    } else {
        std::memcpy(t + std::strlen(t), ".", 2);
    }
}

void lwrt_I(std::int64_t v) {
    int ndigit = 0;
    int sign = 0;
    const char* digits = f__icvt(v, &ndigit, &sign);
    if (f__recpos + ndigit >= LINE_LENGTH) donewrec();
    x_putc(' ');
    if (sign) x_putc('-');
    l_put(digits);
}

void lwrt_F(double v) {
    char buf[32];
    l_g(buf, v);
    if (f__recpos + static_cast<std::int32_t>(std::strlen(buf)) >= LINE_LENGTH) donewrec();
    l_put(buf);
}

// A text that begins a line gets one blank before it; trailing blanks are written.
void lwrt_A(const char* p, std::int32_t len) {
    if (f__recpos + len >= LINE_LENGTH) donewrec();
    if (!f__recpos) x_putc(' ');
    for (std::int32_t i = 0; i < len; ++i)
        x_putc(p[i]);
}

int l_write(const std::int32_t* number, char* ptr, std::int32_t len, std::int32_t type) {
    for (std::int32_t i = 0; i < *number; ++i, ptr += len) {
        switch (type) {
        case TYINT: {
            std::int32_t v;
            std::memcpy(&v, ptr, sizeof v);
            lwrt_I(v);
            break;
        }
        case TYREAL: {
            float v;
            std::memcpy(&v, ptr, sizeof v);
            lwrt_F(v);
            break;
        }
        case TYCHAR: lwrt_A(ptr, len); break;
        default: f__fatal(ERR_UNKNOWN_ITEM_TYPE, "unknown type in lio");
        }
    }
    return 0;
}

} // namespace

std::int32_t s_wsle(const cilist* a) {
    if (std::int32_t n = c_le(a)) return n;
    f__reading = 0;
    f__sequential = f__formatted = f__external = 1;
    if (f__curunit->wrote != 1 && f__nowwriting(f__curunit))
        return err__fl(a->err, errno, "list output start");
    return 0;
}

std::int32_t do_lio(const std::int32_t* type, const std::int32_t* number, char* ptr,
                    std::int32_t len) {
    return l_write(number, ptr, len, *type);
}

std::int32_t e_wsle() {
    f__init = STARTED;
    x_wSL();
    return 0;
}

// Formatted record output: fixed-point fields and delimited literals assembled in the record
// buffer, handed to the stream with the line end when the statement ends.
#include "fio.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Literal text between its delimiters; a doubled delimiter stands for one.
int wrt_AP(const char* s) {
    const char delimiter = *s++;
    for (;;) {
        const char c = *s++;
        if (c == delimiter) {
            if (*s != delimiter) return 1;
            ++s;
        }
        (*f__putn)(c);
    }
}

constexpr double pow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// "%#.*f" for a single-precision magnitude below 1e9 and d <= 9. The product with 10^d is
// exact in double precision (24 + 21 bits at most), so rounding it to an integer once gives
// the same correctly rounded digits as the C library; exact halves go to even.
int fixed_text_of_float(char* out, double x, int d) {
    const double scaled = x * pow10[d];
    const auto n = static_cast<std::uint64_t>((scaled + 0x1p52) - 0x1p52);
    const auto unit = static_cast<std::uint64_t>(pow10[d]);
    std::uint64_t whole = n / unit;
    std::uint64_t fraction = n % unit;
    char digits[24];
    int nw = 0;
    do {
        digits[nw++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole);
    char* p = out;
    while (nw) *p++ = digits[--nw];
    *p++ = '.';
    for (int i = d - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    p += d;
    *p = '\0';
    return static_cast<int>(p - out);
}

bool rounds_to_zero(const char* text) { return std::strspn(text, "0.") == std::strlen(text); }

} // namespace

// A fixed-point field of w columns and d fraction digits: right-aligned, a minus sign only on
// a value that does not round to zero, the leading "0" left out only when that makes it fit,
// and w asterisks when it cannot fit.
int wrt_F(const char* ptr, std::int32_t w, std::int32_t d, std::int32_t len) {
    double x;
    bool single = len == static_cast<std::int32_t>(sizeof(float));
    if (single) {
        float f;
        std::memcpy(&f, ptr, sizeof f);
        x = f;
    } else {
        std::memcpy(&x, ptr, sizeof x);
    }
    std::int32_t zeros_aside = 0;
    if (d > 343) {
        zeros_aside = d - 344;
        d = 344;
    }
    bool minus = false;
    if (x < 0) {
        minus = true;
        x = -x;
    } else if (x == 0) {
        x = 0;
    }

    static char text[700]; // the widest double at 344 digits
    int n;
    if (single && d <= 9 && x < 1e9)
        n = fixed_text_of_float(text, x, d);
    else
        n = std::snprintf(text, sizeof text, "%#.*f", static_cast<int>(d), x);
    n += zeros_aside;
    if (minus && rounds_to_zero(text)) minus = false;
    if (minus || f__cplus) ++n;

    const char* t = text;
    if (n > w) {
        if (*t != '0' || n - 1 != w) {
            for (std::int32_t i = 0; i < w; ++i) (*f__putn)('*');
            return 0;
        }
        ++t;
        n = w;
    }
    for (std::int32_t i = w - n; i > 0; --i) (*f__putn)(' ');
    if (minus)
        (*f__putn)('-');
    else if (f__cplus)
        (*f__putn)('+');
    while (*t) (*f__putn)(*t++);
    for (; zeros_aside > 0; --zeros_aside) (*f__putn)('0');
    return 0;
}

namespace {

// Output edits other than the fixed-point field are not part of this layer.
int w_ed(const syl* p, char* ptr, std::int32_t len) {
    return p->op == op_fixed ? wrt_F(ptr, p->p1, p->p2.i[0], len) : 100;
}

int w_ned(const syl* p) { return p->op == op_literal ? wrt_AP(p->p2.s) : 0; }

// A record that the stream refuses is a failure on a file: a table cut short must never pass
// for a complete one.
int xw_end() {
    const int failed = f__putbuf('\n');
    f__cursor = f__recpos = f__hiwater = 0;
    if (failed && f__curunit->name) return err__fl(f__elist->err, failed, "write");
    return 0;
}

} // namespace

std::int32_t s_wsfe(const cilist* a) {
    if (std::int32_t n = begin_formatted(a, 0)) return n;
    f__hiwater = 0;
    f__putn = x_putc;
    f__doed = w_ed;
    f__doned = w_ned;
    f__doend = xw_end;
    f__dorevert = xw_end; // a reverting walk ends the record as the statement end does
    f__donewrec = x_wSL;
    f__cplus = 0;
    if (f__curunit->wrote != 1) {
        if (f__nowwriting(f__curunit)) return err__fl(a->err, 127, "write start");
        f__cf = f__curunit->stream;
    }
    return 0;
}

std::int32_t e_wsfe() {
    f__init = STARTED;
    const std::int32_t n = en_fio();
    f__fmtbuf = nullptr;
    return n;
}

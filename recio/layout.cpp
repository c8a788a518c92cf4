// Layout texts: the compiler that turns one into operations at every formatted statement
// start, and the walk that hands each item to the field that takes it.
#include "fio.h"

syl f__syl[SYLMX];
std::int32_t f__pc, f__parenlvl, f__revloc;
std::int32_t f__cnt[STKSZ], f__ret[STKSZ], f__cp, f__rp;

int (*f__getn)();
void (*f__putn)(int);
int (*f__doed)(const syl*, char*, std::int32_t);
int (*f__doned)(const syl*);
int (*f__doend)();
int (*f__dorevert)();
int (*f__donewrec)();
int (*f__lioproc)(const std::int32_t*, char*, std::int32_t, std::int32_t);

namespace {

// Each level of parentheses takes one entry of each walk stack, and a field one more count.
constexpr int MAX_DEPTH = STKSZ - 2;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_delimiter(char c) {
    return c == '\x02' || c == '\'' || c == '"';
}
bool is_field_letter(char c) {
    return c == 'A' || c == 'a' || c == 'E' || c == 'e' || c == 'F' || c == 'f';
}

// The compiler's state while it runs, in locals rather than in the layer's variables, since
// it runs at every formatted statement; pars_f hands the results over at the end.
struct compiler {
    const char* text;
    const char* s = text;
    std::int32_t pc = 0;
    std::int32_t depth = 0;
    std::int32_t revloc = 0;

    syl& emit(std::int32_t op, std::int32_t p1) {
        if (pc >= SYLMX) {
            std::fputs("format too complicated:\n", stderr);
            sig_die(text, 1);
        }
        syl& o = f__syl[pc++];
        o.op = op;
        o.p1 = p1;
        o.p2.i[0] = 0;
        return o;
    }

    void skip_blanks() {
        while (*s == ' ')
            ++s;
    }

    // Decimal digits, blanks among them ignored; false when there is no digit.
    bool number(std::int32_t& n) {
        skip_blanks();
        if (!is_digit(*s)) return false;
        n = 0;
        for (; is_digit(*s) || *s == ' '; ++s) {
            if (*s == ' ') continue;
            if (n > 99999999) return false;
            n = n * 10 + (*s - '0');
        }
        return true;
    }

    // A delimited literal; two delimiters in a row stand for one.
    bool literal() {
        emit(op_literal, 0).p2.s = s;
        const char delimiter = *s++;
        for (;;) {
            if (!*s) {
                err__fl(f__elist ? f__elist->err : 0, 100, "bad string");
                return false;
            }
            if (*s++ != delimiter) continue;
            if (*s != delimiter) return true;
            ++s;
        }
    }

    // A field after its repeat count: "Aw", "Ew.d" or "Fw.d"; d is 0 without a point.
    bool field() {
        const char letter = *s++;
        std::int32_t w = 0;
        std::int32_t d = 0;
        if (!number(w)) return false;
        if (letter == 'A' || letter == 'a') {
            emit(op_text, w);
            return true;
        }
        skip_blanks();
        if (*s == '.') {
            ++s;
            if (!number(d)) return false;
        }
        emit(letter == 'F' || letter == 'f' ? op_fixed : op_exponent, w).p2.i[0] = d;
        return true;
    }

    // One pass over the text: after "(" an item is due, after an item a "," or a ")". A
    // group's "(" follows its repeat count, whose index the group open carries; the last group
    // opened directly inside the outer list is the reversion point.
    bool run() {
        std::int32_t repeat_index = 0;
        skip_blanks();
        if (*s != '(') return false;
        for (;;) {
            // A list opens.
            ++s;
            if (depth == 1) revloc = repeat_index;
            if (++depth > MAX_DEPTH) return false;
            emit(op_group_open, repeat_index);
            for (;;) {
                // An item.
                skip_blanks();
                if (is_delimiter(*s)) {
                    if (!literal()) return false;
                } else {
                    std::int32_t count = 1;
                    if (is_digit(*s) && !number(count)) return false;
                    repeat_index = pc;
                    emit(op_repeat, count);
                    skip_blanks();
                    if (*s == '(') break;
                    if (!is_field_letter(*s) || !field()) return false;
                }
                // What follows the item, closing as many lists as end here.
                for (;;) {
                    skip_blanks();
                    if (*s == ',') {
                        ++s;
                        break;
                    }
                    if (*s != ')') return false;
                    ++s;
                    if (--depth == 0) {
                        emit(op_layout_end, revloc);
                        return true;
                    }
                    emit(op_group_close, 0);
                }
            }
        }
    }
};

// The walk for one item, or for the end of the statement when ptr is null. The walk state is
// kept in locals between the hook calls, which may look at it.
inline std::int32_t walk(char* ptr, std::int32_t len) {
    bool reverted = false;
    std::int32_t pc = f__pc;
    std::int32_t cp = f__cp;
    std::int32_t rp = f__rp;
    auto store = [&] {
        f__pc = pc;
        f__cp = cp;
        f__rp = rp;
    };
    for (;;) {
        const syl* p = &f__syl[pc];
        switch (p->op) {
        case op_group_open:
            f__ret[++rp] = p->p1;
            ++pc;
            break;
        case op_repeat:
            f__cnt[++cp] = p->p1;
            ++pc;
            break;
        case op_literal:
            store();
            (*f__doned)(p);
            ++pc;
            break;
        case op_group_close:
            if (--f__cnt[cp] > 0) {
                pc = f__ret[rp--] + 1;
            } else {
                --cp;
                --rp;
                ++pc;
            }
            break;
        case op_layout_end:
            cp = rp = 0;
            pc = p->p1;
            store();
            if (!ptr) return (*f__doend)();
            // From the reversion point on, a layout without a field could never take the item.
            if (reverted) return err__fl(f__elist->err, 100, "fmt");
            reverted = true;
            if (std::int32_t n = (*f__dorevert)()) return n;
            break;
        default: {
            if (f__cnt[cp] <= 0) {
                --cp;
                ++pc;
                break;
            }
            store();
            if (!ptr) return (*f__doend)();
            --f__cnt[cp];
            const int n = (*f__doed)(p, ptr, len);
            if (n > 0) return err__fl(f__elist->err, n, "fmt");
            if (n < 0) return err__fl(f__elist->end, -1, "fmt");
            return 0;
        }
        }
    }
}

} // namespace

// The start shared by formatted reads and writes: the unit check, the statement context and
// the compiled layout.
std::int32_t begin_formatted(const cilist* a, std::int32_t reading) {
    if (f__init != STARTED) f_init();
    f__init = STARTED | IN_PROGRESS;
    f__reading = reading;
    f__sequential = f__formatted = f__external = 1;
    if (static_cast<std::uint32_t>(a->unit) >= MXUNIT) return err__fl(a->err, 101, "startio");
    unit_rec* u = &f__units[a->unit];
    if (!u->stream) return err__fl(a->err, 114, "sfe");
    if (!u->formatted) return err__fl(a->err, 102, "sfe");
    f__elist = a;
    f__recpos = f__cursor = 0;
    f__fmtbuf = a->format;
    f__curunit = u;
    f__cf = u->stream;
    if (pars_f(f__fmtbuf) < 0) return err__fl(a->err, 100, "startio");
    fmt_bg();
    return 0;
}

int pars_f(const char* s) {
    compiler c{s};
    const bool compiled = c.run();
    f__pc = c.pc;
    f__parenlvl = c.depth;
    f__revloc = c.revloc;
    if (!compiled) return -1;
    f__fmtlen = static_cast<std::int32_t>(c.s - s);
    return 0;
}

void fmt_bg() {
    f__pc = f__cp = f__rp = f__cursor = 0;
    f__cnt[0] = f__ret[0] = 0;
}

std::int32_t do_fio(const std::int32_t* number, char* ptr, std::int32_t len) {
    for (std::int32_t i = 0; i < *number; ++i, ptr += len) {
        if (std::int32_t n = walk(ptr, len)) return n;
    }
    return 0;
}

std::int32_t en_fio() {
    static const std::int32_t one = 1;
    return do_fio(&one, nullptr, 0);
}

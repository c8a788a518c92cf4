// Layout texts: the compiler that turns one into operations at a formatted statement's start
// (kept for the next statements of the same text), and the walk that hands each item to the
// field that takes it (remembered for them, and replayed).
#include "fio.h"

#include <cstring>
#include <iterator>

syl f__syl[SYLMX];
std::int32_t f__pc, f__parenlvl, f__revloc;
std::int32_t f__cnt[STKSZ], f__ret[STKSZ], f__cp, f__rp;
kept_layout f__kept;
walk_script f__script{-1, 0, {}, {}};
std::int32_t f__item = -1;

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

[[noreturn]] void too_complicated(const char* text) {
    f__flush_console();
    std::fputs("format too complicated:\n", stderr);
    sig_die(text, 1);
}

// The compiler's state while it runs, in locals rather than in the layer's variables, since
// it runs at every statement of a text not compiled just before; pars_f hands the results over
// at the end. The character under the cursor is kept apart from the text: a store of an
// operation may alias any character, so a read through the cursor would be repeated after every
// store.
struct compiler {
    const char* text;
    const char* s = text;
    char c = *s;
    syl* out = f__syl;
    std::int32_t depth = 0;
    std::int32_t revloc = 0;

    std::int32_t pc() const { return static_cast<std::int32_t>(out - f__syl); }

    syl& emit(std::int32_t op, std::int32_t p1, std::int32_t p2 = 0) {
        if (out == std::end(f__syl)) too_complicated(text);
        *out = syl{op, p1, {{p2, 0}}};
        return *out++;
    }

    // Outside literals blanks do not count, so the cursor never rests on one there.
    void skip_blanks() {
        while (c == ' ')
            c = *++s;
    }
    void next() {
        c = *++s;
        skip_blanks();
    }

    // Decimal digits, blanks among them ignored; false when there is none, or when the number
    // grows too large.
    bool number(std::int32_t& n) {
        if (!is_digit(c)) return false;
        n = c - '0';
        for (;;) {
            c = *++s;
            if (is_digit(c)) {
                if (n > 99999999) return false;
                n = n * 10 + (c - '0');
            } else if (c != ' ') {
                return true;
            }
        }
    }

    // A delimited literal; two delimiters in a row stand for one.
    bool literal() {
        emit(op_literal, 0).p2.s = s;
        const char delimiter = c;
        for (;;) {
            const char x = *++s;
            if (!x) {
                err__fl(f__elist ? f__elist->err : 0, 100, "bad string");
                return false;
            }
            if (x != delimiter) continue;
            if (s[1] != delimiter) break;
            ++s;
        }
        next();
        return true;
    }

    // A field after its repeat count: "Aw", "Ew.d" or "Fw.d"; d is 0 without a point.
    bool field() {
        // Setting the 0x20 bit makes the capital letters small and changes no other letter
        // into one of these.
        const char letter = static_cast<char>(c | 0x20);
        const std::int32_t op = letter == 'f'   ? op_fixed
                                : letter == 'e' ? op_exponent
                                : letter == 'a' ? op_text
                                                : 0;
        if (!op) return false;
        next();
        std::int32_t w;
        if (!number(w)) return false;
        std::int32_t d = 0;
        if (op != op_text && c == '.') {
            next();
            if (!number(d)) return false;
        }
        emit(op, w, d);
        return true;
    }

    // One pass over the text: after "(" an item is due, after an item a "," or a ")". A
    // group's "(" follows its repeat count, whose index the group open carries; the last group
    // opened directly inside the outer list is the reversion point.
    bool run() {
        std::int32_t repeat_index = 0;
        skip_blanks();
        if (c != '(') return false;
        for (;;) {
            // A list opens.
            if (depth == 1) revloc = repeat_index;
            if (++depth > MAX_DEPTH) return false;
            emit(op_group_open, repeat_index);
            next();
            for (;;) {
                // An item.
                if (is_delimiter(c)) {
                    if (!literal()) return false;
                } else {
                    std::int32_t count = 1;
                    if (is_digit(c) && !number(count)) return false;
                    repeat_index = pc();
                    emit(op_repeat, count);
                    if (c == '(') break;
                    if (!field()) return false;
                }
                // What follows the item, closing as many lists as end here. Nothing after the
                // final ")" is read.
                for (;;) {
                    if (c == ',') {
                        next();
                        break;
                    }
                    if (c != ')') return false;
                    if (--depth == 0) {
                        ++s;
                        emit(op_layout_end, revloc);
                        return true;
                    }
                    emit(op_group_close, 0);
                    next();
                }
            }
        }
    }
};

// Recording the script, by the walk of a statement that follows the layout from its start.
// Whatever the script cannot hold ends the recording; the next statement tries again.
void stop_recording() {
    f__item = -1;
}

void record_literal(const syl* p) {
    walk_script& s = f__script;
    if (s.steps == SCRIPT_STEPS) return stop_recording();
    s.step[s.steps++] = p;
    s.item[f__item].literals_end = s.step + s.steps;
}

// The walk state after an item, or at the end, as the script keeps it.
bool snapshot(walk_point& w) {
    if (f__cp >= SCRIPT_DEPTH || f__rp >= SCRIPT_DEPTH) return false;
    w.pc = f__pc;
    w.cp = f__cp;
    w.rp = f__rp;
    std::memcpy(w.cnt, f__cnt, sizeof w.cnt);
    std::memcpy(w.ret, f__ret, sizeof w.ret);
    return true;
}

void restore(const walk_point& w) {
    f__pc = w.pc;
    f__cp = w.cp;
    f__rp = w.rp;
    std::memcpy(f__cnt, w.cnt, sizeof w.cnt);
    std::memcpy(f__ret, w.ret, sizeof w.ret);
}

void begin_item(std::int32_t k) {
    script_item& item = f__script.item[k];
    item.literals = item.literals_end = f__script.step + f__script.steps;
    item.field = nullptr;
}

void record_item(const syl* field) {
    script_item& item = f__script.item[f__item];
    item.field = field;
    if (f__item == SCRIPT_ITEMS || !snapshot(item.after)) return stop_recording();
    begin_item(++f__item);
}

void record_end() {
    if (!snapshot(f__script.item[f__item].after)) return stop_recording();
    f__script.items = f__item;
    f__item = -1;
}

// The walk state lives in locals between the hook calls, which may look at it; this puts it
// back into the layer's variables.
void keep(const syl* p, std::int32_t cp, std::int32_t rp) {
    f__pc = static_cast<std::int32_t>(p - f__syl);
    f__cp = cp;
    f__rp = rp;
}

// Walks from f__pc over the operations that take no item, carrying out the literals on the
// way, and stops at the next field with items left or at the layout end.
const syl* to_field() {
    const syl* p = f__syl + f__pc;
    std::int32_t cp = f__cp;
    std::int32_t rp = f__rp;
    for (;; ++p) {
        switch (p->op) {
        case op_group_open: f__ret[++rp] = p->p1; break;
        case op_repeat: f__cnt[++cp] = p->p1; break;
        case op_literal:
            keep(p, cp, rp);
            if (f__item >= 0) record_literal(p);
            (*f__doned)(p);
            break;
        case op_group_close:
            // Another round goes on after the group's repeat count, at the group's own open.
            if (--f__cnt[cp] > 0) {
                p = f__syl + f__ret[rp--];
            } else {
                --cp;
                --rp;
            }
            break;
        case op_layout_end: keep(p, cp, rp); return p;
        default:
            if (f__cnt[cp] > 0) {
                keep(p, cp, rp);
                return p;
            }
            --cp;
        }
    }
}

// At the layout end both stacks empty and the walk goes back to the reversion point.
void restart(const syl* end) {
    f__cp = f__rp = 0;
    f__pc = end->p1;
}

std::int32_t edit(const syl* field, char* ptr, std::int32_t len) {
    const int n = (*f__doed)(field, ptr, len);
    if (n > 0) return err__fl(f__elist->err, n, "fmt");
    if (n < 0) return err__fl(f__elist->end, -1, "fmt");
    return 0;
}

std::int32_t end_statement() {
    if (f__item >= 0) record_end();
    return (*f__doend)();
}

// The walk for one item, or for the end of the statement when ptr is null.
std::int32_t walk(char* ptr, std::int32_t len) {
    for (bool reverted = false;; reverted = true) {
        const syl* p = to_field();
        if (p->op != op_layout_end) {
            if (!ptr) return end_statement();
            --f__cnt[f__cp];
            if (f__item >= 0) record_item(p);
            return edit(p, ptr, len);
        }
        restart(p);
        if (!ptr) return end_statement();
        stop_recording();
        // From the reversion point on, a layout without a field could never take the item.
        if (reverted) return err__fl(f__elist->err, 100, "fmt");
        if (std::int32_t n = (*f__dorevert)()) return n;
    }
}

// Kept out of line, so that an item without literals saves no registers for the calls. An item
// has at least one; the last call ends the function, so that a single literal saves none either.
[[gnu::noinline]] void put_literals(const script_item& item) {
    const syl* const* p = item.literals;
    for (const syl* const* last = item.literals_end - 1; p != last; ++p)
        (*f__doned)(*p);
    (*f__doned)(*p);
}

[[gnu::noinline]] const syl* leave_script() {
    if (f__script.items >= 0) f__item = -1;
    return nullptr;
}

// One entry of the script as the walk would carry it out: its literals put, and the walk state
// as the walk leaves it.
void replay(const script_item& item) {
    if (item.literals != item.literals_end) put_literals(item);
    restore(item.after);
}

// The next item by the script, its field given back for the item. Null when the statement is
// recording the script, or has gone beyond it and goes on by the walk from the state of its
// last item.
const syl* replay_item() {
    const walk_script& s = f__script;
    const std::int32_t k = f__item;
    if (k >= s.items) return leave_script();
    const script_item& item = s.item[k];
    replay(item);
    f__item = k + 1;
    return item.field;
}

bool is_kept(const char* s) {
    return s == f__kept.text && s && std::strncmp(s, f__kept.chars, f__kept.fmtlen) == 0;
}

void keep_layout(const char* s) {
    if (f__fmtlen > KEPT_TEXT) return;
    f__kept.text = s;
    f__kept.fmtlen = f__fmtlen;
    std::memcpy(f__kept.chars, s, static_cast<std::size_t>(f__fmtlen));
}

// A statement follows the script from its start; without a script it records one.
void follow_script() {
    f__item = 0;
    if (f__script.items >= 0) return;
    f__script.steps = 0;
    begin_item(0);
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
    if (is_kept(f__fmtbuf)) {
        f__fmtlen = f__kept.fmtlen;
    } else {
        if (pars_f(f__fmtbuf) < 0) return err__fl(a->err, 100, "startio");
        keep_layout(f__fmtbuf);
    }
    fmt_bg();
    follow_script();
    return 0;
}

int pars_f(const char* s) {
    f__kept.text = nullptr;
    f__script.items = -1;
    f__item = -1;
    compiler c{s};
    const bool compiled = c.run();
    f__pc = c.pc();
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
    std::int32_t done;
    return do_fio_section(*number, ptr, len, &done);
}

std::int32_t do_fio_section(std::int32_t number, char* ptr, std::int32_t len, std::int32_t* done) {
    for (*done = 0; *done < number; ++*done, ptr += len) {
        const syl* field = f__item >= 0 ? replay_item() : nullptr;
        if (std::int32_t n = field ? edit(field, ptr, len) : walk(ptr, len)) return n;
    }
    return 0;
}

const script_item* replayed_statement(std::int32_t items) {
    return f__item == 0 && f__script.items == items ? f__script.item : nullptr;
}

void end_replayed_statement() {
    restore(f__script.item[f__script.items].after);
    f__item = -1;
}

// The end walk by the script puts the literals that follow the last item, as the walk would; a
// statement that ends elsewhere ends by the walk.
std::int32_t en_fio() {
    if (f__item >= 0 && f__script.items >= 0) {
        if (f__item == f__script.items) {
            replay(f__script.item[f__item]);
            f__item = -1;
            return (*f__doend)();
        }
        f__item = -1;
    }
    return walk(nullptr, 0);
}

// The layout compiler: a layout text turned into operations at a formatted statement's start,
// for the walk to follow. The two share only the operation codes.
#include "fio.h"
#include "script.h"

#include <iterator>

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
                err__fl(f__elist ? f__elist->err : 0, ERR_FORMAT, "bad string");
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

} // namespace

int pars_f(const char* s) {
    f__kept.text = nullptr;
    script_forget();
    compiler c{s};
    const bool compiled = c.run();
    f__pc = c.pc();
    if (!compiled) return -1;
    f__fmtlen = static_cast<std::int32_t>(c.s - s);
    return 0;
}

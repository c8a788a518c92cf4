// The walk of a compiled layout: each item of a formatted statement handed to the field that
// takes it, the literals on the way carried out, and the statement's start that keeps the
// compiled layout of a text for the next statements of the same text.
#include "fio.h"
#include "script.h"

#include <cstring>
#ifndef NDEBUG
#include <vector>
#endif

namespace {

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
            script_literal(p);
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
    script_walked_end();
    return (*f__doend)();
}

// The walk for one item, or for the end of the statement when ptr is null.
std::int32_t walk(char* ptr, std::int32_t len) {
    for (bool reverted = false;; reverted = true) {
        const syl* p = to_field();
        if (p->op != op_layout_end) {
            if (!ptr) return end_statement();
            --f__cnt[f__cp];
            script_field(p);
            return edit(p, ptr, len);
        }
        restart(p);
        if (!ptr) return end_statement();
        script_leave();
        // From the reversion point on, a layout without a field could never take the item.
        if (reverted) return err__fl(f__elist->err, ERR_FORMAT, "fmt");
        if (std::int32_t n = (*f__dorevert)()) return n;
    }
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

} // namespace

// The start shared by formatted reads and writes: the unit check, the statement context and
// the compiled layout.
std::int32_t begin_formatted(const cilist* a, std::int32_t reading) {
    if (f__init != STARTED) f_init();
    f__init = STARTED | IN_PROGRESS;
    f__reading = reading;
    f__sequential = f__formatted = f__external = 1;
    if (static_cast<std::uint32_t>(a->unit) >= MXUNIT)
        return err__fl(a->err, ERR_UNIT_NUMBER, "startio");
    unit_rec* u = &f__units[a->unit];
    if (!u->stream) return err__fl(a->err, ERR_STATEMENT_NOT_CONNECTED, "sfe");
    if (!u->formatted) return err__fl(a->err, ERR_FORMATTED_IO, "sfe");
    f__elist = a;
    f__recpos = 0;
    f__fmtbuf = a->format;
    f__curunit = u;
    f__cf = u->stream;
    if (is_kept(f__fmtbuf)) {
        f__fmtlen = f__kept.fmtlen;
    } else {
        if (pars_f(f__fmtbuf) < 0) return err__fl(a->err, ERR_FORMAT, "startio");
        keep_layout(f__fmtbuf);
    }
    fmt_bg();
    script_start();
    return 0;
}

void fmt_bg() {
    f__pc = f__cp = f__rp = 0;
    f__cnt[0] = f__ret[0] = 0;
}

std::int32_t do_fio(const std::int32_t* number, char* ptr, std::int32_t len) {
    std::int32_t done;
    return do_fio_section(*number, ptr, len, &done);
}

std::int32_t do_fio_section(std::int32_t number, char* ptr, std::int32_t len, std::int32_t* done) {
    const stream_step step;
    for (*done = 0; *done < number; ++*done, ptr += len) {
        const syl* field = script_next_field();
        if (std::int32_t n = field ? edit(field, ptr, len) : walk(ptr, len)) return n;
    }
    return 0;
}

// The end shared by formatted reads and writes: the end walk, and no statement in progress. A
// statement that replays its script to the end has its end walk replayed too.
std::int32_t end_formatted() {
    const stream_step step;
    f__init = STARTED;
    const std::int32_t n = script_end() ? (*f__doend)() : walk(nullptr, 0);
    f__fmtbuf = nullptr;
    return n;
}

void end_carried_out() {
    f__init = STARTED;
    script_carried_out();
    f__fmtbuf = nullptr;
}

#ifndef NDEBUG
namespace {

std::vector<const syl*> literals_met;

int note_literal(const syl* p) {
    literals_met.push_back(p);
    return 0;
}

} // namespace

live_walk walk_without_effects(bool end) {
    live_walk live{};
    const std::int32_t pc = f__pc, cp = f__cp, rp = f__rp;
    std::int32_t cnt[STKSZ], ret[STKSZ];
    std::memcpy(cnt, f__cnt, sizeof cnt);
    std::memcpy(ret, f__ret, sizeof ret);
    int (*const doned)(const syl*) = f__doned;
    f__doned = note_literal;
    literals_met.clear();

    const syl* p = to_field();
    const bool at_layout_end = p->op == op_layout_end;
    if (end && at_layout_end) restart(p);
    if (!end && !at_layout_end) --f__cnt[f__cp];
    live.field = end || at_layout_end ? nullptr : p;
    live.literals = literals_met.data();
    live.literals_end = literals_met.data() + literals_met.size();
    live.pc = f__pc;
    live.cp = f__cp;
    live.rp = f__rp;
    std::memcpy(live.cnt, f__cnt, sizeof cnt);
    std::memcpy(live.ret, f__ret, sizeof ret);

    f__doned = doned;
    f__pc = pc;
    f__cp = cp;
    f__rp = rp;
    std::memcpy(f__cnt, cnt, sizeof cnt);
    std::memcpy(f__ret, ret, sizeof ret);
    return live;
}
#endif

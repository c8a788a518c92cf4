// Recording and replaying the walk of the kept layout, item by item.
#include "script.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Whatever the script cannot hold ends the recording; the next statement tries again.
void stop_recording() {
    f__script.mode = script_mode::off;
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

// Kept out of line, so that an item without literals saves no registers for the calls. An item
// has at least one; the last call ends the function, so that a single literal saves none either.
[[gnu::noinline]] void put_literals(const script_item& item) {
    const syl* const* p = item.literals;
    for (const syl* const* last = item.literals_end - 1; p != last; ++p)
        (*f__doned)(*p);
    (*f__doned)(*p);
}

#ifndef NDEBUG
// A replay that the live walk would not make ends the process at once, whatever the
// statement asked for: it is a fault of the layer, not of the data.
[[noreturn]] void replay_differs(const char* what) {
    std::fprintf(stderr, "replayed walk differs from the live walk: %s\n", what);
    std::abort();
}

bool same_literals(const live_walk& live, const script_item& item) {
    const auto count = live.literals_end - live.literals;
    return count == item.literals_end - item.literals &&
           std::equal(live.literals, live.literals_end, item.literals);
}

// After a replayed entry the layer's walk state must be the live walk's, up to the top of
// each stack.
bool same_state(const live_walk& live) {
    return live.pc == f__pc && live.cp == f__cp && live.rp == f__rp &&
           std::equal(live.cnt, live.cnt + live.cp + 1, f__cnt) &&
           std::equal(live.ret, live.ret + live.rp + 1, f__ret);
}

void check_replay(const live_walk& live, const script_item& item) {
    if (live.field != item.field) replay_differs("another field");
    if (!same_literals(live, item)) replay_differs("other literals");
    if (!same_state(live)) replay_differs("another walk state");
}
#endif

// One entry of the script as the walk would carry it out: its literals put, and the walk state
// as the walk leaves it.
void replay(const script_item& item, [[maybe_unused]] bool end) {
#ifndef NDEBUG
    const live_walk live = walk_without_effects(end);
#endif
    if (item.literals != item.literals_end) put_literals(item);
    restore(item.after);
#ifndef NDEBUG
    check_replay(live, item);
#endif
}

[[gnu::noinline]] const syl* leave_script() {
    f__script.mode = script_mode::off;
    return nullptr;
}

} // namespace

void script_forget() {
    f__script.items = -1;
    f__script.mode = script_mode::off;
}

void script_start() {
    walk_script& s = f__script;
    s.at = 0;
    if (s.items >= 0) {
        s.mode = script_mode::replaying;
        return;
    }
    s.mode = script_mode::recording;
    s.steps = 0;
    begin_item(0);
}

const script_item* script_replayed_statement(std::int32_t items) {
    const walk_script& s = f__script;
    return s.mode == script_mode::replaying && s.at == 0 && s.items == items ? s.item : nullptr;
}

void script_carried_out() {
    restore(f__script.item[f__script.items].after);
    f__script.mode = script_mode::off;
}

void script_leave() {
    f__script.mode = script_mode::off;
}

const syl* script_replay_item() {
    walk_script& s = f__script;
    const std::int32_t k = s.at;
    if (k >= s.items) return leave_script();
    const script_item& item = s.item[k];
    replay(item, false);
    s.at = k + 1;
    return item.field;
}

// The end walk by the script puts the literals that follow the last item, as the walk would; a
// statement that ends elsewhere ends by the walk.
bool script_replay_end() {
    walk_script& s = f__script;
    s.mode = script_mode::off;
    if (s.at != s.items) return false;
    replay(s.item[s.at], true);
    return true;
}

void script_record_literal(const syl* p) {
    walk_script& s = f__script;
    if (s.steps == SCRIPT_STEPS) return stop_recording();
    s.step[s.steps++] = p;
    s.item[s.at].literals_end = s.step + s.steps;
}

void script_record_field(const syl* field) {
    walk_script& s = f__script;
    script_item& item = s.item[s.at];
    item.field = field;
    if (s.at == SCRIPT_ITEMS || !snapshot(item.after)) return stop_recording();
    begin_item(++s.at);
}

void script_record_end() {
    walk_script& s = f__script;
    s.mode = script_mode::off;
    if (!snapshot(s.item[s.at].after)) return;
    s.items = s.at;
}

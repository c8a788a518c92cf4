// The remembered walk of the kept layout: the operations one whole statement met, item by item,
// and the walk state after each item, so that the next statements of the layout replay it
// instead of walking. It is recorded by the walk of a statement that follows the layout from
// start to end without a reversion (a failed field changes nothing of the walk), within the
// first SCRIPT_DEPTH entries of each stack. The hooks do not look at the walk state; it is
// exact after each item and at the end.
//
// The walk talks to it through a handful of calls: script_start at the statement's start,
// script_next_field before each item, script_literal and script_field as the walk meets a
// literal and reaches an item's field, script_end when the statement ends, script_leave when
// the walk reverts, script_forget when another layout is compiled.
#pragma once

#include "fio.h"

#include <cstdint>

inline constexpr int SCRIPT_ITEMS = 16;
inline constexpr int SCRIPT_STEPS = 48;
inline constexpr int SCRIPT_DEPTH = 4;

struct walk_point {
    std::int32_t pc, cp, rp;
    std::int32_t cnt[SCRIPT_DEPTH], ret[SCRIPT_DEPTH];
};

// One item of the script: the literals met before its field, and the walk state after it. The
// entry after the last item stands for the end walk, without a field.
struct script_item {
    const syl* const* literals; // within step
    const syl* const* literals_end;
    const syl* field;
    walk_point after;
};

// What the statement in progress does with the script: nothing (it walks), records it as it
// walks, or replays it.
enum class script_mode : std::int32_t { off, recording, replaying };

struct walk_script {
    script_mode mode;
    std::int32_t at;    // the statement's item, while it records or replays
    std::int32_t items; // the items of the recorded statement; -1: none recorded
    std::int32_t steps;
    const syl* step[SCRIPT_STEPS]; // the literals met, in order
    script_item item[SCRIPT_ITEMS + 1];
};
extern walk_script f__script;

// Another layout is compiled: nothing is recorded any more.
void script_forget();

// The statement starts on the kept layout, the walk at its start: it replays the script, or
// records one when there is none.
void script_start();

// The walk reverts: the statement has left the straight walk, and neither records nor replays.
void script_leave();

// For many statements per call: the script of a statement that has just started replaying it
// and takes `items` items (null otherwise), and the end of such a statement carried out whole
// elsewhere, which leaves the walk state of the script's end.
const script_item* script_replayed_statement(std::int32_t items);
void script_carried_out();

// Out of line: the work of the calls below when the mode asks for it.
const syl* script_replay_item();
void script_record_literal(const syl* p);
void script_record_field(const syl* field);
void script_record_end();
bool script_replay_end();

// The next item's field by the script, its literals put and the walk state left as the walk
// would leave it. Null when the statement does not replay, or has gone beyond the script and
// goes on by the walk from the state of its last item.
inline const syl* script_next_field() {
    return f__script.mode == script_mode::replaying ? script_replay_item() : nullptr;
}

// The walk met a literal, or reached the field of the item and counted it.
inline void script_literal(const syl* p) {
    if (f__script.mode == script_mode::recording) script_record_literal(p);
}
inline void script_field(const syl* field) {
    if (f__script.mode == script_mode::recording) script_record_field(field);
}

// The statement ends. Replaying, true when the script carried out the end walk (the literals
// after the last item put, the walk state left); otherwise false, and the walk does it and then
// calls script_walked_end.
inline bool script_end() {
    return f__script.mode == script_mode::replaying && script_replay_end();
}
inline void script_walked_end() {
    if (f__script.mode == script_mode::recording) script_record_end();
}

#ifndef NDEBUG
// The check of the replay, in the builds with assertions: what the live walk does from the
// state in the layer's variables, found without putting anything or changing that state. The
// walk provides it.
struct live_walk {
    const syl* field; // null at the end walk
    const syl* const* literals;
    const syl* const* literals_end;
    std::int32_t pc, cp, rp;
    std::int32_t cnt[STKSZ], ret[STKSZ];
};
live_walk walk_without_effects(bool end);
#endif

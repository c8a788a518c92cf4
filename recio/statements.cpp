// Many formatted statements of one control record in one call. Once the first statement of a
// layout has recorded its walk, each of the next ones starts from the same state, replays the
// same script and leaves the same state at its end, so that from one statement to the next only
// the stream and the items change. The records that need nothing but the script are therefore
// carried out here in one loop, straight between the stream's buffer and the items, without the
// start and the end around each; every other statement (the first of a layout, a record that
// does not lie whole in the buffer or is not of the plain shape, a value the short field does not
// take, any failure) is a full statement, with its statuses, reports and bytes as always.
#include "fio.h"
#include "platform.h"
#include "real_field.h"
#include "script.h"

#include <cstddef>
#include <cstring>

namespace {

// The line end in [p, end), null when there is none. Most records end right after their fields.
const char* line_end_after(const char* p, const char* end) {
    if (*p == '\n') return p;
    return static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
}

// The records of the replayed statement whose real fields are all plain and lie whole in the
// stream's buffer together with the line end after them: the values stored, the stream moved
// past the line end, and the mark of text after the fields set as the last record's end sets it.
// Returns how many it took; the state is that of a statement just started.
// The input layouts' literals put nothing, so the script's are passed over.
[[gnu::flatten]] std::int32_t read_plain_records(std::int32_t records, std::int32_t items,
                                                 char* ptr, std::int32_t len) {
    const script_item* script = script_replayed_statement(items);
    if (!script) return 0;
    std::ptrdiff_t columns = 0;
    for (std::int32_t j = 0; j < items; ++j) {
        const syl* field = script[j].field;
        if (field->op == op_text || field->p1 <= 0 || field->p2.i[0] > MAX_EXACT_POW10) return 0;
        columns += field->p1;
    }
    std::int32_t done = 0;
    const char* rest = nullptr; // the last record's columns after its fields, to its line end
    const char* rest_end = nullptr;
    for (; done < records; ++done) {
        const byte_span span = stream_buffered(f__cf);
        if (span.end - span.begin <= columns) break;
        const char* line_end = line_end_after(span.begin + columns, span.end);
        if (!line_end) break;
        const char* p = span.begin;
        for (std::int32_t j = 0; j < items; ++j, ptr += len) {
            const syl* field = script[j].field;
            double v;
            if (!plain_field_value(p, field->p1, field->p2.i[0], v)) goto taken;
            store_real(ptr, len, v);
            p += field->p1;
        }
        stream_skip(f__cf, line_end + 1);
        rest = p;
        rest_end = line_end;
    }
taken:
    if (done) mark_rest(rest, rest_end);
    return done;
}

// The record of the replayed table statement, as a plan: where each field and each literal
// character goes, and the length of the record with its line end.
struct row_plan {
    struct field {
        std::int32_t offset;
        short_fixed piece;
    };
    struct literal {
        std::int32_t offset;
        char c;
    };
    field fields[SCRIPT_ITEMS];
    literal literals[SCRIPT_STEPS];
    std::int32_t literal_count = 0;
    std::int32_t length = 0;
};

// Places the script's literals before one field (or before the end) in the plan; false when one
// of them is not a single character.
bool plan_literals(const script_item& from, row_plan& plan) {
    for (const syl* const* p = from.literals; p != from.literals_end; ++p) {
        if (!is_one_character_literal((*p)->p2.s)) return false;
        plan.literals[plan.literal_count++] = {plan.length++, (*p)->p2.s[1]};
    }
    return true;
}

// A plan for a script of fixed-point fields between one-character literals; false for any other.
bool plan_row(const script_item* script, std::int32_t items, row_plan& plan) {
    for (std::int32_t j = 0; j < items; ++j) {
        const syl* field = script[j].field;
        row_plan::field& f = plan.fields[j];
        if (!plan_literals(script[j], plan) || field->op != op_fixed ||
            !plan_short_fixed(field->p1, field->p2.i[0], f.piece))
            return false;
        f.offset = plan.length;
        plan.length += field->p1;
    }
    if (!plan_literals(script[items], plan)) return false;
    ++plan.length;
    return true;
}

// The record of one row put at q by the plan, in a room that takes the short fields' pieces, and
// its end; null when a value is not one the short field takes. Each piece may reach past its
// field, so the literals go in after the fields.
[[gnu::flatten]] char* put_row(const row_plan& plan, std::int32_t items, const char* ptr,
                               std::int32_t len, char* q) {
    for (std::int32_t j = 0; j < items; ++j, ptr += len) {
        const row_plan::field& f = plan.fields[j];
        if (!put_short_fixed(q + f.offset, ptr, f.piece)) return nullptr;
    }
    for (std::int32_t k = 0; k < plan.literal_count; ++k)
        q[plan.literals[k].offset] = plan.literals[k].c;
    q[plan.length - 1] = '\n';
    return q + plan.length;
}

// The records of the replayed statement put straight into the stream's free room, each handed to
// the stream whole, all under one signal guard: a signal waits for the run of rows, which ends
// when the buffer is full, a few microseconds later. Returns how many it wrote; the state is that
// of a statement just started.
std::int32_t write_planned_rows(std::int32_t records, std::int32_t items, char* ptr,
                                std::int32_t len) {
    const script_item* script = script_replayed_statement(items);
    row_plan plan;
    if (!script || len != static_cast<std::int32_t>(sizeof(float)) || f__cplus ||
        !plan_row(script, items, plan))
        return 0;
    const std::ptrdiff_t room_needed = plan.length + SHORT_ROOM;
    std::int32_t done = 0;
    const stream_step step;
    for (; done < records; ++done, ptr += std::ptrdiff_t{items} * len) {
        const free_room room = stream_free_room(f__cf);
        if (room.end - room.begin < room_needed) break;
        char* const end = put_row(plan, items, ptr, len, room.begin);
        if (!end) break;
        stream_commit(f__cf, end);
    }
    return done;
}

using start_operation = std::int32_t (*)(const cilist*);
using end_operation = std::int32_t (*)();
using carry_out = std::int32_t (*)(std::int32_t, std::int32_t, char*, std::int32_t);

// One statement item by item, from its start on; kept out of line, so that the loops that carry
// records out save no registers for it.
[[gnu::noinline]] std::int32_t full_statement(end_operation end, std::int32_t items, char* ptr,
                                              std::int32_t len, std::int32_t* done_items) {
    if (const std::int32_t n = do_fio_section(items, ptr, len, done_items)) return n;
    return end();
}

// The statements one after another: a start, then as many as `carried` takes, then, if any are
// left, one full statement; the state after the last statement is that of its end.
statements_done run_statements(start_operation start, carry_out carried, end_operation end,
                               const cilist* a, std::int32_t statements, std::int32_t items,
                               char* ptr, std::int32_t len) {
    statements_done done{0, 0, 0};
    const std::ptrdiff_t step = std::ptrdiff_t{items} * len;
    while (done.statements < statements) {
        if ((done.status = start(a))) return done;
        const std::int32_t taken = carried(statements - done.statements, items, ptr, len);
        done.statements += taken;
        ptr += taken * step;
        if (done.statements == statements) {
            end_carried_out();
            return done;
        }
        if ((done.status = full_statement(end, items, ptr, len, &done.items))) return done;
        done.items = 0;
        ++done.statements;
        ptr += step;
    }
    return done;
}

} // namespace

// Signals are held for the whole call: once per call, not once per record.
statements_done rsfe_statements(const cilist* a, std::int32_t statements, std::int32_t items,
                                char* ptr, std::int32_t len) {
    const stream_step held;
    return run_statements(s_rsfe, read_plain_records, e_rsfe, a, statements, items, ptr, len);
}

statements_done wsfe_statements(const cilist* a, std::int32_t statements, std::int32_t items,
                                char* ptr, std::int32_t len) {
    const stream_step held;
    return run_statements(s_wsfe, write_planned_rows, e_wsfe, a, statements, items, ptr, len);
}

// The CSV table: a header row unless left out, then one row a point, each time exact from the
// interval's decimal text and each value as the shortest text that reads back to the same
// double.
#pragma once

#include "../bytes.h"
#include "../plan.h"

namespace smconvert {

// Refuses a table whose last row's time is beyond what the time column writes exactly: a
// file_refusal.
void check_times(const plan& t);

// The table as text, handed to `put` in blocks of at least TABLE_BLOCK bytes (the last one
// shorter) as they are made, so that a large table is never whole in memory; refused as
// check_times refuses.
constexpr std::size_t TABLE_BLOCK = 1 << 16;
void write_table(const plan& t, bool header, const block_sink& put);

// The whole table as text, of the blocks of write_table.
byte_buffer csv_text(const plan& t, bool header);

} // namespace smconvert

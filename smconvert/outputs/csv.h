// The CSV table: a header row unless left out, then one row a point, each time exact from the
// interval's decimal text and each value as the shortest text that reads back to the same
// double.
#pragma once

#include "../bytes.h"
#include "../plan.h"

namespace smconvert {

// The whole table as text; throws a file_refusal where the last row's time is beyond what the
// time column writes exactly.
byte_buffer csv_text(const plan& t, bool header);

} // namespace smconvert

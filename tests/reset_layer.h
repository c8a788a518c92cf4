// Puts the record I/O layer back to its state before the process start, closing whatever is
// still connected; for tests and the fuzz target, which run many conversions in one process.
#pragma once

void reset_layer();

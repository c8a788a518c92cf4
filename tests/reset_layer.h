// Puts the record I/O layer back to its state before the process start, closing whatever is
// still connected; for tests and the fuzz target, which run many conversions in one process.
#pragma once

void reset_layer();

// Forgets every compiled layout: the kept layout, the remembered walk and the walk state, as at
// the process start.
void forget_layouts();

// A value of the table as text: the shortest text that reads back to the same double, in fixed
// notation (no exponent), a zero as "0".
#pragma once

#include <cstddef>

namespace smconvert {

// The widest such text: 309 integer digits and a sign, or "-0." and the 324 decimals of the
// smallest subnormal.
inline constexpr std::size_t VALUE_ROOM = 330;

// Puts the text at p, where VALUE_ROOM bytes may be written; the end of the text.
char* put_value(char* p, double v);

} // namespace smconvert

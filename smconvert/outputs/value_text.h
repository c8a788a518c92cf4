// A value of the table as text: the shortest text that reads back to the same double, in fixed
// notation (no exponent), a zero as "0"; from the double, or from the digits its field wrote
// where a fast step of the real field read it, which give the same text.
#pragma once

#include "../record.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace smconvert {

// The widest such text: 309 integer digits and a sign, or "-0." and the 324 decimals of the
// smallest subnormal.
inline constexpr std::size_t VALUE_ROOM = 330;

// Puts the text at p, where VALUE_ROOM bytes may be written; the end of the text.
char* put_value(char* p, double v);

// The same text from the digits the value's field wrote, without the double: the digits moved
// by the decimals into fixed notation, the zeros after the last nonzero decimal dropped, a zero
// as "0" whatever its sign. Puts it at p, where VALUE_ROOM bytes may be written; the end of the
// text.
char* put_written(char* p, written_value w);

// The texts put_value gives, kept by the double's bits for the next value of the same bits: a
// column of scaled counts holds a few thousand values many times over, whose texts are then
// found once each. A text longer than a slot is not kept.
class recent_value_texts {
  public:
    recent_value_texts();
    // As put_value.
    char* put(char* p, double v);

  private:
    static constexpr int SLOT_BITS = 13;
    struct slot {
        std::uint64_t bits;
        std::uint8_t size; // 0 for a slot that holds no text yet
        char text[23];
    };
    std::unique_ptr<slot[]> slots_;
};

} // namespace smconvert

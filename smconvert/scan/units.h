// The units of a series from the words a file writes for them, in the record's spelling:
// "cm/sec2", "CM/SEC/SEC" and "cm/s^2" are all "cm/s2".
#pragma once

#include "../record.h"

#include <optional>
#include <string_view>

namespace smconvert {

// "g", "cm/s2", "cm/s", "cm", "mm/s2", "mm/s" or "mm"; none for words that name no unit the
// program knows.
std::optional<std::string_view> units_of_words(std::string_view words);

// Whether `units` (in the record's spelling) are units of the quantity.
bool units_fit(quantity what, std::string_view units);

// "acceleration", "velocity", "displacement".
std::string_view quantity_word(quantity what);

} // namespace smconvert

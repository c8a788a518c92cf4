// The refusals that every reader gives in the same words.
#pragma once

#include "../join.h"
#include "../record.h"

#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace smconvert {

inline constexpr std::string_view DAMAGED = "the file is damaged: fetch it again from its archive";
inline constexpr std::string_view CUT = "the file is cut: fetch it again from its archive";
inline constexpr std::string_view CUT_OR_DAMAGED =
    "the file is cut or damaged: fetch it again from its archive";

// Joins the pieces into one message and throws it with the line it concerns. Control does not come
// back, so a caller needs no return value after a call.
[[noreturn]] inline void refuse(std::size_t line, std::initializer_list<std::string_view> message) {
    throw refusal{line, join(message)};
}

} // namespace smconvert

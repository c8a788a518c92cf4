// Messages built from their parts in one string (g++ 12 warns, wrongly, about the temporaries of
// a chain of + on strings at -O3).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace smconvert {

inline std::string join(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const std::string_view part : parts)
        out += part;
    return out;
}

} // namespace smconvert

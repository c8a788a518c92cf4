/*
 * Maps a file's unit words to the record's spelling through a fixed table, and ties each quantity
 * to its units and its name.
 */
#include "units.h"

#include "text.h"

#include <string>

namespace smconvert {

namespace {

struct spelling {
    std::string_view words; // in lower case
    std::string_view units;
};

// Matched as whole strings, so each way of writing a unit needs its own row, in lower case.
constexpr spelling SPELLINGS[] = {
    {"g", "g"},          {"cm/sec2", "cm/s2"},  {"cm/sec/sec", "cm/s2"},
    {"cm/s2", "cm/s2"},  {"gal", "cm/s2"},      {"cm/s/s", "cm/s2"},
    {"cm/s^2", "cm/s2"}, {"cm/sec^2", "cm/s2"}, {"cm/sec", "cm/s"},
    {"cm/s", "cm/s"},    {"cm", "cm"},
};

constexpr std::string_view QUANTITY_WORDS[] = {"acceleration", "velocity", "displacement"};

} // namespace

std::optional<std::string_view> units_of_words(std::string_view words) {
    // Lowering the case lets "CM/SEC/SEC" match the row "cm/sec/sec" and give "cm/s2".
    const std::string w = lower_text(trim_line(words));
    for (const spelling& s : SPELLINGS)
        if (w == s.words) return s.units;
    return std::nullopt;
}

bool units_fit(quantity what, std::string_view units) {
    switch (what) {
    case quantity::acceleration: return units == "g" || units == "cm/s2";
    case quantity::velocity: return units == "cm/s";
    case quantity::displacement: return units == "cm";
    }
    return false;
}

std::string_view quantity_word(quantity what) {
    // The enumerator's value is the index, so QUANTITY_WORDS must keep the order of the
    // enumerators.
    return QUANTITY_WORDS[static_cast<std::size_t>(what)];
}

} // namespace smconvert

// The small steps of header text that the readers of published records share: blanks trimmed,
// words compared in any letter case, a line read from left to right, and the value after a
// key, whether the file writes "Key    value" or "KEY: value".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace smconvert {

// A space or a tab.
inline bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The text without the blanks (spaces and tabs) around it.
std::string_view trim(std::string_view text);
// The same, and a CR left at the end of a last line without its LF counts as a blank.
std::string_view trim_line(std::string_view text);

// The text up to the first gap of two or more blanks, which separates the fields of a header
// line ("Willow Creek" in "Willow Creek          CGS").
std::string_view first_part(std::string_view text);

// Whether the text starts with `lower_prefix` (written in lower case), in any letter case.
bool starts_with_ci(std::string_view text, std::string_view lower_prefix);
// Where `lower_word` (in lower case) stands first in the text, in any letter case; npos if not.
std::size_t find_ci(std::string_view text, std::string_view lower_word);
// Whether the text is `lower_word` in any letter case.
bool equals_ci(std::string_view text, std::string_view lower_word);
std::string lower_text(std::string_view text);

// What follows `key` on the line, where the line holds it ("KEY: value", "Rcrd start time: ...");
// empty where it does not.
std::string_view value_after(std::string_view line, std::string_view key);
// The value after `key` on the first of `lines` that starts with it, trimmed; empty where none
// does ("Station Code       AOM001", "NETWORK: HI").
std::string_view keyed_value(const std::vector<std::string_view>& lines, std::string_view key);
// The value after `lower_label`, found in any letter case anywhere on the first line that holds
// it, trimmed, to the end of that line ("Start time:  2/13/12, 21:06:45.0 UTC (GPS)").
std::string_view labelled_value(const std::vector<std::string_view>& lines,
                                std::string_view lower_label);

// The value after `key`, blanks and a colon on the first of `lines` that starts with the key
// ("STATION ID              : 0921"), trimmed; none where no line does. `at` gets the index of
// that line.
std::optional<std::string_view> colon_keyed_value(const std::vector<std::string_view>& lines,
                                                  std::string_view key, std::size_t* at = nullptr);

// A header line taken from left to right; each step skips the blanks before its part and takes
// the part only when it is there.
struct text_scan {
    std::string_view rest;

    void skip_blanks();
    bool literal(std::string_view expected);     // as written
    bool words(std::string_view lower_words);    // each word after blanks, in any letter case
    std::optional<std::uint64_t> whole_number(); // unsigned digits
    std::string_view digits();                   // the digits of a whole number, however many
    std::string_view word();                     // up to the next blank or comma
    std::string_view token();                    // up to the next blank
};

} // namespace smconvert

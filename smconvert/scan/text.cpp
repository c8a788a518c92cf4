/*
 * Trims, compares and searches header text, and steps through a line with text_scan. Apart from
 * lower_text, which makes a copy, the functions that return text return views into the caller's,
 * so that text must outlive them. A text_scan keeps its place in `rest` alone, and each successful
 * step moves it forward, so the order of calls is the order of the parts on the line.
 */
#include "text.h"

#include <cctype>
#include <charconv>
#include <system_error>

namespace smconvert {
namespace {

std::string_view without_leading_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    return text;
}

std::size_t digits_at_front(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && is_digit(text[n]))
        ++n;
    return n;
}

char lower(char c) {
    // tolower is undefined for a negative value other than EOF, which a plain char above 127 can
    // be; the cast keeps it in range.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

} // namespace

std::string_view trim(std::string_view text) {
    text = without_leading_blanks(text);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view trim_line(std::string_view text) {
    while (!text.empty() && (is_blank(text.front()) || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (is_blank(text.back()) || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::string_view first_part(std::string_view text) {
    // Trimmed before the search, or an indent of two spaces would be taken for the gap and the
    // part would be empty.
    text = trim_line(text);
    return trim_line(text.substr(0, text.find("  ")));
}

// Only the text is lowered, so a prefix holding a capital letter does not match.
bool starts_with_ci(std::string_view text, std::string_view lower_prefix) {
    if (text.size() < lower_prefix.size()) return false;
    for (std::size_t i = 0; i < lower_prefix.size(); ++i)
        if (lower(text[i]) != lower_prefix[i]) return false;
    return true;
}

std::size_t find_ci(std::string_view text, std::string_view lower_word) {
    // The sum on the left avoids subtracting sizes, which would wrap round for a word longer than
    // the text.
    for (std::size_t at = 0; at + lower_word.size() <= text.size(); ++at)
        if (starts_with_ci(text.substr(at), lower_word)) return at;
    return std::string_view::npos;
}

bool equals_ci(std::string_view text, std::string_view lower_word) {
    return text.size() == lower_word.size() && starts_with_ci(text, lower_word);
}

std::string lower_text(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = lower(c);
    return out;
}

// An empty result means either that the key is absent or that nothing follows it.
std::string_view value_after(std::string_view line, std::string_view key) {
    const std::size_t at = line.find(key);
    return at == std::string_view::npos ? std::string_view{} : line.substr(at + key.size());
}

std::string_view keyed_value(const std::vector<std::string_view>& lines, std::string_view key) {
    for (const std::string_view line : lines)
        if (line.starts_with(key)) return trim_line(line.substr(key.size()));
    return {};
}

std::string_view labelled_value(const std::vector<std::string_view>& lines,
                                std::string_view lower_label) {
    for (const std::string_view line : lines)
        if (const std::size_t at = find_ci(line, lower_label); at != std::string_view::npos)
            return trim_line(line.substr(at + lower_label.size()));
    return {};
}

std::optional<std::string_view> colon_keyed_value(const std::vector<std::string_view>& lines,
                                                  std::string_view key, std::size_t* at) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].starts_with(key)) continue;
        const std::string_view rest = without_leading_blanks(lines[i].substr(key.size()));
        // A line where the key runs on into other words, such as "STATION IDENT: 5" for "STATION
        // ID", is passed over and the search continues.
        if (!rest.starts_with(':')) continue;
        if (at) *at = i;
        return trim_line(rest.substr(1));
    }
    return std::nullopt;
}

bool text_scan::literal(std::string_view expected) {
    const std::string_view after_blanks = without_leading_blanks(rest);
    // On failure `rest` keeps even its blanks, so a caller can try another literal at the same
    // place.
    if (!after_blanks.starts_with(expected)) return false;
    rest = after_blanks.substr(expected.size());
    return true;
}

std::optional<std::uint64_t> text_scan::whole_number() {
    const std::string_view after_blanks = without_leading_blanks(rest);
    const std::size_t n = digits_at_front(after_blanks);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(after_blanks.data(), after_blanks.data() + n, value);
    // Digits too many for 64 bits give none, as no digits do, and `rest` stays where it was.
    if (n == 0 || error != std::errc{}) return std::nullopt;
    rest = after_blanks.substr(n);
    return value;
}

void text_scan::skip_blanks() {
    rest = without_leading_blanks(rest);
}

bool text_scan::words(std::string_view lower_words) {
    while (!lower_words.empty()) {
        const std::size_t end = lower_words.find(' ');
        const std::string_view word = lower_words.substr(0, end);
        skip_blanks();
        // Each word is matched as a prefix: "deg" also takes the start of "degrees" and leaves
        // "rees". On a mismatch the words already matched stay taken, so a caller that wants to
        // try again must keep a copy of the scan.
        if (!starts_with_ci(rest, word)) return false;
        rest.remove_prefix(word.size());
        lower_words.remove_prefix(end == std::string_view::npos ? lower_words.size() : end + 1);
    }
    return true;
}

// Gives the digits as text, so that a caller can tell "07" from "7" by the count and set its own
// limit before converting; empty where there are none.
std::string_view text_scan::digits() {
    skip_blanks();
    const std::string_view d = rest.substr(0, digits_at_front(rest));
    rest.remove_prefix(d.size());
    return d;
}

std::string_view text_scan::token() {
    const char* p = rest.data();
    const char* const end = p + rest.size();
    while (p != end && is_blank(*p))
        ++p;
    const char* const first = p;
    while (p != end && !is_blank(*p))
        ++p;
    rest = {p, static_cast<std::size_t>(end - p)};
    return {first, static_cast<std::size_t>(p - first)};
}

std::string_view text_scan::word() {
    const std::string_view after_blanks = without_leading_blanks(rest);
    std::size_t n = 0;
    // A comma ends the word and stays in `rest`; at a comma the word is empty, so repeated calls
    // do not get past it.
    while (n < after_blanks.size() && !is_blank(after_blanks[n]) && after_blanks[n] != ',')
        ++n;
    rest = after_blanks.substr(n);
    return after_blanks.substr(0, n);
}

} // namespace smconvert

/*
 * Builds JSON text by appending to one string, with commas, line breaks and indentation worked out
 * from a stack holding one flag per open object or array. Values and keys pass through
 * before_value, which consults that stack, so begin and end calls must pair up and each key must
 * be followed by one value. Names and strings are also cleaned on the way by json_escaped, which
 * steps through them one UTF-8 sequence at a time.
 */
#include "json.h"

#include <charconv>
#include <cmath>

namespace smconvert {

namespace {

constexpr std::string_view REPLACEMENT = "\\ufffd";

} // namespace

// `s` must not be empty, because its first byte is read before the size is checked.
std::size_t utf8_length(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b = byte(0);
    std::size_t n;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        // E0 80 to E0 9F would encode values below U+0800, which fit in two bytes; ED A0 onwards
        // would be surrogates, from U+D800.
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The size is tested first, so a sequence cut off at the end of the text is refused without
    // reading past it.
    if (s.size() < n || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return n;
}

namespace {

void append_escaped(std::string& out, char c) {
    switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    default: break;
    }
    if (static_cast<unsigned char>(c) < 0x20) {
        constexpr char hex[] = "0123456789abcdef";
        out += "\\u00";
        out += hex[(c >> 4) & 0xF];
        out += hex[c & 0xF];
        return;
    }
    out += c;
}

} // namespace

std::string json_escaped(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const std::size_t n = utf8_length(text);
        if (n == 0) {
            out += REPLACEMENT;
            // Only one byte is dropped, so decoding resumes at the next: E2 82 41 gives two
            // replacements, then "A".
            text.remove_prefix(1);
        } else if (n == 1) {
            append_escaped(out, text.front());
            text.remove_prefix(1);
        } else {
            out += text.substr(0, n);
            text.remove_prefix(n);
        }
    }
    return out;
}

void json_writer::new_line() {
    out_ += '\n';
    out_.append(2 * empty_.size(), ' ');
}

void json_writer::before_value() {
    // key() has already placed the comma and the line break, so the value after it adds neither.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (empty_.empty()) return;
    if (!empty_.back()) out_ += ',';
    empty_.back() = false;
    new_line();
}

void json_writer::begin_object() {
    before_value();
    out_ += '{';
    empty_.push_back(true);
}

void json_writer::end_object() {
    const bool was_empty = empty_.back();
    // Popped before new_line, so that the closing brace is indented at the parent's level; an
    // empty object stays "{}".
    empty_.pop_back();
    if (!was_empty) new_line();
    out_ += '}';
    if (empty_.empty()) out_ += '\n';
}

void json_writer::begin_array() {
    before_value();
    out_ += '[';
    empty_.push_back(true);
}

void json_writer::end_array() {
    const bool was_empty = empty_.back();
    empty_.pop_back();
    if (!was_empty) new_line();
    out_ += ']';
}

void json_writer::key(std::string_view name) {
    before_value();
    out_ += '"';
    out_ += json_escaped(name);
    out_ += "\": ";
    after_key_ = true;
}

void json_writer::string(std::string_view text) {
    before_value();
    out_ += '"';
    out_ += json_escaped(text);
    out_ += '"';
}

void json_writer::number_text(std::string_view text) {
    before_value();
    out_ += text;
}

// The shortest text that reads back to the same double; JSON has no infinity or NaN.
void json_writer::number(double value) {
    if (!std::isfinite(value)) return null();
    // The longest shortest-form double takes 24 characters; to_chars adds no terminator, hence the
    // length from its end pointer.
    char buffer[32];
    number_text({buffer, static_cast<std::size_t>(
                             std::to_chars(buffer, buffer + sizeof buffer, value).ptr - buffer)});
}

void json_writer::number(std::uint64_t value) {
    char buffer[24];
    number_text({buffer, static_cast<std::size_t>(
                             std::to_chars(buffer, buffer + sizeof buffer, value).ptr - buffer)});
}

void json_writer::number(const std::optional<double>& value) {
    if (value)
        number(*value);
    else
        null();
}

void json_writer::null() {
    before_value();
    out_ += "null";
}

} // namespace smconvert

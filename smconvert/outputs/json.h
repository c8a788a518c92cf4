// A small JSON writer: objects, arrays, strings, numbers and null, indented two blanks a level.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace smconvert {

class json_writer {
  public:
    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // The name of the next member of the object being written.
    void key(std::string_view name);

    void string(std::string_view text);
    // A number whose decimal text is known exactly, such as an interval's: written as it is.
    void number_text(std::string_view text);
    void number(double value);
    void number(std::uint64_t value);
    void number(const std::optional<double>& value);
    void null();

    const std::string& text() const { return out_; }

  private:
    void before_value();
    void new_line();

    std::string out_;
    std::vector<bool> empty_; // of each open object or array: nothing written in it yet
    bool after_key_ = false;
};

// The text as a JSON string's contents: quotes, backslashes and control characters escaped,
// and each byte that is not part of valid UTF-8 as U+FFFD, so that any file name or label
// gives valid JSON.
std::string json_escaped(std::string_view text);

// The length of the valid UTF-8 sequence at the start of `s`, or 0: no overlong forms, no
// surrogates, nothing above U+10FFFF.
std::size_t utf8_length(std::string_view s);

} // namespace smconvert

#include "lines.h"

#include "refuse.h"
#include "text.h"

#include <string>

namespace smconvert {

void refuse_long_line(std::size_t number) {
    refuse(number, {"the line is longer than ", std::to_string(MAX_LINE_BYTES),
                    " bytes, which no record's line is; ", CUT_OR_DAMAGED});
}

std::string_view required_line(line_reader& lines, std::string_view what) {
    std::string_view line;
    if (!lines.next(line))
        refuse(lines.number + 1,
               {"the file ends before ", what, "; take a complete copy of the record"});
    return line;
}

std::string_view last_line(const line_reader& lines) {
    std::size_t end = lines.pos;
    if (end > 0 && lines.text[end - 1] == '\n') {
        --end;
        if (end > 0 && lines.text[end - 1] == '\r') --end;
    }
    const std::size_t previous_lf =
        end == 0 ? std::string_view::npos : lines.text.rfind('\n', end - 1);
    const std::size_t start = previous_lf == std::string_view::npos ? 0 : previous_lf + 1;
    return lines.text.substr(start, end - start);
}

bool next_nonblank_line(line_reader& lines, std::string_view& line) {
    while (lines.next(line))
        if (!trim(line).empty()) return true;
    return false;
}

std::vector<std::string_view> first_lines(std::string_view text, std::size_t count) {
    std::vector<std::string_view> lines;
    line_reader reader(text);
    std::string_view line;
    while (lines.size() < count && reader.next(line))
        lines.push_back(line);
    return lines;
}

} // namespace smconvert

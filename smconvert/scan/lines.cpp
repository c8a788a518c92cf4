/*
 * Cuts a record's text into the parts a converter needs: single lines, block headers and the
 * labelled facts in them. A block header is read in file order, text lines, then integer lines,
 * then a fixed number of real lines, leaving the shared reader just before what follows. The label
 * searches then work on the kept text lines alone, whose index plus the block's first line number
 * gives the line that a refusal names.
 */
#include "lines.h"

#include "refuse.h"
#include "text.h"

#include <limits>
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

// Works back from the reader's position without moving it. With "ab\r\ncd\r\n" and position 8, the
// end drops to 6, the line feed before it is at 3, and the result is "cd".
std::string_view last_line(const line_reader& lines) {
    std::size_t end = lines.pos;
    if (end > 0 && lines.text[end - 1] == '\n') {
        --end;
        if (end > 0 && lines.text[end - 1] == '\r') --end;
    }
    // At end 0, end - 1 would wrap around and search the whole text.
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

namespace {

// The integer header's first line is a full line of fields (16 or 14 of five columns), which
// tells it from a text line of one number, such as a record's number; the later ones may be
// shorter.
constexpr std::size_t FIRST_INTEGER_LINE_COLUMNS = 40;

// Tests characters only, without parsing fields; a decimal point is enough to make a line fail.
bool is_integer_line(std::string_view line) {
    line = trim_line(line);
    return !line.empty() && line.find_first_not_of(" 0123456789-") == std::string_view::npos;
}

bool is_first_integer_line(std::string_view line) {
    return is_integer_line(line) && trim_line(line).size() >= FIRST_INTEGER_LINE_COLUMNS;
}

} // namespace

block_header read_block_header(line_reader& lines, std::string_view first) {
    block_header h;
    h.first_line = lines.number;
    h.text.push_back(first);
    std::string_view line;
    for (;;) {
        line = required_line(lines, "the integer header of the block that starts on line " +
                                        std::to_string(h.first_line));
        if (is_first_integer_line(line)) break;
        // Checked before the append, so the text, its first line included, never exceeds the
        // limit.
        if (h.text.size() == MAX_BLOCK_TEXT_LINES)
            refuse(h.first_line, {"no integer header within ", std::to_string(MAX_BLOCK_TEXT_LINES),
                                  " lines of the block that starts here; ", CUT_OR_DAMAGED});
        h.text.push_back(line);
    }
    // A copy looks ahead and is taken over only after an integer line, so the line that ends the
    // run is still unread for the real header.
    line_reader ahead = lines;
    while (ahead.next(line) && is_integer_line(line))
        lines = ahead;
    for (std::size_t i = 0; i < REAL_HEADER_LINES; ++i)
        required_line(lines, "the real header of the block that starts on line " +
                                 std::to_string(h.first_line));
    return h;
}

std::size_t text_line_with(const block_header& h, std::string_view lower_label,
                           std::string_view example) {
    for (std::size_t i = 0; i < h.text.size(); ++i)
        if (find_ci(h.text[i], lower_label) != std::string_view::npos) return i;
    refuse(h.first_line,
           {"the channel's header, from this line, has no line \"", example, "\"; ", DAMAGED});
}

std::size_t points_of(const block_header& h, std::size_t& line) {
    const std::size_t i = text_line_with(h, "no. of points =", "NO. OF POINTS =  26600");
    line = h.first_line + i;
    text_scan s{h.text[i].substr(find_ci(h.text[i], "no. of points =") + 15)};
    const auto count = s.whole_number();
    // The upper limit keeps 2 * count, the number of values in time and value pairs, from
    // overflowing.
    if (!count || *count == 0 || *count > std::numeric_limits<std::size_t>::max() / 2)
        refuse(line, {"no count of points after \"NO. OF POINTS =\"; ", DAMAGED});
    return static_cast<std::size_t>(*count);
}

void check_tenths_of_g(const block_header& h) {
    const std::size_t i = text_line_with(h, "units ", "UNITS ARE SEC AND G/10");
    if (find_ci(h.text[i], "g/10") == std::string_view::npos)
        refuse(h.first_line + i, {"units \"", trim_line(h.text[i]),
                                  "\" that smconvert does not know here; it reads these "
                                  "files in G/10"});
}

std::vector<std::string_view> first_lines(std::string_view text, std::size_t count) {
    std::vector<std::string_view> lines;
    line_reader reader(text);
    std::string_view line;
    while (lines.size() < count && reader.next(line))
        lines.push_back(line);
    return lines;
}

series& tenths_of_g_series(channel& ch, const block_header& h, std::size_t& count,
                           std::size_t& count_line) {
    // Both checks come before the append, so a refusal adds no series to the channel.
    check_tenths_of_g(h);
    count = points_of(h, count_line);
    series& s = ch.data.emplace_back();
    // The file's values are in G/10, so they match this unit only when read with a layout shift of
    // -1: 12.5 becomes 1.25.
    s.units = std::string("g"); // not from the literal: g++ 12 warns wrongly (-Wrestrict)
    s.first_line = count_line;
    return s;
}

} // namespace smconvert

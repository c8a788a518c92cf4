// The lines of a file held in memory, one at a time, counted from 1: a line ends at LF, and a
// CR directly before the LF is not part of it.
#pragma once

#include "../record.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace smconvert {

// Longer than any line of a record, and than a predicate's head, so that a predicate never meets
// a line this long: a reader refuses such a line once it has looked this far into it, without
// looking on for its end (a device's endless bytes, a damaged file's).
inline constexpr std::size_t MAX_LINE_BYTES = std::size_t{64} * 1024;

[[noreturn]] void refuse_long_line(std::size_t number);

struct line_reader {
    std::string_view text;
    std::size_t pos = 0;    // the start of the next line
    std::size_t number = 0; // of the line last taken

    explicit line_reader(std::string_view t) : text(t) {}

    bool at_end() const { return pos >= text.size(); }

    // The next line, without its line end; false at the end of the text. `ended` tells
    // whether the line had its LF (the last line of a file may not).
    bool next(std::string_view& line, bool* ended = nullptr) {
        if (at_end()) return false;
        const std::size_t lf = text.substr(0, pos + MAX_LINE_BYTES + 1).find('\n', pos);
        const std::size_t stop = lf == std::string_view::npos ? text.size() : lf;
        if (stop - pos > MAX_LINE_BYTES) refuse_long_line(number + 1);
        line = text.substr(pos, stop - pos);
        if (!line.empty() && line.back() == '\r' && lf != std::string_view::npos)
            line.remove_suffix(1);
        if (ended) *ended = lf != std::string_view::npos;
        pos = lf == std::string_view::npos ? text.size() : lf + 1;
        ++number;
        return true;
    }
};

// The next line, or a refusal that the file ends before `what` ("its fourth header line").
std::string_view required_line(line_reader& lines, std::string_view what);

// The line that `lines` gave last, without its line end.
std::string_view last_line(const line_reader& lines);

// Takes lines up to the first that is not blank, into `line`; false when only blank lines are
// left.
bool next_nonblank_line(line_reader& lines, std::string_view& line);

// The header of a channel's block as the older CDMG volume 1 lays it out, which RENADIC, BHRC and
// USC files follow: text lines, then the integer header (lines of whole numbers only), then the
// real header's REAL_HEADER_LINES lines (its 50 values, 8 a line).
inline constexpr std::size_t REAL_HEADER_LINES = 7;
struct block_header {
    std::vector<std::string_view> text; // the block's first line and its other text lines
    std::size_t first_line = 0;         // of the block, counted from 1
};
// Takes the header's lines after `first`, the line that `lines` gave last; a refusal where no
// integer header follows the text within MAX_BLOCK_TEXT_LINES or the file ends in the header.
inline constexpr std::size_t MAX_BLOCK_TEXT_LINES = 40;
block_header read_block_header(line_reader& lines, std::string_view first);

// The index of the first of the header's text lines that holds `lower_label` in any letter case;
// a refusal that names `example` where none does.
std::size_t text_line_with(const block_header& h, std::string_view lower_label,
                           std::string_view example);
// "NO. OF POINTS =  26600": the count of points the block states, at least 1; `line` gets the
// line that states it, counted from 1.
std::size_t points_of(const block_header& h, std::size_t& line);
// The block's "UNITS ... G/10" line ("UNITS ARE SEC AND G/10"), or a refusal: its values are in
// tenths of g.
void check_tenths_of_g(const block_header& h);
// The channel's new series of the block's values, in g from the file's tenths of g (its units
// line checked first): `count` gets its points, `count_line` the line that states them.
series& tenths_of_g_series(channel& ch, const block_header& h, std::size_t& count,
                           std::size_t& count_line);

// The first lines of a text, as many as `count`, without their line ends: what a predicate
// looks at.
std::vector<std::string_view> first_lines(std::string_view text, std::size_t count);

} // namespace smconvert

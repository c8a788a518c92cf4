// What the tests of each format's reader share: the file's values as its own text writes them,
// read by the platform and not by the readers; the table of a run, cell by cell; a file with a
// line or a field changed; and a reader's refusals, each with its line and its words.
#pragma once

#include "../../smconvert/record.h"
#include "support.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace smconvert_test {

using smconvert::record;
using smconvert::refusal;

inline std::string trimmed(std::string_view field) {
    const std::size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos) return "";
    return std::string(field.substr(first, field.find_last_not_of(' ') - first + 1));
}

// The values as the file writes them, each field's text converted on its own by the platform
// (not by the layer that the readers go through): `count` fields of `width` columns,
// `per_line` to a line, from line `first_line` (counted from 1).
inline std::vector<double> written_values(const std::string& text, std::size_t first_line,
                                          std::size_t count, std::size_t per_line,
                                          std::size_t width) {
    const std::vector<std::string> lines = lines_of(text);
    std::vector<double> values;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string field =
            trimmed(lines.at(first_line - 1 + i / per_line).substr(i % per_line * width, width));
        double value = 0;
        const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        EXPECT_TRUE(error == std::errc{} && end == field.data() + field.size()) << field;
        values.push_back(value);
    }
    return values;
}

inline void expect_values_as_written(const std::vector<double>& read,
                                     const std::vector<double>& written) {
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < read.size(); ++i)
        if (read[i] != written[i]) {
            ADD_FAILURE() << "value " << i + 1 << ": read " << read[i] << ", written "
                          << written[i];
            return;
        }
}

// The shortest fixed text of a double, as a table cell holds a value: a zero as 0, whatever its
// sign.
inline std::string shortest_fixed(double value) {
    if (value == 0) return "0";
    char text[400];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    EXPECT_TRUE(error == std::errc{});
    return std::string(text, end);
}

// The table of a run in `dir`, row by row, cell by cell, the header row first.
inline std::vector<std::vector<std::string>> table_in(const smconvert_test::folder& dir,
                                                      const std::string& name) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& row : lines_of(dir.read(name)))
        rows.push_back(smconvert_test::cells_of(row));
    return rows;
}

// Column `column` of every row after the header: the time, k times 0.005 s, and each cell the
// file's value written in its shortest fixed form, `scale` times it where the run converts units.
inline void expect_column(const std::vector<std::vector<std::string>>& rows, std::size_t column,
                          const std::vector<double>& written, double scale = 1) {
    ASSERT_EQ(rows.size(), written.size() + 1);
    for (std::size_t k = 0; k < written.size(); ++k) {
        const std::vector<std::string>& cells = rows[k + 1];
        ASSERT_GT(cells.size(), column) << "row " << k + 1;
        char time[32];
        std::snprintf(time, sizeof time, "%zu.%03zu", k * 5 / 1000, k * 5 % 1000);
        ASSERT_EQ(cells[0], time) << "row " << k + 1;
        ASSERT_EQ(cells[column], shortest_fixed(written[k] * scale)) << "row " << k + 1;
    }
}

// `text` with line `n` (counted from 1) replaced.
inline std::string with_line(const std::string& text, std::size_t n, std::string_view line) {
    std::string out;
    std::size_t number = 0;
    for (const std::string_view l : lines_of(text))
        out.append(++number == n ? line : l).push_back('\n');
    return out;
}

// `text` with the columns from `column` (counted from 0) of line `n` replaced by `field`.
inline std::string with_field(const std::string& text, std::size_t n, std::size_t column,
                              std::string_view field) {
    std::string line(lines_of(text).at(n - 1));
    line.replace(column, field.size(), field);
    return with_line(text, n, line);
}

// `text` without lines `from` to `to` (counted from 1).
inline std::string without_lines(const std::string& text, std::size_t from, std::size_t to) {
    std::string out;
    std::size_t number = 0;
    for (const std::string_view l : lines_of(text))
        if (++number < from || number > to) out.append(l).push_back('\n');
    return out;
}

inline std::string first_lines(const std::string& text, std::size_t n) {
    std::string out;
    const std::vector<std::string> lines = lines_of(text);
    for (std::size_t i = 0; i < n && i < lines.size(); ++i)
        out.append(lines[i]).push_back('\n');
    return out;
}

inline void expect_interval(const smconvert::series& s, std::uint64_t units, int decimals) {
    EXPECT_EQ(s.step.units, units);
    EXPECT_EQ(s.step.decimals, decimals);
}

inline refusal refusal_of(record (*reader)(std::string_view), const std::string& text) {
    try {
        reader(text);
    } catch (const refusal& r) {
        return r;
    }
    ADD_FAILURE() << "taken, not refused";
    return {};
}

struct refusal_case {
    const char* shows;
    std::string text;
    std::size_t line;
    std::string message;
};

inline void expect_refusals(record (*reader)(std::string_view),
                            const std::vector<refusal_case>& cases) {
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.shows);
        const refusal r = refusal_of(reader, c.text);
        EXPECT_EQ(r.line, c.line);
        EXPECT_EQ(r.message, c.message);
    }
}

} // namespace smconvert_test

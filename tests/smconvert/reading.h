// What the tests of each format's reader share: the file's values as its own text writes them,
// read by the platform and not by the readers; the table of a run, cell by cell; a file with a
// line or a field changed; and a reader's refusals, each with its line and its words.
#pragma once

#include "../../smconvert/record.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The fields of lines `first` to `last` (counted from 1) that blanks separate, in the file's order.
inline std::vector<std::string> blank_separated_fields(const std::string& text, std::size_t first,
                                                       std::size_t last) {
    const std::vector<std::string> lines = lines_of(text);
    std::vector<std::string> fields;
    for (std::size_t n = first; n <= last; ++n) {
        const std::string& line = lines.at(n - 1);
        for (std::size_t at = line.find_first_not_of(" \r"); at != std::string::npos;) {
            const std::size_t end = std::min(line.find_first_of(" \r", at), line.size());
            fields.push_back(line.substr(at, end - at));
            at = line.find_first_not_of(" \r", end);
        }
    }
    return fields;
}

// The fields of `width` columns of lines `first` to `last`, from column `skip` (counted from 0),
// as many as each line holds whole.
inline std::vector<std::string> fixed_fields(const std::string& text, std::size_t first,
                                             std::size_t last, std::size_t skip,
                                             std::size_t width) {
    const std::vector<std::string> lines = lines_of(text);
    std::vector<std::string> fields;
    for (std::size_t n = first; n <= last; ++n) {
        std::string line = lines.at(n - 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        for (std::size_t at = skip; at + width <= line.size(); at += width)
            fields.push_back(line.substr(at, width));
    }
    return fields;
}

// A field's text read by the platform.
inline double platform_value(const std::string& field) {
    const std::string text = trimmed(field);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(error == std::errc{} && end == text.data() + text.size()) << field;
    return value;
}

// A field in G/10 read by the platform in g: its text with its exponent one lower.
inline double platform_tenth(const std::string& field) {
    std::string text = trimmed(field);
    int exponent = 0;
    if (const std::size_t e = text.find_first_of("Ee"); e != std::string::npos) {
        exponent = std::stoi(text.substr(e + 1));
        text.resize(e);
    }
    return platform_value(text + "e" + std::to_string(exponent - 1));
}

// Every other field, from field `first` (0 for the times of pairs, 1 for their values).
inline std::vector<std::string> every_other(const std::vector<std::string>& fields,
                                            std::size_t first) {
    std::vector<std::string> out;
    for (std::size_t i = first; i < fields.size(); i += 2)
        out.push_back(fields[i]);
    return out;
}

// Column j of fields laid out `columns` to a row.
inline std::vector<std::string> column_of_rows(const std::vector<std::string>& fields,
                                               std::size_t columns, std::size_t j) {
    std::vector<std::string> out;
    for (std::size_t i = j; i < fields.size(); i += columns)
        out.push_back(fields[i]);
    return out;
}

inline std::vector<double> values_of(const std::vector<std::string>& fields,
                                     double (*read)(const std::string&) = platform_value) {
    std::vector<double> values;
    for (const std::string& f : fields)
        values.push_back(read(f));
    return values;
}

// A value as the table writes it: its shortest fixed form, and a zero, "-0.000" too, as "0".
inline std::string table_cell(double value) {
    return value == 0 ? "0" : shortest_fixed(value);
}

// The table of a run: its header, then each row's time (k times the interval) and each
// column's value in its shortest fixed form.
inline void expect_table(const std::vector<std::vector<std::string>>& rows,
                         const std::vector<std::string>& header,
                         const std::vector<std::vector<double>>& columns, std::uint64_t units,
                         int decimals) {
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], header);
    ASSERT_EQ(rows.size(), columns.at(0).size() + 1);
    for (std::size_t k = 0; k + 1 < rows.size(); ++k) {
        const std::vector<std::string>& cells = rows[k + 1];
        ASSERT_EQ(cells.size(), columns.size() + 1) << "row " << k + 1;
        ASSERT_EQ(cells[0], time_cell(k, units, decimals)) << "row " << k + 1;
        for (std::size_t j = 0; j < columns.size(); ++j)
            ASSERT_EQ(cells[j + 1], table_cell(columns[j].at(k)))
                << "row " << k + 1 << ", column " << header.at(j + 1);
    }
}

} // namespace smconvert_test

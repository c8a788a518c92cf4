// The data lines of a published record: values in fixed-width fields, as the file's own layout
// text announces them ("(8f10.6)", "(8f9.6)", "(5E15.7)", "(1E15.6)"), each field read by the
// record I/O layer's real field.
#pragma once

#include "../record.h"
#include "lines.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace smconvert {

// A layout text of one repeated real field: per_line fields of `width` columns, `decimals`
// implied fraction digits. `skip` blank columns stand before a line's first field (the 1X of
// "(1X,10F7.3)"); `shift` moves the decimal point of each value that many places (-1 writes a
// file's G/10 in g), on the file's own digits.
struct data_layout {
    int per_line = 0;
    int width = 0;
    int decimals = 0;
    int skip = 0;
    int shift = 0;
    bool exponent = false; // an E layout, whose numbers come with an exponent
};

// "(8f10.6)", "(8F9.6)", "(5E15.7)", "(1E15.6)", blanks allowed around the parts; null for
// any other text.
std::optional<data_layout> parse_data_layout(std::string_view text);

// Refuses, naming line `announced_at`, a count of values that the rest of the file (after the
// line that `lines` gave last) cannot hold, each value taking its full width: a count read from a
// damaged header must neither make room for values that are not there nor send the reading
// through lines that are no values.
void check_count_fits(const line_reader& lines, const data_layout& layout, std::uint64_t count,
                      std::size_t announced_at);
// The same refusal for a count as the file writes it, where it is too large for any number.
[[noreturn]] void refuse_count_beyond_file(std::string_view count, std::size_t announced_at);

// Appends `count` values to `out`, read from the lines after the one `lines` last gave, as
// `layout` lays them out: per_line fields a line, the last line holding the rest (its columns
// after them are not fields), and where `written` is given, each value as its field writes it
// there too, unless a field is one that the real field's fast steps leave or `written` does not
// hold one entry for each value of `out` (it is emptied then). Throws a refusal naming the line for
// a blank field among the values, a field that is not a number, a line too short to hold its
// fields, a file that ends before `count` values or ends inside them without a line end.
void read_values(line_reader& lines, const data_layout& layout, std::size_t count,
                 std::vector<double>& out, std::vector<written_value>* written = nullptr);

// Appends `count` time and value pairs, read as read_values reads 2 * count values, each pair's
// time to `times` and its value to `values`; the layout's shift moves the values' decimal points,
// never the times'.
void read_pairs(line_reader& lines, const data_layout& layout, std::size_t count,
                std::vector<double>& times, std::vector<double>& values);

// Reads the `count` time and value pairs that line `count_line` announces into the series, after
// refusing a count that the rest of the file cannot hold: its interval where the times are k
// times one interval, else the times beside the values.
void read_timed_values(line_reader& lines, const data_layout& layout, std::size_t count,
                       std::size_t count_line, series& s);

// Reads the rows of a table of columns, one row a line of `per_line` fields, from the line after
// the one `lines` last gave to the last line that is not blank, as read_values reads them: field
// j of each row appended to columns[j] (per_line columns), and its digits to written[j] where
// every field's digits are kept (else the written columns stay empty). Gives the number of rows.
std::size_t read_rows(line_reader& lines, const data_layout& layout,
                      std::vector<std::vector<double>>& columns,
                      std::vector<std::vector<written_value>>& written);

// Passes over the lines that `count` values laid out as `layout` take without decoding them:
// their number, their line ends, their lengths and the unused columns of the last are refused as
// read_values refuses them, but a field that is no number goes unnoticed.
void skip_values(line_reader& lines, const data_layout& layout, std::size_t count);

// Appends the `count` values that line `announced_at` announces, as read_values does, but
// refuses first a count that the rest of the file cannot hold (check_count_fits).
void read_announced_values(line_reader& lines, const data_layout& layout, std::size_t count,
                           std::size_t announced_at, std::vector<double>& out,
                           std::vector<written_value>* written = nullptr);

// The number that a text is on its own, however wide ("-0.000001", "37.634900", "1.5E-03"), read
// as the layer's real field reads it; none for a blank text, blanks within it or anything but
// one number.
std::optional<double> number_of_text(std::string_view text);

// The same number appended to the series, with its digits beside the others' as long as every
// value's digits are its double's text; false, with nothing appended, for a text that is no
// number.
bool append_number_of_text(series& s, std::string_view text);

// A decimal's text (a sign, digits with at most one point among them, blanks around) appended as
// append_decimal appends what parse_decimal reads of it, by the plain step of the real field
// where it takes the text; false, with nothing appended, for a text that is no such decimal.
bool append_decimal_text(series& s, std::string_view text);

// A count of values that the header states or implies (`stated`: "NDATA states 19128 values")
// and the data do not hold: the data's `held` values are converted, and the record warns of both.
void warn_of_other_count(record& r, std::size_t line, std::string_view stated, std::size_t held);

} // namespace smconvert

// Fuzz entry of v2csv: one input is the bytes of one published file. It is read by the reader its
// content asks for (read_record), and what converts is planned and written as the program
// writes it, with velocity and displacement where the file has them: the table's text and the
// metadata, in memory. A refusal is an outcome; anything else that escapes is a finding.
#include "v2csv/table.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

// The table's rows: one per point of its longest column, and the header row.
void check_table(const v2csv::table& t, std::string_view text) {
    std::size_t lines = 0;
    for (const char c : text)
        lines += c == '\n';
    if (lines != t.rows + 1) std::abort();
}

void convert(std::vector<v2csv::source_file>& files, const v2csv::table_options& options) {
    try {
        const v2csv::record merged = v2csv::combine(files, false);
        const v2csv::table t = v2csv::plan_table(merged, options);
        check_table(t, v2csv::table_text(t, true).view());
        v2csv::short_column_warnings(t);
        v2csv::metadata_json(files, merged, t);
    } catch (const v2csv::file_refusal&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<v2csv::source_file> files(1);
    files[0].name = "fuzz.V2";
    try {
        files[0].r = v2csv::read_record(text);
    } catch (const v2csv::refusal&) {
        return 0;
    }
    convert(files, {});
    convert(files, {true, true, true, "g"});
    return 0;
}

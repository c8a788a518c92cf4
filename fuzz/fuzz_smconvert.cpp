// Fuzz entry of smconvert: one input is the bytes of one published file. It is read by the reader
// of its format (read_record), and what converts is planned and written as the program
// writes them, with velocity and displacement where the file has them: the table's text, the
// metadata and every other output, in memory; and once more with a recorder's counts unscaled.
// The text of each value that keeps its field's digits is the text of its double. A refusal is
// an outcome; anything else that escapes is a finding.
#include "smconvert/formats.h"
#include "smconvert/outputs/csv.h"
#include "smconvert/outputs/metadata.h"
#include "smconvert/outputs/outputs.h"
#include "smconvert/outputs/seed_codes.h"
#include "smconvert/outputs/value_text.h"
#include "smconvert/plan.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

// The table's rows: one per point of its longest column, and the header row.
void check_table(const smconvert::plan& t, std::string_view text) {
    std::size_t lines = 0;
    for (const char c : text)
        lines += c == '\n';
    if (lines != t.rows + 1) std::abort();
}

// Every output but the table, each on its own: a refusal of one is no finding.
void write_other_outputs(const smconvert::record& r, const smconvert::plan& t) {
    for (const smconvert::output_format* f : smconvert::output_formats()) {
        if (f == &smconvert::csv_output) continue;
        try {
            f->write({r, t, "fuzz.csv", "fuzz", true});
        } catch (const smconvert::file_refusal&) {
        }
    }
}

// The digits a field wrote give the same text as the double read from them.
void check_written(const smconvert::record& r) {
    char digits[smconvert::VALUE_ROOM], value[smconvert::VALUE_ROOM];
    for (const smconvert::channel& ch : r.channels)
        for (const smconvert::series& s : ch.data)
            for (std::size_t k = 0; k < s.written.size(); ++k) {
                const std::string_view a(digits, smconvert::put_written(digits, s.written[k]));
                const std::string_view b(value, smconvert::put_value(value, s.values.at(k)));
                if (a != b) std::abort();
            }
}

// The files by value: combining them moves their channels into the record.
void convert(std::vector<smconvert::source_file> files, const smconvert::plan_options& options) {
    try {
        smconvert::record merged = smconvert::combine(files, false);
        const smconvert::plan t = smconvert::plan_columns(merged, options);
        smconvert::assign_seed_codes(merged, t, {});
        check_table(t, smconvert::csv_text(t, true).view());
        smconvert::short_column_warnings(t);
        smconvert::mixed_units_warnings(t, options);
        smconvert::metadata_json(files, merged, t);
        write_other_outputs(merged, t);
    } catch (const smconvert::file_refusal&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<smconvert::source_file> files(1);
    files[0].name = "fuzz.V2";
    try {
        files[0].r = smconvert::read_record(text);
    } catch (const smconvert::refusal&) {
        return 0;
    }
    check_written(files[0].r);
    convert(files, {});
    convert(files, {true, true, "g"});
    convert(files, {true, true, "m/s2"});
    // A recorder's counts as the counts themselves: read again, as --counts reads them.
    files[0].r = smconvert::read_record(text, {true, true, true});
    convert(files, {});
    return 0;
}

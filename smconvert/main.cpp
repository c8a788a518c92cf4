// The process entry of smconvert: the command line, then the stages of a run: each file read by
// the reader of its format, the files combined into one record, its columns planned, and each
// output written from the record and the plan; or one line that says why not.
#include "files.h"
#include "formats.h"
#include "join.h"
#include "outputs/csv.h"
#include "outputs/metadata.h"
#include "outputs/outputs.h"
#include "outputs/seed_codes.h"
#include "plan.h"
#include "scan/time.h"
#include "scan/units.h"
#include "sha256.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace smconvert;

constexpr int STATUS_REFUSED = 1;
constexpr int STATUS_USAGE = 2;
constexpr int STATUS_ERROR_STREAM_FAILED = 3; // written, but the warnings reached only the metadata

const char usage_line[] = "Usage: smconvert [OPTIONS] FILE [FILE...]\n";

const char help[] =
    "Usage: smconvert [OPTIONS] FILE [FILE...]\n"
    "Converts a published strong-motion record (CDMG/CSMIP volume 1 or 2, PEER NGA .AT2,\n"
    "COSMOS .V1c/.V2c, K-NET, KiK-net, ESM; the format is told by the file's content) into one\n"
    "CSV table: a header row, then the time and every point of every channel; or into miniSEED,\n"
    "SAC, PEER .AT2 or StationXML. Its metadata goes beside every output as JSON.\n"
    "\n"
    "  -o TABLE        the table (default: FILE.csv, FILE's whole name and .csv); needed with\n"
    "                  several FILEs or with - (standard input); -o - writes it to standard\n"
    "                  output\n"
    "  --metadata FILE the metadata (default: TABLE less .csv, plus .json; none with -o -)\n"
    "  --to FORMAT     the output, repeatable (default csv): csv (TABLE), mseed (NAME.mseed),\n"
    "                  sac (NAME.chanN.sac, one a channel), at2 (NAME.chanN.AT2, .VT2, .DT2),\n"
    "                  stationxml (NAME.xml); NAME is TABLE less .csv, N a channel's column\n"
    "  --network CODE, --station CODE, --location CODE\n"
    "                  the SEED codes of the outputs and the metadata, for the file's own\n"
    "  --start TIME    the start in UTC (ISO 8601: 2012-02-13T21:06:45Z) of a record whose\n"
    "                  file states none, which miniSEED and SAC need\n"
    "  --no-header     no header row\n"
    "  --velocity      each channel's velocity columns too (volume 2; PEER: its .VT2 file)\n"
    "  --displacement  each channel's displacement columns too (volume 2; PEER: its .DT2 file)\n"
    "  --units U       every column in one system: SI or m/s2 (m/s2, m/s, m), cgs or cm/s2\n"
    "                  (cm/s2, cm/s, cm), g (g, cm/s, cm); 1 g = 980.665 cm/s2\n"
    "  --counts        a recorder's counts as the file holds them, not scaled (K-NET, KiK-net)\n"
    "  --report FILE   the warnings go to FILE as well, in place before the table; with none,\n"
    "                  an existing FILE is removed\n"
    "  --force         several files of different records into one table\n"
    "  --identify      convert nothing: print each FILE's name, a tab and its format (or\n"
    "                  unknown, or unreadable: and why); status 1 if any is not known\n"
    "  --record-key    convert nothing: print each FILE's name, a tab, its number of\n"
    "                  channels, a tab and a key that the files of one record share\n"
    "  -h, --help      this text\n"
    "  --version       the version\n"
    "\n"
    "A FILE - is standard input. Without --units each quantity is written in the units of its\n"
    "first FILE. The metadata is TABLE less its .csv suffix, plus .json (or --metadata FILE);\n"
    "it names each output's size and SHA-256 and holds the warnings. The outputs and the\n"
    "metadata are written whole under temporary names and then put in place together, so a\n"
    "refusal, a failure or an interrupt leaves existing ones as they were.\n"
    "Exit status: 0 done (warnings on the error stream), 1 refused or failed (one line on the\n"
    "error stream, nothing written), 2 wrong usage, 3 written, but the error stream failed:\n"
    "the warnings are in the metadata.\n"
    "Manual: man smconvert (man -l man/smconvert.1 in the source tree).\n";

// The name of standard input or output on the command line.
constexpr std::string_view STANDARD_STREAM = "-";

struct options {
    std::vector<std::string> files;
    std::string table;
    std::string metadata; // empty: none (the table on standard output without --metadata)
    bool table_given = false;
    std::string report;
    bool force = false;
    bool header = true;
    bool counts = false;
    plan_options layout;
    std::vector<const output_format*> to;
    seed_codes_given codes;
    std::optional<instant> start;
    std::string_view answer; // "--help" (or "-h") or "--version", given anywhere before "--"
    std::string_view query;  // "--identify" or "--record-key": a question about each file
};

// A command line that is not one smconvert takes.
struct usage_error {
    std::string what;
};

[[noreturn]] void wrong_usage(std::initializer_list<std::string_view> what) {
    throw usage_error{join(what)};
}

// "dir/CE89146.V2" gives "dir/CE89146.V2.csv": the whole name, so that the .V1 and the .V2 of
// one record never write one table.
std::string default_table(const std::string& file) {
    return join({file, ".csv"});
}

// TABLE less its .csv suffix: the other outputs' names start with it.
std::string stem_of(const std::string& table) {
    constexpr std::string_view suffix = ".csv";
    const std::string_view t = table;
    return std::string(t.ends_with(suffix) ? t.substr(0, t.size() - suffix.size()) : t);
}

std::string metadata_name(const std::string& table) {
    return join({stem_of(table), ".json"});
}

// "csv (TABLE), mseed (NAME.mseed), ... or stationxml (NAME.xml)".
std::string names_of_outputs() {
    std::string names;
    const auto table = output_formats();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i > 0) names += i + 1 == table.size() ? " or " : ", ";
        names += join({table[i]->name, " (", table[i]->names, ")"});
    }
    return names;
}

void add_output(options& o, std::string_view name) {
    const output_format* f = output_named(name);
    if (!f) wrong_usage({"--to takes ", names_of_outputs(), ", not '", name, "'"});
    if (std::find(o.to.begin(), o.to.end(), f) == o.to.end()) o.to.push_back(f);
}

int answer(std::string_view option) {
    std::fputs(option == "--version" ? "smconvert " SMCONVERT_VERSION "\n" : help, stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : STATUS_REFUSED;
}

// The names of the outputs, checked against each other once every option is known.
void name_outputs(options& o, const std::string& metadata) {
    if (!o.table_given && o.files.front() == STANDARD_STREAM)
        wrong_usage({"standard input (-) gives no name for the table: give -o TABLE, or -o - for "
                     "standard output"});
    if (!o.table_given) o.table = default_table(o.files.front());
    const bool table_out = o.table == STANDARD_STREAM;
    o.metadata = !metadata.empty() ? metadata : table_out ? "" : metadata_name(o.table);
    if (table_out && o.metadata == STANDARD_STREAM)
        wrong_usage({"-o - and --metadata - would both write standard output; give --metadata a "
                     "file name"});
    if (table_out && (o.to.size() > 1 || o.to.front() != &csv_output))
        wrong_usage({"-o - writes the table to standard output, and the other outputs of --to are "
                     "named after -o TABLE; give -o TABLE"});
    if (o.report == STANDARD_STREAM)
        wrong_usage({"--report - would be the error stream, where the warnings go anyway; give "
                     "--report a file name"});
    if (!metadata.empty() && metadata == o.table)
        wrong_usage({"--metadata names the table; give it a name of its own"});
    if (!o.report.empty() && (o.report == o.table || o.report == o.metadata))
        wrong_usage({"--report names the table or its metadata; give it a name of its own"});
}

// "SI" and "cgs" by their acceleration unit.
std::string acceleration_units(const std::string& units) {
    if (units == "SI" || units == "m/s2") return "m/s2";
    if (units == "cgs" || units == "cm/s2") return "cm/s2";
    if (units == "g") return "g";
    wrong_usage({"--units takes SI (or m/s2), cgs (or cm/s2) or g, not '", units, "'"});
}

options parse(int argc, char** argv) {
    options o;
    std::string metadata;
    bool files_only = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) wrong_usage({"the option ", arg, " needs a value"});
            return argv[++i];
        };
        if (files_only || arg == STANDARD_STREAM || !arg.starts_with("-")) {
            o.files.emplace_back(arg);
        } else if (arg == "--") {
            files_only = true;
        } else if (arg == "-o") {
            if (o.table_given) wrong_usage({"the option -o is given twice"});
            o.table = value();
            o.table_given = true;
            if (o.table.empty()) wrong_usage({"the option -o needs a file name"});
        } else if (arg == "--metadata") {
            metadata = value();
            if (metadata.empty()) wrong_usage({"the option --metadata needs a file name"});
        } else if (arg == "--report") {
            o.report = value();
            if (o.report.empty()) wrong_usage({"the option --report needs a file name"});
        } else if (arg == "--units") {
            o.layout.acceleration_units = acceleration_units(value());
        } else if (arg == "--to") {
            add_output(o, value());
        } else if (arg == "--network") {
            o.codes.network = value();
        } else if (arg == "--station") {
            o.codes.station = value();
        } else if (arg == "--location") {
            o.codes.location = value();
        } else if (arg == "--start") {
            const std::string text = value();
            o.start = parse_iso8601(text);
            if (!o.start)
                wrong_usage(
                    {"--start takes a time in UTC as ISO 8601 (2012-02-13T21:06:45Z), not '", text,
                     "'"});
        } else if (arg == "--no-header") {
            o.header = false;
        } else if (arg == "--velocity") {
            o.layout.velocity = true;
        } else if (arg == "--displacement") {
            o.layout.displacement = true;
        } else if (arg == "--counts") {
            o.counts = true;
        } else if (arg == "--force") {
            o.force = true;
        } else if (arg == "--identify" || arg == "--record-key") {
            o.query = arg;
        } else if (arg == "--help" || arg == "-h" || arg == "--version") {
            o.answer = arg;
            return o;
        } else {
            wrong_usage({"unknown option '", arg, "'"});
        }
    }
    if (o.files.empty()) wrong_usage({"no FILE to convert"});
    if (o.counts && !o.layout.acceleration_units.empty())
        wrong_usage({"--counts writes the counts themselves, in no --units; give one of them"});
    if (!o.query.empty()) return o;
    if (o.files.size() > 1 && !o.table_given)
        wrong_usage({"several FILEs go into one table, which -o TABLE names"});
    if (o.to.empty()) o.to.push_back(&csv_output);
    name_outputs(o, metadata);
    return o;
}

void print_line(std::initializer_list<std::string_view> parts) {
    write_error_stream(join(parts));
}

std::string line_text(std::size_t line) {
    return line == 0 ? std::string() : join({"line ", std::to_string(line), ": "});
}

// A name on one line of an answer: a tab, a line feed and a backslash written as \t, \n, \\.
std::string escaped_name(std::string_view name) {
    std::string out;
    for (const char c : name) {
        if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

std::string failure_text(const io_failure& f) {
    return join({f.doing, f.error ? ": " : "", f.error ? std::strerror(f.error) : ""});
}

// Each FILE's format, by the same predicates that choose its reader.
std::string identity_of(const std::string& name, bool& known) {
    try {
        const input_file in(name, HEAD_BYTES);
        const format* f = format_of(in.head());
        known = f != nullptr;
        return f ? std::string(f->name) : "unknown";
    } catch (const io_failure& f) {
        known = false;
        return join({"unreadable: ", failure_text(f)});
    }
}

// What the files of one record share: the station and the start, where the file states them.
std::string record_key(const record& r) {
    const std::string& station = !r.station_code.empty()     ? r.station_code
                                 : !r.station_number.empty() ? r.station_number
                                                             : r.station_name;
    const std::string start = r.start_utc ? iso8601(*r.start_utc) : r.start_time;
    return escaped_name(
        join({r.network, ".", station, r.site.empty() ? "" : " ", r.site, " ", start}));
}

std::string record_key_of(const std::string& name, bool& known) {
    known = false;
    try {
        input_file in(name, HEAD_BYTES);
        const format* f = format_of(in.head());
        if (!f) return "unknown";
        const record r = f->read(in.whole(), {false, false});
        known = true;
        return join({std::to_string(r.channels.size()), "\t", record_key(r)});
    } catch (const io_failure& f) {
        return join({"unreadable: ", failure_text(f)});
    } catch (const refusal& r) {
        return join({"refused: ", line_text(r.line), r.message});
    }
}

int answer_query(const options& o) {
    bool all_known = true;
    std::string out;
    for (const std::string& name : o.files) {
        bool known = false;
        const std::string answer =
            o.query == "--identify" ? identity_of(name, known) : record_key_of(name, known);
        all_known = all_known && known;
        out += join({escaped_name(name), "\t", answer, "\n"});
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return STATUS_REFUSED;
    return all_known ? 0 : STATUS_REFUSED;
}

// Outputs named after an input go beside it, which only a regular file has: a pipe or a device
// (/dev/stdin) would put them where they do not belong.
void check_named_beside(const std::string& file) {
    if (is_pipe_or_device(file))
        throw io_failure{
            file,
            "names a stream or a device, so no table is named after it; give -o TABLE, "
            "or -o - for standard output",
            0};
}

// --counts asks for a recorder's counts: a file that holds values of its own has none.
void check_counts_held(const record& r) {
    for (const channel& ch : r.channels)
        for (const series& s : ch.data)
            if (s.units != "counts")
                throw refusal{0, join({"the file holds no counts (its ", quantity_word(s.what),
                                       " is in ", s.units, "); leave out --counts"})};
}

// Each file's head first, so that a file no format claims is refused before the rest is read;
// then the file by the reader of its format, which decodes only the data the table takes.
std::vector<source_file> read_files(const options& o) {
    const read_options wanted{o.layout.velocity, o.layout.displacement, o.counts};
    std::vector<source_file> files;
    for (const std::string& name : o.files) {
        input_file in(name, HEAD_BYTES);
        try {
            const format& f = claimed_format(in.head());
            files.push_back({name, f.read(in.whole(), wanted)});
            if (o.counts) check_counts_held(files.back().r);
        } catch (const refusal& r) {
            throw file_refusal{name, r};
        }
    }
    return files;
}

// The warnings as the error stream has them, a line each without its line end.
std::vector<std::string> warning_lines(const std::vector<source_file>& files, const plan& p,
                                       const plan_options& layout) {
    std::vector<std::string> lines;
    for (const source_file& f : files)
        for (const reader_warning& w : f.r.warnings)
            lines.push_back(
                join({"smconvert: ", f.name, ": ", line_text(w.line), "warning: ", w.message}));
    for (const warning& w : mixed_units_warnings(p, layout))
        lines.push_back(join({"smconvert: ", w.file, ": ", w.text}));
    for (const warning& w : short_column_warnings(p))
        lines.push_back(join({"smconvert: ", w.file, ": ", w.text}));
    return lines;
}

// --start gives the start of a record whose file states none; a start the file states is kept,
// and one that --start contradicts is refused.
void give_start(record& r, const std::optional<instant>& start, const std::string& file) {
    if (!start) return;
    if (!r.start_utc) {
        r.start_utc = start;
    } else if (!same_instant(*r.start_utc, *start)) {
        refuse_file(file, 0,
                    {"the file states its start, ", iso8601(*r.start_utc), ", not the ",
                     iso8601(*start), " of --start; leave out --start"});
    }
}

// The outputs asked for, the table (or else the first asked) last: it is put in place last.
std::vector<const output_format*> in_writing_order(std::vector<const output_format*> to) {
    auto main_output = std::find(to.begin(), to.end(), &csv_output);
    if (main_output == to.end()) main_output = to.begin();
    std::rotate(main_output, main_output + 1, to.end());
    return to;
}

void check_names_differ(const std::vector<output>& outputs) {
    for (std::size_t i = 0; i < outputs.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (outputs[i].name == outputs[j].name)
                refuse_file(outputs[i].name, 0,
                            {"two outputs of the run are due under this name; give --report or "
                             "-o another name"});
}

// An output's name as the metadata gives it: without the folder where it is the metadata's,
// so that the files still name each other when they are moved together.
std::string name_beside(const std::string& name, const std::string& metadata) {
    const std::size_t slash = name.rfind('/');
    const std::size_t metadata_slash = metadata.rfind('/');
    const std::string_view folder =
        slash == std::string::npos ? "" : std::string_view(name).substr(0, slash);
    const std::string_view metadata_folder =
        metadata_slash == std::string::npos ? ""
                                            : std::string_view(metadata).substr(0, metadata_slash);
    return folder == metadata_folder ? name.substr(slash + 1) : name;
}

// An output made as it is written, its size and, where the metadata names it, its digest taken
// from its blocks on the way.
std::function<void(const block_sink&)>
listed_as_made(const std::function<void(const block_sink&)>& make, written_output& listed,
               bool digested) {
    return [&make, &listed, digested](const block_sink& put) {
        sha256 digest;
        std::uint64_t bytes = 0;
        make([&](std::string_view block) {
            if (digested) digest.update(block);
            bytes += block.size();
            put(block);
        });
        listed.bytes = bytes;
        if (digested) listed.sha256 = digest.hex();
    };
}

int convert(const options& o) {
    if (!o.table_given) check_named_beside(o.files.front());
    std::vector<source_file> files = read_files(o);
    record merged = combine(files, o.force);
    const plan p = plan_columns(merged, o.layout);
    give_start(merged, o.start, files.front().name);
    assign_seed_codes(merged, p, o.codes);
    const std::vector<std::string> warnings = warning_lines(files, p, o.layout);
    std::string report;
    for (const std::string& line : warnings)
        report += join({line, "\n"});
    const output_request request{merged, p, o.table, stem_of(o.table), o.header};
    std::vector<output_file> written;
    std::vector<written_output> listed;
    for (const output_format* f : in_writing_order(o.to))
        for (output_file& file : f->write(request)) {
            listed.push_back({name_beside(file.name, o.metadata), f->name, file.bytes.view().size(),
                              file.make ? "" : sha256_hex(file.bytes.view())});
            written.push_back(std::move(file));
        }
    // The metadata is made after every other output, whose bytes it names: write_outputs makes
    // the last first, and the table on standard output is written before the files.
    const auto metadata = [&] { return metadata_json(files, merged, p, listed, warnings); };
    std::vector<output> outputs;
    if (!o.metadata.empty() && o.metadata != STANDARD_STREAM)
        outputs.push_back({o.metadata, {}, false, [&](const block_sink& put) { put(metadata()); }});
    if (!o.report.empty()) outputs.push_back({o.report, report, report.empty()});
    std::function<void(const block_sink&)> to_standard_output;
    for (std::size_t i = 0; i < written.size(); ++i) {
        const std::function<void(const block_sink&)> make =
            written[i].make ? listed_as_made(written[i].make, listed[i], !o.metadata.empty())
                            : nullptr;
        if (written[i].name == STANDARD_STREAM)
            to_standard_output = make ? make : [&bytes = written[i].bytes](const block_sink& put) {
                put(bytes.view());
            };
        else
            outputs.push_back({written[i].name, written[i].bytes.view(), false, make});
    }
    check_names_differ(outputs);
    const bool warned = write_error_stream(report);
    if (to_standard_output) to_standard_output(write_standard_output);
    write_outputs(outputs);
    if (o.metadata == STANDARD_STREAM) write_standard_output(metadata());
    return warned ? 0 : STATUS_ERROR_STREAM_FAILED;
}

} // namespace

int main(int argc, char** argv) {
    prepare_error_stream();
    options o;
    try {
        o = parse(argc, argv);
    } catch (const usage_error& e) {
        print_line({"smconvert: ", e.what, "\n", usage_line, "Try 'smconvert --help'.\n"});
        return STATUS_USAGE;
    }
    if (!o.answer.empty()) return answer(o.answer);
    if (!o.query.empty()) return answer_query(o);
    install_signal_handlers();
    try {
        return convert(o);
    } catch (const file_refusal& f) {
        print_line({"smconvert: ", f.file, ": ", line_text(f.why.line), f.why.message, "\n"});
    } catch (const io_failure& f) {
        print_line({"smconvert: ", f.file, ": ", failure_text(f), "\n"});
    } catch (const std::bad_alloc&) {
        print_line({"smconvert: ", o.table, ": not enough memory for the table\n"});
    }
    return STATUS_REFUSED;
}

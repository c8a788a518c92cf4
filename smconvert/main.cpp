// The process entry of smconvert: the command line, then the stages of a run: each file read by
// the reader of its format, the files combined into one record, its columns planned, and each
// output written from the record and the plan; or one line that says why not.
#include "files.h"
#include "formats.h"
#include "join.h"
#include "outputs/csv.h"
#include "outputs/metadata.h"
#include "plan.h"
#include "scan/time.h"
#include "sha256.h"

#include <cstdio>
#include <cstring>
#include <new>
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
    "COSMOS .V1c/.V2c; the format is told by the file's content) into one CSV table: a header\n"
    "row, then the time and every point of every channel. Its metadata goes beside it as JSON.\n"
    "\n"
    "  -o TABLE        the table (default: NAME.csv beside FILE, NAME being FILE's name less\n"
    "                  its last suffix); needed with several FILEs\n"
    "  --no-header     no header row\n"
    "  --velocity      each channel's velocity columns too (volume 2; PEER: its .VT2 file)\n"
    "  --displacement  each channel's displacement columns too (volume 2; PEER: its .DT2 file)\n"
    "  --units U       accelerations in g, cm/s2 or m/s2 (1 g = 980.665 cm/s2)\n"
    "  --report FILE   the warnings go to FILE as well, in place before the table; with none,\n"
    "                  an existing FILE is removed\n"
    "  --force         several files of different records into one table\n"
    "  --identify      convert nothing: print each FILE's name, a tab and its format (or\n"
    "                  unknown, or unreadable: and why); status 1 if any is not known\n"
    "  --record-key    convert nothing: print each FILE's name, a tab, its number of\n"
    "                  channels, a tab and a key that the files of one record share\n"
    "  --help          this text\n"
    "  --version       the version\n"
    "\n"
    "The metadata is TABLE less its .csv suffix, plus .json; it names the table's size and\n"
    "SHA-256 and holds the warnings. The outputs are written whole under temporary names and\n"
    "then put in place together, so a refusal, a failure or an interrupt leaves existing ones\n"
    "as they were.\n"
    "Exit status: 0 done (warnings on the error stream), 1 refused or failed (one line on the\n"
    "error stream, nothing written), 2 wrong usage, 3 written, but the error stream failed:\n"
    "the warnings are in the metadata.\n"
    "Manual: man smconvert (man -l man/smconvert.1 in the source tree).\n";

struct options {
    std::vector<std::string> files;
    std::string table;
    std::string report;
    bool force = false;
    bool header = true;
    plan_options layout;
    std::string_view answer; // "--help" or "--version", given anywhere before "--"
    std::string_view query;  // "--identify" or "--record-key": a question about each file
};

// A command line that is not one smconvert takes.
struct usage_error {
    std::string what;
};

[[noreturn]] void wrong_usage(std::initializer_list<std::string_view> what) {
    throw usage_error{join(what)};
}

// "dir/CE89146.V2" gives "dir/CE89146.csv".
std::string default_table(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = file.rfind('.');
    const std::size_t end = dot != std::string::npos && dot > name_start ? dot : file.size();
    return join({std::string_view(file).substr(0, end), ".csv"});
}

std::string metadata_name(const std::string& table) {
    constexpr std::string_view suffix = ".csv";
    const std::string_view t = table;
    return join({t.ends_with(suffix) ? t.substr(0, t.size() - suffix.size()) : t, ".json"});
}

int answer(std::string_view option) {
    std::fputs(option == "--help" ? help : "smconvert " SMCONVERT_VERSION "\n", stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : STATUS_REFUSED;
}

options parse(int argc, char** argv) {
    options o;
    bool table_given = false;
    bool files_only = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) wrong_usage({"the option ", arg, " needs a value"});
            return argv[++i];
        };
        if (files_only || arg == "-" || !arg.starts_with("-")) {
            o.files.emplace_back(arg);
        } else if (arg == "--") {
            files_only = true;
        } else if (arg == "-o") {
            if (table_given) wrong_usage({"the option -o is given twice"});
            o.table = value();
            table_given = true;
            if (o.table.empty()) wrong_usage({"the option -o needs a file name"});
        } else if (arg == "--report") {
            o.report = value();
            if (o.report.empty()) wrong_usage({"the option --report needs a file name"});
        } else if (arg == "--units") {
            const std::string units = value();
            if (units != "g" && units != "cm/s2" && units != "m/s2")
                wrong_usage({"--units takes g, cm/s2 or m/s2, not '", units, "'"});
            o.layout.acceleration_units = units;
        } else if (arg == "--no-header") {
            o.header = false;
        } else if (arg == "--velocity") {
            o.layout.velocity = true;
        } else if (arg == "--displacement") {
            o.layout.displacement = true;
        } else if (arg == "--force") {
            o.force = true;
        } else if (arg == "--identify" || arg == "--record-key") {
            o.query = arg;
        } else if (arg == "--help" || arg == "--version") {
            o.answer = arg;
            return o;
        } else {
            wrong_usage({"unknown option '", arg, "'"});
        }
    }
    if (o.files.empty()) wrong_usage({"no FILE to convert"});
    if (!o.query.empty()) return o;
    if (o.files.size() > 1 && !table_given)
        wrong_usage({"several FILEs go into one table, which -o TABLE names"});
    if (!table_given) o.table = default_table(o.files.front());
    if (o.report == o.table || o.report == metadata_name(o.table))
        wrong_usage({"--report names the table or its metadata; give it a name of its own"});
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
    return escaped_name(join({r.network, ".", station, " ", start}));
}

std::string record_key_of(const std::string& name, bool& known) {
    known = false;
    try {
        input_file in(name, HEAD_BYTES);
        if (!format_of(in.head())) return "unknown";
        const record r = read_record(in.whole(), {false, false});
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

// Each file's head first, so that a file no format claims is refused before the rest is read;
// then the file by the reader of its format, which decodes only the data the table takes.
std::vector<source_file> read_files(const options& o) {
    const read_options wanted{o.layout.velocity, o.layout.displacement};
    std::vector<source_file> files;
    for (const std::string& name : o.files) {
        input_file in(name, HEAD_BYTES);
        try {
            check_claimed(in.head());
            files.push_back({name, read_record(in.whole(), wanted)});
        } catch (const refusal& r) {
            throw file_refusal{name, r};
        }
    }
    return files;
}

// The warnings as the error stream has them, a line each without its line end.
std::vector<std::string> warning_lines(const std::vector<source_file>& files, const plan& p) {
    std::vector<std::string> lines;
    for (const source_file& f : files)
        for (const reader_warning& w : f.r.warnings)
            lines.push_back(
                join({"smconvert: ", f.name, ": ", line_text(w.line), "warning: ", w.message}));
    for (const warning& w : short_column_warnings(p))
        lines.push_back(join({"smconvert: ", w.file, ": ", w.text}));
    return lines;
}

int convert(const options& o) {
    std::vector<source_file> files = read_files(o);
    const record merged = combine(files, o.force);
    const plan p = plan_columns(merged, o.layout);
    run_facts facts;
    facts.warnings = warning_lines(files, p);
    std::string report;
    for (const std::string& line : facts.warnings)
        report += join({line, "\n"});
    // The metadata after the table, whose bytes it names.
    const byte_buffer table = csv_text(p, o.header);
    facts.table_bytes = table.view().size();
    facts.table_sha256 = sha256_hex(table.view());
    const std::string metadata = metadata_json(files, merged, p, facts);
    std::vector<output> outputs;
    outputs.push_back({metadata_name(o.table), metadata});
    if (!o.report.empty()) outputs.push_back({o.report, report, report.empty()});
    outputs.push_back({o.table, table.view()});
    const bool warned = write_error_stream(report);
    write_outputs(outputs);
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

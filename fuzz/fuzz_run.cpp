// Fuzz entry: a whole run in-process, from the banner to the closing at exit.
//
// One input is the console bytes, then the files "KPTv-N000.txt", "KPTv-N270.txt" and
// "KPTv-UP.txt", each after the byte 0x1E (the third runs to the end of the input, 0x1E bytes
// included); a file whose section is missing does not exist. In a file's section the byte 0x1F
// and the byte c after it repeat the chunk before them (from the previous such pair, or the
// start of the file) 32 × c more times, up to a file of 200000 bytes: so a few bytes grow into
// files and tables larger than a stream buffer (64 KiB), with prefixes of any length before the
// repeated records.
//
// The run is the one MAIN__ runs (convert_record), with sample arrays that start at zero for
// every input: the banner, the three component passes, the "(a80)" console read of the output
// name, the table under that name; then the closing of the units that the stop's exit runs. The
// table stops at 4096 rows, past two stream buffers (the link wraps write_table): a data record
// can be a lone line end, so a few bytes can ask for 33000 rows, and the fuzzer's time is better
// spent on other inputs than on more rows.
// The run works in the scratch folder, and the output name cannot leave it: a '/' in the
// console bytes reads as '_', and a name of dots only (a folder) starts with '_' instead.
//
// A fatal report runs as in a real run, into memory, down to the abort: the link wraps abort
// (-Wl,--wrap) with a function that throws while a run is in progress, so the abnormal end is
// an outcome the entry checks and not a crash. The throw passes over nothing that owns a
// resource; the layer's reset then clears what the run left, its once-only marks included.
#include "harness.h"

#include "recio/fio.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

constexpr char SECTION_END = 0x1E;
constexpr char REPEAT = 0x1F;
constexpr std::size_t REPEAT_UNIT = 32;
constexpr std::size_t MAX_FILE = 200000;
constexpr std::int32_t MAX_ROWS = 4096;
const std::array<std::string, 3> COMPONENTS{"KPTv-N000.txt", "KPTv-N270.txt", "KPTv-UP.txt"};

struct abnormal_end {};
bool in_run;

struct run_input {
    std::string console;
    std::array<std::optional<std::string>, 3> files;
};

std::string expand(std::string_view section) {
    std::string file;
    std::size_t chunk = 0;
    for (std::size_t k = 0; k < section.size(); ++k) {
        if (section[k] != REPEAT || k + 1 == section.size()) {
            file += section[k];
            continue;
        }
        const std::size_t len = file.size() - chunk;
        std::size_t copies = REPEAT_UNIT * static_cast<unsigned char>(section[++k]);
        if (len) copies = std::min(copies, (MAX_FILE - std::min(MAX_FILE, file.size())) / len);
        for (file.reserve(file.size() + copies * len); copies && len; --copies)
            file.append(file, chunk, len);
        chunk = file.size();
    }
    return file;
}

// The output name as the open will take it: trailing blanks dropped, up to a NUL byte.
std::string output_name(const console_line& line) {
    std::size_t n = NAME_LEN;
    while (n > 0 && line.name[n - 1] == ' ')
        --n;
    return {line.name, ::strnlen(line.name, n)};
}

const std::uint8_t* bytes(const std::string& text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

run_input split(std::string_view data) {
    run_input in;
    std::size_t end = data.find(SECTION_END);
    in.console = data.substr(0, end);
    for (std::size_t k = 0; k < in.files.size() && end != std::string_view::npos; ++k) {
        const std::size_t start = end + 1;
        end = k + 1 < in.files.size() ? data.find(SECTION_END, start) : std::string_view::npos;
        in.files[k] = expand(data.substr(start, end - start));
    }

    std::replace(in.console.begin(), in.console.end(), '/', '_');
    const std::string name = output_name(first_console_line(bytes(in.console), in.console.size()));
    if (name == "." || name == "..") in.console[0] = '_';
    return in;
}

// The whole run as MAIN__ makes it, over sample arrays that start at zero for every input, then
// the closing of the units that the stop's exit runs.
std::int32_t run_to_the_stop() {
    static float x[CAPACITY], y[CAPACITY], z[CAPACITY];
    for (float* a : {x, y, z})
        std::fill_n(a, CAPACITY, 0.0f);
    const std::int32_t nt = convert_record(x, y, z);
    f_exit();
    return nt;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) broken("output file missing");
    return {std::istreambuf_iterator<char>(f), {}};
}

// nt rows of 40 characters: the time of row i is (i - 1) × 0.005 to three decimals, and the
// commas stand between the four fields.
void check_table(const std::string& table, std::int32_t nt) {
    if (table.size() != 41u * static_cast<std::size_t>(nt)) broken("table size");
    for (std::int32_t i = 0; i < nt; ++i) {
        const char* row = table.data() + 41 * i;
        char time[16];
        std::snprintf(time, sizeof time, "%3d.%03d", 5 * i / 1000, 5 * i % 1000);
        if (std::memcmp(row, time, 7) != 0) broken("time column");
        if (row[7] != ',' || row[18] != ',' || row[29] != ',' || row[40] != '\n')
            broken("row layout");
    }
}

// The stop: the console line was complete and the table is under its name. With no rows an
// existing file is left as it was, and a new one is created empty.
void check_stop(const run_input& in, std::int32_t nt) {
    const console_line line = first_console_line(bytes(in.console), in.console.size());
    if (!line.complete) broken("console read passed its end");
    if (nt % 8 != 0 || nt < -8 || nt > CAPACITY) broken("row count");
    for (const unit_rec& u : f__units)
        if (u.name) broken("unit left connected");

    const std::string name = output_name(line);
    const std::string table = read_file(std::filesystem::path(scratch_dir()) / name);
    if (nt > 0) return check_table(table, std::min(nt, MAX_ROWS));
    const auto old = std::find(COMPONENTS.begin(), COMPONENTS.end(), name);
    const std::string before = old == COMPONENTS.end() ? "" : *in.files[old - COMPONENTS.begin()];
    if (table != before) broken("file without rows changed");
}

// A fatal report: the message line, then the state lines, the last completed by " IO". A
// complete console line is read without one.
void check_fatal(const run_input& in) {
    const std::string errors = held_errors();
    const std::size_t state = errors.rfind("\napparent state: unit ");
    constexpr std::string_view last = " sequential formatted external IO\n";
    if (state == std::string::npos || errors.size() < last.size() ||
        errors.compare(errors.size() - last.size(), last.size(), last) != 0)
        broken("fatal report");
    if (first_console_line(bytes(in.console), in.console.size()).complete &&
        errors.compare(state + 1, 23, "apparent state: unit 5 ") == 0)
        broken("console read failed");
}

void write_file(const std::filesystem::path& path, const std::string& content) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(content.data(), 1, content.size(), f) != content.size() ||
        std::fclose(f) != 0)
        broken("scratch file");
}

void clear_scratch() {
    for (const auto& entry : std::filesystem::directory_iterator(scratch_dir()))
        std::filesystem::remove(entry.path());
}

} // namespace

// The table that the run writes, cut short at MAX_ROWS; the link puts it in place of every
// call of write_table.
extern "C" void __real__Z11write_tablePcifPfS0_S0_(char* name, std::int32_t nt, float dt, float* x,
                                                   float* y, float* z);
extern "C" void __wrap__Z11write_tablePcifPfS0_S0_(char* name, std::int32_t nt, float dt, float* x,
                                                   float* y, float* z) {
    __real__Z11write_tablePcifPfS0_S0_(name, std::min(nt, MAX_ROWS), dt, x, y, z);
}

// The stand-in for abort that the link puts in place of every call: during a run the
// abnormal end is thrown to the entry; elsewhere the process aborts.
extern "C" [[noreturn]] void __real_abort();
extern "C" [[noreturn]] void __wrap_abort() {
    if (in_run) throw abnormal_end{};
    __real_abort();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path home = std::filesystem::current_path();
    const run_input in = split({reinterpret_cast<const char*>(data), size});
    for (std::size_t k = 0; k < in.files.size(); ++k)
        if (in.files[k])
            write_file(std::filesystem::path(scratch_dir()) / COMPONENTS[k], *in.files[k]);

    // The fatal report sets the default action of SIGABRT, which belongs to the fuzzer here.
    struct sigaction abort_action {};
    sigaction(SIGABRT, nullptr, &abort_action);
    hold_errors();
    std::FILE* console = console_stream(bytes(in.console), in.console.size());
    start_layer(console);
    std::filesystem::current_path(scratch_dir());
    std::optional<std::int32_t> nt;
    in_run = true;
    try {
        nt = run_to_the_stop();
    } catch (const abnormal_end&) {
    }
    in_run = false;
    std::filesystem::current_path(home);
    sigaction(SIGABRT, &abort_action, nullptr);

    if (nt)
        check_stop(in, *nt);
    else
        check_fatal(in);
    start_layer(stdin);
    release_errors();
    std::fclose(console);
    clear_scratch();
    return 0;
}
